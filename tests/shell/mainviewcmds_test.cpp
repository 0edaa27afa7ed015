// The analysis, view and set-up commands of the main window: undo, the baseline switch, the
// 12-lead view through a stand-in library, the screening results, the profile and episode
// dialogs, and the legend with the pages in view.
#include "shell/appmainwnd.h"

#include <dlfcn.h>

#include <cstring>
#include <array>
#include <fstream>

#include <QAction>
#include <QApplication>

#include "widgets/kit/messagewnd.h"
#include "dialogs/setup/legendwnd.h"
#include "dialogs/analysis/profiles/profilewnd.h"
#include "dialogs/recorder/screeningwnd.h"
#include "foundation/loaders/dllwrapper.h"
#include "foundation/profile.h"
#include "formats/tdvxscreening.h"
#include "pages/ecg/ecgframe.h"
#include "pages/tabsheet.h"
#include "render/strip/ecgview.h"
#include "shell/pagecontrol.h"
#include "commandwindowkit.h"
#include "study/import/leadsignal_fixture.h"
#include "study/signal/ecgsource.h"
#include "pluginfixture.h"

namespace {

using namespace plugintest;

// A page that counts its rebuilds.
class CountingFrame : public TRootFrame
{
public:
    using TRootFrame::TRootFrame;
    void Rebuild() override { ++Rebuilds; }
    int Rebuilds = 0;
};

// Ignores the page asked for and gives a counting frame for each, which is what makes the
// unchecked casts to CountingFrame in the tests valid.
TRootFrame* CountingPages(TAppMainWnd::TPage, const TPageContext&, QWidget* parent)
{
    return new CountingFrame(parent);
}

// Sums the rebuilds over all pages, so a test compares two sums taken before and after a command.
// The window must have been made with CountingPages, as the cast does not check the frame's type.
int Rebuilds(const TAppMainWnd& window)
{
    int count = 0;
    for (int page = 0; page < TAppMainWnd::PageCount; ++page)
        count += static_cast<const CountingFrame*>(window.Frame(static_cast<TAppMainWnd::TPage>(page)))->Rebuilds;
    return count;
}

class ViewCommands : public PluginFixture
{
protected:
    // The body of this destructor runs before the base class is destroyed, so the study in Built
    // is still there when its edit journal is emptied.
    ~ViewCommands() override { Built.Study->Results->Journal.ClearEditJournal(); }
};

// Each half deletes one beat and undoes it. The position set beforehand tells the cases apart: it
// stays when the restored beat was already visible and jumps to the beat when it was not.
TEST_F(ViewCommands, UndoKeepsThePositionForABeatOnTheStripAndMovesToOneOffIt)
{
    TResearch& study = *Built.Study;
    // Only the ECG page gets a real frame, since the test needs its strip; the other pages have
    // none.
    auto window
        = MakeWindow(true, [](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
              return page == TAppMainWnd::EcgPage ? new TEcgFrame(context, parent) : nullptr;
          });
    window->resize(1200, 800);
    window->show();
    // The pending show and resize events have to be handled before the strip can tell which
    // samples it shows; the same holds after the position is set.
    QCoreApplication::processEvents();
    TRecognize& results = *study.Results;
    const std::int32_t middle = results.Complexes.Count() / 2;
    const std::int32_t on = results.Complexes[middle]->Position;
    window->SetPosition(on);
    QCoreApplication::processEvents();
    const render::TEcgView& strip = *qobject_cast<TEcgFrame*>(window->Frame(TAppMainWnd::EcgPage))->StripPainter();
    ASSERT_LT(strip.FirstVisible, strip.LastVisible);

    // The beat before the middle one is on the strip.
    const std::int32_t near = results.Complexes[middle - 1]->Position;
    // The case rests on this: if the neighbouring beat lay left of the strip, the undo would have
    // a reason to move.
    ASSERT_GE(near, strip.FirstVisible);
    results.DeleteComplex(middle - 1);
    window->MenuUndoClick();
    EXPECT_NE(results.FindComplex(near), nullptr);
    EXPECT_EQ(window->CurrentPosition(), on);
    EXPECT_FALSE(results.Violates.BaseRhythms.empty()) << "the rhythm analysis ran again";

    // The count is taken again after the undo has put the first beat back, so this is the index of
    // the real last beat.
    const std::int32_t last = results.Complexes.Count() - 1;
    const std::int32_t off = results.Complexes[last]->Position;
    // The last beat must lie beyond the right edge, otherwise this would repeat the first case.
    ASSERT_GT(off, strip.LastVisible);
    results.DeleteComplex(last);
    window->MenuUndoClick();
    EXPECT_NE(results.FindComplex(off), nullptr);
    EXPECT_EQ(window->CurrentPosition(), off);

    // Nothing left to undo: nothing moves.
    window->SetPosition(on);
    // Both deletions have been undone, so the journal has no entry left for this call.
    window->MenuUndoClick();
    EXPECT_EQ(window->CurrentPosition(), on);
    window->hide();
}

TEST_F(ViewCommands, ARefusingSignalLeavesTheBaselineMarkOffAndTheStudyUnmarked)
{
    TResearch& study = *Built.Study;
    auto window = MakeWindow();
    QAction* item = window->Menus.MenuFlatBase;
    // A folder where the filtered copy would go: the copy cannot be written.
    const std::string copy = study.Signal->FileName + ".flt";
    // A directory under the very name of the copy makes opening that name for writing fail,
    // whatever the rights of the user running the test.
    fs::create_directories(copy);
    item->trigger();
    // Bit 0 of SignalFlags is the study's own mark of the baseline switch. It has to agree with
    // the tick of the menu item, also after a refusal, when the tick has to be taken back.
    EXPECT_EQ(study.SignalFlags & 1, 0);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(window->Modified);

    fs::remove_all(copy);
    item->trigger();
    EXPECT_EQ(study.SignalFlags & 1, 1);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(window->Modified);
    // Cleared so that the check after the next trigger sees a change made by switching off, not
    // the one left from switching on.
    window->Modified = false;
    item->trigger();
    EXPECT_EQ(study.SignalFlags & 1, 0);
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(window->Modified);
    window->Modified = false;
}

// The dialog is confirmed in both passes and differs only in its Saved flag. The profile is chosen
// either way, but only a saved one reruns the analysis, marks the study modified and sets the
// dirty flags.
TEST_F(ViewCommands, ConfirmingTheProfileDialogWithoutSavingLeavesTheAnalysisUntouched)
{
    TResearch& study = *Built.Study;
    TRecognize& results = *study.Results;
    auto window = MakeWindow();
    // Kept to be put back at the end, because the dialog changes the shared defaults.
    const std::int32_t profile = Defaults().Profile;
    // The unsaved pass has to come first: it expects BaseRhythms still empty and Modified still
    // false, and the saved pass fills the one and sets the other.
    for (const bool saved : { false, true }) {
        int dialogs = 0;
        Answer = [&](QDialog& dialog) {
            auto* profiles = dynamic_cast<TProfileWnd*>(&dialog);
            EXPECT_NE(profiles, nullptr);
            // A result of 2 stands for cancel and 1 for confirm, so an unexpected dialog is
            // dismissed and the count below fails.
            if (profiles == nullptr)
                return 2;
            ++dialogs;
            profiles->Model.ProfileIndex = 0;
            profiles->Model.Saved = saved;
            profiles->Model.ClusteringChanged = false;
            return 1;
        };
        // Starting from zero, a flag found set afterwards can only come from this pass.
        results.StQuantsDirty = results.StEpisodesDirty = results.QtDirty = 0;
        window->Menus.MenuAddProfileSetup->trigger();
        EXPECT_EQ(dialogs, 1);
        // Index 0 of the dialog's list becomes profile -1 in the defaults, so the list is shifted
        // by one against the stored number.
        EXPECT_EQ(Defaults().Profile, -1) << "the built-in profile is chosen";
        EXPECT_EQ(results.Violates.BaseRhythms.empty(), !saved);
        EXPECT_EQ(window->Modified, saved);
        EXPECT_EQ(results.StQuantsDirty != 0, saved);
    }
    window->Modified = false;
    SelectProfile(Defaults(), profile, ProfileDataFiles {}, *Store);
}

TEST_F(ViewCommands, TheEpisodeDialogRebuildsOnlyWhenItChangedTheTable)
{
    auto window = MakeWindow(true, CountingPages);
    TTabSheet* episodes = window->Sheet(TAppMainWnd::EpisPage);
    // Cancel comes before confirm, since Modified is not reset between the passes and must still
    // be false after the cancelled one.
    for (const int result : { 2, 1 }) {
        Answer = [result](QDialog&) { return result; };
        episodes->Tag = 0;
        // Emptied so that the table shows who filled it: a cancelled dialog leaves it empty, a
        // confirmed one does not.
        Built.Study->Results->Episodes.Clear();
        window->MenuEpisodeSetupClick();
        EXPECT_EQ(episodes->Tag, result == 1 ? 1 : 0) << "hidden: marked for rebuild";
        EXPECT_EQ(window->Modified, result == 1);
        EXPECT_EQ(Built.Study->Results->Episodes.Items.empty(), result != 1);
    }
    window->UpperPage->setCurrentIndex(TAppMainWnd::EpisPage);
    // Read after the page switch, so a rebuild brought on by the mark left in Tag while the page
    // was hidden is not counted as the command's.
    const int before = static_cast<CountingFrame*>(window->Frame(TAppMainWnd::EpisPage))->Rebuilds;
    // Answer still holds the lambda of the last pass, which captured 1 by value, so this dialog is
    // confirmed as well.
    window->MenuEpisodeSetupClick();
    EXPECT_EQ(static_cast<CountingFrame*>(window->Frame(TAppMainWnd::EpisPage))->Rebuilds, before + 1)
        << "shown: rebuilt at once";
    window->Modified = false;
}

// Sets a page and a sub-page in both halves of the window and reads what the legend dialog was
// given. The array starts as zeros, so a legend that never opened fails the comparison.
TEST_F(ViewCommands, TheLegendIsToldWhichPagesAreInView)
{
    auto window = MakeWindow(true, CountingPages);
    window->UpperPage->setCurrentIndex(TAppMainWnd::VarPage);
    window->Frame(TAppMainWnd::VarPage)->SubPageIndex = 2;
    window->DownPage->setCurrentIndex(1);
    // The lower half has its tab 1 in view, and the sub-page expected for it is the one set on
    // this frame.
    window->Frame(TAppMainWnd::NotePage)->SubPageIndex = 1;
    std::array<std::int32_t, 4> told {};
    Answer = [&](QDialog& dialog) {
        if (auto* legend = dynamic_cast<TLegendWnd*>(&dialog))
            told = { legend->UpperPageIndex, legend->UpperSubPage, legend->LowerPageIndex, legend->LowerSubPage };
        return 2;
    };
    window->Menus.MenuShowLegend->trigger();
    EXPECT_EQ(told, (std::array<std::int32_t, 4> { TAppMainWnd::VarPage, 2, 1, 1 }));
}

// Triggers the items in a fixed order and cancels each dialog. The class names are compared as one
// list, so a missing, extra or swapped dialog fails.
TEST_F(ViewCommands, EachSetUpCommandShowsItsDialog)
{
    auto window = MakeWindow();
    std::vector<std::string> shown;
    Answer = [&](QDialog& dialog) {
        shown.push_back(savedstudy::DialogClassName(dialog));
        return 2;
    };
    for (QAction* item : { window->Menus.MenuAppearance, window->Menus.MenuDatabase, window->Menus.MenuAboutApp,
             window->Menus.MenuUpdates, window->Menus.MenuEpisodeSetup, window->Menus.MenuProfileSetup })
        item->trigger();
    EXPECT_EQ(shown,
        std::vector<std::string>(
            { "TAppearWnd", "TDatabaseWnd", "TAboutWnd", "TUpdatesWnd", "TEpisodeSetupWnd", "TProfileWnd" }));
}

using SavedViewCommands = savedstudy::CommandWindowTest;

TEST_F(SavedViewCommands, TheScreeningWindowShowsAShortFileWithTheRestZero)
{
    const std::string base = SaveStudy("data", "screened");
    auto window = MakeWindow();
    std::vector<std::uint8_t> bytes;
    answer = [&](QDialog& dialog) {
        if (auto* screening = dynamic_cast<TScreeningWnd*>(&dialog)) {
            const auto* record = reinterpret_cast<const std::uint8_t*>(screening->Screening);
            // The record is copied while the dialog is still open, so the comparison does not
            // depend on how long the dialog's pointer stays valid.
            bytes.assign(record, record + sizeof(TdvxScreening));
        }
        return 2;
    };
    window->MenuScreeningClick();
    EXPECT_EQ(
        boxes, std::vector<QString>({ QStringLiteral("Ошибка: Не найден файл с результатами скрининг-диагностики") }));
    // Without a results file only the message appears and no dialog is opened.
    EXPECT_TRUE(shown.empty());

    boxes.clear();
    // The file lies beside the study under its base name and holds 50 bytes, fewer than the
    // record. The first 50 bytes of the record must be 0x5A and the rest zero, not leftover
    // memory.
    writeFile("data/screened.scr", std::vector<std::uint8_t>(50, 0x5A));
    window->MenuScreeningClick();
    EXPECT_TRUE(boxes.empty());
    std::vector<std::uint8_t> expected(sizeof(TdvxScreening), 0);
    std::fill_n(expected.begin(), 50, 0x5A);
    EXPECT_EQ(bytes, expected);
}

class TwelveLeadView : public savedstudy::CommandWindowTest
{
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        ::setenv("HOLTER_FAKE_LIB_LOG", path("fakelibs.log").c_str(), 1);
        // The environment belongs to the whole process, so answers set by an earlier test are
        // removed before each one.
        for (const char* name :
            { "HOLTER_FAKE_ECGVIEW_RESULT", "HOLTER_FAKE_ECGVIEW_POSITION", "HOLTER_FAKE_ECGVIEW_CHOICE" })
            ::unsetenv(name);
    }
    void TearDown() override
    {
        ::unsetenv("HOLTER_FAKE_LIB_LOG");
        CommandWindowTest::TearDown();
    }
    // Counting uses up the log, because Log deletes the file: after one view call the first
    // Calls() gives 1 and a second one 0.
    int Calls() { return static_cast<int>(Log().size()); }
    // The view's calls since the last look, one line each.
    std::vector<std::string> Log()
    {
        // If no call was made since the last look there is no file; the stream then yields no
        // lines and the result is empty.
        std::ifstream in(path("fakelibs.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        in.close();
        fs::remove(path("fakelibs.log"));
        return lines;
    }
    // The 12-lead item (and the tool button, which is the same action) as the window shows it now.
    static void ExpectItem(const TAppMainWnd& window, bool enabled, const char* caption, const char* hint)
    {
        const QAction& item = *window.Menus.MenuEcg12;
        // A hint holds two texts parted by a bar: for "a|b" the tool tip is "a" and the status tip
        // "b". Without a bar, value(1) gives an empty string, so the status tip would have to be
        // empty.
        const QStringList parts = QString::fromUtf8(hint).split(QLatin1Char('|'));
        EXPECT_EQ(item.isEnabled(), enabled);
        EXPECT_EQ(item.text(), QString::fromUtf8(caption));
        EXPECT_EQ(item.toolTip(), parts.value(0));
        EXPECT_EQ(item.statusTip(), parts.value(1));
    }
};

constexpr const char* kTwelveLeads = "Просмотр ЭКГ в 12 отведениях...";
constexpr const char* kTwelveLeadsHint
    = "Просмотр ЭКГ в 12 отведениях|Просмотр ЭКГ в 12 отведениях и выбор отведений для дальнейшего анализа";
constexpr const char* kSource = "Просмотр исходной ЭКГ...";

// The item follows the signal's conversion as the signal store tells it, the source file's own
// header read for its leads (eight count as twelve): a converted signal always reaches its view,
// titled by what its source holds and by what the conversion did to it.
TEST_F(TwelveLeadView, TheItemFollowsTheConversionOfTheSignalAndItsSourcesLeads)
{
    SaveStudy("data", "converted");
    auto window = MakeWindow();
    struct Case
    {
        const char* what;
        int channels; // of the source file; 0: not converted
        int rate;
        std::uint8_t flags; // the conversion flags the store set
        bool enabled;
        const char* caption;
        const char* hint;
    };
    // The flags alone decide whether the item is enabled. For a converted signal, eight source
    // leads give the 12-lead caption, while three or five give the source caption, with a hint
    // that differs by flag: 0b10 speaks of the original rate and baseline, 0b01 of choosing leads.
    for (const Case& c : {
             Case { "eight leads", 8, 500, 0b11, true, kTwelveLeads, kTwelveLeadsHint },
             Case { "three leads at another rate", 3, 500, 0b10, true, kSource,
                 "Просмотр исходной ЭКГ|Просмотр ЭКГ с исходной частотой дискретизации и без выравнивания базовой "
                 "линии" },
             Case { "five leads converted for the layout", 5, 250, 0b01, true, kSource,
                 "Просмотр исходной ЭКГ|Просмотр исходной ЭКГ и выбор отведений для дальнейшего анализа" },
             Case { "three leads not converted", 0, 250, 0, false, kTwelveLeads, kTwelveLeadsHint },
         }) {
        SCOPED_TRACE(c.what);
        TEcgSource& signal = *study.Signal;
        // Cleared for each case, as the last one has no source file and would otherwise keep the
        // five-lead file of the case before.
        signal.SourceFileName.clear();
        if (c.channels > 0) {
            formats::StudyPrefixContent prefix = importtest::SignalPrefix(c.channels);
            prefix.Rate = c.rate;
            signal.SourceFileName = writeFile(std::string("source-") + c.what + ".ecg", importtest::PrefixBytes(prefix));
        }
        // The flags are set by hand and no conversion runs, so the window has to be told to look
        // at the signal again.
        signal.TempFlags = c.flags;
        window->UpdateCaptionAndCommands();
        ExpectItem(*window, c.enabled, c.caption, c.hint);
    }
    window->Modified = false;
}

// An eight-lead recording imported through the lead-conversion library: its 12-lead view opens by
// itself once, and the physician reaches it again through the item on the study as it stands, as
// imported, once saved (the view then opens the saved copy of the recording) and once reopened.
TEST_F(TwelveLeadView, AnEightLeadStudyReachesItsViewAfterItsSaveAndOnceReopened)
{
    const std::string eight = writeFile("eight.ecg", importtest::EightLeadRecording());
    auto window = MakeWindow();
    window->TwelveLeadLibrary = "FakeImportView.dll";
    ASSERT_TRUE(window->Menus.MenuEcg12->isVisible()) << "the lead-conversion library in the library folder";
    // Each use expects exactly one logged call, so the log must be empty beforehand. A failed
    // ASSERT leaves only this lambda, and the test goes on with its next step.
    const auto reachesTheView = [&](const std::string& recording) {
        ExpectItem(*window, true, kTwelveLeads, kTwelveLeadsHint);
        window->Menus.MenuEcg12->trigger();
        const std::vector<std::string> calls = Log();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].find("path=" + recording), std::string::npos) << calls[0];
    };

