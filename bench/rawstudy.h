#pragma once

// A study a benchmark builds itself over a raw signal file: the built-in profile, the default
// settings, a chest recording started 05.03.2024 09:00 and marked loaded; the benchmark gives it
// its beats.

#include <memory>
#include <string>

#include "core/datetime.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace benchday {

struct RawStudyDay
{
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TResearch> Study;
};

// Opens the study of `day` on the raw file `path` of `channels` channels at `bits` bits; false
// when the signal cannot be mapped.
inline bool OpenRawStudy(RawStudyDay& day, const std::string& path, int channels, int bits)
{
    InitBuiltInProfile(day.Defaults);
    day.Study = std::make_unique<TResearch>(day.Defaults, day.Settings, nullptr);
    TResearch& s = *day.Study;
    const bool opened = s.Signal->OpenRaw(path, channels, false, 0, bits);
    s.Kind = StudyKindChest;
    s.Loaded = true;
    s.SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0));
    return opened;
}

} // namespace benchday
