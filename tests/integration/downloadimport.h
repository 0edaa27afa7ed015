#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dvxlink/kit/config.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/research/research.h"

// What the download-then-import tests share.
namespace integrationtest {

inline constexpr int Rate = 250; // samples per second of the emulated recorders' studies
inline constexpr std::int32_t ProgressImport = 4; // the import's progress kind
inline constexpr std::size_t ClippedTail = 5 * Rate; // the unpackers end the study five seconds early

inline bool keepGoing(int, int)
{
    return true;
}

// The program's side of a download: a study to import into, with the built-in profile and the
// default settings; started after the recorder library's settings are reset.
struct ImportingProgram
{
    TDefaults defaults;
    TAppSettings settings;
    std::unique_ptr<TResearch> study;

    void StartProgram()
    {
        DVX::Config().Reset();
        InitBuiltInProfile(defaults);
        study = std::make_unique<TResearch>(defaults, settings, nullptr);
    }
};

} // namespace integrationtest
