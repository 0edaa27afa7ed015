/*
 * Checks how shared libraries are opened, searched for symbols, moved and closed, and how the
 * folders of the program and of loaded modules are found. The tests build absolute paths from
 * core::ProgramLibraryFolder, so they depend on the fixture library being there. Some of them also
 * put files into the working folder and remove them at the end.
 */
#include "core/dynlib.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using MarkerFunction = std::int32_t (*)();

// The fixture libraries are built into the program's library folder (tests/fixtures).
std::string fixturePath()
{
    return core::ProgramLibraryFolder() + "/libfixturebpm.so";
}

// Only the address of this function matters: it lies in the test executable and not in a library.
int functionInTheProgram()
{
    return 42;
}

TEST(ProgramFolders, ExecutableInBinLibrariesInLib)
{
    const std::string program = core::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program, fs::canonical("/proc/self/exe").parent_path().string());

    const std::string libraries = core::ProgramLibraryFolder();
    EXPECT_EQ(libraries, fs::canonical(fs::path(program) / ".." / "lib").string());
    EXPECT_EQ(fs::path(libraries).filename(), "lib");
    EXPECT_TRUE(fs::exists(fixturePath()));
}

TEST(DynLib, OpensByAbsolutePathAndFindsSymbols)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(fixturePath())) << library.ErrorText();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_EQ(library.Path(), fixturePath());

    const auto marker = library.Function<MarkerFunction>("FixtureMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker(), 1);
    EXPECT_EQ(library.Symbol("NoSuchEntry"), nullptr);
    EXPECT_EQ(library.Symbol(""), nullptr);

    // A move hands the open library over: the source must then behave like a closed object, giving
    // null for a symbol it found before, while the target still finds it.
    core::DynLib moved(std::move(library));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(library.Symbol("FixtureMarker"), nullptr);
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_NE(moved.Symbol("FixtureMarker"), nullptr);

    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.Symbol("FixtureMarker"), nullptr);
}

TEST(DynLib, RefusesNamesThatTheSearchPathOrWorkingFolderWouldResolve)
{
    // A copy in the working folder makes every relative form resolvable by the loader.
    fs::copy_file(fixturePath(), "libfixturebpm.so", fs::copy_options::overwrite_existing);
    fs::create_directories("sub");
    fs::copy_file(fixturePath(), "sub/libfixturebpm.so", fs::copy_options::overwrite_existing);

    // The loader looks up a name without a slash along its search path and resolves a relative one
    // with a slash against the working folder. Open has to refuse both although the copies exist,
    // and must leave an error text even for the empty name.
    for (const std::string name : { "libfixturebpm.so", "./libfixturebpm.so", "sub/libfixturebpm.so", "" }) {
        SCOPED_TRACE(name);
        core::DynLib library;
        EXPECT_FALSE(library.Open(name));
        EXPECT_FALSE(library.IsOpen());
        EXPECT_FALSE(library.ErrorText().empty());
    }
    fs::remove("libfixturebpm.so");
    fs::remove_all("sub");
}

TEST(DynLib, MissingOrBrokenFileFailsWithText)
{
    // The path is absolute, so Open can't fail merely because the name is relative; it is the
    // content that is no library.
    const std::string notALibrary = (fs::current_path() / "not-a-library.so").string();
    {
        std::FILE* f = std::fopen(notALibrary.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("plain text", f);
        std::fclose(f);
    }
    for (const std::string& path : { core::ProgramLibraryFolder() + "/libnosuchlibrary.so", notALibrary }) {
        SCOPED_TRACE(path);
        core::DynLib library;
        EXPECT_FALSE(library.Open(path));
        EXPECT_FALSE(library.IsOpen());
        EXPECT_FALSE(library.ErrorText().empty());
    }
    fs::remove(notALibrary);
}

TEST(ModuleFolder, FindsTheFolderOfWhateverHoldsTheAddress)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(fixturePath()));
    const std::string libraries = core::ProgramLibraryFolder();

    // The same call gives different folders for different addresses: one in the executable leads
    // to its own folder, one in the fixture to the library folder.
    EXPECT_EQ(core::ModuleFolder(reinterpret_cast<const void*>(&functionInTheProgram)), core::ProgramFolder());
    EXPECT_EQ(core::ModuleFolder(library.Symbol("FixtureMarker")), libraries);
    // The core library itself sits in the library folder: this is how a library finds its home.
    EXPECT_EQ(core::ModuleFolder(reinterpret_cast<const void*>(&core::ProgramFolder)), libraries);

    // A stack address belongs to no loaded module, so the answer is an empty text, as for null.
    int onTheStack = 0;
    EXPECT_EQ(core::ModuleFolder(&onTheStack), "");
    EXPECT_EQ(core::ModuleFolder(nullptr), "");
}

} // namespace
