// The include graph of the import folder, read from the sources: the router sits above the
// importers and the pieces they share sit below them, so that a new importer plugs in without
// tying itself to the router.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Unit (file name without extension) -> the units of the folder its header and source include.
std::map<std::string, std::set<std::string>> importGraph(const std::filesystem::path& folder)
{
    std::map<std::string, std::set<std::string>> graph;
    const std::regex include(R"(^\s*#\s*include\s*"study/import/([a-z0-9_]+)\.h")");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp")
            continue;
        const std::string unit = entry.path().stem().string();
        auto& edges = graph[unit];
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, match, include) && match[1] != unit)
                edges.insert(match[1]);
    }
    return graph;
}

// A cycle through the graph as "a -> b -> a", or empty.
std::string findCycle(const std::map<std::string, std::set<std::string>>& graph)
{
    std::map<std::string, int> state; // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    const std::function<bool(const std::string&)> visit = [&](const std::string& unit) {
        state[unit] = 1;
        path.push_back(unit);
        if (const auto it = graph.find(unit); it != graph.end())
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
                        cycle += *at + " -> ";
                    cycle += next;
                    return true;
                }
                if (state[next] == 0 && visit(next))
                    return true;
            }
        path.pop_back();
        state[unit] = 2;
        return false;
    };
    for (const auto& [unit, edges] : graph)
        if (state[unit] == 0 && visit(unit))
            break;
    return cycle;
}

} // namespace

TEST(ImportGraph, FindsACycleInAGraphMadeHere)
{
    EXPECT_EQ(
        findCycle({ { "hub", { "aha" } }, { "aha", { "conv" } }, { "conv", { "hub" } } }), "aha -> conv -> hub -> aha");
    EXPECT_EQ(findCycle({ { "hub", { "aha", "edf" } }, { "aha", { "routes" } }, { "edf", { "routes" } } }), "");
}

TEST(ImportGraph, TheRouterIsAboveTheImportersAndNothingIncludesItBack)
{
    const char* source = std::getenv("HOLTER_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const auto graph = importGraph(std::filesystem::path(source) / "study" / "import");
    ASSERT_TRUE(graph.contains("importhub"));
    EXPECT_EQ(findCycle(graph), "");
    for (const auto& [unit, edges] : graph)
        EXPECT_FALSE(edges.contains("importhub")) << unit << " includes the router";
    // The router reaches every importer of another maker's format.
    for (const char* importer : { "ahaimport", "altonikaimport", "atsfimport", "edfimport", "wfdbimport" })
        EXPECT_TRUE(graph.at("importhub").contains(importer)) << importer;
    // The record the importers fill lies at the bottom: it knows none of them.
    ASSERT_TRUE(graph.contains("importrecord"));
    EXPECT_TRUE(graph.at("importrecord").empty());
}
