/*
 * Drives the patient-data dialog without a user, by setting its widgets and calling its slots
 * directly on a study built in memory. The fixture makes the dialog over a scratch store, answers
 * child dialogs in code and turns an unscripted message box into a failure. A test fills the
 * study, makes the dialog, acts on it and compares the study after ButtonOkClick, because edits
 * stay in the dialog until then. The reaction to a child dialog, `answer`, may be set after the
 * dialog is made but must be in place before the click that opens the child.
 */
#include "dialogs/studybase/patdatawnd.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/addintrvwnd.h"
#include "dialogs/common/dateframe.h"
#include "dialogs/studybase/labelswnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/recorder/screeningwnd.h"
#include "dialogs/recorder/technownd.h"
#include "formats/tdvxscreening.h"
#include "foundation/appsettings.h"
#include "widgets/kit/inputhistory.h"
#include "labelstudy.h"
#include "patdatastudy.h"
#include "tests/dialogs/common/settingsdialogkit.h"
#include "study/research/research.h"
#include "support/studybuilder.h"

namespace {

using labelstest::SilentOutput;
using patdatatest::at;
using patdatatest::fillStudy;
using settingsdialog::Snapshot;
using testsupport::BuiltStudy;

// Decodes the literal as UTF-8, so that the Russian texts compare by character with what the
// widgets show.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

QString cell(const QTableWidget* grid, int row, int column)
{
    // A table cell that was never filled has no item, so an absent item and an empty text read the
    // same to the tests.
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// A choice the user makes in a drop-down list.
void choose(QComboBox* box, int index)
{
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand afterwards, when the new index is already current.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Keeps what outlives a single dialog: the settings and the scratch store are shared by the
// dialogs of one test, so a second dialog can find the state the first one left. The dialog holds
// a pointer to `opened` and a callback bound to the fixture, so it must be gone before the fixture
// is.
class PatDataWindow : public settingsdialog::ScratchStoreTest
{
protected:
    // A message box nobody expects fails the test instead of waiting for a user.
    ScopedMessageScript unexpected { [](const TMessageWnd& box) {
        // ADD_FAILURE records the failure and goes on, and the Ok answer lets the dialog's code
        // finish. A test that expects boxes puts its own script over this one for as long as that
        // script is in scope.
        ADD_FAILURE() << box.MessageText().toStdString();
        return kMrOk;
    } };

    std::unique_ptr<TPatDataWnd> make(TResearch& study, int mode = 0)
    {
        auto output = std::make_unique<SilentOutput>();
        // The output is moved into the dialog below, so the pointer to the list of opened files
        // has to be set first.
        output->Opened = &opened;
        auto wnd = std::make_unique<TPatDataWnd>(study, mode, settings, *m_store, std::move(output), nullptr);
        // The name is recorded before the answer runs, so `shown` also tells of a child dialog
        // that no test answers. Such a dialog returns 2, unlike the 1 with which the interval test
        // accepts its new interval.
        wnd->ExecModal = [this](QDialog& dialog) {
            shown.push_back(dialog.objectName());
            return answer ? answer(dialog) : 2;
        };
        return wnd;
    }

    // Runs the collapse animation to its end; the number of ticks it took.
    static int animate(TPatDataWnd& wnd)
    {
        // The timer's slot is called directly, so no event loop or real time is needed. The slot
        // stops the timer at the end of the movement; the limit of 100 ends the loop if it does
        // not.
        int ticks = 0;
        while (wnd.TimerCollapse.isActive() && ticks < 100) {
            wnd.TimerCollapseTimer();
            ++ticks;
        }
        return ticks;
    }

    TAppSettings settings;
    std::vector<std::string> opened;
    std::vector<QString> shown;
    // Looked up at the moment a child dialog opens, so a test can replace it between clicks. A
    // lambda that captures locals by reference must be replaced before those locals go out of
    // scope and another child opens.
    std::function<int(QDialog&)> answer;
};

TEST_F(PatDataWindow, TheTwoModesAndTheCollapsedPatientBox)
{
    BuiltStudy built;
    fillStudy(*built.Study);
    // Both modes share the stored collapse state. The second block therefore has to leave the box
    // expanded again, or mode 1 would start collapsed and fail its height checks.
    for (const int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        // Measured on the first dialog and used again for the second, so it lives outside both
        // blocks. It stays 0 in mode 0, where the bar is hidden and adds nothing to the window
        // height.
        int statusHeight = 0;
        {
            auto wnd = make(*built.Study, mode);
            EXPECT_EQ(wnd->windowTitle(),
                mode == 1 ? q("Уточните информацию о пациенте и исследовании")
                          : q("Информация о пациенте и исследовании"));
            // The dialog is not shown yet, so isVisible would be false for the bar in either mode;
            // isHidden tells them apart.
            EXPECT_EQ(wnd->StatusBar->isHidden(), mode == 0);
            statusHeight = mode == 1 ? wnd->StatusBar->height() : 0;
            EXPECT_GT(wnd->StatusBar->height(), 0);
            // The two heights differ by 531 - 414 = 117 pixels, the way the animation has to go.
            // The status bar adds the same amount to both.
            EXPECT_EQ(wnd->ExpandedHeight(), 531 + statusHeight);
            EXPECT_EQ(wnd->CollapsedHeight(), 414 + statusHeight);
            EXPECT_EQ(wnd->height(), wnd->ExpandedHeight());
            EXPECT_EQ(wnd->width(), 640);
            if (mode == 1) {
                wnd->SetImportFile(q("Петров.edf"));
                EXPECT_EQ(wnd->StatusBar->currentMessage(), q("  Импорт данных из файла Петров.edf"));
            }
            wnd->show();
            Snapshot(*wnd, mode == 1 ? "patdatawnd-import" : "patdatawnd");
            EXPECT_FALSE(wnd->EditNote->isHidden());

            wnd->ButtonCollapseClick();
            EXPECT_TRUE(wnd->Collapsed);
            EXPECT_EQ(wnd->ButtonCollapse->toolTip(), q("Раскрыть"));
            // Seven ticks cover 112 pixels and the eighth takes the remaining 5, so the last step
            // must stop at the target instead of overshooting it.
            EXPECT_EQ(animate(*wnd), 8); // 117 pixels at 16 a tick
            EXPECT_EQ(wnd->height(), wnd->CollapsedHeight());
            EXPECT_TRUE(wnd->EditNote->isHidden());
            EXPECT_FALSE(wnd->EditPatient->isHidden());
            EXPECT_EQ(wnd->ButtonOk->y(), wnd->BevelDoctors->y() + 13);
            EXPECT_LE(wnd->BevelDoctors->geometry().bottom(), wnd->height() - statusHeight);
            if (mode == 1) {
                // QRect::bottom is the last row inside the rectangle, top + height - 1, hence the
                // 1 taken off the window height.
                EXPECT_EQ(wnd->StatusBar->geometry().bottom(), wnd->height() - 1);
            }
            Snapshot(*wnd, mode == 1 ? "patdatawnd-import-collapsed" : "patdatawnd-collapsed");
        }
        // The state outlives the dialog.
        {
            // A new dialog on the same store has to open at the collapsed height at once, with no
            // animation run here.
            auto wnd = make(*built.Study, mode);
            EXPECT_TRUE(wnd->Collapsed);
            EXPECT_EQ(wnd->height(), 414 + statusHeight);
            wnd->ButtonCollapseClick();
            EXPECT_EQ(wnd->ButtonCollapse->toolTip(), q("Свернуть"));
            EXPECT_FALSE(wnd->EditNote->isHidden()); // shown at once when expanding
            animate(*wnd);
            EXPECT_EQ(wnd->height(), 531 + statusHeight);
        }
    }
}

TEST_F(PatDataWindow, LoadsTheStudyAndStoresItBackUnchanged)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    fillStudy(study);
    // Copies by value, taken before the dialog exists, so a change the dialog makes to the study
    // cannot slip into the expected values.
    const TPatient patient = *study.Patient;
    const TJournal journal = *study.Journal;
    const std::uint32_t kind = study.Kind;
    const TDateTime start = study.StartTime;
    auto wnd = make(study);
    EXPECT_EQ(wnd->EditPatient->text(), q("Петров Иван Сергеевич"));
    // The list has no entry for 0: index 0 stands for sex 1 and index 1 for sex 2, so the 2 set by
    // fillStudy shows the second entry.
    EXPECT_EQ(wnd->EditSex->currentText(), q("Жен"));
    EXPECT_EQ(wnd->EditBirthday->Date(), patient.BirthDate);
    EXPECT_EQ(wnd->EditHeight->text(), q("176"));
    EXPECT_EQ(wnd->EditPalate->currentText(), q("12"));
    EXPECT_EQ(wnd->EditNote->toPlainText(), q("Жалобы на перебои\nв работе сердца"));
    EXPECT_EQ(wnd->EditEcgType->currentText(), q("Ортогональные отведения"));
    EXPECT_EQ(wnd->EditEcgQuality->currentText(), q("Шумы или перепады изолинии"));
    EXPECT_EQ(wnd->EditSleepQual->currentText(), q("Частые пробуждения"));
    EXPECT_EQ(wnd->EditAssistant->currentText(), q("Орлова"));
    EXPECT_EQ(cell(wnd->GridCommon, 0, 0), q("Регистрация ЭКГ"));
    EXPECT_EQ(cell(wnd->GridCommon, 0, 1), q("3 ортогональных отведения"));
    EXPECT_EQ(cell(wnd->GridCommon, 3, 1), q("Не выполнялась"));
    EXPECT_EQ(cell(wnd->GridCommon, 5, 1), q("Неизвестно"));
    // Column 1 holds the span and column 0 the number counted from 1, so the second interval, in
    // row 1, is numbered 2.
    EXPECT_EQ(cell(wnd->GridInterval, 0, 1), q("10:00:00 - 12:00:00"));
    EXPECT_EQ(cell(wnd->GridInterval, 1, 0), q("2"));
    EXPECT_FALSE(wnd->DelIntvButton->isEnabled());

    wnd->ButtonOkClick();
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_FALSE(wnd->Changed);
    EXPECT_EQ(*study.Patient, patient);
    EXPECT_EQ(*study.Journal, journal);
    EXPECT_EQ(study.Kind, kind);
    EXPECT_EQ(study.StartTime, start);
    EXPECT_EQ(study.PacingType, 7);
    EXPECT_EQ(study.EcgQuality, 1);
    // fillStudy passes a date plus a time, but only the time of day is expected in the fields:
    // 23:15 is 0.96875 of a day and 6:45 is 0.28125. The tolerance is about a tenth of a second.
    EXPECT_NEAR(study.SleepStart, at(23, 15), 1e-6);
    EXPECT_NEAR(study.SleepEnd, at(6, 45), 1e-6);
}

TEST_F(PatDataWindow, EditsAndABirthDateAloneSetChanged)
{
    BuiltStudy built;
    fillStudy(*built.Study);
    {
        auto wnd = make(*built.Study);
        // Setting the date does not raise Changed by itself. The difference is noticed when Ok
        // stores the date, which is why the flag is checked both before and after the click.
        wnd->EditBirthday->SetDate(core::EncodeDate(1962, 4, 12));
        EXPECT_FALSE(wnd->Changed);
        wnd->ButtonOkClick();
        EXPECT_TRUE(wnd->Changed);
        EXPECT_EQ(built.Study->Patient->BirthDate, core::EncodeDate(1962, 4, 12));
    }
    {
        auto wnd = make(*built.Study);
        wnd->EditPhone->setText(q("112"));
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // that raises Changed is sent by hand.
        emit wnd->EditPhone->textEdited(q("112"));
        EXPECT_TRUE(wnd->Changed);
    }
    {
        auto wnd = make(*built.Study);
        choose(wnd->EditSex, 0);
        EXPECT_TRUE(wnd->Changed);
        wnd->ButtonOkClick();
        // The first entry has index 0 and is stored as 1, replacing the 2 from fillStudy.
        EXPECT_EQ(built.Study->Patient->Sex, 1);
    }
}

TEST_F(PatDataWindow, AStudyWithoutEcg)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    patdatatest::makeBpOnly(study);
    // Ok refuses an empty name with a message box, so a test that wants to get through Ok has to
    // give the patient one.
    study.Patient->SetName("Иванов");
    for (const std::uint32_t code : { 0u, 255u }) {
        // The code sits from bit 16 of the word upwards, so 255 becomes 0x00FF0000. Both codes
        // must give the same text in row 5 of the common grid.
        study.Journal->RecorderWord = code << 16;
        auto wnd = make(study);
        for (QComboBox* box : { wnd->EditEcgType, wnd->EditPace, wnd->EditEcgQuality })
            EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_EQ(wnd->EditEcgType->count(), 0);
        EXPECT_EQ(wnd->EditPace->count(), 0);
        // The study still holds quality 2, yet nothing is selected, because the study kind decides
        // what is shown and not the leftover value.
        EXPECT_EQ(wnd->EditEcgQuality->currentIndex(), -1);
        EXPECT_EQ(cell(wnd->GridCommon, 0, 1), q("Нет"));
        EXPECT_EQ(cell(wnd->GridCommon, 1, 1), q("Нет"));
        EXPECT_EQ(cell(wnd->GridCommon, 5, 1), q("Штатное завершение"));
        // The lead-system list, empty here, closing up does not make a lead system up.
        wnd->EditEcgTypeCloseUp();
        EXPECT_EQ(cell(wnd->GridCommon, 0, 1), q("Нет"));
        // The disabled boxes hold no usable choice. Writing their state back would overwrite the
        // leftover 7 and 2, so Ok has to leave those fields alone.
        wnd->ButtonOkClick();
        EXPECT_EQ(study.Kind, StudyKindOscillometric);
        EXPECT_EQ(study.PacingType, 7);
        EXPECT_EQ(study.EcgQuality, 2);
    }
}

TEST_F(PatDataWindow, PlaceholdersLeaveOnDropDownAndComeBackOnCloseUp)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    // Unnamed leads and pacing -1 are the two values that the dialog shows as a request to specify
    // the type.
    study.SetEcgType(StudyKindUnnamedLeads);
    study.PacingType = -1;
    study.Patient->SetName("Иванов");
    auto wnd = make(study);
    EXPECT_EQ(wnd->EditEcgType->currentText(), q("Уточните тип отведений..."));
    EXPECT_EQ(cell(wnd->GridCommon, 0, 1), q("3 отведения"));
    wnd->EditEcgTypeDropDown();
    EXPECT_FALSE(items(wnd->EditEcgType).contains(q("Уточните тип отведений...")));
    EXPECT_EQ(wnd->EditEcgType->currentIndex(), -1);
    wnd->EditEcgTypeCloseUp();
    EXPECT_EQ(wnd->EditEcgType->currentText(), q("Уточните тип отведений..."));
    // Four lead systems and the placeholder. Once a real choice is made the placeholder does not
    // return, and the count below stays at 4.
    EXPECT_EQ(wnd->EditEcgType->count(), 5);

