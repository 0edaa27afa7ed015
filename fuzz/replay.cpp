// Runs fuzz targets over stored inputs, without a fuzzing engine: the tests replay every target's
// seeds, corpus and regression cases through it in the sanitizer build.
//
//     fuzz_replay --list                 the targets, one a line
//     fuzz_replay --write-seeds FOLDER [TARGET...]
//                                        each (or each named) target's seeds as
//                                        FOLDER/<target>/seed-NNN
//     fuzz_replay TARGET [PATH...]       the target's seeds, then every file under each PATH
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzztarget.h"
#include "core/fileio.h"

namespace {

namespace fs = std::filesystem;

// The longest input a target is given, as the fuzzing runs bound it.
constexpr std::size_t MaxInputBytes = 1u << 20;

// Scans the registry linearly and returns a pointer into its vector, or null for an unknown name.
// The pointer holds only while nothing more is registered, since a push_back may move the entries;
// the registering macros do their work in static initializers, before main looks anything up.
const fuzz::Target* find(const std::string& name)
{
    for (const fuzz::Target& t : fuzz::Targets())
        if (t.Name == name)
            return &t;
    return nullptr;
}

struct Tally
{
    int inputs = 0;
    double slowest = 0;
    std::string slowestName;
};

void runOne(const fuzz::Target& target, fuzz::Input input, const std::string& name, Tally& tally)
{
    // Printed before the run because a failed FUZZ_CHECK aborts the process: the last such line on
    // stderr then names the input that caused it.
    std::fprintf(stderr, "%s: %s\n", target.Name.c_str(), name.c_str());
    const auto start = std::chrono::steady_clock::now();
    target.Run(input);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++tally.inputs;
    // The strict comparison keeps the earlier of two equally slow inputs.
    if (seconds > tally.slowest) {
        tally.slowest = seconds;
        tally.slowestName = name;
    }
}

// An empty `only` selects every target that has seeds. The first failed write ends the run with 1
// and leaves the seeds already written in place.
int writeSeeds(const fs::path& folder, const std::vector<std::string>& only)
{
    for (const fuzz::Target& t : fuzz::Targets()) {
        if (t.Seeds == nullptr || (!only.empty() && std::find(only.begin(), only.end(), t.Name) == only.end()))
            continue;
        const fs::path dir = folder / t.Name;
        fs::create_directories(dir);
        int n = 0;
        for (const fuzz::Bytes& seed : t.Seeds()) {
            char name[32];
            // Numbers start at 0 and are zero-padded, so three seeds become seed-000 to seed-002
            // and n ends as 3, the count printed below.
            std::snprintf(name, sizeof name, "seed-%03d", n++);
            if (!core::WriteFileAtomically((dir / name).string(), seed)) {
                std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
                return 1;
            }
        }
        std::printf("%s: %d seeds\n", t.Name.c_str(), n);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const fuzz::Target& t : fuzz::Targets())
            std::printf("%s\n", t.Name.c_str());
        return 0;
    }
    // With FOLDER as the last argument, argv + 3 equals argv + argc, so the list of names is empty
    // and no target is filtered out.
    if (argc >= 3 && std::strcmp(argv[1], "--write-seeds") == 0)
        return writeSeeds(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay --list | --write-seeds FOLDER [TARGET...] | TARGET [PATH...]\n");
        return 2;
    }
    const fuzz::Target* target = find(argv[1]);
    // Run is null for a name that registered seeds but no target function.
    if (target == nullptr || target->Run == nullptr) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    Tally tally;
    if (target->Seeds != nullptr) {
        int n = 0;
        for (const fuzz::Bytes& seed : target->Seeds())
            runOne(*target, seed, "seed " + std::to_string(n++), tally);
    }
    for (int i = 2; i < argc; ++i) {
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else if (fs::exists(argv[i])) {
            files.emplace_back(argv[i]);
        }
        // Directory iteration has no specified order; sorting makes replays of the same tree run
        // in the same order.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::vector<uint8_t> bytes;
            // A file that fails to read stops the whole replay with 1, so the files after it are
            // not run.
            if (!core::ReadWholeFile(file.string(), MaxInputBytes, bytes)) {
                std::fprintf(stderr, "cannot read %s (or it is over %zu bytes)\n", file.c_str(), MaxInputBytes);
                return 1;
            }
            runOne(*target, bytes, file.string(), tally);
        }
    }
    // Reached only when every input has returned from the target, as an inconsistent result aborts
    // earlier.
    std::printf("%s: %d inputs, slowest %.3f s (%s)\n", target->Name.c_str(), tally.inputs, tally.slowest,
        tally.slowestName.c_str());
    return 0;
}
