/*
 * Exercises the driver settings from three sides: loading them from a registry hive, setting them
 * directly, and reading the device constants. The load tests use a hive file in a scratch folder
 * and a local settings object, so they share nothing. The device constants come from the hive of
 * the whole process instead, so that test has to remove its values before and after use.
 */
#include "dvxlink/kit/config.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "dvxlink/scratch.h"
#include "core/registry.h"

using DVX::TDriverConfig;

namespace {

// Creates the driver key before writing, and checks each write, so that a setup failure is not
// mistaken for a wrong default in the settings under test.
void fill(core::RegistryHive& hive, std::initializer_list<std::pair<const char*, core::RegValue>> values)
{
    EXPECT_TRUE(hive.createKey(DVX::DriverConfigKey));
    for (const auto& [name, value] : values)
        EXPECT_TRUE(hive.writeValue(DVX::DriverConfigKey, name, value));
}

} // namespace

TEST(DriverConfig, DefaultsStayWithoutTheKey)
{
    const auto dir = ScratchFolder();
    core::RegistryHive hive((dir / "empty.reg").string());
    TDriverConfig c;
    c.SetEnglish(true);
    // A hive without the driver key still counts as a successful load.
    EXPECT_TRUE(c.Load(hive));
    EXPECT_TRUE(c.English()); // nothing read, nothing changed
    c.Reset();
    EXPECT_FALSE(c.DebugMode());
    EXPECT_TRUE(c.BpmLegacy());
    EXPECT_TRUE(c.ClipTailEcg());
    EXPECT_EQ(c.MaxFailBlocks(), 64);
    EXPECT_EQ(c.InquiryTimeslot(), 4);
    EXPECT_EQ(c.Filtration(), 0u);
    EXPECT_EQ(c.AdcDepth(), 0);
    EXPECT_EQ(c.LogPath(), "");
}

TEST(DriverConfig, ValuesPresentReplaceTheDefaults)
{
    const auto dir = ScratchFolder();
    const auto logFolder = dir / "logs" / "deep";
    core::RegistryHive hive((dir / "settings.reg").string());
    fill(hive,
        {
            { "English", core::RegValue::Dword(1) }, { "DebugMode", core::RegValue::Dword(7) },
            { "BpmLegacy", core::RegValue::Dword(0) },
            { "MaxFailBlocks", core::RegValue::Dword(0x10020) }, // held in 16 bits
            { "Filtration", core::RegValue::Dword(0x80000003u) }, { "InquiryTimeslot", core::RegValue::Dword(9) },
            { "LogPath", core::RegValue::String(logFolder.string()) },
            { "ADCDepth", core::RegValue::Dword(17) }, // out of range: ignored
            { "MicDivider", core::RegValue::Dword(300) },
            { "AlienSupport", core::RegValue::String("1") }, // of another type: ignored
        });
    TDriverConfig c;
    c.Load(hive);
    EXPECT_TRUE(c.English());
    EXPECT_TRUE(c.DebugMode());
    EXPECT_FALSE(c.BpmLegacy());
    EXPECT_EQ(c.MaxFailBlocks(), 0x20);
    EXPECT_EQ(c.Filtration(), 0x80000003u);
    EXPECT_EQ(c.InquiryTimeslot(), 9);
    // The folder was given without a trailing slash and two levels deep; loading adds the slash
    // and creates both levels.
    EXPECT_EQ(c.LogPath(), logFolder.string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(logFolder));
    EXPECT_EQ(c.AdcDepth(), 0);
    EXPECT_EQ(c.MicDivider(), 300);
    EXPECT_FALSE(c.AlienSupport());

    // The same object is loaded again: 17 left the depth at 0 above, while 12 lies within 10 to 16
    // and is taken.
    hive.writeValue(DVX::DriverConfigKey, "ADCDepth", core::RegValue::Dword(12));
    c.Load(hive);
    EXPECT_EQ(c.AdcDepth(), 12);
}