    // A choice made while the list is open stays, and row 0 follows it.
    wnd->EditEcgTypeDropDown();
    choose(wnd->EditEcgType, 1);
    wnd->EditEcgTypeCloseUp();
    EXPECT_EQ(wnd->EditEcgType->count(), 4);
    EXPECT_EQ(wnd->EditEcgType->currentText(), q("Отведения в системе EASI"));
    EXPECT_EQ(cell(wnd->GridCommon, 0, 1), q("3 отведения в системе EASI"));
    EXPECT_TRUE(wnd->Changed);

    EXPECT_EQ(wnd->EditPace->currentText(), q("Есть, уточните тип стимуляции..."));
    wnd->EditPaceDropDown();
    // Counted while the list is open, thus without the placeholder. Closing it with nothing chosen
    // must bring the placeholder back.
    EXPECT_EQ(wnd->EditPace->count(), 23);
    wnd->EditPaceCloseUp();
    EXPECT_EQ(wnd->EditPace->currentText(), q("Есть, уточните тип стимуляции..."));

    // "Не определено" chosen in the sleep quality clears it.
    wnd->EditSleepQualDropDown();
    // The extra fifth entry is there only while the list is open. Index 4 is that entry, and after
    // closing the four real qualities remain with none selected.
    ASSERT_EQ(wnd->EditSleepQual->count(), 5);
    choose(wnd->EditSleepQual, 4);
    wnd->EditSleepQualCloseUp();
    EXPECT_EQ(wnd->EditSleepQual->count(), 4);
    EXPECT_EQ(wnd->EditSleepQual->currentIndex(), -1);

