#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/intrange.h"
#include "foundation/normitems.h"
#include "core/datetime.h"

// The analysis profile record `TProfileV27`: one record of the ".pfa" file (118,496 bytes,
// little-endian), the built-in profile "Стандартный", and the upgrade of the older 74,000- and
// 81,000-byte records. The record is a native struct; its bytes are read and written field by
// field (DecodeProfile, EncodeProfile), so a record read and written again is the same byte for
// byte, padding and reserved bytes included. A value-initialised record is the cleared record
// (all bytes 0).
//
// Units: samples at 250 per second; "4-ms steps" are samples too; ST values in 0.01 mV.

inline constexpr std::size_t kProfileSize = 118496;
inline constexpr std::size_t kProfileSize74000 = 74000;
inline constexpr std::size_t kProfileSize81000 = 81000;

// The blood-pressure conclusion norms (`BpNorms`) are eight consecutive blocks of scales: one per
// BP parameter in this order, 44 scales for systolic and diastolic pressure, 20 for the others;
// the eighth block is not edited by the profile dialog. Within a block: statistic code 0 at
// scales 0-2 and code 1 at 3-5 (day, night, 24 hours); codes 3, 6, 7, 9, 10, 11, 12, 16, 25, 26 at
// scales 6-15; codes 17-24 (systolic and diastolic only) at 20-43, three per code.
enum class BpNormBlock
{
    Systolic = 0,
    Mean,
    Diastolic,
    PulsePressure,
    PulseRate,
    DoubleProduct,
    VegetativeIndex,
    Extra,
};
inline constexpr int kBpNormBlockCount = 8;
inline constexpr std::array<int, kBpNormBlockCount> kBpNormBlockSizes = { 44, 20, 44, 20, 20, 20, 20, 20 };
inline constexpr int kBpNormCount = 208;

struct TProfileV27
{
    std::array<char, 30> Name {}; // 0: zero-terminated, at most 29 bytes of CP1251
    std::array<uint8_t, 2> NamePadding {}; // 30
    int32_t HrAverageInterval = 0; // 32: heart-rate averaging interval, samples
    int32_t TachyHr = 0; // 36: tachycardia threshold, beats per minute
    int32_t BradyHr = 0; // 40: bradycardia threshold, beats per minute
    int32_t MinPause = 0; // 44: shortest pause, 4-ms steps, 0 = not set
    int32_t MaxPause = 0; // 48: longest pause, 4-ms steps; the longest RR in heart-rate figures, 0 = 2500
    int32_t MaxPreEctopic = 0; // 52: longest pre-ectopic interval, 4-ms steps
    int32_t MaxClusters = 0; // 56
    int32_t MaxFamilies = 0; // 60: per cluster
    // 64: automatic rejection of BP measurements {min, max}: systolic, diastolic, pulse pressure
    // (mm Hg), pulse rate (beats per minute).
    std::array<int32_t, 8> BreakLimits {};
    // 96: mm Hg, {day, night} each: hypertensive systolic, hypertensive diastolic, hypotensive
    // systolic, hypotensive diastolic. The first two pairs are the BP part's fallback limits.
    std::array<int32_t, 8> BpThresholds {};
    TDateTime MorningBegin = 0; // 128: only the time of day counts
    TDateTime MorningEnd = 0; // 136
    std::array<NormScale, kBpNormCount> BpNorms {}; // 144: the eight blocks above
    int32_t StElevation = 0; // 112,464: 0.01 mV
    int32_t StDepression = 0; // 112,468: 0.01 mV, stored negative
    int32_t StDepth = 0; // 112,472: ST look-back (browse) depth, 1-64
    int32_t StLeadMask = 0; // 112,476: bits 0-2 single leads, 4-6 lead pairs, 8 all three
    int32_t QtCorrelation = 0; // 112,480: percent
    int32_t QtMinComplexes = 0; // 112,484: 2-8
    int32_t QtMinRr = 0; // 112,488: 4-ms steps
    int32_t QtShortLevel = 0; // 112,492: ms
    int32_t QtLongLevel = 0; // 112,496: ms
    int32_t VrsLength = 0; // 112,500: NN intervals; word 19 of the variability parameters
    int32_t VrsMinLength = 0; // 112,504: NN intervals; word 18
    int32_t VrsExtra = 0; // 112,508: word 20 of the variability parameters
    std::array<int32_t, 9> AgeBounds {}; // 112,512: years, ascending; first 0 = no categories
    std::array<NormScale, 10> SvvrNorms {}; // 112,548: one per age category; bounds in 4-ms steps
    int32_t NnRangeCount = 0; // 117,948: 0-16
    std::array<int32_t, 15> NnBounds {}; // 117,952: upper bounds of the ranges, 4-ms steps
    std::array<int32_t, 16> NnWeights {}; // 118,012: hundredths; the default variation thresholds
    int32_t TachyMinDuration = 0; // 118,076: samples, 0 = not set
    int32_t BradyMinDuration = 0; // 118,080: samples, 0 = not set
    uint8_t PersonalWeights = 0; // 118,084: 1 = derive the weights from the variability response
    std::array<uint8_t, 3> PersonalWeightsPadding {}; // 118,085
    int32_t QtDepth = 0; // 118,088: QT look-back depth, 1-64
    int32_t RhythmRegularity = 0; // 118,092: non-zero = considered in tachy- and bradycardia
    int32_t QtFormula = 0; // 118,096: 0 Bazett, 1 Fridericia, 2 Framingham
    int32_t SimilarityThreshold = 0; // 118,100: percent of the similar-complex search, 0 = 80
    int32_t PercentileTable = 0; // 118,104: 1-based record of ".pct", 0 = none
    TIntRange ExtraRange {}; // 118,108: no reader known; kept with its built-in value
    int32_t RrInClustering = 0; // 118,116: non-zero = RR considered in the clustering
    int32_t RefractoryPeriod = 0; // 118,120: ms, 0 = chosen by the analysis
    int32_t RonTRr = 0; // 118,124: ms, 0 = chosen by the analysis
    int32_t VpbPrematurity = 0; // 118,128: ms, 0 = chosen by the analysis
    std::array<uint8_t, 360> Reserved {}; // 118,132
    uint8_t BuiltInMarker = 0; // 118,492: 1 in the built-in profile, 0 in user profiles
    std::array<uint8_t, 3> MarkerPadding {}; // 118,493

    std::string NameText() const; // UTF-8
    void SetName(std::string_view utf8); // cut to 29 CP1251 bytes, zero-terminated

    // The scales of one BP block (see BpNormBlock).
    std::span<NormScale> BpNormsOf(BpNormBlock block);
    std::span<const NormScale> BpNormsOf(BpNormBlock block) const;
};

// Appends the 118,496 bytes of the record.
void EncodeProfile(const TProfileV27& profile, std::vector<uint8_t>& out);
// Decodes exactly 118,496 bytes; false (the record untouched) for any other size.
bool DecodeProfile(std::span<const uint8_t> bytes, TProfileV27& profile);

// Clears the record and writes the built-in profile "Стандартный".
void BuildDefaultProfile(TProfileV27& profile);
// The built-in profile, built once and never changed.
const TProfileV27& BuiltInProfile();

// Upgrade an older record: the new record is cleared and the fields the older layouts hold are
// copied into their current places. False (the record cleared) when `old` has another size.
bool ConvertProfile74000(TProfileV27& profile, std::span<const uint8_t> old);
bool ConvertProfile81000(TProfileV27& profile, std::span<const uint8_t> old);
