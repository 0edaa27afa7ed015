/*
 * Tests two binary records that keep window positions in the desktop section of the store: a
 * 44-byte placement under the form's object name, and a 32-byte window state under a name the
 * caller gives. Both are encoded to fixed byte offsets and checked for length when read. A
 * placement only moves or centres the form, while a window state also brings back its size. Values
 * are checked against the screen or a minimum size before they are used.
 */
#include "widgets/kit/placement.h"

#include <filesystem>
#include <memory>

#include <QWidget>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/settingsfile.h"

namespace {

class PlacementTest : public SettingsFileTest
{
protected:
    void store(const std::string& name, const WindowPlacement& p)
    {
        // The section is closed again before the code under test gets the store.
        ASSERT_TRUE(m_store->openSection(kDesktopSection, true));
        const auto block = EncodeWindowPlacement(p);
        m_store->writeBinary(name, block.data(), block.size());
        m_store->closeSection();
    }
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
    // The fields are 4 bytes each, lowest byte first, so a value below 256 shows whole in the
    // first byte of its field. Bottom starts at 40 and ends the record at 44.
    EXPECT_EQ(block[0], 44);
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(block[12], 0xFF); // minimised x: -1
    EXPECT_EQ(block[28], 10);
    EXPECT_EQ(block[40], 220);
    const auto back = DecodeWindowPlacement(block);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Bottom, 220);
    // Forty bytes stop just before Bottom; a cut block gives nothing, not a partly filled record.
    EXPECT_FALSE(DecodeWindowPlacement(std::span(block).first(40)).has_value());

    const QSize screen(1920, 1080);
    EXPECT_TRUE(IsPlacementValid(p, screen));
    WindowPlacement second = p;
    // Left and top are still on the screen: one edge beyond its 1920 is enough to refuse the
    // placement.
    second.Right = 2500; // last shown on a second screen
    EXPECT_FALSE(IsPlacementValid(second, screen));
    WindowPlacement negative = p;
    negative.Left = -5;
    EXPECT_FALSE(IsPlacementValid(negative, screen));
    WindowPlacement wrongLength = p;
    // The length field inside the record has to be right too, even when all the edges fit.
    wrongLength.Length = 40;
    EXPECT_FALSE(IsPlacementValid(wrongLength, screen));
}

TEST_F(PlacementTest, RestoreMovesOrCentres)
{
    // The screen is passed in, so the result does not depend on the machine running the test.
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

    // The right edge 1200 lies past 1000, so the stored position is dropped and the form is
    // centred at 500, 400. The tolerance of 1 covers the rounding of halves.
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
    // The stored edges are those of the frame, not of the client area. Qt's pos() and move() also
    // mean the frame's corner, so a saved position can be given back unchanged.
    EXPECT_EQ(p->Right - p->Left, form.frameGeometry().width());
    EXPECT_EQ(p->Left, form.frameGeometry().x());

    QWidget unnamed;
    SaveFormPlacement(&unnamed, *m_store); // nothing to name it by: nothing stored
    ASSERT_TRUE(m_store->openSection(kDesktopSection, false));
    EXPECT_FALSE(m_store->valueExists(""));
    m_store->closeSection();
}

namespace {

TEST(WindowStateRecord, ExtrasRoundTripInTheirPlaces)
{
    // The last three numbers are the extras, at bytes 20, 24 and 28. With the lowest byte first,
    // -2 begins with 0xFE, and 0x01020304 runs from 0x04 to 0x01.
    const TWindowStateRecord record { -8, 12, 640, 480, 1, 7, -2, 0x01020304 };
    const auto bytes = EncodeWindowState(record);
    EXPECT_EQ(bytes[20], 7);
    EXPECT_EQ(bytes[24], 0xFE);
    EXPECT_EQ(bytes[28], 0x04);
    EXPECT_EQ(bytes[31], 0x01);
    const auto back = DecodeWindowState(bytes);
    ASSERT_TRUE(back.has_value());
    // Comparing the encoded bytes covers all eight fields at once, the negative ones included.
    EXPECT_EQ(EncodeWindowState(*back), bytes);
}

TEST_F(PlacementTest, StoredWindowStateIsTakenOnlyWhole32BytesAndValid)
{
    const QSize minimum(320, 240);
    // Sits on the limits that still pass: exactly the minimum size, and state 2 where 3 is
    // refused.
    const auto good = EncodeWindowState({ 10, 20, 320, 240, 2, 0, 0, 0 });
    struct Case
    {
        const char* what;
        // A vector, because the cases differ in length and the encoded array cannot.
        std::vector<uint8_t> bytes;
        bool taken;
    };
    auto with = [&](int width, int height, int state) {
        const auto b = EncodeWindowState({ 10, 20, width, height, state, 0, 0, 0 });
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    const std::vector<Case> cases = {
        { "minimum size, maximised", std::vector<uint8_t>(good.begin(), good.end()), true },
        { "31 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), false },
        { "33 bytes",
            [&] {
                // One byte too many is refused just like one too few; a longer block is not cut to
                // fit.
                std::vector<uint8_t> b(good.begin(), good.end());
                b.push_back(0);
                return b;
            }(),
            false },
        { "narrower than the minimum", with(319, 400, 0), false },
        { "lower than the minimum", with(800, 239, 0), false },
        { "window state 3", with(800, 600, 3), false },
        { "negative window state", with(800, 600, -1), false },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store->openSection(kDesktopSection, true));
        // Overwrites the same value in each round, so what is read back belongs to the current
        // case.
        m_store->writeBinary("ViewExState", c.bytes.data(), c.bytes.size());
        m_store->closeSection();
        const auto read = ReadWindowState(*m_store, "ViewExState", minimum);
        EXPECT_EQ(read.has_value(), c.taken) << c.what;
    }
}

TEST_F(PlacementTest, WindowStateWrittenFromTheNormalGeometryComesBack)
{
    QWidget form;
    form.setGeometry(40, 50, 400, 300);
    // The form is not shown, so its state is 0 and its normal geometry is the one just set.
    const TWindowStateRecord taken = WindowStateOf(form);
    EXPECT_EQ(taken.Width, 400);
    EXPECT_EQ(taken.Height, 300);
    EXPECT_EQ(taken.State, 0);
    WriteWindowState(*m_store, "ViewExState", taken);
    const auto read = ReadWindowState(*m_store, "ViewExState", QSize(320, 240));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(EncodeWindowState(*read), EncodeWindowState(taken));
    // A second widget, so the geometry checked below can only have come from the record.
    QWidget other;
    ApplyWindowState(other, *read);
    EXPECT_EQ(other.geometry(), QRect(40, 50, 400, 300));
}

} // namespace
