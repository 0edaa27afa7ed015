/*
 * Loads small fixture libraries through TDllWrapper and its subclasses and checks that a wrapper
 * is either fully bound or completely empty. A library name is first reduced to a file in the
 * program's library folder, then the library is opened and its entries are looked up by name. One
 * missing entry frees the library and clears the function pointers, since they would point into
 * unloaded code. Other tests follow the library's lifetime with stillLoaded() and show that copies
 * planted in other folders are not picked up.
 */
#include "foundation/loaders/dllwrapper.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "foundation/loaders/bpmprocessor.h"
#include "foundation/loaders/emiaswrapper.h"

namespace {

namespace fs = std::filesystem;

// Binds the marker that tells the copies of a fixture library apart (tests/fixtures).
class TMarkerWrapper : public TDllWrapper
{
public:
    using TMarker = std::int32_t (*)();

    // BindAll() has to be called from this constructor: while the base constructor runs, virtual
    // calls do not reach the overrides below. The pointer's null initializer has already run by
    // then, so it cannot wipe out what was bound.
    explicit TMarkerWrapper(const std::string& libraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    // Null while no library is bound, so check it before calling.
    TMarker FixtureMarker = nullptr;

protected:
    // This and ResetEntries must cover the same pointers; one that is bound but not reset would
    // dangle after the library is freed.
    void BindEntries() override { BindEntry(FixtureMarker, "FixtureMarker"); }
    void ResetEntries() override { FixtureMarker = nullptr; }
};

// Binds nothing on its own: the test looks entries up by hand.
class TProbeWrapper : public TDllWrapper
{
public:
    using TDllWrapper::TDllWrapper;
    // Records the virtual calls in order. The inherited constructors do not call BindAll(), so
    // constructing a probe leaves no "bind" here.
    std::vector<std::string> calls;

protected:
    void BindEntries() override { calls.push_back("bind"); }
    void ResetEntries() override { calls.push_back("reset"); }
};

// Three entries through the table of the base: one plain, one exported only in its decorated form,
// and the third that FixtureNoThird lacks, last, so that a gap leaves rows bound before it.
class TTableWrapper : public TDllWrapper
{
public:
    explicit TTableWrapper(const std::string& libraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    TMarkerWrapper::TMarker FixtureMarker = nullptr;
    TBpmProcessor::TCorrectionAd correctionAd = nullptr;
    TBpmProcessor::TSizeOfResponce SizeOfResponce = nullptr;

protected:
    // The rows refer to the fields themselves, so one table serves for binding and for clearing.
    // Their order is the binding order, which is why SizeOfResponce stands last.
    TEntryTable Entries() override
    {
        return { { FixtureMarker, "FixtureMarker" }, { correctionAd, "correctionAd" },
            { SizeOfResponce, "SizeOfResponce" } };
    }
};

bool stillLoaded(const std::string& file)
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does
    // not load it. A successful call still adds a reference, and without the dlclose below the
    // library would stay loaded and spoil later checks.
    void* handle = ::dlopen((core::ProgramLibraryFolder() + "/" + file).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

// The library and every entry of the processor bound, or none of them.
void expectBound(const TBpmProcessor& bpm, bool bound)
{
    // Pairing each pointer with its name lets a failure say which entry was wrong.
    const std::pair<const char*, bool> entries[] = {
        { "module", bpm.Module() != nullptr },
        { "calculateAdOscMethod", bpm.calculateAdOscMethod != nullptr },
        { "calculateAdAuscMethod", bpm.calculateAdAuscMethod != nullptr },
        { "SizeOfResponce", bpm.SizeOfResponce != nullptr },
        { "correctionAd", bpm.correctionAd != nullptr },
        { "KorotkoffFiltration", bpm.KorotkoffFiltration != nullptr },
    };
    for (const auto& [entry, isBound] : entries)
        EXPECT_EQ(isBound, bound) << entry;
}

TEST(TDllWrapper, LibraryNamesMapToTheLibraryFolder)
{
    struct Case
    {
        std::string name;
        std::string file;
    };
    // Folders are cut at either kind of slash, a known extension goes in any letter case, the rest
    // is lowered, and "lib" is added unless present. "Some.Name.dll" keeps its inner dot. Names
    // with nothing left give an empty result. The last case passes its length, 4 + 1 + 4 = 9,
    // because a plain literal would end at the zero and turn into the valid name "evil".
    const std::vector<Case> cases = {
        { "Pwavix.dll", "libpwavix.so" },
        { "C:\\Program Files\\Qorvantis\\Pwavix.dll", "libpwavix.so" },
        { "/opt/somewhere/Tonalg.DLL", "libtonalg.so" },
        { "Emias", "libemias.so" },
        { "Kompleksor.plg", "libkompleksor.so" },
        { "/usr/lib/libdnevix.so", "libdnevix.so" },
        { "Some.Name.dll", "libsome.name.so" },
        { "", "" },
        { ".dll", "" },
        { "C:\\folder\\", "" },
        { "..", "" },
        { std::string("evil\0.dll", 9), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDllWrapper::LibraryFileName(c.name), c.file);
        // No file name must give an empty path, not the bare library folder.
        EXPECT_EQ(TDllWrapper::LibraryPath(c.name), c.file.empty() ? "" : core::ProgramLibraryFolder() + "/" + c.file);
    }
}

TEST(TBpmProcessor, BindsAllEntriesAndTheyWork)
{
    TBpmProcessor bpm("FixtureBpm.dll");
    expectBound(bpm, true);

    std::int32_t result[4] = {};
    const std::int16_t samples[3] = {};
    // Calling through the pointers shows that each name reached the right function: this one
    // answers the sample count plus one, so 3 gives 4.
    EXPECT_TRUE(bpm.calculateAdOscMethod(samples, samples, 3, nullptr, result));
    EXPECT_EQ(result[0], 3 + 1);
    EXPECT_EQ(bpm.SizeOfResponce(), 634);
    EXPECT_EQ(bpm.correctionAd(nullptr, 0), 0);
}

TEST(TBpmProcessor, FolderInTheNameIsIgnored)
{
    // All four spellings reduce to libfixturebpm.so, and the folders that do not exist play no
    // part in the search.
    for (const std::string name : { "C:\\Program Files\\Qorvantis\\FixtureBpm.dll", "/no/such/folder/FixtureBpm.dll",
             "/no/such/folder/libfixturebpm.so", "fixturebpm" }) {
        SCOPED_TRACE(name);
        TBpmProcessor bpm(name);
        expectBound(bpm, true);
    }
}

TEST(TBpmProcessor, EntryExportedOnlyInDecoratedFormIsBound)
{
    TBpmProcessor bpm("FixtureUnderscore.dll");
    expectBound(bpm, true);
    std::int32_t result = 0;
    EXPECT_TRUE(bpm.calculateAdAuscMethod(nullptr, nullptr, 5, nullptr, &result));
    // The count comes back negated, unlike the plus one of the other method, so a mix-up of the
    // two similar entries would show.
    EXPECT_EQ(result, -5);
    EXPECT_EQ(bpm.correctionAd(nullptr, 9), 9);
}

TEST(TBpmProcessor, MissingEntryGivesTheLibraryUpAndClearsEveryEntry)
{
    TBpmProcessor bpm("FixtureNoThird.dll");
    // The two entries bound before the missing one would point into the freed library.
    expectBound(bpm, false);
    EXPECT_FALSE(stillLoaded("libfixturenothird.so"));
    EXPECT_FALSE(bpm.Reload("FixtureNoThird.dll"));
    expectBound(bpm, false);

    // The same wrapper recovers with a complete library and gives it up again.
    EXPECT_TRUE(bpm.Reload("FixtureBpm.dll"));
    expectBound(bpm, true);
    // This failure starts from a fully bound wrapper, so pointers that were valid a moment ago
    // must be cleared too.
    EXPECT_FALSE(bpm.Reload("FixtureNoThird.dll"));
    expectBound(bpm, false);
    EXPECT_FALSE(bpm.Reload("NoSuchLibrary.dll"));
    expectBound(bpm, false);
}

TEST(TDllWrapper, OneMissingEntryMakesEveryLaterLookupNull)
{
    TProbeWrapper probe("FixtureBpm.dll");
    ASSERT_NE(probe.Module(), nullptr);
    EXPECT_NE(probe.GetEntry("FixtureMarker"), nullptr);
    EXPECT_NE(probe.GetEntry("correctionAd"), nullptr);

    // A failed lookup has a lasting effect: it frees the library, so FixtureMarker, found a few
    // lines earlier, is null when asked for again.
    EXPECT_EQ(probe.GetEntry("NoSuchEntry"), nullptr);
    EXPECT_EQ(probe.Module(), nullptr);
    EXPECT_EQ(probe.GetEntry("FixtureMarker"), nullptr);
    EXPECT_EQ(probe.calls, std::vector<std::string>({ "reset" })) << "the give-up clears the bound entries";

    probe.calls.clear();
    EXPECT_TRUE(probe.Reload("FixtureBpm.dll"));
    // The reset comes before the bind, so nothing from an earlier library survives into the new
    // one.
    EXPECT_EQ(probe.calls, std::vector<std::string>({ "reset", "bind" }));
    EXPECT_NE(probe.GetEntry("FixtureMarker"), nullptr);
}

TEST(TDllWrapper, ATableBindsEachEntryAsItsTypeAndAGapClearsTheWholeTable)
{
    TTableWrapper table("FixtureUnderscore.dll");
    ASSERT_NE(table.Module(), nullptr);
    ASSERT_NE(table.FixtureMarker, nullptr);
    ASSERT_NE(table.correctionAd, nullptr);
    ASSERT_NE(table.SizeOfResponce, nullptr);
    // Marker 2 identifies this fixture and marker 1 FixtureBpm, which the last check uses to prove
    // that the reload really changed libraries.
    EXPECT_EQ(table.FixtureMarker(), 2);
    EXPECT_EQ(table.correctionAd(nullptr, 7), 7);
    EXPECT_EQ(table.SizeOfResponce(), 634);

    // The rows bound before the gap would point into the freed library.
    EXPECT_FALSE(table.Reload("FixtureNoThird.dll"));
    EXPECT_EQ(table.Module(), nullptr);
    EXPECT_EQ(table.FixtureMarker, nullptr);
    EXPECT_EQ(table.correctionAd, nullptr);
    EXPECT_EQ(table.SizeOfResponce, nullptr);
    EXPECT_FALSE(stillLoaded("libfixturenothird.so"));

    EXPECT_TRUE(table.Reload("FixtureBpm.dll"));
    ASSERT_NE(table.FixtureMarker, nullptr);
    EXPECT_EQ(table.FixtureMarker(), 1);
}

TEST(TDllWrapper, LoadAndDestructionFreeTheLibrary)
{
    // The later checks mean something only if no earlier wrapper still holds this library.
    ASSERT_FALSE(stillLoaded("libfixtureunderscore.so"));
    {
        TProbeWrapper probe("FixtureUnderscore.dll");
        ASSERT_NE(probe.Module(), nullptr);
        EXPECT_TRUE(stillLoaded("libfixtureunderscore.so"));
        // Load replaces the library without a separate unload, and loading the first one again
        // afterwards must work as well.
        probe.Load("FixtureBpm.dll");
        EXPECT_NE(probe.Module(), nullptr);
        EXPECT_FALSE(stillLoaded("libfixtureunderscore.so")) << "a new load frees the old library";
        probe.Load("FixtureUnderscore.dll");
        EXPECT_TRUE(stillLoaded("libfixtureunderscore.so"));
    }
    EXPECT_FALSE(stillLoaded("libfixtureunderscore.so"));

    // A wrapper built without a name holds no library, and a lookup in it gives null.
    TProbeWrapper empty;
    EXPECT_EQ(empty.Module(), nullptr);
    EXPECT_EQ(empty.GetEntry("FixtureMarker"), nullptr);
}

// Planted copies (tests/fixtures) live in <build>/planted; the test also puts them in its working
// folder under both the Unix and the historical Windows names.
TEST(TDllWrapper, NeverLoadsFromTheWorkingFolderOrAnotherFolder)
{
    const fs::path planted = fs::path(core::ProgramFolder()) / ".." / "planted";
    ASSERT_TRUE(fs::exists(planted / "libfixtureplanted.so"));
    ASSERT_TRUE(fs::exists(planted / "libfixturebpm.so"));
    for (const char* copy : { "libfixtureplanted.so", "FixturePlanted.dll", "libfixturebpm.so", "FixtureBpm.dll" }) {
        // Picks the planted source for each copy from its name, in either spelling, so the Windows
        // names get the contents of the matching Unix file.
        const bool bpm
            = std::string(copy).find("Bpm") != std::string::npos || std::string(copy).find("bpm") != std::string::npos;
        // Overwriting replaces copies left in the working folder by a run that stopped at an
        // ASSERT before the removal at the end.
        fs::copy_file(
            planted / (bpm ? "libfixturebpm.so" : "libfixtureplanted.so"), copy, fs::copy_options::overwrite_existing);
    }

    // A library that exists only outside the library folder is not found at all.
    for (const std::string& name : { std::string("FixturePlanted.dll"), std::string("./libfixtureplanted.so"),
             (fs::current_path() / "libfixtureplanted.so").string(), (planted / "libfixtureplanted.so").string() }) {
        SCOPED_TRACE(name);
        TMarkerWrapper wrapper(name);
        EXPECT_EQ(wrapper.Module(), nullptr);
        EXPECT_EQ(wrapper.FixtureMarker, nullptr);
    }

    // A name present both there and in the library folder comes from the library folder.
    for (const std::string& name : { std::string("FixtureBpm.dll"), std::string("./FixtureBpm.dll"),
             (fs::current_path() / "libfixturebpm.so").string(), (planted / "libfixturebpm.so").string() }) {
        SCOPED_TRACE(name);
        TMarkerWrapper wrapper(name);
        ASSERT_NE(wrapper.Module(), nullptr);
        ASSERT_NE(wrapper.FixtureMarker, nullptr);
        // Being loaded is not enough here, as the planted copy has the same file name; marker 1
        // tells that the copy in the library folder answered.
        EXPECT_EQ(wrapper.FixtureMarker(), 1);
    }

    for (const char* copy : { "libfixtureplanted.so", "FixturePlanted.dll", "libfixturebpm.so", "FixtureBpm.dll" })
        fs::remove(copy);
}

TEST(TEmiasWrapper, StartsEmptyAndNeedsAllItsEntries)
{
    TEmiasWrapper emias;
    EXPECT_EQ(emias.Module(), nullptr);
    EXPECT_EQ(emias.EmiasInitLibrary, nullptr);
    EXPECT_EQ(emias.EmiasDestroySession, nullptr);
    EXPECT_FALSE(emias.Reload(TEmiasWrapper::DefaultLibraryName)) << "no health-service library is installed";
    // This library exists and loads, but it lacks the entries this wrapper needs, so the reload
    // fails and leaves nothing bound.
    EXPECT_FALSE(emias.Reload("FixtureBpm.dll"));
    EXPECT_EQ(emias.Module(), nullptr);
    EXPECT_EQ(emias.EmiasInitLibrary, nullptr);

    // The shared wrapper is a separate object, untouched by the reloads above.
    EXPECT_EQ(GlobalEmiasWrapper().Module(), nullptr);
}

} // namespace
