#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/datetime.h"

// What the recording journal and the preparation data take from the program's settings: the
// default blood-pressure measurement intervals, the default sleep times, the data folder and the
// current recording set-up header. The study model reads them through one replaceable source, so
// that the journal can be cleared, and tested, without the program's settings being loaded.

// A recording set-up header ("ProfileHeader", 48 bytes) as a journal stores it: bytes 0-29 its
// zero-terminated CP1251 name, then the set-up values the blood-pressure part reads.
using TProfileRef = std::array<std::uint8_t, 48>;

// The built-in recording set-up header: named "Стандартный", set-up values 3, 4, 180, 8, 300, 0, 0
// and 1 in byte 47.
TProfileRef BuiltInProfileRef();

struct TJournalSettings
{
    std::int32_t DayFreq = 15; // minutes between BP measurements by day (3..180)
    std::int32_t NightFreq = 30; // by night (3..180)
    TDateTime BegSleep = 23.0 / 24.0; // default start of the night period, time of day
    TDateTime EndSleep = 7.0 / 24.0; // default end of the night period
    std::string DataPath; // the data folder; empty = the working folder
    TProfileRef Profile = BuiltInProfileRef(); // the current recording set-up header
};

using JournalSettingsSource = std::function<TJournalSettings()>;

// Installs the source that the journal and the preparation data ask whenever they need the values
// (clearing, resetting, building a preparation file's path). An empty source restores the built-in
// values above. Installed at start-up, on the user-interface thread.
void SetJournalSettingsSource(JournalSettingsSource source);

// The values of the installed source.
TJournalSettings CurrentJournalSettings();
