// The recorder library as the program binds it: loaded by absolute path, every export by name.
#include "recorder/dvxbinding.h"

#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/dynlib.h"
#include "study/recordingjournal/devicename.h"
#include "study/recordingjournal/journal.h"

namespace {

struct DeviceNameSeam
{
    ~DeviceNameSeam() { SetDvxDeviceNameProc(nullptr); }
};

// Loaded once for the whole run and never unloaded, as the program keeps it: the library's own
// state is freed only with the process.
TDvxLibrary& BuiltLibrary()
{
    static TDvxLibrary* const library = [] {
        auto* loaded = new TDvxLibrary;
        loaded->Open(DvxLibraryPath());
        return loaded;
    }();
    return *library;
}

std::string JournalModelName(std::uint8_t type)
{
    TJournal journal;
    journal.RecorderWord = type;
    return journal.GetDeviceName();
}

TEST(DvxBinding, TheTableFollowsTheLibrarysListOfNames)
{
#define HOLTER_DVX_NAME(name) #name,
    const char* names[] = { HOLTER_DVX_EXPORTS(HOLTER_DVX_NAME) };
#undef HOLTER_DVX_NAME
    ASSERT_EQ(std::size(names), std::size(DvxExportNames));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(names[i], DvxExportNames[i]);
}

TEST(DvxBinding, AllFiftyNineEntriesBindFromTheBuiltLibraryAndNameTheJournalsModel)
{
    TDvxLibrary& library = BuiltLibrary();
    ASSERT_TRUE(library.Bound()) << library.ErrorText();
    const TDvxEntries& entries = library.Binding().Entries();
    EXPECT_TRUE(entries.Complete());

    TDvxBinding& dvx = library.Binding();
    EXPECT_FALSE(dvx.DvxDeviceOnline());
    EXPECT_EQ(dvx.DvxLastError(), -1);

    const DeviceNameSeam seam;
    SetDvxDeviceNameProc(entries.DvxDeviceName);
    char name[32] {};
    dvx.DvxDeviceName(16, name);
    const std::string expected = core::Cp1251ToUtf8(name);
    EXPECT_FALSE(expected.empty());
    EXPECT_NE(expected, "Неизвестный");
    EXPECT_EQ(JournalModelName(16), expected);
}

TEST(DvxBinding, WithoutTheLibraryOrWithAnEntryMissingNothingIsBound)
{
    const DeviceNameSeam seam;
    for (const std::string& path :
        { std::string(), core::ProgramLibraryFolder() + "/libnosuchdvxlink.so",
            core::ProgramLibraryFolder() + "/libfixturebpm.so", std::string("libdvxlink.so") }) {
        TDvxLibrary library;
        EXPECT_FALSE(library.Open(path)) << path;
        EXPECT_FALSE(library.Bound()) << path;
        IDvx& dvx = library.Binding();
        // Answers as the library does without a device.
        EXPECT_FALSE(dvx.DvxOpenDevice());
        EXPECT_FALSE(dvx.DvxDeviceOnline());
        EXPECT_EQ(dvx.DvxLastError(), -1);
        TdvxDeviceInfo info;
        std::memset(&info, 0x5A, sizeof info);
        dvx.DvxDeviceInfo(&info);
        EXPECT_EQ(info.DeviceType, 0x5A);
    }
    // The program installs nothing then; the journals name every model so.
    EXPECT_EQ(JournalModelName(16), "Неизвестный");
}

TEST(DvxBinding, AnIncompleteTableBindsNothing)
{
    TDvxEntries entries;
    entries.DvxDeviceOnline = [] { return true; };
    const TDvxBinding binding(entries);
    EXPECT_FALSE(binding.Bound());
    TDvxBinding copy = binding;
    EXPECT_FALSE(copy.DvxDeviceOnline());
}

} // namespace
