/*
 * Checks when the recognition wrapper keeps a library loaded: the callback must report a high
 * enough major version, and the entries must bind.
 */
#include "foundation/loaders/recogcorrection.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// Binds nothing, so that a test sees what the version gate alone leaves loaded.
struct GateOnly : TRecogCorrection
{
    using TRecogCorrection::TRecogCorrection;

protected:
    void BindEntries() override { }
};

bool fixtureBuilt()
{
    const std::string path = TDllWrapper::LibraryPath("fixturebpm");
    return !path.empty() && std::filesystem::exists(path);
}

TEST(RecogCorrection, TheVersionGateReleasesTheLibraryBelowMajorVersion3)
{
    if (!fixtureBuilt())
        GTEST_SKIP() << "the loader fixtures are not built";
    int asked = 0;
    // The checks follow a Reload on the finished object: a virtual call made while the base is
    // still being constructed would not reach the empty BindEntries of GateOnly.
    GateOnly gate("fixturebpm", [&] {
        ++asked;
        return 3;
    });
    EXPECT_TRUE(gate.Reload("fixturebpm"));
    EXPECT_NE(gate.Module(), nullptr);
    EXPECT_GE(asked, 1);

    // Version 2 is just below the lowest accepted one, 3. A refused Reload returns false and also
    // leaves no module handle behind.
    GateOnly old("fixturebpm", [] { return 2; });
    EXPECT_FALSE(old.Reload("fixturebpm"));
    EXPECT_EQ(old.Module(), nullptr);
}

TEST(RecogCorrection, AMissingEntryGivesTheLibraryUp)
{
    if (!fixtureBuilt())
        GTEST_SKIP() << "the loader fixtures are not built";
    // A library that loads but lacks the matcher's entries.
    TRecogCorrection wrong("fixturebpm", [] { return 3; });
    EXPECT_EQ(wrong.Module(), nullptr);
    EXPECT_EQ(wrong.clear, nullptr);
    EXPECT_EQ(wrong.synchronizeLists, nullptr);
}

TEST(RecogCorrection, OurRecognitionPassesTheGate)
{
    EXPECT_GE(RecogLibraryMajorVersion(), 3);
}

} // namespace
