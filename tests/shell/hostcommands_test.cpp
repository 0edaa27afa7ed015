// The main window's operations for outside modules, reached through its host table as a plug-in
// reaches them.
#include "shell/hostcommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include <QProcess>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "pages/complexes/compframe.h"
#include "core/codepage.h"
#include "study/research/research.h"
#include "pluginfixture.h"
#include "scopeddatapath.h"

namespace {

using namespace plugintest;

// Gives each test the fixture's built study, usually shown in a window from MakeWindow. The tests
// call the window's host table and check the study, so both must refer to the same objects.
// BeatCount and Beat read the live beat list rather than the table's answers.
class HostCommands : public PluginFixture
{
protected:
    std::int32_t BeatCount() const { return Built.Study->Results->Complexes.Count(); }
    // Returns a copy, so a record taken before an edit keeps its old values after the edit moves
    // or renumbers beats. The index is not checked here and must be below BeatCount().
    TComplex Beat(std::int32_t index) const { return *Built.Study->Results->Complexes[index]; }

    // The fresh data folder lies under the working directory; the save test writes its study
    // there.
    shelltest::ScopedDataPath m_dataPath { shelltest::FreshFolder("data") };
};

// The answers of the beat operations, in one table of what a caller may hand them.
TEST_F(HostCommands, BeatOperationsAnswerAsStatedAndNeverRerunTheAnalysis)
{
    auto window = MakeWindow();
    const THostInterface& host = *window->HostTable();
    void* const c = host.Context;
    TRecognize& results = *Built.Study->Results;
    // The cases below use fixed indices up to 9, so the list must be longer than that.
    ASSERT_GT(BeatCount(), 10);
    const std::int32_t count = BeatCount();
    const TComplex first = Beat(0);
    const TComplex second = Beat(1);

    TComplex between = first;
    // The midpoint lies clear of both beats, so the add is accepted; the same record is offered
    // again later to a study without beats.
    between.Position = (first.Position + second.Position) / 2;
    TComplex outside = first;
    outside.Position = 250 * 60; // one past the last sample
    TComplex before = first;
    before.Position = -5;
    TComplex taken = first;
    taken.Position = first.Position + 3; // inside the first beat
    // Taken when the case runs: an edit may renumber the classes other beats carry.
    TComplex byte10;
    // Each call refills the one shared record and returns its address. The last case to use it is
    // the replacement at index 6, so after the loop byte10 holds what was written there, and the
    // checks below rely on that order.
    const auto differingInByte10 = [&](std::int32_t index) {
        byte10 = Beat(index);
        // XOR with a nonzero value changes the byte whatever it held before.
        byte10.Reserved10 ^= 0x5A; // differs only in a byte the program does not interpret
        return &byte10;
    };
    TComplex same;
    const auto identical = [&](std::int32_t index) {
        same = Beat(index);
        return &same;
    };

    struct Case
    {
        const char* what;
        // The call is stored, not made, so its arguments are built when the loop reaches the case
        // and see the edits of the cases before it.
        std::function<std::int32_t()> call;
        std::int32_t result;
        std::int32_t countChange;
    };
    // The order matters. The successful add raises the number of beats from count to count + 1, so
    // count is then the last valid index and count + 1 the first invalid one. With 70 beats at the
    // start, 71 are held after the add: index 71 is refused and index 70 deletes the last beat.
    const std::vector<Case> cases = {
        { "add null", [&] { return host.AddComplex(c, nullptr); }, 0, 0 },
        { "add at a taken position", [&] { return host.AddComplex(c, &taken); }, 0, 0 },
        { "add before the recording", [&] { return host.AddComplex(c, &before); }, 0, 0 },
        { "add past the recording", [&] { return host.AddComplex(c, &outside); }, 0, 0 },
        { "add between two beats", [&] { return host.AddComplex(c, &between); }, 1, 1 },
        { "replace null", [&] { return host.ReplaceComplex(c, 5, nullptr); }, 0, 0 },
        { "replace at the count", [&] { return host.ReplaceComplex(c, count + 1, differingInByte10(5)); }, 0, 0 },
        { "replace at -1", [&] { return host.ReplaceComplex(c, -1, differingInByte10(5)); }, 0, 0 },
        { "replace by an identical record", [&] { return host.ReplaceComplex(c, 7, identical(7)); }, 0, 0 },
        { "replace differing in byte 10", [&] { return host.ReplaceComplex(c, 6, differingInByte10(6)); }, 1, 0 },
        { "delete at the count", [&] { return host.DeleteComplex(c, count + 1); }, 0, 0 },
        { "delete at -1", [&] { return host.DeleteComplex(c, -1); }, 0, 0 },
        { "delete the last", [&] { return host.DeleteComplex(c, count); }, 1, -1 },
    };
    for (const Case& k : cases) {
        // Counted anew for each case, so countChange is the effect of that call alone and not a
        // running total.
        const std::int32_t beats = BeatCount();
        EXPECT_EQ(k.call(), k.result) << k.what;
        EXPECT_EQ(BeatCount() - beats, k.countChange) << k.what;
    }
    // The added beat sits near the start of the list, so deleting the last beat has not removed
    // it.
    EXPECT_NE(results.FindComplex(between.Position), nullptr);
    EXPECT_EQ(Beat(6).Reserved10, byte10.Reserved10);
    EXPECT_EQ(Beat(6).Position, byte10.Position);

    // A NaN compares unequal to itself, but the same bytes are the same record.
    results.Complexes[8]->Descriptor[0] = std::numeric_limits<float>::quiet_NaN();
    // Copied after the NaN is written, so both records hold the same bytes. A field-by-field float
    // comparison would see a difference and answer 1.
    const TComplex nan = Beat(8);
    EXPECT_EQ(host.ReplaceComplex(c, 8, &nan), 0);
    // And -0 equals 0 as a number, but not as bytes.
    results.Complexes[9]->Descriptor[1] = 0.0f;
    // Only the sign bit differs. A float comparison would call the records equal and lose the
    // edit.
    TComplex negativeZero = Beat(9);
    negativeZero.Descriptor[1] = -0.0f;
    EXPECT_EQ(host.ReplaceComplex(c, 9, &negativeZero), 1);

    // The list has stayed empty through all the edits above, so its filling after the explicit
    // re-run can only come from that call.
    EXPECT_TRUE(results.Violates.BaseRhythms.empty()) << "no beat operation re-runs the rhythm analysis";
    EXPECT_TRUE(window->IsStudyModified());
    EXPECT_EQ(host.RerunRhythmAnalysis(c), 1);
    EXPECT_FALSE(results.Violates.BaseRhythms.empty());

    // A study without beats takes none and has nothing to re-run.
    results.Clear();
    // The same position was accepted while the study had beats, so the refusal comes from the
    // empty list and not from the record.
    EXPECT_EQ(host.AddComplex(c, &between), 0);
    EXPECT_EQ(BeatCount(), 0);
    EXPECT_EQ(host.RerunRhythmAnalysis(c), 0);
    window->Modified = false;
    results.Journal.ClearEditJournal();
}

TEST_F(HostCommands, PositionIsClampedAndTheBaselineSwitchReportsTheFlags)
{
    auto window = MakeWindow();
    const THostInterface& host = *window->HostTable();
    // 1 << 30 is far past the end; the position stops at 250 * 60 - 1 = 14999, the last sample,
    // and the call still answers 1.
    EXPECT_EQ(host.SetPosition(host.Context, 1 << 30), 1);
    EXPECT_EQ(window->CurrentPosition(), 250 * 60 - 1);
    EXPECT_EQ(host.SetPosition(host.Context, -7), 1);
    EXPECT_EQ(window->CurrentPosition(), 0);

    TResearch& study = *Built.Study;
    TRecognize& results = *study.Results;
    // Cleared first, so a set flag afterwards shows that the switch itself marked the ST and QT
    // results for measuring again.
    results.StQuantsDirty = results.StEpisodesDirty = results.QtDirty = 0;
    // Bit 0 holds the baseline state. It must start clear, or the first call would find nothing to
    // change.
    ASSERT_EQ(study.SignalFlags & 1, 0);
    EXPECT_EQ(host.SetBaselineCorrection(host.Context, 1), 1);
    EXPECT_TRUE(study.Signal->Filtered);
    EXPECT_TRUE(window->Menus.MenuFlatBase->isChecked());
    EXPECT_TRUE(window->Modified);
    EXPECT_TRUE(results.StQuantsDirty && results.QtDirty);

    // Wanted as it is: nothing changes, the flags come back all the same.
    window->Modified = false;
    results.StQuantsDirty = results.StEpisodesDirty = results.QtDirty = 0;
    // An unrelated bit shows that the answer is the whole flag word: 0x40 with bit 0 set gives
    // 0x41, and switching off clears bit 0 alone, leaving 0x40.
    study.SignalFlags |= 0x40;
    EXPECT_EQ(host.SetBaselineCorrection(host.Context, 1), 0x41);
    EXPECT_FALSE(window->Modified);
    EXPECT_FALSE(results.StQuantsDirty || results.QtDirty);

    EXPECT_EQ(host.SetBaselineCorrection(host.Context, 0), 0x40);
    EXPECT_FALSE(study.Signal->Filtered);
    EXPECT_FALSE(window->Menus.MenuFlatBase->isChecked());
    EXPECT_TRUE(window->Modified);
    window->Modified = false;

    // Without a study the flags stay as they are.
    study.Clear();
    EXPECT_EQ(host.SetBaselineCorrection(host.Context, 1), study.SignalFlags);
    EXPECT_FALSE(window->Modified);
}

TEST_F(HostCommands, OpenAsksToSaveAModifiedStudyFirst)
{
    // A one-minute recording in a folder with a Cyrillic name, handed over in CP1251.
    const fs::path folder = fs::current_path() / "записи";
    fs::create_directories(folder);
    const fs::path ecg = folder / "минута.ecg";
    // The generator is looked for beside the running test binary, so the working directory does
    // not matter.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "ecgsynth";
    ASSERT_TRUE(fs::exists(tool));
    QProcess process;
    process.start(QString::fromStdString(tool.string()),
        { QStringLiteral("--duration"), QStringLiteral("1m"), QString::fromStdString(ecg.string()) });
    ASSERT_TRUE(process.waitForFinished(-1) && process.exitCode() == 0);
    // The table takes the path in CP1251, while the study keeps its file name in UTF-8, as the
    // FileName check below shows.
    const std::string path = core::FromUtf8(ecg.string(), core::CodePage::Cp1251);

    auto window = MakeWindow();
    const THostInterface& host = *window->HostTable();
    std::vector<QString> boxes;
    // Captured by reference, so assigning it later changes how the next message box is answered.
    int reply = kMrCancel;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back(box.MessageText());
        return reply;
    });
    window->Modified = true;
    const std::int32_t beats = BeatCount();
    // Cancel stops the open before anything is replaced: the study, its beats and its modified
    // state all remain.
    EXPECT_EQ(host.OpenStudy(host.Context, path.c_str()), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"));
    EXPECT_TRUE(Built.Study->Loaded);
    EXPECT_EQ(BeatCount(), beats);
    EXPECT_TRUE(window->Modified);

    EXPECT_EQ(host.OpenStudy(host.Context, nullptr), 0);
    reply = kMrNo;
    boxes.clear();
    // No gives up the changes and lets the open go on. The new recording has not been analysed,
    // hence no beats.
    EXPECT_EQ(host.OpenStudy(host.Context, path.c_str()), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Built.Study->Signal->FileName, ecg.string());
    EXPECT_EQ(BeatCount(), 0);

    // A file that does not open reports itself and answers 0.
    window->Modified = false;
    boxes.clear();
    EXPECT_EQ(host.OpenStudy(host.Context, (path + ".missing").c_str()), 0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(HostCommands, SaveOnlyWhenModifiedAndTheUpdateNoticesWithoutASender)
{
    auto window = MakeWindow();
    const THostInterface& host = *window->HostTable();
    std::vector<QString> boxes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back(box.MessageText());
        return kMrNo;
    });
    // Saved under a name of its own in the test's folder.
    const fs::path saved = fs::current_path() / "data" / "saved";
    // Set without an extension; saving adds .rsh.
    Built.Study->FileName = saved.string();
    host.SaveStudy(host.Context);
    EXPECT_FALSE(fs::exists(saved.string() + ".rsh")) << "nothing to save";
    window->Modified = true;
    host.SaveStudy(host.Context);
    EXPECT_TRUE(fs::exists(saved.string() + ".rsh"));
    EXPECT_FALSE(window->Modified);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    window->UpdateFound();
    EXPECT_TRUE(window->UpdatePending);

    // Gives 0 when the Updater section cannot be opened, which stands for no check recorded yet.
    const auto lastCheck = [&] {
        TDateTime value = 0;
        if (Store->openSection("Updater", false)) {
            Store->readTime("LastCheck", value);
            Store->closeSection();
        }
        return value;
    };
    window->show();
    // Code 2 records no check time and code 0 records one; neither closes the window.
    window->UpdateInstalling(2);
    EXPECT_EQ(lastCheck(), 0.0);
    EXPECT_TRUE(window->isVisible());
    window->UpdateInstalling(0);
    EXPECT_GT(lastCheck(), 0.0);
    EXPECT_TRUE(window->isVisible());

    // 1 closes through the close query: a modified study answered Отмена keeps the window.
    window->Modified = true;
    {
        ScopedMessageScript cancel([](const TMessageWnd&) { return kMrCancel; });
        window->UpdateInstalling(1);
    }
    EXPECT_TRUE(window->isVisible());
    window->Modified = false;
    // 0x101 carries 1 in its low byte and closes the window as well; with Modified cleared there
    // is no question to hold it back.
    window->UpdateInstalling(0x101);
    EXPECT_FALSE(window->isVisible());
}