    chosenFile = eight;
    window->MenuImportDataClick();
    ASSERT_TRUE(study.Loaded);
    ASSERT_NE(study.Signal->TempFlags, 0) << "converted by the library";
    // Besides checking the view that opened by itself, this empties the log for the check that
    // follows.
    EXPECT_EQ(Calls(), 1) << "opened by itself";
    {
        SCOPED_TRACE("imported");
        reachesTheView(eight);
    }

    ASSERT_TRUE(window->SaveStudy());
    // The study's name carries no extension: the recording is found by adding .ecg and the study
    // file by adding .rsh.
    const std::string saved = study.FileName;
    ASSERT_FALSE(saved.empty());
    {
        SCOPED_TRACE("saved");
        reachesTheView(saved + ".ecg");
    }

    window->MenuCloseDataClick();
    ASSERT_FALSE(study.Loaded);
    // With no study loaded the item is disabled and shows its 12-lead texts again.
    ExpectItem(*window, false, kTwelveLeads, kTwelveLeadsHint);
    answer = [&](QDialog& dialog) {
        if (auto* list = dynamic_cast<TOpenRshWnd*>(&dialog)) {
            list->FileName = saved + ".rsh";
            return 1;
        }
        return 2;
    };
    window->MenuOpenDataClick();
    ASSERT_TRUE(study.Loaded);
    ASSERT_NE(study.Signal->TempFlags, 0) << "converted again";
    // Drops whatever the reopening itself logged, so that only the call made through the item is
    // counted next.
    Log();
    {
        SCOPED_TRACE("reopened");
        reachesTheView(saved + ".ecg");
    }
    window->Modified = false;
}

