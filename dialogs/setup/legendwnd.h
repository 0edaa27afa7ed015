#pragma once

#include <functional>

#include <QDialog>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/setup/legendmodel.h"

class QListWidget;
class QPushButton;
class QToolButton;
class TBevelBox;
class TColorTable;
class TSettingsStore;

// The modal dialog "Легенда": the colours of the pages in view (the short legend) or of every
// group (the full legend), drawn from the program's colour table at every paint. Its edit button
// opens the colour-scheme dialog; after Ok there the legend is rebuilt and OnApplyColors lets the
// main window repaint its pages.
class TLegendWnd : public TFixedDialog
{
public:
    TLegendWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent = nullptr);

    // Set by the caller before showing.
    bool FullLegend = false;
    int32_t UpperPageIndex = 0;
    int32_t LowerPageIndex = 0;
    int32_t UpperSubPage = -1;
    int32_t LowerSubPage = -1;
    bool StudyHasEcg = false;

    // Set by the main window: its ApplyColors with rebuilding.
    std::function<void()> OnApplyColors;
    // Shows a dialog modally and returns its result; dialog.exec() unless a test puts its own.
    std::function<int(QDialog& dialog)> ExecModal;

    // Builds the legend for the fields (FormShow runs it).
    void BuildLegend();
    void ButtonViewClick();
    void ButtonEditClick();

    TBevelBox* BevelBox = nullptr;
    QListWidget* ChemeOne = nullptr;
    QListWidget* ChemeTwo = nullptr;
    QToolButton* ButtonView = nullptr;
    QToolButton* ButtonEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildHidden();

    TColorTable& m_colors;
    TSettingsStore& m_store;
};
