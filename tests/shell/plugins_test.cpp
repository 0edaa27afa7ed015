// Analysis plug-ins: the three calls, the plug-in items of "Анализ", the diary item of "Отчет"
// and the set-up dialog, with the stand-in plug-ins of tests/fixtures.
#include "shell/plugincalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "widgets/kit/messagewnd.h"
#include "dialogs/setup/pluginswnd.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/dllwrapper.h"
#include "core/codepage.h"
#include "outside/intervo/intervo.h"
#include "outside/segmon/segmon.h"
#include "pages/rootframe.h"
#include "support/widgetevents.h"
#include "pluginfixture.h"

namespace {

using namespace plugintest;

// This is 29 characters but 52 bytes in UTF-8, since each of the 23 Cyrillic letters takes two.
// Comparisons with menu and list captions therefore go through QString::fromStdString.
const std::string kLongTitle = "Просмотр блока данных 29 симв";

// A message box as the user saw it.
struct Box
{
    QString Text;
    QString Caption;
    int Kind = 0;
    // Equality over all three members lets a whole std::vector<Box> be compared at once, so a
    // missing, extra or reordered box fails as surely as a wrong text.
    bool operator==(const Box&) const = default;
};

class PluginCalls : public PluginFixture
{
};

TEST_F(PluginCalls, ProbeAcceptsVersionTwoAndTakesTheTitleUpToItsZero)
{
    struct Case
    {
        std::string file;
        bool accepted;
        std::string title;
    };
    // The title matters only in accepted rows; for refused ones the loop below expects the
    // caller's string back instead.
    const std::vector<Case> cases = {
        { Plugin("fakerecord"), true, kLongTitle },
        { Plugin("fakealways"), true, "Always" }, // bytes after its zero are ignored
        { Plugin("fakefar"), true, "Far" }, // a version above 2
        { Plugin("fakeold"), false, "" }, // version 1
        { Plugin("missing"), false, "" }, { "fakerecord.plg", false, "" }, // never a bare name
        { core::ProgramLibraryFolder() + "/libfixturebpm.so", false, "" }, // no "_Register"
    };
    for (const Case& c : cases) {
        // The string is filled beforehand so that a refusal can be told from an empty title:
        // PluginProbe must leave its output argument alone when it returns false.
        std::string title = "untouched";
        EXPECT_EQ(PluginProbe(c.file, title), c.accepted) << c.file;
        EXPECT_EQ(title, c.accepted ? c.title : "untouched") << c.file;
    }
    // A plug-in whose registration throws is refused.
    ::setenv("HOLTER_FAKE_PLUGIN_THROW_REGISTER", "1", 1);
    std::string title;
    EXPECT_FALSE(PluginProbe(Plugin("fakethrow"), title));
    ::unsetenv("HOLTER_FAKE_PLUGIN_THROW_REGISTER");
    // The same file is accepted once the variable is gone, which shows that the exception alone
    // caused the refusal and that an earlier failure is not held against the file.
    EXPECT_TRUE(PluginProbe(Plugin("fakethrow"), title));
    EXPECT_EQ(title, "Throws");
}

TEST_F(PluginCalls, RunAndAskFollowTheirRulesForMissingEntriesAndExceptions)
{
    TResearch& study = *Built.Study;
    // Counts the calls of the refresh callback over the whole table below; PluginItemEnabled is
    // not given the callback at all.
    int refreshes = 0;
    const auto refresh = [&] { ++refreshes; };
    struct Case
    {
        std::string file;
        bool ran;
        bool enabled;
    };
    // Running and asking can disagree. A file that loads but lacks the entry to run fails to run
    // and still counts as enabled, while a file that does not load gives false to both.
    const std::vector<Case> cases = {
        { Plugin("fakerecord"), true, true }, { Plugin("fakealways"), true, true }, // no "_ItemEnabled": always enabled
        { Plugin("fakethrow"), false, true }, // asking keeps "enabled" when the entry throws
        { Plugin("missing"), false, false },
        { core::ProgramLibraryFolder() + "/libfixturebpm.so", false, true }, // no "_EntryPoint"
    };
    for (const Case& c : cases) {
        std::int32_t position = 1234;
        // Starts as true so that a successful run has to clear it when the plug-in leaves the
        // position alone.
        bool changed = true;
        EXPECT_EQ(PluginRun(c.file, study, nullptr, refresh, position, changed), c.ran) << c.file;
        EXPECT_EQ(position, 1234) << c.file;
        // Reads as "if it ran, then nothing changed"; after a failed run the flag is not looked
        // at.
        EXPECT_TRUE(!c.ran || !changed) << c.file;
        EXPECT_EQ(PluginItemEnabled(c.file, study, 1234), c.enabled) << c.file;
    }
    ::setenv("HOLTER_FAKE_PLUGIN_ENABLED", "0", 1);
    EXPECT_FALSE(PluginItemEnabled(Plugin("fakerecord"), study, 0));
    // The results are brought up to date before every call made on an ECG study, never for asking.
    EXPECT_EQ(refreshes, 3);

    // A plug-in that writes another position reports it.
    ::setenv("HOLTER_FAKE_PLUGIN_POSITION", "777", 1);
    std::int32_t position = 10;
    // Here the flag starts as false, the opposite of the loop above, so the run has to set it: the
    // plug-in is handed 10 and writes 777.
    bool changed = false;
    ASSERT_TRUE(PluginRun(Plugin("fakerecord"), study, nullptr, refresh, position, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(position, 777);
}

// The plug-in runs from the path the user registered; a library of the same file name in the
// program's library folder or in the working folder is never loaded in its place.
TEST_F(PluginCalls, TheRegisteredFileRunsAndNoOtherOfItsName)
{
    const std::string decoy = core::ProgramLibraryFolder() + "/fakerecord.plg";
    // Both checks guard the test's own premise. Without a second library of this name, or if both
    // paths led to one file through a link, the run below would prove nothing about which file was
    // chosen.
    ASSERT_TRUE(fs::exists(decoy));
    ASSERT_NE(fs::canonical(decoy), fs::canonical(Plugin("fakerecord")));
    // The second decoy goes into the working folder; overwriting keeps a copy left by an earlier
    // run from making copy_file throw.
    fs::copy_file(decoy, fs::current_path() / "fakerecord.plg", fs::copy_options::overwrite_existing);

    TResearch& study = *Built.Study;
    std::int32_t position = 0;
    bool changed = false;
    // The refresh callback is empty here, and the run must still succeed without one.
    ASSERT_TRUE(PluginRun(Plugin("fakerecord"), study, nullptr, {}, position, changed));
    for (const std::string& line : TakeLog())
        EXPECT_EQ(line.rfind("fakerecord ", 0), 0u) << line;

    // A name that is not an absolute path loads nothing, whatever lies in the working folder.
    for (const std::string& name : { std::string("fakerecord.plg"), std::string("./fakerecord.plg") }) {
        EXPECT_FALSE(PluginRun(name, study, nullptr, {}, position, changed)) << name;
        EXPECT_FALSE(PluginItemEnabled(name, study, 0)) << name;
    }
    // The lines of the successful run were taken above, so whatever stood here would come from the
    // refused names.
    EXPECT_TRUE(TakeLog().empty());
}

class PluginMenu : public PluginFixture
{
protected:
    // The captions of "Анализ" from the separator that opens the plug-in items on ("-" for a
    // separator).
    static std::vector<QString> MenuTail(TAppMainWnd& window)
    {
        const QList<QAction*> actions = window.Menus.MenuAnalysis->actions();
        const auto plugins = actions.indexOf(window.Menus.MenuSeparatorPlugins);
        // indexOf gives -1 when the separator is not in the menu, and 0 would leave no room for
        // the separator that opens the plug-in items.
        EXPECT_GE(plugins, 1);
        // Walks back from the separator behind the plug-in items to the one before them. With "-",
        // A, B, "-", set-up at indexes 5 to 9, the second separator is 8, the walk starts at 7 and
        // stops at 5. With no plug-ins the neighbour is already a separator, so the walk does not
        // move and the tail begins with two dashes.
        auto first = plugins - 1;
        while (first > 0 && !actions[first]->isSeparator())
            --first;
        std::vector<QString> tail;
        for (auto i = first; i < actions.size(); ++i)
            tail.push_back(actions[i]->isSeparator() ? QStringLiteral("-") : actions[i]->text());
        return tail;
    }
};

TEST_F(PluginMenu, ItemsStandBetweenTheTwoSeparatorsBeforeTheSetUpItemAtTheEndOfAnalysis)
{
    Register({ { Plugin("fakerecord"), kLongTitle }, { Plugin("fakealways"), "Always" } });
    auto window = MakeWindow();
    EXPECT_EQ(MenuTail(*window),
        (std::vector<QString> { QStringLiteral("-"), QString::fromStdString(kLongTitle), QStringLiteral("Always"),
            QStringLiteral("-"), QStringLiteral("Дополнительные модули...") }));
    EXPECT_EQ(window->Menus.MenuAnalysis->actions().back(), window->Menus.MenuPluginsSetup);
    EXPECT_FALSE(window->Menus.MenuSetup->actions().contains(window->Menus.MenuPluginsSetup));
    for (QAction* action : window->Menus.MenuAnalysis->actions()) {
        if (action->text() == QStringLiteral("Always")) {
            EXPECT_EQ(action->statusTip(), QStringLiteral("Запуск дополнительного модуля анализа"));
        }
    }
    EXPECT_TRUE(TakeLog().empty()) << "building the menu loads no plug-in";
    testsupport::Snapshot(*window->Menus.MenuAnalysis, "pluginmenu");

    // No plug-in registered: the two separators and the set-up item.
    Register({});
    // The window built its items from the earlier registration, so the menu is rebuilt by hand;
    // the rebuild has to remove the old items as well as add new ones.
    window->BuildPluginMenu();
    EXPECT_EQ(MenuTail(*window),
        (std::vector<QString> {
            QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("Дополнительные модули...") }));

    // The setting "PluginMenu" hides the set-up item.
    AppSettings().PluginMenu = false;
    // A second window is made so that its menu is built under the changed setting.
    auto hidden = MakeWindow();
    EXPECT_FALSE(hidden->Menus.MenuPluginsSetup->isVisible());
    // The settings object outlives this test, so the value is put back for the tests that follow.
    AppSettings().PluginMenu = true;
}

TEST_F(PluginMenu, WithNoStudyEveryItemIsDisabledAndNoPluginIsLoaded)
{
    Register({ { Plugin("fakerecord"), kLongTitle }, { Plugin("fakealways"), "Always" } });
    auto window = MakeWindow(false);
    window->MenuAnalysisClick();
    // The items are counted so that the loop cannot pass merely because no caption matched.
    int items = 0;
    for (QAction* action : window->Menus.MenuAnalysis->actions()) {
        if (action->text() == QString::fromStdString(kLongTitle) || action->text() == QStringLiteral("Always")) {
            ++items;
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
    }
    EXPECT_EQ(items, 2);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(PluginMenu, OpeningTheMenuAsksEachPluginAtTheCurrentPosition)
{
    Register({ { Plugin("fakerecord"), kLongTitle }, { Plugin("fakealways"), "Always" },
        { Plugin("fakethrow"), "Throws" }, { Plugin("vanished"), "Vanished" } });
    auto window = MakeWindow();
    window->SetPosition(2500);
    ::setenv("HOLTER_FAKE_PLUGIN_ENABLED", "0", 1);
    // Qt sends this signal just before a menu pops up; emitting it runs the same handlers without
    // showing anything on the screen.
    emit window->Menus.MenuAnalysis->aboutToShow();
    std::map<QString, bool> enabled;
    for (QAction* action : window->Menus.MenuAnalysis->actions())
        enabled[action->text()] = action->isEnabled();
    EXPECT_FALSE(enabled[QString::fromStdString(kLongTitle)]) << "its answer";
    EXPECT_TRUE(enabled[QStringLiteral("Always")]) << "no _ItemEnabled";
    EXPECT_TRUE(enabled[QStringLiteral("Throws")]) << "an exception keeps it enabled";
    EXPECT_FALSE(enabled[QStringLiteral("Vanished")]) << "a file that no longer loads";
    const std::vector<std::string> log = TakeLog();
    // The position asked about must be the window's current one, 2500, and not the start of the
    // recording.
    EXPECT_NE(std::find(log.begin(), log.end(), "fakerecord enabled position=2500"), log.end());
}

TEST_F(PluginMenu, ClickRunsThePluginOverTheStudyAndAppliesTheClampedPosition)
{
    TResearch& study = *Built.Study;
    study.Patient->Name = "Сидорова Анна";
    // With the study's own file name empty, the plug-in is expected to receive the source name of
    // the signal, set on the next line.
    study.FileName.clear();
    study.Signal->SourceFileName = "/recordings/source.edf";
    Register({ { Plugin("fakerecord"), kLongTitle }, { Plugin("fakefar"), "Far" }, { Plugin("fakethrow"), "Throws" },
        { Plugin("vanished"), "Vanished" } });
    auto window = MakeWindow();
    window->SetPosition(3000);
    std::vector<Box> boxes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        // The values follow the member order of Box: text, caption, kind.
        boxes.push_back({ box.MessageText(), box.windowTitle(), box.Kind() });
        return kMrOk;
    });

    // The block as the plug-in saw it: the study, the converted signal's source as the file, and
    // no selection; it leaves the position alone, so nothing moves.
    window->PluginMenuItemClick(0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window->CurrentPosition(), 3000);
    const std::vector<std::string> log = TakeLog();
    // The whole line is compared, so the order of its fields counts too. The patient's name is
    // held in UTF-8 but reaches the plug-in in code page 1251, hence the conversion. The beat
    // count and the first beat's position are read from the study, which must therefore hold at
    // least one beat.
    const std::string expected
        = "fakerecord entry host=1 patient=" + core::FromUtf8("Сидорова Анна", core::CodePage::Cp1251)
        + " file=/recordings/source.edf start=2024-3-5-9-30 samples=1 leads=3 count=15000 adc=12 position=3000"
          " selection=-1,-1 pacing=0 beats="
        + std::to_string(study.Results->Complexes.Count())
        + " first=" + std::to_string(study.Results->Complexes[0]->Position)
        + " rhythms=0 single=0 group=0 tachy=0 channels=3 study=1 rest=0,0,0";
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << (log.empty() ? "" : log.back());

    // A position past the end moves every page to the last sample.
    window->PluginMenuItemClick(1);
    EXPECT_TRUE(boxes.empty());
    // The study has 15000 samples numbered from 0, so the highest valid position is 14999.
    EXPECT_EQ(window->CurrentPosition(), 14999);
    // The page is asked as well as the window, because a page answers with a position of its own
    // that has to follow.
    EXPECT_EQ(window->Frame(TAppMainWnd::EcgPage)->Position(), 14999);

    // A plug-in that throws, and one whose file is gone, are reported; the position stays.
    const Box failure { QStringLiteral("Ошибка запуска дополнительного модуля"), QStringLiteral("Ошибка"), 1 };
    window->PluginMenuItemClick(2);
    window->PluginMenuItemClick(3);
    // Both failures give the same box, once per click, so the user is not told whether the file
    // failed to load or threw while running.
    EXPECT_EQ(boxes, (std::vector<Box> { failure, failure }));
    EXPECT_EQ(window->CurrentPosition(), 14999);
}

TEST_F(PluginMenu, PendingStAndQtResultsAreBroughtUpToDateBeforeARun)
{
    TRecognize& results = *Built.Study->Results;
    // The program's study measures with the linked libraries.
    results.StLibrary = &SegmonApi();
    results.QtLibrary = &IntervoApi();
    results.InvalidateSt();
    results.InvalidateQt();
    Register({ { Plugin("fakerecord"), kLongTitle } });
    auto window = MakeWindow();
    window->PluginMenuItemClick(0);
    EXPECT_FALSE(results.StQuantsDirty || results.StEpisodesDirty);
    EXPECT_EQ(results.QtDirty, 0);
    // Asking does not.
    results.InvalidateSt();
    window->MenuAnalysisClick();
    EXPECT_TRUE(results.StQuantsDirty);
}

TEST_F(PluginMenu, DiaryItemAsksAndRunsTheDiaryLibraryAndAppliesNothing)
{
    // The library's place is the program's library folder, under the historical name.
    EXPECT_EQ(DiaryLibraryPath(), core::ProgramLibraryFolder() + "/libdnevix.so");
    // The library may or may not be there when the tests run, so the expectations on visibility
    // and enabling below are tied to this value rather than to a fixed answer.
    const bool present = fs::exists(DiaryLibraryPath());
    auto window = MakeWindow();
    EXPECT_EQ(window->Menus.MenuPrintDiary->isVisible(), present) << "absent from the product";
    // Shown (as a test may force it), the item follows the library: absent, it is disabled, and its
    // click shows nothing and moves nothing.
    window->Menus.MenuPrintDiary->setVisible(true);
    emit window->Menus.MenuReport->aboutToShow();
    EXPECT_EQ(window->Menus.MenuPrintDiary->isEnabled(), present);
    int boxes = 0;
    // The comma operator counts the box first and then returns the answer.
    ScopedMessageScript script([&](const TMessageWnd&) { return ++boxes, kMrOk; });
    // A position other than 0 is used so that a reset to the start would be noticed too.
    window->SetPosition(100);
    window->MenuPrintDiaryClick();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(window->CurrentPosition(), 100);
}

class PluginSetup : public PluginFixture
{
protected:
    // Answers the file dialog with the plug-in `name`.
    static FileDialogShow Choose(const std::string& file)
    {
        // The path is captured by value because the returned function is called after the argument
        // of Choose may be gone.
        return [file](QWidget*, const FileDialogRequest& request) {
            EXPECT_EQ(request.Title, QStringLiteral("Дополнительные модули анализа"));
            FileDialogAnswer answer;
            answer.Accepted = true;
            answer.FileName = QString::fromStdString(file);
            return answer;
        };
    }

    std::vector<std::pair<std::string, std::string>> Section()
    {
        std::vector<std::pair<std::string, std::string>> values;
        if (!Store->openSection(kPluginsSection, false))
            return values;
        for (int n = 0; n < 8; ++n) {
            std::string module, title;
            // The single "|" is deliberate: with "||" a module that was found would skip the
            // second read and leave the title empty. An entry with just one of its two values is
            // kept as well.
            if (Store->readString("Module" + std::to_string(n), module)
                | Store->readString("Title" + std::to_string(n), title))
                values.emplace_back(module, title);
        }
        Store->closeSection();
        return values;
    }
};

TEST_F(PluginSetup, AppendRefusesNonPluginsAndTitlesTakenInAnyLetterCase)
{
    TPluginsWnd dialog(AppSettings(), *Store, PluginProbe);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Дополнительные модули анализа"));
    EXPECT_EQ(dialog.ListBox->count(), 0);
    EXPECT_FALSE(dialog.ButtonDelete->isEnabled());
    std::vector<Box> boxes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        boxes.push_back({ box.MessageText(), box.windowTitle(), box.Kind() });
        return kMrOk;
    });

    // The dialog asks for a file through this replaceable function, so setting it anew before each
    // append chooses what the next click receives.
    dialog.ShowFileDialog = Choose(Plugin("fakerecord"));
    dialog.ButtonAppendClick();
    ASSERT_EQ(dialog.ListBox->count(), 1);
    EXPECT_EQ(dialog.ListBox->item(0)->text(), QString::fromStdString(kLongTitle));
    EXPECT_EQ(dialog.ListBox->currentRow(), 0);
    EXPECT_TRUE(dialog.ButtonDelete->isEnabled());
    EXPECT_EQ(dialog.Model.Items[0].Module, Plugin("fakerecord"));

    dialog.ShowFileDialog = Choose(Plugin("fakeold"));
    dialog.ButtonAppendClick();
    // The title is changed in the model alone, so the duplicate check has to compare "Far" with
    // the model's "FAR" and ignore the case.
    dialog.Model.Items[0].Title = "FAR"; // another file of that title, in other letters
    dialog.ShowFileDialog = Choose(Plugin("fakefar"));
    dialog.ButtonAppendClick();
    EXPECT_EQ(dialog.ListBox->count(), 1);
    // The refusal of a file names it without its folder, and the refusal of a title shows it as
    // the new plug-in spells it, "Far" and not "FAR".
    EXPECT_EQ(boxes,
        (std::vector<Box> { { QStringLiteral("Файл fakeold.plg не является дополнительным модулем анализа"),
                                QStringLiteral("Ошибка"), 1 },
            { QStringLiteral("Дополнительный модуль «Far» уже зарегистрирован"), QStringLiteral("Ошибка"), 1 } }));
    testsupport::Snapshot(dialog, "pluginswnd");
}

TEST_F(PluginSetup, OkRewritesTheSectionWithoutGapsAndCancelChangesNothing)
{
    const std::vector<std::string> names = { "fakerecord", "fakealways", "fakefar", "fakethrow", "fakeedit" };
    {
        TPluginsWnd dialog(AppSettings(), *Store, PluginProbe);
        for (const std::string& name : names) {
            dialog.ShowFileDialog = Choose(Plugin(name));
            dialog.ButtonAppendClick();
        }
        dialog.ButtonOk->click();
        EXPECT_EQ(dialog.result(), 1);
    }
    const auto five = Section();
    ASSERT_EQ(five.size(), 5u);
    for (std::size_t n = 0; n < names.size(); ++n)
        EXPECT_EQ(five[n].first, Plugin(names[n])) << n;
    EXPECT_EQ(five[0].second, kLongTitle);

    // The window is made after the section was written, so its menu starts with the five plug-ins.
    auto window = MakeWindow();
    const auto itemTexts = [&] {
        std::vector<QString> texts;
        for (QAction* action : window->Menus.MenuAnalysis->actions())
            texts.push_back(action->text());
        return texts;
    };
    const std::vector<QString> menuBefore = itemTexts();

    // Cancel after deleting: the section and the menu stay.
    int questions = 0;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        ++questions;
        EXPECT_EQ(box.MessageText(), QStringLiteral("Удалить дополнительный модуль «Always»?"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Удаление"));
        return kMrYes;
    });
    // Answer stands in for the modal run of the dialog, and its return value is the dialog's
    // result: 2 means cancelled. The cast to a reference throws if another kind of dialog is
    // opened.
    Answer = [](QDialog& dialog) {
        auto& plugins = dynamic_cast<TPluginsWnd&>(dialog);
        plugins.ListBox->setCurrentRow(1);
        plugins.ButtonDeleteClick();
        return 2;
    };
    window->Menus.MenuPluginsSetup->trigger();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Section(), five);
    EXPECT_EQ(itemTexts(), menuBefore);