// A plug-in edits beats through the table and ends with the re-run: the study holds its beats.
TEST_F(HostCommands, PluginEditsBeatsThroughTheTable)
{
    Register({ { Plugin("fakeedit"), "Editor" } });
    auto window = MakeWindow();
    const std::int32_t count = BeatCount();
    const TComplex first = Beat(0);
    const TComplex second = Beat(1);
    window->PluginMenuItemClick(0);
    const std::vector<std::string> log = TakeLog();
    // The added beat lands between the first two and takes index 1, pushing the old second beat to
    // index 2. One add and one delete leave the count unchanged.
    const std::int32_t at = (first.Position + second.Position) / 2;
    EXPECT_NE(
        std::find(log.begin(), log.end(), "fakeedit edit add=1 delete=1 replace=1 rerun=1 at=" + std::to_string(at)),
        log.end());
    EXPECT_EQ(BeatCount(), count);
    ASSERT_EQ(Beat(1).Position, at);
    EXPECT_EQ(Beat(1).Class, 'V');
    EXPECT_EQ(Beat(2).Position, second.Position);
    EXPECT_EQ(Beat(2).Class, 'V');
    EXPECT_FALSE(Built.Study->Results->Violates.BaseRhythms.empty()) << "the re-run ran";
    window->Modified = false;
    Built.Study->Results->Journal.ClearEditJournal();
}