TEST(DriverConfig, AdcDepthTakesOnlyZeroAndTenToSixteen)
{
    TDriverConfig c;
    // One object runs through the whole list, so the order matters: 9 is expected to give the 10
    // set just before it, and 17 and -1 the 16 before them. Reordering the pairs would change what
    // they show.
    for (const auto& [bits, expected] :
        { std::pair { 10, 10 }, { 9, 10 }, { 16, 16 }, { 17, 16 }, { -1, 16 }, { 0, 0 } }) {
        c.SetAdcDepth(bits);
        EXPECT_EQ(c.AdcDepth(), expected) << bits;
    }
}

TEST(DriverConfig, LogPathThatCannotBeCreatedBecomesEmpty)
{
    const auto dir = ScratchFolder();
    // A regular file stands where a parent folder would be needed, so creating the subfolder must
    // fail.
    WriteBytes(dir / "file", { 1 });
    TDriverConfig c;
    c.SetLogPath((dir / "file" / "sub").string());
    EXPECT_EQ(c.LogPath(), "");
    // A path that already ends in a slash does not get a second one.
    c.SetLogPath(dir.string() + "/");
    EXPECT_EQ(c.LogPath(), dir.string() + "/");
}

TEST(DriverConfig, DividersOfZeroOrBelowTakeTheirDefaultsForGood)
{
    TDriverConfig c;
    EXPECT_EQ(c.EffectiveMicDivider(), 240);
    // Read after the effective getter on purpose: the plain getter must now return the substituted
    // default too.
    EXPECT_EQ(c.MicDivider(), 240);
    c.SetPlwDivider(-5);
    EXPECT_EQ(c.EffectivePlwDivider(), 680);
    c.SetPlwDivider(500);
    EXPECT_EQ(c.EffectivePlwDivider(), 500);
}

// The device constants are read from the process's hive at each use: a value written while the
// library runs takes effect without a reload, a value of another type keeps the default.
TEST(DriverConfig, DeviceConstantsFollowTheHiveAtEachUse)
{
    core::RegistryHive& hive = core::ProcessRegistry();
    const auto restore = [&hive] {
        for (const char* name : { "UsbVendorId", "UsbProductId", "UsbBridgeVendorId", "UsbBridgeProductId", "BpMemoryGuard" })
            hive.deleteValue(DVX::DriverConfigKey, name);
    };
    // Clears values that may already be in the shared hive, as the defaults below hold only
    // without them.
    restore();
    EXPECT_EQ(DVX::UsbVendorId(), 0x0483);
    EXPECT_EQ(DVX::UsbProductId(), 0x5740);
    EXPECT_EQ(DVX::UsbBridgeVendorId(), 0);
    EXPECT_EQ(DVX::UsbBridgeProductId(), 0);
    EXPECT_EQ(DVX::BpMemoryGuard(), 0x4D454D42u);
    fill(hive,
        {
            { "UsbVendorId", core::RegValue::Dword(0x12340ABC) }, // held in 16 bits
            { "UsbProductId", core::RegValue::String("1") }, // of another type: ignored
            { "UsbBridgeVendorId", core::RegValue::Dword(0x10C4) },
            { "UsbBridgeProductId", core::RegValue::Dword(0xEA90) },
            { "BpMemoryGuard", core::RegValue::Dword(0x01020304) },
        });
    EXPECT_EQ(DVX::UsbVendorId(), 0x0ABC);
    EXPECT_EQ(DVX::UsbProductId(), 0x5740);
    EXPECT_EQ(DVX::UsbBridgeVendorId(), 0x10C4);
    EXPECT_EQ(DVX::UsbBridgeProductId(), 0xEA90);
    EXPECT_EQ(DVX::BpMemoryGuard(), 0x01020304u);
    // The checks above are all EXPECT, which carry on after a failure, so this cleanup is still
    // reached and later tests see the defaults.
    restore();
}
