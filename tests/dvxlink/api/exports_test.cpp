// The built libdvxlink.so as the program loads it: by absolute path from the program's library
// folder, every export bound by name.

#include "dvxlink/api/dvxlink.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/scratch.h"
#include "core/codepage.h"
#include "core/dynlib.h"

namespace {

// Loads the library once for the whole suite, so its state, such as the last error, the filtration
// and the language, carries over from one test to the next. A test that changes a setting has to
// put it back or set it again before relying on it.
class Library : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_lib = new core::DynLib;
        // Opened by full path, so the dynamic loader does not search its own folders and pick up
        // another copy.
        ASSERT_TRUE(s_lib->Open(core::ProgramLibraryFolder() + "/libdvxlink.so")) << s_lib->ErrorText();
    }
    static void TearDownTestSuite()
    {
        delete s_lib;
        s_lib = nullptr;
    }

    // The signature is supplied by the caller and nothing checks it against the library, so it
    // must match the declaration in the header exactly. ASSERT_NE cannot be used here because the
    // function returns a value.
    template <typename F> static F fn(const char* name)
    {
        auto f = s_lib->Function<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    static int lastError() { return fn<int (*)()>("DvxLastError")(); }

    static core::DynLib* s_lib;
};

core::DynLib* Library::s_lib = nullptr;

} // namespace

TEST_F(Library, ExportsAllFiftyNineNamesWithCLinkage)
{
    // Counted as well as checked by name, because the loop alone would also pass with a shorter
    // table.
    int found = 0;
    for (const char* name : DvxExportNames) {
        EXPECT_NE(s_lib->Symbol(name), nullptr) << name;
        found += s_lib->Symbol(name) != nullptr;
    }
    EXPECT_EQ(found, 59);
    // The library's own units stay inside it.
    EXPECT_EQ(s_lib->Symbol("_ZN3DVX8DispatchEv"), nullptr);
}

TEST_F(Library, DeviceExportsWithoutADeviceAnswerNoDevice)
{
    // Holds only while no earlier test has left another code in the shared library, as the one
    // below does with -3. That makes the order of the tests matter.
    EXPECT_EQ(lastError(), -1); // before any open

    // Records handed over stay untouched.
    TdvxDeviceInfo info;
    // Filled with a recognisable byte, so a call that clears or fills the record without a device
    // is noticed.
    std::memset(&info, 0x5A, sizeof info);
    fn<void (*)(TdvxDeviceInfo*)>("DvxDeviceInfo")(&info);
    EXPECT_EQ(info.LinkKind, 0x5A);
    EXPECT_EQ(lastError(), -1);
    TdvxDesktopInfo setup;
    // The cast to void* tells the compiler that overwriting the bytes of this structure is
    // intended.
    std::memset(static_cast<void*>(&setup), 0x5A, sizeof setup);
    fn<void (*)(TdvxDesktopInfo*)>("DvxGetDesktop")(&setup);
    EXPECT_EQ(setup.Valid, 0x5A);

    fn<void (*)()>("DvxStartProbe")();
    EXPECT_EQ(lastError(), -1);
    TdvxFuncProbe probe {};
    fn<void (*)(TdvxFuncProbe*)>("DvxGetProbe")(&probe);
    EXPECT_EQ(lastError(), -1);
    fn<void (*)()>("DvxStopProbe")();
    EXPECT_EQ(lastError(), -1);

    // Every int status export answers 0 without a device, with the last error -1.
    for (const char* name :
        { "DvxFreezeDevice", "DvxClearMemory", "DvxGetPower", "DvxResearchCode", "DvxConnectedCable" }) {
        EXPECT_EQ(fn<int (*)()>(name)(), 0) << name;
        EXPECT_EQ(lastError(), -1) << name;
    }
    EXPECT_EQ(fn<int (*)(TdvxDesktopInfo*)>("DvxPutDesktop")(&setup), 0);
    EXPECT_EQ(fn<int (*)(SYSTEMTIME*)>("DvxSetTime")(nullptr), 0);
    EXPECT_EQ(fn<int (*)(bool)>("DvxLockAusMethod")(true), 0);
    TdvxEvent events[TdvxEventTableSize] {};
    EXPECT_EQ(fn<int (*)(TdvxEvent*)>("DvxEventTable")(events), 0);
    TdvxScreening screening {};
    EXPECT_EQ(fn<int (*)(TdvxScreening*)>("DvxGetScreening")(&screening), 0);
    EXPECT_EQ(fn<int (*)(int)>("DvxOverrideCable")(2), 0);
    for (const char* name :
        { "DvxDeviceOnline", "DvxMemoryFull", "DvxPowerLow", "DvxAusMethodLocked", "DvxConnectedAusSensor" }) {
        EXPECT_FALSE(fn<bool (*)()>(name)()) << name;
        EXPECT_EQ(lastError(), -1) << name;
    }
    std::uint8_t answer[4] {};
    EXPECT_FALSE(fn<bool (*)(std::uint16_t, void*, std::uint32_t, void*, std::uint32_t)>("DvxSendCommand")(
        0x5A, nullptr, 0, answer, 4));

    // No search pass finds anything yet: the search ends with -1.
    EXPECT_FALSE(fn<bool (*)()>("DvxOpenDevice")());
    EXPECT_EQ(lastError(), -1);
    fn<void (*)()>("DvxCloseDevice")();
    EXPECT_EQ(lastError(), -1);
}