// Every outside module that was handed the main window gets the table.
TEST_F(HostCommands, LeadConversionAndTheComplexesViewerReceiveTheTable)
{
    TResearch& study = *Built.Study;
    auto window
        = MakeWindow(true, [](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
              // Only the complexes page gets a real frame; the factory returns null for the
              // others.
              return page == TAppMainWnd::CompPage ? new TCompFrame(context, parent) : nullptr;
          });
    EXPECT_EQ(qobject_cast<TCompFrame*>(window->Frame(TAppMainWnd::CompPage))->HostTable, window->HostTable());
    ASSERT_TRUE(study.Signal->OnConvert) << "the lead-conversion library is built beside the tests";
    const void* given = nullptr;
    // Replaced after the window was made, yet the signal's hook still reaches it, so the hook
    // looks up LeadConversion at call time. The 4 is just a recognisable answer that must come
    // back unchanged.
    window->LeadConversion = [&](TResearch& s, const void* host, const std::string& source, std::string&) {
        EXPECT_EQ(&s, &study);
        EXPECT_EQ(source, "/x.ecg");
        given = host;
        return 4;
    };
    std::string target;
    EXPECT_EQ(study.Signal->OnConvert("/x.ecg", target), 4);
    EXPECT_EQ(given, window->HostTable());
    EXPECT_EQ(window->HostTable()->Context, window.get());
}

} // namespace