    // Put into the study behind the dialog's back, so that the 0 found after Ok proves the cleared
    // choice was written and was not simply there from the start.
    study.Journal->SleepQuality = 2;
    wnd->ButtonOkClick();
    // Only the ECG bits of the kind are compared. The pacing placeholder was left in place, so its
    // -1 must come through Ok unchanged.
    EXPECT_EQ(study.Kind & StudyKindEcg, StudyKindEasi);
    EXPECT_EQ(study.PacingType, -1);
    EXPECT_EQ(study.Journal->SleepQuality, 0);
}

TEST_F(PatDataWindow, TheIntervalGridNeverShrinksAndKeepsRecorderIntervals)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    study.Patient->SetName("Иванов");
    // Frequency 30 marks the interval as the recorder's own. The nine added next have 0 and run
    // from 9:00-9:30 to 17:00-17:30, so ten rows are filled.
    study.Journal->AddInterval({ at(7, 0), at(8, 0), 30 });
    for (int i = 1; i < 10; ++i)
        study.Journal->AddInterval({ at(8 + i, 0), at(8 + i, 30), 0 });
    auto wnd = make(study);
    wnd->show();
    QTableWidget* grid = wnd->GridInterval;
    EXPECT_EQ(grid->rowCount(), 10);

    // The recorder's interval can be selected, never deleted.
    grid->setFocus();
    EXPECT_TRUE(wnd->GridIntervalSelectCell(0));
    EXPECT_FALSE(wnd->DelIntvButton->isEnabled());
    // Calling the slot directly passes by the disabled button, so this checks that the handler
    // itself refuses the recorder's interval and leaves Changed alone.
    grid->setCurrentCell(0, 1);
    wnd->DelIntvButtonClick();
    EXPECT_EQ(wnd->Intervals().size(), 10u);
    EXPECT_FALSE(wnd->Changed);

    // Removes the last filled row each time, from row 9 down to row 3. Seven deletions leave the
    // recorder's interval and two others, with the cursor on the new last one, row 2.
    for (int left = 10; left > 3; --left) {
        grid->setCurrentCell(left - 1, 1);
        wnd->DelIntvButtonClick();
    }
    ASSERT_EQ(wnd->Intervals().size(), 3u);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->rowCount(), 10);
    for (int row = 3; row < 10; ++row) {
        EXPECT_TRUE(cell(grid, row, 1).isEmpty()) << row;
        EXPECT_FALSE(wnd->GridIntervalSelectCell(row)) << row;
    }
    // Row 6 has been emptied, and the grid lets the cursor stand only on rows that hold an
    // interval.
    grid->setCurrentCell(6, 1); // refused
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_TRUE(wnd->Changed);
    Snapshot(*wnd, "patdatawnd-intervals");

    // Adding goes through the interval dialog on the working copy.
    answer = [](QDialog& dialog) {
        auto& add = dynamic_cast<TAddIntrvWnd&>(dialog);
        // Writes into the list the dialog lent to its child, and the 1 returned below accepts it.
        // The journal still has its ten intervals until Ok.
        add.Intervals->push_back({ at(20, 0), at(21, 0), 0 });
        return 1;
    };
    wnd->AddIntvButtonClick();
    EXPECT_EQ(shown.back(), q("AddIntrvWnd"));
    EXPECT_EQ(cell(grid, 3, 1), q("20:00:00 - 21:00:00"));
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(study.Journal->Intervals.size(), 10u); // nothing stored before Ok
    wnd->ButtonOkClick();
    ASSERT_EQ(study.Journal->Intervals.size(), 4u);
    // The recorder's interval keeps its place and its frequency, while the added one follows the
    // two that survived, at index 3.
    EXPECT_EQ(study.Journal->Intervals[0].Frequency, 30);
    EXPECT_EQ(study.Journal->Intervals[3].Begin, at(20, 0));
}

