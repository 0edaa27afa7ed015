#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/normitems.h"
#include "foundation/profileheader.h"
#include "foundation/profilerecord.h"
#include "foundation/settings.h"
#include "core/datetime.h"

// The current analysis profile and its files.
//
// `TDefaults` holds the current recording set-up header, the current profile with its norm
// items, and the settings that choose and accompany them. The program keeps one process-wide
// instance (Defaults()); every function here takes the instance it works on, so tests and the
// profile dialog can use their own.
//
// Files (plain sequences of fixed-size records, no header): ".pfa" profiles of 118,496 bytes (or
// of the older 74,000 and 81,000 bytes, upgraded when read), ".pfx" norm items of 576 bytes,
// ".pfm" set-up headers of 48 bytes. Every file problem falls back silently to the built-in
// profile or header.

// Full paths of the three data files (the caller takes them from the program data folder).
struct ProfileDataFiles
{
    std::string Profiles; // ".pfa"
    std::string NormItems; // ".pfx"
    std::string Headers; // ".pfm"
};

struct TDefaults
{
    ProfileHeader CurrentHeader;
    TProfileV27 CurrentProfile;
    TProfileEx CurrentNorms;
    // Settings of section "Preference" that belong to the profile (read by LoadPreferences).
    int32_t Layout = -1; // record of ".pfm" of the current header, -1 the built-in one
    int32_t Profile = -1; // record of ".pfa" of the current profile, -1 the built-in one
    TDateTime BegSleep = 23.0 / 24.0; // start of the night period of a new study
    TDateTime EndSleep = 7.0 / 24.0;
    int32_t DayFreq = 15; // minutes
    int32_t NightFreq = 30;
    int32_t RepLevel = 30;
    int32_t BpSignal = 1;
    int32_t BpIndicate = 0;
};

// The program's one instance, created on first use with the built-in profile current.
TDefaults& Defaults();

// Makes the built-in profile, its norm items and the built-in header current and sets "Layout"
// and "Profile" to -1, "BegSleep" 23:00, "EndSleep" 07:00, "DayFreq" 15, "NightFreq" 30,
// "RepLevel" 30, "BpSignal" 1, "BpIndicate" 0.
void InitBuiltInProfile(TDefaults& defaults);

// Makes record "Layout" of ".pfm" the current header; otherwise the built-in header and
// "Layout" -1.
void LoadProfileHeader(TDefaults& defaults, const std::string& pfmPath);

// Makes record "Profile" of ".pfa" the current profile (nothing happens for a negative "Profile"),
// with the ".pfx" items whose owner equals "Profile". The record size follows the file size:
// a multiple of 118,496 bytes (0 included) holds current records, else a multiple of 74,000 or
// else of 81,000 bytes older ones; any failure makes the built-in profile and its items current
// and sets "Profile" to -1.
void LoadCurrentProfile(TDefaults& defaults, const std::string& pfaPath, const std::string& pfxPath);

// Makes profile `index` current (a negative index: the built-in one) and stores the resulting
// "Profile" in section "Preference" (the section is opened with create, then closed); true when
// the choice is saved in the settings file (the profile is current either way).
bool SelectProfile(TDefaults& defaults, int index, const ProfileDataFiles& files, TSettingsStore& store);

// The record size of a ".pfa" file of this size: 118,496, 74,000 or 81,000, or 0 when the size is
// a multiple of none of them.
std::size_t ProfileRecordSizeOf(uint64_t fileSize);

// Record `index` of a ".pfa" file, upgraded when the file holds older records. False (profile
// untouched) for a negative index, a missing file, a size that fits no record size, or a record
// beyond the end.
bool ReadProfileAt(const std::string& pfaPath, int index, TProfileV27& profile);

// The most profiles taken from one ".pfa" file.
inline constexpr std::size_t kMaxProfileRecords = 1024;

// Every complete record of a ".pfa" file, upgraded when older; a shorter tail is dropped.
// `oldFormat`, when given, is set when the file held older records and at least one was read.
std::vector<TProfileV27> ReadProfileFile(const std::string& pfaPath, bool* oldFormat = nullptr);

// The recorder event thresholds of a study (20 bytes): byte 2 the event interval, 3 the
// tachycardia and 4 the bradycardia threshold, 5 and 6 the ST threshold magnitude; the rest 0.
using EventThresholds = std::array<uint8_t, 20>;

void ClearEventThresholds(EventThresholds& thresholds);
// Fills the thresholds from the current profile: byte 2 = "DayFreq" / 2 rounded half up, at
// least 3; bytes 3 and 4 = TachyHr and BradyHr; bytes 5 and 6 = the larger magnitude of
// StElevation and StDepression (StDepression's when equal). A value that does not fit a byte
// is held at 255 (a bare low byte would turn a threshold of 300 into 44).
void DefaultEventThresholds(EventThresholds& thresholds, const TDefaults& defaults);

// Replaces the variation thresholds (weights) of the NN-interval ranges by the ones derived from
// the variability library's response r: with a = the last non-negative r[i] searched from the
// end (0 when none), t[i] = a / r[i] x 100 truncated toward zero (0 when r[i] is 0; at most
// 2147483647), and the profile's own NnWeights[i] wherever that is not positive or a is not
// positive. `count` is the profile's NnRangeCount, used up to 16 and up to the spans' sizes.
void DeriveVariationThresholds(
    const TProfileV27& profile, std::span<const int32_t> response, std::span<int32_t> thresholds, int count);
