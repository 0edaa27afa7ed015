/*
 * Drives the window of patient marks over a built 40-minute study and checks how journal labels,
 * button measurements and voice sections turn into grid rows. Each test puts its marks into a
 * LabelStudy, wraps the study in a Window, sets Position or GotoAllowed if it needs them, and only
 * then calls FormShow; the grid and the buttons are worked after that. Row 0 holds the headings,
 * so mark n stands in row n. Positions are samples at 250 a second, which makes a minute 15000.
 */
#include "dialogs/studybase/labelswnd.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "support/widgetevents.h"

#include "labelstudy.h"

using labelstest::LabelStudy;
using labelstest::SilentOutput;

namespace {

// The window works on the caller's study, so the LabelStudy has to be declared first. Build a
// Window in place and do not move it: the sound output keeps the address of Opened.
struct Window
{
    explicit Window(TResearch& study)
    {
        auto output = std::make_unique<SilentOutput>();
        output->Opened = &Opened;
        Audio = output.get();
        // The output goes over to the window here, so Opened and Audio have to be wired up before
        // this line; afterwards `output` is null and Audio is a pointer that owns nothing.
        Wnd = std::make_unique<TLabelsWnd>(study, Settings, std::move(output), nullptr);
    }

    std::vector<std::string> Opened;
    SilentOutput* Audio = nullptr;
    TAppSettings Settings;
    // Declared last so that it is destroyed first, while Settings and Opened still exist.
    std::unique_ptr<TLabelsWnd> Wnd;
};

// Labels every five minutes from the first minute.
void addLabels(LabelStudy& s, int count)
{
    // Label n lies n minutes into the recording: a count of 3 gives samples 15000, 30000 and
    // 45000. Counts up to 39 stay inside the 40 minutes.
    for (int i = 0; i < count; ++i)
        s.AddLabel("Метка " + std::to_string(i + 1), 250 * 60 * (1 + i));
}

void selectCell(TLabelsWnd& wnd, int row, int column)
{
    wnd.GridLabels->setCurrentCell(row, column);
}

} // namespace

