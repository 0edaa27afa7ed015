/*
 * Checks the window's menu of external utilities against a settings hive on disk and real child
 * processes. A test writes its list of utilities into the store and then makes the window, which
 * builds the menu from that store. Triggering an entry starts the program, whose arguments and
 * folder are read back from the record it leaves, or brings up an error message that a script
 * catches. The set-up dialog is driven through the modal hook of the window options, so it never
 * waits for a user.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "dialogs/setup/utilitieswnd.h"
#include "pages/rootframe.h"
#include "core/registry.h"
#include "shell/appmainwnd.h"
#include "support/startedprogram.h"
#include "fakestudy.h"
#include "quietwindow.h"

namespace {

// True once no child of ours is left, ended or running; a zombie would stay.
bool NoChildLeft()
{
    // A safety net against a test that hangs, not a measure of speed.
    for (int round = 0; round < 6000; ++round) {
        siginfo_t info {};
        // WNOWAIT leaves an ended child in place, so this probe does not do the reaping it checks
        // for. A running child or a zombie makes waitid return 0, and only ECHILD, no child at
        // all, ends the wait.
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 6000 rounds of 10 ms: a child still there after about a minute counts as left behind.
    return false;
}

class UtilitiesMenu : public testsupport::StartedProgramTest
{
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        m_hive = std::make_unique<core::RegistryHive>(path("settings.reg"));
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }
    void TearDown() override
    {
        // The store was built on a reference to the hive, so it goes first.
        m_store.reset();
        m_hive.reset();
        StartedProgramTest::TearDown();
    }

    // Without an argument the modal hook is empty; a test that opens a dialog passes a function
    // that works on it and returns its result.
    std::unique_ptr<TAppMainWnd> make(std::function<int(QDialog&)> execModal = nullptr)
    {
        TAppMainWnd::TOptions options = QuietWindowOptions(m_store.get());
        options.ExecModal = std::move(execModal);
        return std::make_unique<TAppMainWnd>(m_study, std::move(options));
    }

    static QStringList items(const TAppMainWnd& wnd)
    {
        QStringList texts;
        for (const QAction* action : wnd.Menus.MenuUtilities->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    FakeStudy m_study;
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
};

TEST_F(UtilitiesMenu, TheUtilitiesStandAboveTheSetUpItemAndStart)
{
    const std::string work = path("work");
    std::filesystem::create_directories(work);
    WriteUtilities(*m_store,
        {
            { testsupport::ArgvRecorderPath(), "Запись", "recorder --now", work },
            { path("missing"), "Нет такой", "", "" },
            { "/usr/bin/env", "Окружение", "env", "" },
        });
    auto wnd = make();
    EXPECT_EQ(items(*wnd),
        (QStringList { "Запись", "Нет такой", "Окружение", "-", QStringLiteral("Настройка внешних утилит...") }));
    const QList<QAction*> actions = wnd->Menus.MenuUtilities->actions();
    EXPECT_EQ(actions[0]->statusTip(), QStringLiteral("Запуск внешней утилиты"));
    EXPECT_TRUE(actions[1]->icon().isNull()); // no icon for a program the theme does not know

    actions[0]->trigger();
    ASSERT_TRUE(testsupport::WaitForRecord(m_record));
    const testsupport::StartRecord record = testsupport::ReadStartRecord(m_record);
    EXPECT_EQ(record.Arguments, (std::vector<std::string> { "recorder", "--now" }));
    EXPECT_EQ(std::filesystem::path(record.Folder), std::filesystem::canonical(work));
    EXPECT_TRUE(NoChildLeft());

    // The script is set only now, so it catches the message of the missing program alone.
    std::vector<std::string> told;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        told.push_back(box.MessageText().toStdString() + " | " + box.windowTitle().toStdString() + " | "
            + std::to_string(box.Kind()));
        return kMrOk;
    });
    actions[1]->trigger();
    EXPECT_EQ(told, std::vector<std::string> { "Ошибка запуска внешней утилиты | Ошибка | 1" });
}

TEST_F(UtilitiesMenu, DeletingEveryUtilityLeavesTheSetUpItemAlone)
{
    WriteUtilities(*m_store, { { "/usr/bin/a", "A", "", "" }, { "/usr/bin/b", "B", "", "" } });
    int shown = 0;
    auto wnd = make([&](QDialog& dialog) {
        ++shown;
        auto& utilities = dynamic_cast<TUtilitiesWnd&>(dialog);
        ScopedMessageScript yes([](const TMessageWnd&) { return kMrYes; });
        // The list shrinks from the front: entry 0 is selected anew after each deletion, and the
        // script answers yes to any question on the way.
        while (!utilities.Model.Items.empty()) {
            utilities.Model.Selected = 0;
            utilities.ButtonDeleteClick();
        }
        utilities.ButtonOkClick();
        return utilities.result();
    });
    // Two utilities, the separator and the set-up item make 4.
    EXPECT_EQ(items(*wnd).size(), 4);
    wnd->Menus.MenuUtilsSetup->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(items(*wnd), (QStringList { "-", QStringLiteral("Настройка внешних утилит...") }));
    EXPECT_TRUE(ReadUtilities(*m_store).empty());
    // The emptied list still leaves its section key in the hive.
    EXPECT_TRUE(m_hive->keyExists(TSettingsStore::SectionPath(kUtilitiesSection)));
}

} // namespace