TEST_F(PatDataWindow, OkChecksTheNameAndWarnsOnceAboutTheReanalysis)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    // The warning is tried on a study that has analysed complexes, so the test stops here if the
    // builder supplies none.
    ASSERT_GT(study.Results->Complexes.Count(), 0);
    std::vector<std::pair<QString, int>> boxes;
    // Takes over from the fixture's failing script and collects the text and kind of each box: 1
    // for the refusals below, 0 for the notice about the analysis.
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.emplace_back(box.MessageText(), box.Kind());
        return kMrOk;
    });
    auto wnd = make(study);
    // A name of blanks counts as missing, while one with a vertical bar counts as malformed.
    // Either way the dialog stays open with result 0 and the study keeps its empty name.
    for (const char* name : { "  ", "Петров|Иван" }) {
        boxes.clear();
        wnd->EditPatient->setText(q(name));
        wnd->ButtonOkClick();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, *name == ' ' ? q("Введите фамилию пациента") : q("Некорректная фамилия пациента"));
        EXPECT_EQ(boxes[0].second, 1);
        EXPECT_EQ(wnd->result(), 0);
        EXPECT_TRUE(study.Patient->Name.empty());
    }
    boxes.clear();
    wnd->EditPatient->setText(q("Петров"));
    // Entries carry the pacing type as item data, so the row is found by the value 5 and not by
    // position.
    choose(wnd->EditPace, wnd->EditPace->findData(5));
    // Here index and stored value are the same, unlike in the sex list. Pacing and quality both
    // change, yet a single box has to cover them.
    choose(wnd->EditEcgQuality, 2);
    wnd->ButtonOkClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first,
        q("Вы должны провести повторный анализ ЭКГ для учета особенностей кардиостимулятора и качества записи ЭКГ"));
    EXPECT_EQ(boxes[0].second, 0);
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(study.PacingType, 5);
    EXPECT_EQ(study.EcgQuality, 2);
}

