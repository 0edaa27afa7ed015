#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A fuzz target feeds one input to one reader of outside bytes, the way the program calls it, and
// then checks that the reader either failed cleanly or gave a consistent object. It is written
// once and built twice:
// - with clang and libFuzzer (HOLTER_FUZZ=ON, scripts/fuzz), one program per target;
// - in the ordinary and sanitizer builds, into one replay program (fuzz_replay) that runs every
//   target over its seeds, its corpus and its regression cases; the tests call it.
//
//     HOLTER_FUZZ_TARGET(prp)               // the target's name: its file fuzz/targets/prp.cpp
//     {
//         ... input is a std::span<const uint8_t> ...
//         FUZZ_CHECK(pages.PageCount() > 0);
//     }
//     HOLTER_FUZZ_SEEDS(prp)                // inputs made by the project's own writers
//     {
//         return { ... };
//     }
namespace fuzz {

using Input = std::span<const uint8_t>;
using Bytes = std::vector<uint8_t>;
using TargetFunction = void (*)(Input);
using SeedFunction = std::vector<Bytes> (*)();

bool RegisterTarget(const char* name, TargetFunction function);
bool RegisterSeeds(const char* name, SeedFunction function);

struct Target
{
    std::string Name;
    TargetFunction Run = nullptr;
    SeedFunction Seeds = nullptr;
};
const std::vector<Target>& Targets();

// Ends the run as a finding: the reader gave a result that is neither a clean failure nor a
// consistent object.
[[noreturn]] void Inconsistent(const char* what, const char* file, int line);

// A folder of this process's own, removed at exit; the targets whose readers take file names write
// their input there.
const std::string& ScratchFolder();
// Makes ScratchFolder()/name (with its parents) and returns its path.
std::string ScratchSubfolder(const std::string& name);
// Writes bytes to ScratchFolder()/name (replacing it) and returns the full path.
std::string ScratchFile(const std::string& name, Input bytes);

// The application object the readers that paint or decode images need (offscreen, made once).
void EnsureApplication();

} // namespace fuzz

#define FUZZ_CHECK(condition)                                          \
    do {                                                               \
        if (!(condition))                                              \
            ::fuzz::Inconsistent(#condition, __FILE__, __LINE__);      \
    } while (false)

#if defined(HOLTER_LIBFUZZER)
#define HOLTER_FUZZ_TARGET(name)                                                     \
    static void FuzzTarget_##name(::fuzz::Input input);                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)          \
    {                                                                                \
        FuzzTarget_##name(::fuzz::Input(data, size));                                \
        return 0;                                                                    \
    }                                                                                \
    static void FuzzTarget_##name(::fuzz::Input input)
#else
#define HOLTER_FUZZ_TARGET(name)                                                     \
    static void FuzzTarget_##name(::fuzz::Input input);                              \
    [[maybe_unused]] static const bool FuzzTargetRegistered_##name                   \
        = ::fuzz::RegisterTarget(#name, &FuzzTarget_##name);                         \
    static void FuzzTarget_##name(::fuzz::Input input)
#endif

#define HOLTER_FUZZ_SEEDS(name)                                                      \
    static std::vector<::fuzz::Bytes> FuzzSeeds_##name();                            \
    [[maybe_unused]] static const bool FuzzSeedsRegistered_##name                    \
        = ::fuzz::RegisterSeeds(#name, &FuzzSeeds_##name);                           \
    static std::vector<::fuzz::Bytes> FuzzSeeds_##name()
