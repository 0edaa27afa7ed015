#include "foundation/updatecheck.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/registry.h"
#include "support/settingsfile.h"

namespace {

TDateTime at(int y, int m, int d, int h, int n)
{
    return core::EncodeDateTime(y, m, d, h, n, 0, 0);
}

// The update library's check entry as a fake: records the block and answers as told.
uint8_t g_answer = 0;
int g_calls = 0;
UpdateCheckBlock g_block {};
uint8_t fakeCheck(const void* block)
{
    ++g_calls;
    std::memcpy(g_block.data(), block, g_block.size());
    return g_answer;
}

class UpdateCheckTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        g_calls = 0;
        g_answer = 0;
    }
};

} // namespace

TEST(UpdateSchedule, WhenAnAutomaticCheckIsDue)
{
    const TDateTime now = at(2025, 3, 10, 12, 0);
    EXPECT_FALSE(IsUpdateCheckDue(0, 0, now));
    EXPECT_FALSE(IsUpdateCheckDue(1, at(2025, 3, 10, 0, 5), now)); // earlier today
    EXPECT_TRUE(IsUpdateCheckDue(1, at(2025, 3, 9, 23, 59), now)); // yesterday
    EXPECT_FALSE(IsUpdateCheckDue(7, now - 6 - 23.0 / 24, now));
    EXPECT_TRUE(IsUpdateCheckDue(7, now - 7, now));
    EXPECT_TRUE(IsUpdateCheckDue(30, 0, now)); // never checked
}

TEST(UpdateBlock, Layout)
{
    const UpdateCheckBlock block = MakeUpdateCheckBlock(0xCAFE, true);
    core::ByteReader in(block);
    EXPECT_EQ(in.u32("app"), 0u);
    EXPECT_EQ(in.u32("main"), 0u);
    EXPECT_EQ(in.u32("id"), 0xCAFEu);
    EXPECT_EQ(in.u32("zero"), 0u);
    EXPECT_EQ(in.text(520, "key"), "Software\\Qorvantis\\HolterQor\\2.0\\Updater");
    EXPECT_EQ(in.u8("automatic"), 1);
    EXPECT_EQ(MakeUpdateCheckBlock(1, false)[536], 0);
}

TEST_F(UpdateCheckTest, WithoutAnUpdateLibrary)
{
    TUpdater updater;
    EXPECT_FALSE(updater.Load()); // none ships
    const TDateTime now = core::Now();
    // Automatic checks stay silent: not due, or due but nothing to ask.
    EXPECT_EQ(updater.Check(false, 0, *m_store, now, {}), UpdateCheckResult::NotDue);
    EXPECT_EQ(updater.Check(false, 7, *m_store, now, {}), UpdateCheckResult::NoService);
    // The user's check says that there is no service.
    EXPECT_EQ(updater.Check(true, 0, *m_store, now, {}), UpdateCheckResult::NoService);
    updater.ConfirmPending(); // nothing to confirm
}

TEST_F(UpdateCheckTest, StoringTheCheckTimeTellsWhetherItWasSaved)
{
    EXPECT_TRUE(StoreUpdateCheckTime(*m_store, at(2025, 3, 10, 12, 0)));
    const std::string blockedFolder = m_file + ".blocked";
    {
        std::ofstream(blockedFolder) << 'x';
    }
    {
        core::RegistryHive blocked(blockedFolder + "/settings.reg");
        TSettingsStore unwritable(blocked);
        EXPECT_FALSE(StoreUpdateCheckTime(unwritable, at(2025, 3, 10, 12, 0)));
    }
    std::filesystem::remove(blockedFolder);
}

TEST_F(UpdateCheckTest, ScheduleReadsTheStoredLastCheck)
{
    TUpdater updater;
    updater.CheckUpdates = fakeCheck;
    const TDateTime now = at(2025, 3, 10, 12, 0);
    StoreUpdateCheckTime(*m_store, now - 2);
    EXPECT_EQ(updater.Check(false, 7, *m_store, now, {}), UpdateCheckResult::NotDue);
    EXPECT_EQ(g_calls, 0);
    StoreUpdateCheckTime(*m_store, now - 8);
    EXPECT_EQ(updater.Check(false, 7, *m_store, now, {}), UpdateCheckResult::Checked);
    EXPECT_EQ(g_block[536], 1);
    bool closed = false;
    g_answer = 1;
    EXPECT_EQ(updater.Check(true, 0, *m_store, now, [&] { closed = true; }), UpdateCheckResult::CloseRequested);
    EXPECT_TRUE(closed);
    EXPECT_EQ(g_block[536], 0);
    EXPECT_EQ(g_calls, 2);
}