TEST_F(PatDataWindow, TheScreeningSummaryComesFromTheStudysScrFile)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    // The study's name has no extension; the summary is looked for beside it, under the same name
    // with .scr.
    study.FileName = path("study");
    study.Screening = 1;
    std::vector<std::uint8_t> bytes(50, 0);
    bytes[0] = 7; // VentricularSingles
    // Low byte first: 3 + 1 * 256 = 0x103. The file ends inside this field, and what the file does
    // not supply has to read as 0.
    bytes[48] = 3; // Pauses, the word cut after two bytes
    bytes[49] = 1;
    writeFile("study.scr", bytes);

    auto wnd = make(study);
    EXPECT_TRUE(wnd->ButtonScreening->isEnabled());
    TdvxScreening seen {};
    // Starts at a value the dialog should not deliver, so a callback that was not reached shows up
    // in the comparisons.
    std::int32_t rate = -1;
    std::int32_t bits = -1;
    answer = [&](QDialog& dialog) {
        auto& screening = dynamic_cast<TScreeningWnd&>(dialog);
        seen = *screening.Screening;
        rate = screening.SampleRate;
        bits = screening.AdcBits;
        return 2;
    };
    wnd->ButtonScreeningClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(seen.VentricularSingles, 7);
    EXPECT_EQ(seen.Pauses, 0x103);
    EXPECT_EQ(seen.EscapeComplexes, 0);
    EXPECT_EQ(seen.StSlopeDispersion, 0);
    EXPECT_EQ(rate, study.Signal->GetSourceSampleRate());
    EXPECT_EQ(bits, 12);

    // The button was enabled when the dialog opened and stays so. Each click reads the file anew,
    // and a missing one gives a message instead of the child dialog, so `shown` does not grow.
    std::filesystem::remove(path("study.scr"));
    std::vector<QString> boxes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back(box.MessageText());
        EXPECT_EQ(box.Kind(), 1);
        return kMrOk;
    });
    wnd->ButtonScreeningClick();
    EXPECT_EQ(shown.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], q("Не найден файл с результатами скрининг-диагностики"));
}