// Sixteen rows are the heading row and 15 blank ones. In this study without pressure the note is
// column 4; the oscillometric study below has pressure in column 3 and the note in column 5.
TEST(LabelsWnd, WithoutMarksTheGridShowsSixteenEmptyRowsAndNothingToGoTo)
{
    LabelStudy s(StudyKindChest);
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.FormShow();
    EXPECT_EQ(wnd.windowTitle(), "Метки пациента");
    EXPECT_EQ(wnd.size(), QSize(662, 346));
    EXPECT_EQ(wnd.MarkCount, 0);
    EXPECT_EQ(wnd.GridLabels->rowCount(), 16);
    EXPECT_EQ(wnd.LabelCount->text(), "0");
    EXPECT_FALSE(wnd.ButtonGoto->isEnabled());
    EXPECT_FALSE(wnd.ButtonAudio->isEnabled());
    EXPECT_EQ(wnd.GridLabels->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(wnd.CellText(0, 2), "ЧСС, уд/мин");
    EXPECT_EQ(wnd.CellText(0, 4), "Примечание");
    EXPECT_EQ(wnd.FirstColumn, 2);
    EXPECT_EQ(wnd.SecondColumn, -1);
    testsupport::Snapshot(wnd, "labelswnd-empty");
}

TEST(LabelsWnd, TheGridGrowsAndScrollsOnlyPastFifteenMarks)
{
    // The two counts sit on either side of the limit: 15 marks and the heading just fill the 16
    // rows, while 20 marks need 21 rows and the scroll bar.
    for (const int marks : { 15, 20 }) {
        LabelStudy s(StudyKindChest);
        addLabels(s, marks);
        Window w(*s.Study);
        TLabelsWnd& wnd = *w.Wnd;
        wnd.FormShow();
        EXPECT_EQ(wnd.MarkCount, marks);
        EXPECT_EQ(wnd.GridLabels->rowCount(), marks == 15 ? 16 : 21);
        EXPECT_EQ(
            wnd.GridLabels->verticalScrollBarPolicy(), marks == 15 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(wnd.LabelCount->text(), QString::number(marks));
        EXPECT_EQ(wnd.CellText(marks, 0), QString::number(marks));
        EXPECT_EQ(wnd.CellText(marks, 4), QString::fromStdString("Метка " + std::to_string(marks)));
        if (marks == 20)
            testsupport::Snapshot(wnd, "labelswnd-scrolled");
    }
}

// Six sources make four rows, because a label close to a voice mark or a measurement shares its
// row: the label at 09:32:00 joins the voice mark at 09:32:08, and the one 20 seconds after the
// 10:00 measurement joins that measurement.
TEST(LabelsWnd, ShowsEverySourceWithCodesInGreyAndTheirTextAsHint)
{
    LabelStudy s(StudyKindChest | StudyKindOscillometric);
    s.AddButtonMeasurement(580, 83); // 09:40, air leaking from the cuff
    const std::int32_t measured = s.AddButtonMeasurement(600); // 10:00
    s.AddLabel("Сердцебиение", measured + 20 * 250);
    s.AddLabel("Боль за грудиной", 250 * 60 * 2);
    // A section's key is its sample position and its size gives the length: 32000 / 250 is 128
    // seconds, hence 09:32:08, and 36000 bytes at 8000 a second are the 4,5 seconds shown in row
    // 1.
    s.WriteVoice("study.wv\xD1\x81", { { 250 * 60 * 2 + 2000, 36000 }, { 250 * 60 * 25, 12000 } });
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    // Position has to be set before FormShow, which picks the current row from it.
    wnd.Position = measured;
    wnd.FormShow();
    ASSERT_EQ(wnd.MarkCount, 4);
    EXPECT_EQ(wnd.CellText(0, 3), "АД, мм рт.ст");
    EXPECT_EQ(wnd.CellText(1, 1), "05.03.2024 09:32:08");
    EXPECT_EQ(wnd.CellText(1, 4), "4,5 сек");
    EXPECT_EQ(wnd.CellText(1, 5), "Боль за грудиной");
    EXPECT_EQ(wnd.CellText(2, 3), "E083");
    EXPECT_EQ(wnd.CellText(2, 5), "Измерение АД по кнопке");
    EXPECT_EQ(wnd.CellText(3, 5), "Звуковой дневник пациента");
    EXPECT_EQ(wnd.CellText(4, 3), "120 / 80 ");
    EXPECT_EQ(wnd.CellText(4, 5), "Сердцебиение");
    // The mark nearest the position is current.
    EXPECT_EQ(wnd.GridLabels->currentRow(), 4);
    EXPECT_TRUE(wnd.ButtonGoto->isEnabled());
    EXPECT_FALSE(wnd.ButtonAudio->isEnabled());

    const QModelIndex code = wnd.GridLabels->model()->index(2, 3);
    // The handler is called directly with a point in viewport coordinates, so no real mouse is
    // needed. Row 2 has an error code and gets a hint; row 4 has a plain reading, which must clear
    // it.
    wnd.GridLabelsMouseMove(wnd.GridLabels->visualRect(code).center());
    EXPECT_EQ(wnd.GridLabels->viewport()->toolTip(), "Утечка воздуха в манжете");
    EXPECT_EQ(wnd.HintRow, 2);
    wnd.GridLabelsMouseMove(wnd.GridLabels->visualRect(wnd.GridLabels->model()->index(4, 3)).center());
    EXPECT_EQ(wnd.GridLabels->viewport()->toolTip(), "");
    testsupport::Snapshot(wnd, "labelswnd");
}

// Position 30100 is 100 samples from label 2 and 14900 from label 3, so row 2 starts as current.
// Going to row 3 hands back 45000 with result 1; Stored is set although no text was edited, and
// Changed stays false.
TEST(LabelsWnd, GoingToAMarkStoresAndHandsItsPositionBack)
{
    LabelStudy s(StudyKindChest);
    addLabels(s, 3);
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.Position = 250 * 60 * 2 + 100;
    wnd.FormShow();
    EXPECT_EQ(wnd.GridLabels->currentRow(), 2);
    selectCell(wnd, 3, 1);
    wnd.ButtonGoto->click();
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(wnd.Position, 250 * 60 * 3);
    EXPECT_TRUE(wnd.Stored);
    EXPECT_FALSE(wnd.Changed);
}

TEST(LabelsWnd, GoingToAMarkMayBeForbidden)
{
    LabelStudy s(StudyKindChest);
    addLabels(s, 3);
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.GotoAllowed = false;
    wnd.FormShow();
    EXPECT_FALSE(wnd.ButtonGoto->isEnabled());
    // Choosing another row must not switch the button back on.
    selectCell(wnd, 2, 1);
    EXPECT_FALSE(wnd.ButtonGoto->isEnabled());
}

TEST(LabelsWnd, TheNoteEditorWritesIntoTheRowAndOkStoresIt)
{
    LabelStudy s(StudyKindChest);
    addLabels(s, 2);
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.FormShow();
    // Column 4 is the note here, and making it current opens the editor on that row. The go-to
    // button stops being the default meanwhile, since a dialog's default button answers Enter.
    selectCell(wnd, 2, 4);
    EXPECT_EQ(wnd.EditRow(), 2);
    EXPECT_EQ(wnd.FloatEdit->text(), "Метка 2");
    EXPECT_EQ(wnd.FloatEdit->cursorPosition(), 0);
    EXPECT_FALSE(wnd.ButtonGoto->isDefault());
    wnd.FloatEdit->setText("Одышка при ходьбе");
    selectCell(wnd, 1, 1); // leaving the cell commits the text
    EXPECT_EQ(wnd.EditRow(), 0);
    EXPECT_TRUE(wnd.ButtonGoto->isDefault());
    EXPECT_EQ(wnd.CellText(2, 4), "Одышка при ходьбе");
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 2);
    EXPECT_TRUE(wnd.Stored);
    EXPECT_TRUE(wnd.Changed);
    // Row 1 was current when OK was pressed, so its label's position comes back, not that of the
    // edited row 2.
    EXPECT_EQ(wnd.Position, 250 * 60);
    ASSERT_EQ(s.Study->Journal->Labels.size(), 2u);
    EXPECT_EQ(s.Study->Journal->Labels[1].Text, "Одышка при ходьбе");
}

// Cancel is pressed with the editor still open, so the uncommitted text must be dropped too. The
// result is 2, the same as for OK; a caller has to look at Stored to tell them apart.
TEST(LabelsWnd, CancelStoresNothing)
{
    LabelStudy s(StudyKindChest);
    addLabels(s, 2);
    const std::vector<TPatientLabel> before = s.Study->Journal->Labels;
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.FormShow();
    selectCell(wnd, 1, 4);
    wnd.FloatEdit->setText("Другое");
    wnd.ButtonCancel->click();
    EXPECT_EQ(wnd.result(), 2);
    EXPECT_FALSE(wnd.Stored);
    EXPECT_FALSE(wnd.Changed);
    EXPECT_EQ(s.Study->Journal->Labels, before);
}

TEST(LabelsWnd, AVoiceMarkPlaysFromATemporaryFileThatGoesWhenPlaybackEnds)
{
    LabelStudy s(StudyKindChest);
    s.WriteVoice("study.wv\xD1\x81", { { 250 * 60 * 5, 8000 } });
    Window w(*s.Study);
    TLabelsWnd& wnd = *w.Wnd;
    wnd.FormShow();
    ASSERT_EQ(wnd.MarkCount, 1);
    EXPECT_TRUE(wnd.ButtonAudio->isEnabled());
    EXPECT_EQ(wnd.ButtonAudio->toolTip(), "Прослушать звуковую метку");
    wnd.ButtonAudio->click();
    ASSERT_EQ(w.Opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(w.Opened[0]));
    EXPECT_TRUE(wnd.VoicePlayer.Playing());
    EXPECT_EQ(wnd.ButtonAudio->toolTip(), "Остановить прослушивание");
    // The silent device never reports an end by itself, so the test calls the end-of-playback
    // handler. The temporary file must be gone after it.
    wnd.VoiceMarkDone();
    EXPECT_FALSE(wnd.VoicePlayer.Playing());
    EXPECT_FALSE(std::filesystem::exists(w.Opened[0]));
    EXPECT_EQ(wnd.ButtonAudio->toolTip(), "Прослушать звуковую метку");
    // A second click while it plays stops it.
    wnd.ButtonAudio->click();
    // Stopping opens nothing, so Opened holds two paths after three clicks: one for each start.
    wnd.ButtonAudio->click();
    EXPECT_FALSE(wnd.VoicePlayer.Playing());
    ASSERT_EQ(w.Opened.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(w.Opened[1]));
}