    // Ok after deleting the second: 0 to 3 with no gap, and the menu follows.
    Answer = [](QDialog& dialog) {
        auto& plugins = dynamic_cast<TPluginsWnd&>(dialog);
        plugins.ListBox->setCurrentRow(1);
        plugins.ButtonDeleteClick();
        // Deleting leaves no line selected, so a second press cannot remove the neighbour by
        // accident.
        EXPECT_EQ(plugins.ListBox->currentRow(), -1);
        EXPECT_FALSE(plugins.ButtonDelete->isEnabled());
        plugins.ButtonOk->click();
        // The result set by the Ok button is passed on; it is 1, as checked for the first dialog,
        // and makes the window keep the change.
        return plugins.result();
    };
    window->Menus.MenuPluginsSetup->trigger();
    const auto four = Section();
    ASSERT_EQ(four.size(), 4u);
    // The old entries 0, 2, 3 and 4 become 0 to 3: those behind the deleted one move down by one
    // and keep their order.
    EXPECT_EQ(four[0], five[0]);
    EXPECT_EQ(four[1], five[2]);
    EXPECT_EQ(four[2], five[3]);
    EXPECT_EQ(four[3], five[4]);
    // The same window is read again, so the menu must have been rebuilt when the dialog was
    // accepted.
    std::vector<QString> menuAfter = itemTexts();
    EXPECT_EQ(std::count(menuAfter.begin(), menuAfter.end(), QStringLiteral("Always")), 0);
    EXPECT_EQ(std::count(menuAfter.begin(), menuAfter.end(), QStringLiteral("Editor")), 1);
}