TEST_F(PatDataWindow, TheVoiceNotePlaysAndIsNeverDeleted)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    {
        auto wnd = make(study);
        EXPECT_FALSE(wnd->ButtonAudio->isEnabled());
    }
    study.FileName = path("study");
    const std::string note = writeFile("study.wav", labelstest::MakeWav(8000, 8000));
    auto wnd = make(study);
    ASSERT_TRUE(wnd->ButtonAudio->isEnabled());
    // The player can remove the file it has played. The voice note belongs to the study, so both
    // switches must be off before anything is played.
    EXPECT_FALSE(wnd->VoicePlayer.DeleteOnce);
    EXPECT_FALSE(wnd->VoicePlayer.DeleteAlways);
    wnd->ButtonAudioClick();
    ASSERT_TRUE(wnd->VoicePlayer.Playing());
    EXPECT_EQ(opened, std::vector<std::string> { note });
    EXPECT_EQ(wnd->ButtonAudio->toolTip(), q("Остановить прослушивание"));
    wnd->ButtonAudioClick(); // stopped by a second click
    EXPECT_FALSE(wnd->VoicePlayer.Playing());
    EXPECT_EQ(wnd->ButtonAudio->toolTip(), q("Прослушать звуковую заметку"));
    EXPECT_TRUE(std::filesystem::exists(note));

    wnd->ButtonAudioClick();
    ASSERT_TRUE(wnd->VoicePlayer.Playing());
    // Called by hand, as the silent output plays no real sound that could finish. The tooltip must
    // return as it does after a manual stop.
    wnd->VoicePlayer.OnEnd(); // the end of the sound
    EXPECT_FALSE(wnd->VoicePlayer.Playing());
    EXPECT_EQ(wnd->ButtonAudio->toolTip(), q("Прослушать звуковую заметку"));
    EXPECT_TRUE(std::filesystem::exists(note));
    wnd->ButtonAudioClick();
    wnd.reset(); // closing while it plays
    EXPECT_TRUE(std::filesystem::exists(note));
}

