#pragma once

#include "widgets/kit/fixeddialog.h"

#include "dialogs/analysis/episodesetupmodel.h"

class QLabel;
class QTableWidget;
class QToolButton;
class TNumericEdit;
class TSettingsStore;

// The modal dialog "Настройка эпизодов": the significance order of the rhythm-event kinds (higher
// in the list is more significant), how many events per hour become episodes, and whether those
// episodes go into the report. It edits a working copy of `table`; Ok stores a changed copy into
// `table`, `settings` and the binary "EpisodeParams" of section "Preference" of `store` and
// answers 1; Ok without a change answers 2, as "Отмена" does. The opener rebuilds the episodes on
// 1 only.
class TEpisodeSetupWnd : public TFixedDialog
{
public:
    // Over the program's table, settings and settings store.
    TEpisodeSetupWnd(
        TViolateTypeTable& table, TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);
    ~TEpisodeSetupWnd() override;

    TEpisodeSetupModel Model;

    // Enables the move buttons by the current row (run whenever the program goes idle).
    void ApplicationEventsIdle();
    // Where a data row's include check box is drawn, in the grid viewport's coordinates.
    QRect IncludeImageRect(int row) const;

    // Controls (public for tests).
    QTableWidget* GridEpisode = nullptr;
    TNumericEdit* FloatEdit = nullptr;
    QToolButton* ButtonMoveUp = nullptr;
    QToolButton* ButtonMoveDn = nullptr;

    void ButtonOkClick() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FillGrid();
    void moveCurrent(bool up);
    void cellEntered(int row, int column, int previousRow);
    void editCell(int row);
    void editExited();
    bool editKey(QKeyEvent* event);
    void drawCell(QPainter& painter, const QRect& rect, int row, int column) const;

    TViolateTypeTable& m_table;
    TSettingsStore& m_store;
    int m_editRow = -1; // the row the in-place edit stands over
};
