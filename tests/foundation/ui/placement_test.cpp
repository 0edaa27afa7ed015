#include "foundation/ui/placement.h"

#include <filesystem>
#include <memory>

#include <QWidget>

#include <gtest/gtest.h>

#include "platform/core/registry.h"

namespace {

class PlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = std::filesystem::absolute("placement-test.reg").string();
        std::filesystem::remove(m_file);
        m_hive = std::make_unique<core::RegistryHive>(m_file);
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }
    void TearDown() override
    {
        m_store.reset();
        m_hive.reset();
        std::filesystem::remove(m_file);
    }

    void store(const std::string& name, const WindowPlacement& p)
    {
        ASSERT_TRUE(m_store->openSection(kDesktopSection, true));
        const auto block = EncodeWindowPlacement(p);
        m_store->writeBinary(name, block.data(), block.size());
        m_store->closeSection();
    }

    std::string m_file;
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
};

} // namespace

TEST(WindowPlacementRecord, LayoutAndValidity)
{
    WindowPlacement p;
    p.ShowCommand = 3;
    p.Left = 10;
    p.Top = 20;
    p.Right = 310;
    p.Bottom = 220;
    const auto block = EncodeWindowPlacement(p);
    EXPECT_EQ(block[0], 44);
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(block[12], 0xFF); // minimised x: -1
    EXPECT_EQ(block[28], 10);
    EXPECT_EQ(block[40], 220);
    const auto back = DecodeWindowPlacement(block);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Bottom, 220);
    EXPECT_FALSE(DecodeWindowPlacement(std::span(block).first(40)).has_value());

    const QSize screen(1920, 1080);
    EXPECT_TRUE(IsPlacementValid(p, screen));
    WindowPlacement second = p;
    second.Right = 2500; // last shown on a second screen
    EXPECT_FALSE(IsPlacementValid(second, screen));
    WindowPlacement negative = p;
    negative.Left = -5;
    EXPECT_FALSE(IsPlacementValid(negative, screen));
    WindowPlacement wrongLength = p;
    wrongLength.Length = 40;
    EXPECT_FALSE(IsPlacementValid(wrongLength, screen));
}

TEST_F(PlacementTest, RestoreMovesOrCentres)
{
    const QRect screen(0, 0, 1000, 800);
    QWidget form;
    form.setObjectName("TPatDataWnd");
    form.resize(200, 100);

    WindowPlacement p;
    p.Left = 30;
    p.Top = 40;
    p.Right = 230;
    p.Bottom = 140;
    store("TPatDataWnd", p);
    RestoreFormPlacement(&form, *m_store, screen);
    EXPECT_EQ(form.pos(), QPoint(30, 40));
    EXPECT_EQ(form.size(), QSize(200, 100)); // size is not restored

    p.Right = 1200; // beyond the screen
    store("TPatDataWnd", p);
    RestoreFormPlacement(&form, *m_store, screen);
    EXPECT_NEAR(form.frameGeometry().center().x(), 500, 1);
    EXPECT_NEAR(form.frameGeometry().center().y(), 400, 1);
}

TEST_F(PlacementTest, SaveStoresTheFrameUnderTheObjectName)
{
    QWidget form;
    form.setObjectName("TEpisodeSetupWnd");
    form.setGeometry(50, 60, 300, 200);
    SaveFormPlacement(&form, *m_store);
    ASSERT_TRUE(m_store->openSection(kDesktopSection, false));
    std::array<uint8_t, kWindowPlacementSize> block {};
    ASSERT_TRUE(m_store->readBinary("TEpisodeSetupWnd", block.data(), block.size()));
    m_store->closeSection();
    const auto p = DecodeWindowPlacement(block);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Length, 44);
    EXPECT_EQ(p->ShowCommand, 1);
    EXPECT_EQ(p->Right - p->Left, form.frameGeometry().width());
    EXPECT_EQ(p->Left, form.frameGeometry().x());

    QWidget unnamed;
    SaveFormPlacement(&unnamed, *m_store); // nothing to name it by: nothing stored
    ASSERT_TRUE(m_store->openSection(kDesktopSection, false));
    EXPECT_FALSE(m_store->valueExists(""));
    m_store->closeSection();
}
