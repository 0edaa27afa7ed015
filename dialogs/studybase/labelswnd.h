#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/studybase/labelsmodel.h"
#include "formats/rawvolume.h"
#include "widgets/kit/wavaudio.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPainter;
class QPoint;
class QRect;
class QTableWidget;
class QToolButton;
class TResearch;
struct TAppSettings;

// The modal window "Метки пациента": every diary mark of the study in one time-ordered grid
// (TLabelsModel) with its time, heart rate or pulse, blood pressure or error code, the length of
// its voice mark and a note the user may edit; a voice mark can be played.
//
// The caller sets Position (the mark nearest to it becomes current) and GotoAllowed, shows the
// window modally, reads Position on a result of 1 ("Перейти") and Changed and Stored in any case.
// "Перейти" and "Ok" store the notes into the study (Stored; Changed when the study changed) and
// set Position to the current mark's; "Ok" closes like the close box (result 2), "Отмена" stores
// nothing.
class TLabelsWnd : public TFixedDialog
{
public:
    static constexpr int InitialRowCount = 16; // the heading and 15 rows
    static constexpr int RowHeight = 15;

    explicit TLabelsWnd(TResearch& study, QWidget* owner = nullptr);
    // `audio` is the sound device of the voice player (null: the system's).
    TLabelsWnd(TResearch& study, TAppSettings& settings, std::unique_ptr<AudioOutput> audio, QWidget* owner);
    ~TLabelsWnd() override;

    std::int32_t Position = 0;
    bool GotoAllowed = true;
    bool Stored = false;
    bool Changed = false;
    std::int32_t MarkCount = 0;
    int FirstColumn = -1;
    int SecondColumn = -1;
    int HintRow = 0;
    formats::TRawVolume VoiceVolume;
    TWavAudio VoicePlayer;
    TLabelsModel Model;

    QTableWidget* GridLabels = nullptr;
    QLineEdit* FloatEdit = nullptr;
    QLabel* LabelCount = nullptr;
    QToolButton* ButtonAudio = nullptr;
    QPushButton* ButtonGoto = nullptr;

    // What the grid shows in a cell (row 0 the headings, rows 1.. the marks).
    QString CellText(int row, int column) const;
    // The grid row of the editor, 0 while it is hidden.
    int EditRow() const { return m_editRow; }

    // Builds the rows and fills the grid (the first show runs it).
    void FormShow() override;
    void ButtonGotoClick();
    void ButtonOkClick() override;
    void ButtonAudioClick();
    void VoiceMarkDone();
    // The hint of the cell under the mouse (grid viewport coordinates).
    void GridLabelsMouseMove(const QPoint& at);
    // The editor lost the focus: its text goes into the note of its row.
    void FloatEditExit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupColumns();
    void StoreMarks();
    void GridLabelsSelectCell(int row, int column, int previousRow);
    void GridLabelsTopLeftChanged();
    bool FloatEditKeyDown(QKeyEvent* event);
    void placeEditor();
    void setAudioState(bool playing);
    void drawCell(QPainter& painter, const QRect& section, int row, int column) const;
    bool isMarkRow(int row) const { return row >= 1 && row <= MarkCount; }

    TLabelsColumns m_columns;
    bool m_shown = false;
    int m_editRow = 0;
};
