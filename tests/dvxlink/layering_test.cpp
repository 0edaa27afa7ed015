// The include check of the tree, run on small trees made here: it must refuse every include that
// points up inside the recorder library and every loop of folders, and let the rest through.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "dvxlink/scratch.h"

namespace {

struct TIncludeCase
{
    const char* File;
    const char* Includes;
    bool Allowed;
};

struct TCheckResult
{
    int Status = -1;
    std::string Output;
};

TCheckResult runCheck(const std::filesystem::path& tree)
{
    const char* source = std::getenv("HOLTER_SOURCE_DIR");
    TCheckResult result;
    if (!source)
        return result;
    const std::string command = "bash '" + std::string(source) + "/tests/check_layers.sh' '" + tree.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.Output += buffer;
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

TEST(Layering, EachUpwardIncludeOfTheRecorderLibraryIsRefused)
{
    ASSERT_NE(std::getenv("HOLTER_SOURCE_DIR"), nullptr);
    static constexpr TIncludeCase cases[] = {
        // the kit and everything else below the border
        { "dvxlink/kit/search.cpp", "dvxlink/drivers/factories/factories.h", false },
        { "dvxlink/kit/dispatch.cpp", "dvxlink/api/dvxlink.h", false },
        { "dvxlink/kit/config.cpp", "dvxlink/api/searchpasses.h", false },
        { "dvxlink/links/usb/usbport.cpp", "dvxlink/api/dvxlink.h", false },
        { "dvxlink/unpack/unpack.cpp", "dvxlink/drivers/usb/usbdriver.h", false },
        { "dvxlink/drivers/transfer/probestore.cpp", "dvxlink/drivers/usb/usbdriver.h", false },
        { "dvxlink/unpack/unpack.cpp", "dvxlink/drivers/transfer/memorypieces.h", false },
        { "dvxlink/drivers/usb/usbdriver.cpp", "dvxlink/drivers/factories/factories.h", false },
        { "dvxlink/kit/fileutils.cpp", "dvxlink/links/usb/usbport.h", false },
        // signal processing
        { "dvxlink/signal/audio.cpp", "dvxlink/drivers/usb/usbdriver.h", false },
        { "dvxlink/signal/leads.cpp", "dvxlink/links/usb/usbport.h", false },
        // the program reaches the library through its exports only
        { "study/import/importhub.cpp", "dvxlink/api/dvxlink.h", false },
        { "study/research.cpp", "pages/ecg/ecgframe.h", false },
        // downward includes
        { "dvxlink/kit/basedriver.h", "dvxlink/api/callbacks.h", true },
        { "dvxlink/signal/audio.cpp", "dvxlink/kit/bits.h", true },
        { "dvxlink/unpack/unpack.cpp", "dvxlink/signal/realtimefilter.h", true },
        { "dvxlink/drivers/usb/usbdriver.h", "dvxlink/unpack/unpack.h", true },
        { "dvxlink/api/searchpasses.cpp", "dvxlink/drivers/factories/factories.h", true },
        { "dvxlink/drivers/h12/h12driver.h", "dvxlink/drivers/transfer/recorderlink.h", true },
        { "dvxlink/drivers/transfer/recorderlink.cpp", "dvxlink/links/usb/usbsupport.h", true },
        { "dvxlink/kit/config.cpp", "core/registry.h", true },
        { "pages/ecg/ecgframe.cpp", "study/research.h", true },
    };
    const auto root = ScratchFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " -> " + c.Includes);
        const auto tree = root / std::to_string(&c - cases);
        std::filesystem::create_directories((tree / c.File).parent_path());
        std::ofstream(tree / c.File) << "#pragma once\n\n#include \"" << c.Includes << "\"\n";
        const auto result = runCheck(tree);
        EXPECT_EQ(result.Status, c.Allowed ? 0 : 1) << result.Output;
        EXPECT_EQ(result.Output.find(std::string("layer violation: ") + c.File) != std::string::npos, !c.Allowed)
            << result.Output;
    }
}