TEST_F(PatDataWindow, MarksTechnicalDetailsAndInputHistories)
{
    BuiltStudy built;
    TResearch& study = *built.Study;
    const int attachedBefore = InputHistory().AttachmentCount();
    {
        auto wnd = make(study);
        EXPECT_FALSE(wnd->ButtonLabels->isEnabled());
        EXPECT_EQ(InputHistory().AttachmentCount(), attachedBefore + 7);
    }
    // Closing must detach the edit boxes from the histories, which would otherwise keep entries
    // for destroyed widgets.
    EXPECT_EQ(InputHistory().AttachmentCount(), 0);

    study.Journal->AddLabel({ "Боль", 250 * 60 });
    auto wnd = make(study);
    ASSERT_TRUE(wnd->ButtonLabels->isEnabled());
    // The dialog counts as changed only if the marks were both edited and stored; either one alone
    // is not enough.
    struct Case
    {
        bool changed;
        bool stored;
        bool result;
    } cases[] = { { true, false, false }, { false, true, false }, { true, true, true } };
    for (const Case& c : cases) {
        // Starts as true, so the false expected below can only come from the dialog having
        // switched the jump off.
        bool gotoAllowed = true;
        answer = [&](QDialog& dialog) {
            auto& labels = dynamic_cast<TLabelsWnd&>(dialog);
            gotoAllowed = labels.GotoAllowed;
            labels.Changed = c.changed;
            labels.Stored = c.stored;
            return 2;
        };
        // Cleared for each case, since a flag left over from an earlier one would hide a wrong
        // answer.
        wnd->Changed = false;
        wnd->ButtonLabelsClick();
        EXPECT_FALSE(gotoAllowed);
        EXPECT_EQ(wnd->Changed, c.result);
    }
    answer = [](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TTechnoWnd*>(&dialog), nullptr);
        return 2;
    };
    wnd->ButtonTechnoClick();
    EXPECT_EQ(shown.back(), q("TechnoWnd"));
}

} // namespace