// Calls the view three times: cancelled, confirmed with a new position only, and confirmed with a
// new choice of leads. The steps build on each other, since the position of 3000 reached in the
// second must survive the third.
TEST_F(TwelveLeadView, APositionOnlyChangeMovesAndALeadChangeSwitchesTheBaselineOffAndRebuilds)
{
    SaveStudy("data", "twelve");
    auto window = MakeWindow(nullptr, CountingPages);
    const std::string library = TDllWrapper::LibraryPath("FakeEcgView.dll");
    // Once loaded the library stays for the process: a repeat of this test finds it loaded by the
    // view of the run before, and by nothing else.
    static bool loadedByTheView = false;
    if (!loadedByTheView) {
        // With RTLD_NOLOAD dlopen loads nothing and returns a handle only for a library already in
        // the process, so null here means that the view is what brings it in.
        ASSERT_EQ(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "not loaded before the view";
    }

    // The program's own name: the lead-conversion library in the library folder.
    EXPECT_EQ(window->TwelveLeadLibrary, "Splicor.dll");
    window->TwelveLeadLibrary = "FakeEcgView.dll";
    TRecognize& results = *study.Results;

    // Cancelled: nothing.
    ::setenv("HOLTER_FAKE_ECGVIEW_RESULT", "0", 1);
    ::setenv("HOLTER_FAKE_ECGVIEW_POSITION", "3000", 1);
    // The view offers position 3000 but its result is 0, so the position has to be ignored.
    window->MenuEcg12Click();
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(window->CurrentPosition(), 0);

    ::unsetenv("HOLTER_FAKE_ECGVIEW_RESULT");
    results.StQuantsDirty = results.StEpisodesDirty = results.QtDirty = 0;
    int rebuilds = Rebuilds(*window);
    // The result variable is gone and the position variable is still set, so the view now confirms
    // with 3000 and no change of leads.
    window->MenuEcg12Click();
    EXPECT_EQ(window->CurrentPosition(), 3000);
    EXPECT_FALSE(window->Modified);
    EXPECT_EQ(study.ConversionChoice, 0);
    EXPECT_FALSE(results.StQuantsDirty || results.QtDirty);
    EXPECT_EQ(Rebuilds(*window), rebuilds) << "a move only";

    // Switched on so that the change of leads has something to switch off; this marks the study
    // modified, hence the reset below.
    window->SetBaselineCorrection(true);
    ASSERT_EQ(study.SignalFlags & 1, 1);
    window->Modified = false;
    ::unsetenv("HOLTER_FAKE_ECGVIEW_POSITION");
    ::setenv("HOLTER_FAKE_ECGVIEW_CHOICE", "35", 1);
    // Taken again, so rebuilds caused by the baseline switch are not credited to the change of
    // leads.
    rebuilds = Rebuilds(*window);
    window->MenuEcg12Click();
    EXPECT_EQ(study.ConversionChoice, 35);
    EXPECT_EQ(study.SignalFlags & 1, 0);
    EXPECT_FALSE(study.Signal->Filtered);
    EXPECT_FALSE(window->Menus.MenuFlatBase->isChecked());
    EXPECT_TRUE(results.StQuantsDirty && results.QtDirty) << "the same sample count";
    EXPECT_TRUE(window->Modified);
    EXPECT_GT(Rebuilds(*window), rebuilds);
    EXPECT_EQ(window->CurrentPosition(), 3000);
    // The move and the change of leads; the cancelled call was already used up by the first count.
    EXPECT_EQ(Calls(), 2);

    // The view is a Qt library: once loaded, it stays.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back.
    if (handle != nullptr)
        ::dlclose(handle);
    // Set only once the view has loaded the library, so a repeat in the same process skips the
    // check at the top.
    loadedByTheView = true;
    window->Modified = false;
}

// The command ends without a message, a logged call or a change to the study when the library
// cannot be found.
TEST_F(TwelveLeadView, AMissingLibraryStopsSilently)
{
    SaveStudy("data", "nolib");
    auto window = MakeWindow();
    window->TwelveLeadLibrary = "AbsentEcgView.dll";
    window->MenuEcg12Click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Calls(), 0);
    EXPECT_FALSE(window->Modified);
}

} // namespace