TEST_F(PluginSetup, UpAndDownSwapTheSelectedLineWithItsNeighbour)
{
    // The three paths stand for no real plug-ins; listing and moving lines works from the
    // registered titles without probing the files.
    Register({ { "/a.plg", "A" }, { "/b.plg", "B" }, { "/c.plg", "C" } });
    TPluginsWnd dialog(AppSettings(), *Store, PluginProbe);
    ASSERT_EQ(dialog.ListBox->count(), 3);
    EXPECT_EQ(dialog.ListBox->currentRow(), -1) << "no line selected at first";
    EXPECT_FALSE(dialog.ButtonUp->isEnabled());
    EXPECT_FALSE(dialog.ButtonDn->isEnabled());
    dialog.ListBox->setCurrentRow(0);
    EXPECT_FALSE(dialog.ButtonUp->isEnabled());
    EXPECT_TRUE(dialog.ButtonDn->isEnabled());
    dialog.ButtonDnClick();
    const auto lines = [&] {
        QStringList texts;
        for (int i = 0; i < dialog.ListBox->count(); ++i)
            texts << dialog.ListBox->item(i)->text();
        return texts.join(QLatin1Char(','));
    };
    EXPECT_EQ(lines(), QStringLiteral("B,A,C"));
    // The path has to travel with its title, otherwise the list would look right while its lines
    // started the wrong files.
    EXPECT_EQ(dialog.Model.Items[1].Module, "/a.plg");
    // The selection stays on its line.
    EXPECT_EQ(dialog.ListBox->currentRow(), 0);
    dialog.ListBox->setCurrentRow(2);
    EXPECT_FALSE(dialog.ButtonDn->isEnabled());
    // Row 2 holds "C", which trades places with "A" above it: B,A,C becomes B,C,A.
    dialog.ButtonUpClick();
    EXPECT_EQ(lines(), QStringLiteral("B,C,A"));
}

} // namespace