// Folders that include each other, directly or round a ring, are refused whatever their layers
// allow; a folder and the folders inside it count as one, and a one-way include is no loop.
TEST(Layering, IncludeLoopsBetweenFoldersAreRefused)
{
    ASSERT_NE(std::getenv("HOLTER_SOURCE_DIR"), nullptr);
    struct TInclude
    {
        const char* File;
        const char* Includes;
    };
    struct TTreeCase
    {
        std::vector<TInclude> Files;
        bool Allowed;
        const char* Loop; // a part of the message that names the loop
    };
    const std::vector<TTreeCase> cases = {
        { { { "abpm/bp.h", "study/research/timebase.h" }, { "study/research/research.h", "abpm/bp.h" } }, false,
            "abpm includes study/research" },
        { { { "render/complex/paint.cpp", "render/strip/math.h" }, { "render/strip/tools.h", "render/complex/hit.h" } },
            false, "render/strip includes render/complex" },
        { { { "widgets/a/x.h", "widgets/b/y.h" }, { "widgets/b/y.h", "widgets/c/z.h" },
              { "widgets/c/z.h", "widgets/a/w.h" } },
            false, "widgets/c includes widgets/a" },
        { { { "dvxlink/drivers/h12/driver.h", "dvxlink/drivers/card/events.h" },
              { "dvxlink/drivers/card/desk.cpp", "dvxlink/drivers/h12/setup.h" } },
            false, "dvxlink/drivers/card includes dvxlink/drivers/h12" },
        // a folder and one inside it
        { { { "pages/quanttrends.h", "pages/trends/trendmodel.h" },
              { "pages/trends/trendframe.h", "pages/rootframe.h" } },
            true, "" },
        // one way only
        { { { "render/complex/paint.cpp", "render/strip/math.h" },
              { "render/strip/tools.cpp", "render/strip/math.h" } },
            true, "" },
        // the callback types of the recorder library border are named below it
        { { { "dvxlink/kit/basedriver.h", "dvxlink/api/callbacks.h" },
              { "dvxlink/api/exports.cpp", "dvxlink/kit/basedriver.h" } },
            true, "" },
    };
    const auto root = ScratchFolder();
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(std::string(c.Files.front().File) + " -> " + c.Files.front().Includes);
        const auto tree = root / std::to_string(n);
        for (const auto& file : c.Files) {
            std::filesystem::create_directories((tree / file.File).parent_path());
            std::ofstream(tree / file.File, std::ios::app) << "#include \"" << file.Includes << "\"\n";
        }
        const auto result = runCheck(tree);
        EXPECT_EQ(result.Status, c.Allowed ? 0 : 1) << result.Output;
        EXPECT_EQ(result.Output.find("layer violation"), std::string::npos) << result.Output;
        if (!c.Allowed) {
            EXPECT_NE(result.Output.find(std::string("include loop: ") + c.Loop), std::string::npos) << result.Output;
        }
    }
}

// A file of a page's folder includes its own folder (and the folders inside it), the pages/ root
// and the layers below; another page's folder is refused even where no loop and no layer forbids
// it, so that what two pages share has to live below them.
TEST(Layering, PagesIncludeNoOtherPagesFolder)
{
    ASSERT_NE(std::getenv("HOLTER_SOURCE_DIR"), nullptr);
    static constexpr TIncludeCase cases[] = {
        { "pages/qt/qtframe.cpp", "pages/violations/viotrendgrid.h", false },
        { "pages/st/sub/stpart.h", "pages/trends/trendmodel.h", false },
        { "pages/violations/vioframe.cpp", "pages/complexes/compmodel.h", false },
        { "pages/qt/qtframe.cpp", "pages/qt/qtmodel.h", true },
        { "pages/qt/sub/qtpart.cpp", "pages/qt/qtmodel.h", true },
        { "pages/st/stframe.cpp", "pages/rootframe.h", true },
        { "pages/st/stframe.cpp", "widgets/pagepieces/viotrendgrid.h", true },
        { "pages/st/stframe.cpp", "dialogs/analysis/episnamedialog.h", true },
    };
    const auto root = ScratchFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " -> " + c.Includes);
        const auto tree = root / std::to_string(&c - cases);
        std::filesystem::create_directories((tree / c.File).parent_path());
        std::ofstream(tree / c.File) << "#include \"" << c.Includes << "\"\n";
        const auto result = runCheck(tree);
        EXPECT_EQ(result.Status, c.Allowed ? 0 : 1) << result.Output;
        EXPECT_EQ(result.Output.find(std::string("page include: ") + c.File + " includes " + c.Includes)
                != std::string::npos,
            !c.Allowed)
            << result.Output;
        EXPECT_EQ(result.Output.find("layer violation"), std::string::npos) << result.Output;
    }
}
