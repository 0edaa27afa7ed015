/*
 * Compares the text file written from a trend model byte for byte with an expected one, then
 * drives the popup command that asks for its name. The fixture owns a 260-second study and a model
 * over it; each test selects kinds in the study's report, computes the intervals and only then
 * exports. Failed writes are covered both in the writer, which must keep an existing file, and in
 * the command, which must show one message.
 */
#include "pages/trends/trendexport.h"

#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "pages/trends/trendmodel.h"
#include "core/codepage.h"
#include "core/tempfolder.h"
#include "study/research/studytexts.h"
#include "support/pagecontextkit.h"
#include "support/unprivileged.h"
#include "trendstudy.h"

namespace {

using trendtest::FakeVrsLibrary;
using trendtest::TrendStudy;

// Binary mode keeps the CR LF pairs as written. A file that cannot be opened reads as an empty
// string, so a non-empty result also proves that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The expected file: the UTF-8 lines, each ended by CR LF, in CP1251.
std::string FileOf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // The lines are joined first and converted once, as the export is compared in CP1251 while the
    // literals here are UTF-8.
    return core::Utf8ToCp1251(text);
}

// The members depend on their order: the model is built on the study of `s` and on `vrs`, so both
// must be declared before it and outlive it.
class TrendExport : public ::testing::Test
{
protected:
    // The model already exists when this body runs, but its trends are computed later by
    // compute(), so the changed quantum still enters the averages.
    TrendExport()
    {
        TResearch& study = *s.Built.Study;
        study.SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0));
        study.Patient->Name = "Иванов Иван Иванович";
        // Shift 30 on lead 1 in the single-beat quantum: interval 0 averages (20 + 30) / 2 = 25.
        study.Results->StQuants[1]->Level1[0] = study.Results->StQuants[1]->Level2[0] + 30;
    }
    void compute(TTrendAveraging averaging = { TTrendAveraging::OneMinute, 120, 0 })
    {
        // Finds out which kinds the study offers before the trends are computed. The selection
        // made by select() lies in the study's report, and the tests make it before this call.
        model.FindAvailableKinds();
        model.ComputeTrends(averaging, 0, s.Profile);
    }
    std::string head() const
    {
        // Stays in UTF-8 for the caller to convert, and ends with the blank line that parts the
        // study's data from the averaging lines. The duration is 65000 samples / 250 per second =
        // 260 s.
        return "Пациент:\t\tИванов Иван Иванович\r\nВид исследования:\t" + ChannelSetText(s.Built.Study->Kind, false, 0)
            + "\r\nДата исследования:\t05.03.2024 09:00:00\r\nПродолжительность:\t0:04:20\r\n\r\n";
    }
    void select(std::initializer_list<int> kinds)
    {
        for (int kind : kinds)
            s.Built.Study->Report->Sum.SelectTrend(kind, true);
    }

    core::TempFolder folder { core::DefaultTempBase() };
    TrendStudy s { 65000 }; // 4 min 20 s
    FakeVrsLibrary vrs;
    TTrendModel model { *s.Built.Study, vrs };
};

