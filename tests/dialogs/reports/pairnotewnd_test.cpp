/*
 * Checks what the pair note dialog shows for each kind of object and how the note gets back to its
 * caller. PairNoteLayout turns the fields and a time base into caption, row height and cell texts,
 * so most cases need no window. The window tests set the fields and the note, call FormShow to
 * apply them, and then press a button. The dialog only reports its result; taking the edited note
 * over is left to the caller.
 */
#include "dialogs/reports/pairnotewnd.h"

#include <string>

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "dialogs/reports/pairnotemodel.h"
#include "dialogs/common/textgridview.h"
#include "core/datetime.h"
#include "study/signal/timebase.h"
#include "support/widgetevents.h"

namespace {

// One hour of recording from 09:30, 900,000 samples, so both positions used below lie inside it.
TTimeBase studyAt0930()
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0);
    study.Kind = 0x1;
    study.SampleCount = 250 * 3600;
    return study;
}

// 150,000 samples at 250 per second are ten minutes, which puts this position at 09:40:00; the
// next one falls at 09:50:00.
constexpr std::int32_t kTenMinutes = 250 * 600;
constexpr std::int32_t kTwentyMinutes = 250 * 1200;

} // namespace

TEST(PairNoteLayout, EtalonRowFollowsTheModeWhateverThePosition)
{
    // The etalon position is the same in all three cases. Mode 0 ignores it, mode 1 puts a prefix
    // before its time and mode 2 shows the time alone.
    struct Case
    {
        int mode;
        const char* etalon;
    } cases[] = {
        { 0, "Нулевой эталон" },
        { 1, "Авто, 05.03.2024 09:40:00" },
        { 2, "05.03.2024 09:40:00" },
    };
    for (const Case& c : cases) {
        TPairNoteFields fields;
        fields.Kind = 0;
        fields.EtalonMode = c.mode;
        fields.EtalonPosition = kTenMinutes;
        fields.QuantPosition = kTwentyMinutes;
        const TPairNoteLayout layout = PairNoteLayout(fields, studyAt0930());
        EXPECT_EQ(layout.Caption, "Пара эталон + квант");
        EXPECT_EQ(layout.RowHeight, 13);
        EXPECT_EQ(layout.Column0[0], "Эталонный квант");
        EXPECT_EQ(layout.Column0[1], "Текущий квант");
        EXPECT_EQ(layout.Column1[0], c.etalon) << "mode " << c.mode;
        EXPECT_EQ(layout.Column1[1], "05.03.2024 09:50:00");
    }
}

TEST(PairNoteLayout, CaptionsRowsAndTextsOfEveryKind)
{
    // Kinds with one filled row get a height of 27 and kind 2, which fills both, gets 13. An
    // unknown kind such as 9 falls back to the caption and height of kind 0 but leaves its cells
    // empty.
    struct Case
    {
        int kind;
        bool onlyNN;
        const char* caption;
        int rowHeight;
        const char* column0;
        const char* column1;
    } cases[] = {
        { 1, false, "Текущий квант", 27, "Позиция кванта", "05.03.2024 09:50:00" },
        { 2, false, "Корреляционная диаграмма", 13, "Ось X", "Заголовок" },
        { 3, true, "Распределение NN", 27, "Заголовок", "Текст" },
        { 3, false, "Распределение RR", 27, "Заголовок", "Текст" },
        { 4, false, "Спектральная диаграмма", 27, "Заголовок", "Текст" },
        { 5, false, "Участок ритмограммы", 27, "Заголовок", "Текст" },
        { 6, true, "Дифференциальное распределение NN", 27, "Заголовок", "Текст" },
        { 6, false, "Дифференциальное распределение RR", 27, "Заголовок", "Текст" },
        { 9, false, "Пара эталон + квант", 13, "", "" },
    };
    for (const Case& c : cases) {
        TPairNoteFields fields;
        fields.Kind = c.kind;
        fields.OnlyNN = c.onlyNN;
        // Position, title and text are filled in for every kind, so the cells prove which of them
        // the kind picks: kind 1 takes the position, and kinds 2 to 6 the title and text.
        fields.QuantPosition = kTwentyMinutes;
        fields.InfoTitle = "Заголовок";
        fields.InfoText = "Текст";
        const TPairNoteLayout layout = PairNoteLayout(fields, studyAt0930());
        EXPECT_EQ(layout.Caption, c.caption) << c.kind;
        EXPECT_EQ(layout.RowHeight, c.rowHeight) << c.kind;
        EXPECT_EQ(layout.Column0[0], c.column0) << c.kind;
        EXPECT_EQ(layout.Column1[0], c.column1) << c.kind;
        // Kind 2 names the axes in the left column and puts title and text below each other on the
        // right; the others leave the second row's right cell empty.
        if (c.kind == 2) {
            EXPECT_EQ(layout.Column0[1], "Ось Y");
            EXPECT_EQ(layout.Column1[1], "Текст");
        } else {
            EXPECT_EQ(layout.Column1[1], "") << c.kind;
        }
    }
}

TEST(PairNoteWnd, ShowingFillsTheGridAndOkHandsTheNoteBack)
{
    TPairNoteWnd dialog(studyAt0930());
    dialog.Kind = 0;
    dialog.EtalonMode = 1;
    dialog.EtalonPosition = kTenMinutes;
    dialog.QuantPosition = kTwentyMinutes;
    dialog.SetNote("Депрессия ST");
    // Called directly, as the fields set above reach the caption and the grid only through it.
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), "Пара эталон + квант");
    EXPECT_EQ(dialog.GridInfo->Text(1, 0), "Авто, 05.03.2024 09:40:00");
    EXPECT_EQ(dialog.GridInfo->RowHeight(0), 13);
    EXPECT_EQ(dialog.GridInfo->Column0Width(), 110);
    EXPECT_EQ(dialog.size(), QSize(314, 165));
    EXPECT_EQ(dialog.GetNote(), "Депрессия ST");
    testsupport::Snapshot(dialog, "pairnotewnd");

    // The edit comes after FormShow, so GetNote has to return what the memo holds now and not the
    // text given to SetNote.
    dialog.MemoNote->setPlainText("Депрессия ST до 2 мм");
    dialog.ButtonOk->click();
    EXPECT_EQ(dialog.result(), kMrOk);
    EXPECT_EQ(dialog.GetNote(), "Депрессия ST до 2 мм");
}

TEST(PairNoteWnd, CancelLeavesTheCallersNoteAsItWas)
{
    QString note = "Старый комментарий";
    TPairNoteWnd dialog(studyAt0930());
    dialog.Kind = 3;
    dialog.OnlyNN = true;
    dialog.InfoTitle = "Интервалы";
    dialog.InfoText = "Сутки";
    dialog.SetNote(note);
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), "Распределение NN");
    EXPECT_EQ(dialog.GridInfo->RowHeight(0), 27);
    testsupport::Snapshot(dialog, "pairnotewnd-kind3");
    dialog.MemoNote->setPlainText("Новый");
    dialog.ButtonCancel->click();
    EXPECT_EQ(dialog.result(), kMrCancel);
    // Stands for the calling code, which takes the note only on kMrOk; after Cancel the edited
    // text stays behind in the dialog.
    if (dialog.result() == kMrOk)
        note = dialog.GetNote();
    EXPECT_EQ(note, "Старый комментарий");
}