TEST_F(Library, BreakSupportedAndClearInfoLeaveTheLastErrorAlone)
{
    auto setTime = fn<int (*)(SYSTEMTIME*)>("DvxSetTime");
    // Sets a known -1 first, so the -3 that follows is certain to come from DvxUpdatePrefix and
    // not from earlier calls.
    setTime(nullptr); // -1
    fn<void (*)(char*, TdvxDesktopInfo*)>("DvxUpdatePrefix")(nullptr, nullptr); // -3, no device needed
    // The rest of the test means nothing without this value, so it stops here if it is not there.
    // One check at the end then covers the three calls in between.
    ASSERT_EQ(lastError(), -3);
    EXPECT_FALSE(fn<bool (*)()>("DvxBreakSupported")());
    fn<void (*)(TdvxClearCallback)>("DvxClearInfo")(nullptr);
    fn<void (*)(unsigned, unsigned, long)>("DvxDispatchMessage")(537, 7, 0);
    EXPECT_EQ(lastError(), -3);
}

TEST_F(Library, ConfigurationExportsChangeTheSettings)
{
    auto setFiltration = fn<void (*)(std::uint32_t)>("DvxSetFiltration");
    auto getFiltration = fn<std::uint32_t (*)()>("DvxGetFiltration");
    setFiltration(0x1234);
    fn<void (*)(std::uint8_t)>("DvxReject50Hz")(0x25);
    // The result differs from 0x1234 in the lowest bit only. Storing the argument over the low
    // byte would have given 0x1225.
    EXPECT_EQ(getFiltration(), 0x1235u);
    // The library stays loaded for the other tests, so the filtration is set back.
    setFiltration(0);

    auto deviceName = fn<char* (*)(std::uint8_t, char*)>("DvxDeviceName");
    char name[32];
    fn<void (*)(bool)>("DvxLanguageEng")(true);
    // The caller owns the buffer, and the function returns that same pointer. With a null buffer,
    // further down, it returns null.
    EXPECT_EQ(deviceName(16, name), name);
    EXPECT_STREQ(name, "PRV-12");
    fn<void (*)(bool)>("DvxLanguageEng")(false);
    deviceName(0, name);
    // The library hands out Russian names in code page 1251, so they are converted before being
    // compared with a UTF-8 literal.
    EXPECT_EQ(core::Cp1251ToUtf8(name), "Неизвестный");
    EXPECT_EQ(deviceName(5, nullptr), nullptr);

    auto prepare = fn<void (*)(char*, TdvxDeviceInfo*, TdvxDesktopInfo*)>("DvxPrepareName");
    TdvxDeviceInfo device {};
    device.DeviceType = 5;
    TdvxDesktopInfo setup {};
    // SYSTEMTIME has the day of the week between month and day, so the 0 is the weekday and the 7
    // is the day. That gives 20240307 and 0905 in the name, after the device type 5.
    setup.NameStamp = SYSTEMTIME { 2024, 3, 0, 7, 9, 5, 0, 0 };
    char out[DvxPrepareNameSize];
    prepare(out, &device, &setup);
    EXPECT_STREQ(out, "{5_xxx_20240307_0905}");

    // The rest only must not fail without a device.
    fn<void (*)(bool)>("DvxDebugMode")(false);
    fn<void (*)(int)>("DvxADCDepth")(12);
    fn<void (*)(int)>("DvxADCDepth")(0);
    fn<void (*)(bool)>("DvxLimitLeads")(true);
    fn<void (*)(bool)>("DvxLoadAccSens")(true);
    fn<void (*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)>("DvxFindOrder")(1, 4, 3, 2);
    fn<void (*)(std::uint8_t)>("DvxSetFTDIInitCode")(0x83);
    fn<void (*)()>("DvxReloadConfig")();
}

TEST_F(Library, LogPathIsCreatedWithItsParents)
{
    // Neither level is created by the test itself, so the call has to make the parent folder as
    // well.
    const auto dir = ScratchFolder() / "a" / "b";
    auto logPath = fn<void (*)(char*)>("DvxLogPath");
    // The export takes a plain char*, so it is given a writable string instead of a pointer to
    // constant text.
    std::string folder = dir.string();
    logPath(folder.data());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Only has to return normally; a null path must not be dereferenced.
    logPath(nullptr);
}