TEST_F(TrendExport, RhythmKindsWithoutFilterLineAndTheLastIntervalEndingAtTheLastSample)
{
    // Only rhythm kinds are chosen, so the line on quantum filtering must be absent; the ST and QT
    // kinds of the next test bring it in.
    select({ 0, 2, 12, 21 });
    compute();
    const std::string path = folder.Path() + "/trends.txt";
    ASSERT_TRUE(WriteTrendExport(path, model));
    // The 260 seconds make four full minutes and a rest of 20 seconds. An interval's printed end
    // is its last second, hence 09:04:19 for the fifth row instead of 09:04:59.
    const std::string expected = core::Utf8ToCp1251(head())
        + FileOf({ "Усреднение:\t\t60 сек", "",
            // "НЖ тригем" is 9 characters wide, the others take the least width of 8.
            "Время            \tЧСС     \tЖ экстр \tНЖ тригем\tdNN     ",
            "                 \t        \t        \t         \t        ",
            "09:00:00-09:00:59\t61      \t1       \t0        \t51000   ",
            "09:01:00-09:01:59\t65      \t1       \t0        \t-126000 ",
            "09:02:00-09:02:59\t0       \t1       \t1        \t0       ",
            "09:03:00-09:03:59\t60      \t0       \t0        \t1000    ",
            "09:04:00-09:04:19\t0       \t0       \t0        \t0       " });
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(TrendExport, StAndQtKindsWithFilterLineAndMillivolts)
{
    select({ 27, 34 });
    compute();
    const std::string path = folder.Path() + "/st.txt";
    ASSERT_TRUE(WriteTrendExport(path, model));
    // At 10 bits 100 units make a millivolt, so a shift of -60 prints as -0,60, with a decimal
    // comma. The lead goes to the second heading line, which stays blank under QT.
    const std::string expected = core::Utf8ToCp1251(head())
        + FileOf({ "Усреднение:\t\t60 сек", "Фильтрация квантов:\tПоказать все кванты", "",
            "Время            \tСмещ ST \tQT      ", "                 \tотв 1   \t        ",
            // 25 signal units at 10 bits: 0,25 mV.
            "09:00:00-09:00:59\t0,25    \t420     ", "09:01:00-09:01:59\t0,08    \t480     ",
            "09:02:00-09:02:59\t0,00    \t0       ", "09:03:00-09:03:59\t-0,60   \t0       ",
            "09:04:00-09:04:19\t0,00    \t0       " });
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(TrendExport, NoIntervalsGiveTheHeaderLinesOnly)
{
    select({ 0 });
    compute({ TTrendAveraging::Automatic, 120, 0 });
    ASSERT_EQ(model.GetTrendCount(), 0);
    const std::string path = folder.Path() + "/empty.txt";
    ASSERT_TRUE(WriteTrendExport(path, model));
    // The averaging line still gives 260 sec, the length of the whole recording, and the column
    // headings are written although no row follows.
    EXPECT_EQ(ReadAll(path),
        core::Utf8ToCp1251(head())
            + FileOf({ "Усреднение:\t\t260 сек", "", "Время            \tЧСС     ", "                 \t        " }));
}

TEST_F(TrendExport, FailedWriteLeavesTheExistingFile)
{
    select({ 0 });
    compute();
    const std::string locked = folder.Path() + "/locked";
    // Mode 0755 lets only the owner create or replace entries in the folder, which makes the write
    // fail once the privileges are dropped.
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const std::string path = locked + "/trends.txt";
    {
        std::ofstream(path) << "earlier";
    }
    // With root rights the write would succeed in spite of the folder's mode. The outcome comes
    // back as 1 or 0, which keeps it apart from the code for privileges that could not be dropped;
    // the assertion below stops that case from passing as a failed write.
    const int result = testsupport::RunWithoutPrivileges([&] { return WriteTrendExport(path, model) ? 1 : 0; });
    ASSERT_NE(result, testsupport::CannotDropPrivileges);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll(path), "earlier");
}

TEST_F(TrendExport, PopupAsksForTheFileAndReportsAFailedWrite)
{
    select({ 0 });
    compute();
    FileDialogRequest asked;
    std::string chosen = folder.Path() + "/chosen.txt";
    // Stands in for the file dialog: it keeps the request for the checks below and accepts
    // `chosen`. The name is captured by reference, so assigning to it later changes both the
    // answer and the expected message.
    const FileDialogShow dialog = [&](QWidget*, const FileDialogRequest& request) {
        asked = request;
        return FileDialogAnswer { true, QString::fromStdString(chosen), 1 };
    };
    testsupport::PageContextKit kit;
    int boxes = 0;
    // Answers the message boxes in place of a user and counts them, so the test can tell a silent
    // success from a reported failure.
    ScopedMessageScript script([&](const TMessageWnd& box) {
        ++boxes;
        EXPECT_EQ(box.MessageText(), QString::fromStdString("Ошибка записи файла " + chosen));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Ошибка"));
        EXPECT_EQ(box.Kind(), 1);
        return 1;
    });
    PopupUnloadClick(nullptr, model, kit.Store, kit.Dialogs, dialog);
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(asked.Title, QStringLiteral("Создание файла выгрузки по набору трендов"));
    EXPECT_EQ(asked.DefaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(asked.NameFilters.size(), 2);
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(ReadAll(chosen).empty());

    // The folder "missing" is never created, so the file cannot be opened. The count goes from 0
    // to 1, meaning exactly one box for the failure.
    chosen = folder.Path() + "/missing/chosen.txt";
    PopupUnloadClick(nullptr, model, kit.Store, kit.Dialogs, dialog);
    EXPECT_EQ(boxes, 1);
}

} // namespace
