/*
 * Moves an analysis profile between its native struct and its fixed-size record, builds the
 * built-in profile and upgrades records of two older sizes. EncodeProfile and DecodeProfile list
 * the fields in the same order, so a change in one must be made in the other. The upgrade works on
 * bytes instead: convertOld puts old bytes at current offsets in a zeroed buffer and hands that to
 * DecodeProfile, so its offsets must follow the record too. BuildDefaultProfile clears the record
 * first and leaves what it does not set at 0.
 */
#include "foundation/profilerecord.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/recordtext.h"
#include "core/bytes.h"

namespace {

// N comes from the array itself, so resizing a field of the record changes the bytes read here and
// those written by writeInts alike.
template <std::size_t N> void readInts(core::ByteReader& in, std::array<int32_t, N>& values, std::string_view field)
{
    for (int32_t& v : values)
        v = in.i32(field);
}

template <std::size_t N> void writeInts(core::ByteWriter& out, const std::array<int32_t, N>& values)
{
    for (int32_t v : values)
        out.i32(v);
}

// Sums the sizes of the blocks before this one: Diastolic has Systolic (44) and Mean (20) before
// it and starts at scale 64; Systolic gives 0.
int blockStart(BpNormBlock block)
{
    int start = 0;
    for (int i = 0; i < static_cast<int>(block); ++i)
        start += kBpNormBlockSizes[static_cast<std::size_t>(i)];
    return start;
}

// ---- The built-in profile ---------------------------------------------------------------------

using namespace normcolor;

// Texts and colours are paired by index, lowest values first, and the three thresholds lie between
// the four grades. With 101, 140 and 150, a value of 145 falls in the third grade, whose colour is
// Blue.
const std::array<const char*, 4> kPressureTexts
    = { "Пониженное", "Нормальное", "Предположительно повышенное", "Несомненно повышенное" };
const std::array<TColor, 4> kPressureColors = { Teal, WindowText, Blue, Red };
const std::array<const char*, 4> kDippingTexts = { "Повышение ночного АД (Night-Peaker)", "Недостаточная (Non-Dipper)",
    "Нормальная (Dipper)", "Повышенная (Over-Dipper)" };
const std::array<TColor, 4> kDippingColors = { Teal, Blue, WindowText, Red };
// The same two grades with feminine and masculine Russian endings; the last two places are unused.
const std::array<const char*, 4> kFeminineTexts = { "Нормальная", "Повышенная", "", "" };
const std::array<const char*, 4> kMasculineTexts = { "Нормальный", "Повышенный", "", "" };
const std::array<TColor, 4> kTwoGradeColors = { WindowText, Red, 0, 0 };
const std::array<const char*, 4> kSvvrTexts
    = { "СВВР значительно снижена", "СВВР незначительно снижена", "СВВР не снижена", "" };
const std::array<TColor, 4> kSvvrColors = { Red, Blue, WindowText, 0 };

void fillScale(NormScale& scale, std::array<float, 3> thresholds, const std::array<const char*, 4>& texts,
    const std::array<TColor, 4>& colors)
{
    scale.Thresholds = thresholds;
    for (int k = 0; k < 4; ++k)
        scale.SetGradeText(k, texts[static_cast<std::size_t>(k)]);
    scale.Colors = colors;
}

// The systolic and diastolic blocks differ only in their thresholds.
struct PressureBlockValues
{
    std::array<std::array<float, 3>, 3> means; // scales 0, 1, 2
    std::array<float, 3> variability; // scales 3, 4, 5
    std::array<float, 2> morning; // scales 7, 8
    std::array<float, 3> indexes; // scales 23, 24, 25
};

// Fills scales 0-8 and 23-25 and leaves the others alone, so the caller has to clear the record
// first. The span needs at least 26 scales: a 44-scale block fits, a 20-scale one would be indexed
// past its end.
void fillPressureBlock(std::span<NormScale> block, const PressureBlockValues& v)
{
    for (std::size_t i = 0; i < 3; ++i)
        fillScale(block[i], v.means[i], kPressureTexts, kPressureColors);
    for (std::size_t i = 0; i < 3; ++i)
        fillScale(block[3 + i], { v.variability[i], 0, 0 }, kFeminineTexts, kTwoGradeColors);
    // Both pressures share these thresholds, so they are not in PressureBlockValues. A value of 5
    // lies between 0 and 10 and is Non-Dipper, 15 is Dipper, a negative one is Night-Peaker.
    fillScale(block[6], { 0, 10, 22 }, kDippingTexts, kDippingColors);
    for (std::size_t i = 0; i < 2; ++i)
        fillScale(block[7 + i], { v.morning[i], 0, 0 }, kFeminineTexts, kTwoGradeColors);
    for (std::size_t i = 0; i < 3; ++i)
        fillScale(block[23 + i], { v.indexes[i], 0, 0 }, kMasculineTexts, kTwoGradeColors);
}

// ---- Older records ----------------------------------------------------------------------------

// Byte-level copy from an older record into the new record's bytes.
void copyBytes(std::vector<uint8_t>& to, std::size_t toOffset, std::span<const uint8_t> from, std::size_t fromOffset,
    std::size_t count)
{
    std::memcpy(to.data() + toOffset, from.data() + fromOffset, count);
}

// 13 old scales to a new block of 20: old 0..9 to new 0..9, old 10..12 to new 13..15.
void copy20ScaleBlock(
    std::vector<uint8_t>& to, std::size_t toOffset, std::span<const uint8_t> from, std::size_t fromOffset)
{
    // New scales 10-12 (codes 10, 11 and 12) and 16-19 have no old source and keep the zeros of
    // the buffer.
    copyBytes(to, toOffset, from, fromOffset, 10 * kNormScaleSize);
    copyBytes(to, toOffset + 13 * kNormScaleSize, from, fromOffset + 10 * kNormScaleSize, 3 * kNormScaleSize);
}

// 37 old scales to a new block of 44: the first 13 by the 20-scale rule, then seven groups of 3
// and one last group of 3 to the places of the statistics of codes 17 to 24.
void copy44ScaleBlock(
    std::vector<uint8_t>& to, std::size_t toOffset, std::span<const uint8_t> from, std::size_t fromOffset)
{
    copy20ScaleBlock(to, toOffset, from, fromOffset);
    // Byte offsets within the block, at 540 bytes a scale: 7020 is old scale 13, 10800 is new
    // scale 20. Each group moves up by 7 scales, so the last one, old 34-36, ends at new scale 43.
    constexpr std::size_t kGroups[][2] = { { 7020, 10800 }, { 8640, 12420 }, { 10260, 14040 }, { 11880, 15660 },
        { 13500, 17280 }, { 15120, 18900 }, { 16740, 20520 }, { 18360, 22140 } };
    for (const auto& g : kGroups)
        copyBytes(to, toOffset + g[1], from, fromOffset + g[0], 3 * kNormScaleSize);
}

// Both old layouts agree up to byte 68,184, where convertOld uses literal offsets; this holds what
// differs from there on.
struct OldLayout
{
    std::size_t size;
    bool hasVegetativeBlock; // the 81,000-byte layout has a sixth 13-scale block at 68,184
    std::size_t values; // ST, QT and variability values
    std::size_t valueBytes;
    std::size_t ageTable;
    std::size_t qtDepth; // 0: not held
};

constexpr OldLayout kLayout74000 = { kProfileSize74000, false, 68184, 40, 68224, 0 };
// The sixth block takes 13 scales of 540 bytes, so the values start at 68184 + 7020 = 75204 and
// the age table at 75204 + 48 = 75252.
constexpr OldLayout kLayout81000 = { kProfileSize81000, true, 75204, 48, 75252, 80828 };

bool convertOld(TProfileV27& profile, std::span<const uint8_t> old, const OldLayout& layout)
{
    // Cleared before the size check, so a refused record does not keep the values of an earlier
    // profile.
    profile = TProfileV27 {};
    if (old.size() != layout.size)
        return false;
    // Zero-filled, so fields the old layout lacks, such as RefractoryPeriod and BuiltInMarker,
    // decode as 0.
    std::vector<uint8_t> bytes(kProfileSize, 0);

    // The name up to its zero, at most 29 bytes, so that the new name is always terminated.
    const auto nameEnd = std::find(old.begin(), old.begin() + 29, uint8_t { 0 });
    copyBytes(bytes, 0, old, 0, static_cast<std::size_t>(nameEnd - old.begin()));

    // Bytes 32 to 143 have the same places in old and new records: rhythm criteria with
    // BreakLimits, BpThresholds, then the morning times.
    copyBytes(bytes, 32, old, 32, 64);
    copyBytes(bytes, 96, old, 96, 32);
    copyBytes(bytes, 128, old, 128, 16);
    // From here the places diverge, as each new block is 7 scales longer: Mean moves from 144 + 37
    // * 540 = 20124 to 144 + 44 * 540 = 23904.
    copy44ScaleBlock(bytes, 144, old, 144);
    copy20ScaleBlock(bytes, 23904, old, 20124);
    copy44ScaleBlock(bytes, 34704, old, 27144);
    copy20ScaleBlock(bytes, 58464, old, 47124);
    copy20ScaleBlock(bytes, 69264, old, 54144);
    copy20ScaleBlock(bytes, 80064, old, 61164);
    // Without this block the VegetativeIndex norms stay zero; the eighth block, from 101,664,
    // stays zero for both layouts.
    if (layout.hasVegetativeBlock)
        copy20ScaleBlock(bytes, 90864, old, 68184);

    if (layout.valueBytes == 48) {
        copyBytes(bytes, 112464, old, layout.values, 48);
    } else {
        // The oldest layout has no short and long QT levels: 7 values, then the 3 variability ones.
        copyBytes(bytes, 112464, old, layout.values, 28);
        // The first 28 bytes end after QtMinRr, at 112,492. Skipping 8 more leaves QtShortLevel
        // and QtLongLevel at 0 and puts VrsLength at 112,500.
        copyBytes(bytes, 112500, old, layout.values + 28, 12);
    }
    const std::size_t age = layout.ageTable;
    // Nine AgeBounds (36 bytes) and ten SvvrNorms (10 * 540) make 5436 bytes.
    copyBytes(bytes, 112512, old, age, 5436);
    copyBytes(bytes, 117948, old, age + 5436, 4); // range count
    copyBytes(bytes, 117952, old, age + 5440, 124); // bounds and weights
    copyBytes(bytes, 118076, old, age + 5564, 8); // shortest tachy- and bradycardia
    copyBytes(bytes, 118084, old, age + 5572, 1); // personal weights flag
    if (layout.qtDepth != 0)
        copyBytes(bytes, 118088, old, layout.qtDepth, 4);
    return DecodeProfile(bytes, profile);
}

} // namespace

std::string TProfileV27::NameText() const
{
    return FieldText(Name);
}

void TProfileV27::SetName(std::string_view utf8)
{
    SetFieldText(Name, utf8);
}

std::span<NormScale> TProfileV27::BpNormsOf(BpNormBlock block)
{
    return std::span<NormScale>(BpNorms).subspan(static_cast<std::size_t>(blockStart(block)),
        static_cast<std::size_t>(kBpNormBlockSizes[static_cast<std::size_t>(block)]));
}

std::span<const NormScale> TProfileV27::BpNormsOf(BpNormBlock block) const
{
    // The cast lets both overloads share one calculation: the other one only forms a view, and the
    // result narrows to const scales.
    return const_cast<TProfileV27*>(this)->BpNormsOf(block);
}

void EncodeProfile(const TProfileV27& p, std::vector<uint8_t>& out)
{
    out.reserve(out.size() + kProfileSize);
    core::ByteWriter w(out);
    WriteFieldBytes(w, p.Name);
    w.bytes(p.NamePadding);
    for (int32_t v : { p.HrAverageInterval, p.TachyHr, p.BradyHr, p.MinPause, p.MaxPause, p.MaxPreEctopic,
             p.MaxClusters, p.MaxFamilies })
        w.i32(v);
    writeInts(w, p.BreakLimits);
    writeInts(w, p.BpThresholds);
    w.f64(p.MorningBegin);
    w.f64(p.MorningEnd);
    for (const NormScale& s : p.BpNorms)
        EncodeNormScale(s, w);
    for (int32_t v : { p.StElevation, p.StDepression, p.StDepth, p.StLeadMask, p.QtCorrelation, p.QtMinComplexes,
             p.QtMinRr, p.QtShortLevel, p.QtLongLevel, p.VrsLength, p.VrsMinLength, p.VrsExtra })
        w.i32(v);
    writeInts(w, p.AgeBounds);
    for (const NormScale& s : p.SvvrNorms)
        EncodeNormScale(s, w);
    w.i32(p.NnRangeCount);
    writeInts(w, p.NnBounds);
    writeInts(w, p.NnWeights);
    w.i32(p.TachyMinDuration);
    w.i32(p.BradyMinDuration);
    w.u8(p.PersonalWeights);
    w.bytes(p.PersonalWeightsPadding);
    for (int32_t v : { p.QtDepth, p.RhythmRegularity, p.QtFormula, p.SimilarityThreshold, p.PercentileTable,
             p.ExtraRange.Min, p.ExtraRange.Max, p.RrInClustering, p.RefractoryPeriod, p.RonTRr, p.VpbPrematurity })
        w.i32(v);
    w.bytes(p.Reserved);
    w.u8(p.BuiltInMarker);
    w.bytes(p.MarkerPadding);
}

bool DecodeProfile(std::span<const uint8_t> bytes, TProfileV27& p)
{
    // Checked before the first assignment, which is what leaves the record untouched on a wrong
    // size.
    if (bytes.size() != kProfileSize)
        return false;
    core::ByteReader r(bytes);
    ReadFieldBytes(r, p.Name, "name");
    r.bytes(p.NamePadding, "name padding");
    for (int32_t* v : { &p.HrAverageInterval, &p.TachyHr, &p.BradyHr, &p.MinPause, &p.MaxPause, &p.MaxPreEctopic,
             &p.MaxClusters, &p.MaxFamilies })
        *v = r.i32("rhythm criteria");
    readInts(r, p.BreakLimits, "BreakLimits");
    readInts(r, p.BpThresholds, "BpThresholds");
    p.MorningBegin = r.f64("MorningBegin");
    p.MorningEnd = r.f64("MorningEnd");
    for (NormScale& s : p.BpNorms)
        DecodeNormScale(r, s);
    for (int32_t* v : { &p.StElevation, &p.StDepression, &p.StDepth, &p.StLeadMask, &p.QtCorrelation, &p.QtMinComplexes,
             &p.QtMinRr, &p.QtShortLevel, &p.QtLongLevel, &p.VrsLength, &p.VrsMinLength, &p.VrsExtra })
        *v = r.i32("ST, QT and variability criteria");
    readInts(r, p.AgeBounds, "AgeBounds");
    for (NormScale& s : p.SvvrNorms)
        DecodeNormScale(r, s);
    p.NnRangeCount = r.i32("NnRangeCount");
    readInts(r, p.NnBounds, "NnBounds");
    readInts(r, p.NnWeights, "NnWeights");
    p.TachyMinDuration = r.i32("TachyMinDuration");
    p.BradyMinDuration = r.i32("BradyMinDuration");
    p.PersonalWeights = r.u8("PersonalWeights");
    r.bytes(p.PersonalWeightsPadding, "padding");
    for (int32_t* v :
        { &p.QtDepth, &p.RhythmRegularity, &p.QtFormula, &p.SimilarityThreshold, &p.PercentileTable, &p.ExtraRange.Min,
            &p.ExtraRange.Max, &p.RrInClustering, &p.RefractoryPeriod, &p.RonTRr, &p.VpbPrematurity })
        *v = r.i32("analysis criteria");
    r.bytes(p.Reserved, "reserved");
    p.BuiltInMarker = r.u8("BuiltInMarker");
    r.bytes(p.MarkerPadding, "padding");
    // The reads are not checked one by one. This catches a failed read and a field list that no
    // longer adds up to kProfileSize; by then the record has been overwritten.
    return r.ok() && r.remaining() == 0;
}

void BuildDefaultProfile(TProfileV27& p)
{
    p = TProfileV27 {};
    p.SetName("Стандартный");
    // 15000 samples at 250 per second are 60 seconds; in the same unit MinPause 350 is 1.4 s and
    // MaxPause 2500 is 10 s.
    p.HrAverageInterval = 15000;
    p.TachyHr = 120;
    p.BradyHr = 50;
    p.MinPause = 350;
    p.MaxPause = 2500;
    p.MaxPreEctopic = 201;
    p.MaxClusters = 15;
    p.MaxFamilies = 15;
    p.BreakLimits = { 70, 260, 20, 150, 10, 150, 20, 180 };
    p.BpThresholds = { 140, 120, 90, 70, 101, 86, 61, 48 };
    p.MorningBegin = core::EncodeTime(4, 0, 0, 0);
    p.MorningEnd = core::EncodeTime(10, 0, 0, 0);

    // BpNormsOf returns a view into p, so the scales are written in place. Apart from these two
    // blocks only three vegetative scales are set.
    fillPressureBlock(p.BpNormsOf(BpNormBlock::Systolic),
        { { { { 101, 140, 150 }, { 86, 120, 130 }, { 97, 130, 140 } } }, { 15.5f, 14.8f, 15.2f }, { 56.6f, 10 },
            { 20, 10, 25 } });
    fillPressureBlock(p.BpNormsOf(BpNormBlock::Diastolic),
        { { { { 61, 90, 95 }, { 48, 70, 80 }, { 57, 80, 90 } } }, { 13.3f, 11.3f, 12.3f }, { 36, 6 }, { 15, 10, 25 } });
    const auto vegetative = p.BpNormsOf(BpNormBlock::VegetativeIndex);
    for (std::size_t i = 0; i < 3; ++i) {
        fillScale(vegetative[i], { -10, 10, 0 },
            { "Парасимпатикотония", "Вегетативное равновесие", "Симпатикотония", "" }, { Blue, WindowText, Red, 0 });
    }

    p.StElevation = 10;
    p.StDepression = -10;
    p.StDepth = 16;
    p.StLeadMask = 7;
    p.QtCorrelation = 85;
    p.QtMinComplexes = 2;
    p.QtMinRr = 80;
    p.QtShortLevel = 300;
    p.QtLongLevel = 440;
    p.VrsLength = 33;
    p.VrsMinLength = 9;
    p.VrsExtra = 75000;
    // One bound separates two age categories, hence two scales. In 4-ms steps 225 and 275 are 900
    // and 1100 ms, and 187 is 748 ms.
    p.AgeBounds[0] = 40;
    fillScale(p.SvvrNorms[0], { 225, 275, 0 }, kSvvrTexts, kSvvrColors);
    fillScale(p.SvvrNorms[1], { 187, 225, 0 }, kSvvrTexts, kSvvrColors);
    p.NnRangeCount = 8;
    // Eight ranges need seven bounds between them and eight weights; the remaining elements of
    // both arrays become 0.
    p.NnBounds = { 143, 162, 181, 200, 218, 237, 256 };
    p.NnWeights = { 304, 275, 233, 188, 156, 134, 115, 100 };
    p.TachyMinDuration = 2500;
    p.BradyMinDuration = 2500;
    p.QtDepth = 16;
    p.SimilarityThreshold = 80;
    p.ExtraRange = { 26, 2147483647 };
    p.BuiltInMarker = 1;
}

const TProfileV27& BuiltInProfile()
{
    // Built on the first call; C++ runs this initialiser once even when several threads arrive
    // together.
    static const std::unique_ptr<const TProfileV27> profile = [] {
        auto built = std::make_unique<TProfileV27>();
        BuildDefaultProfile(*built);
        return built;
    }();
    return *profile;
}

bool ConvertProfile74000(TProfileV27& profile, std::span<const uint8_t> old)
{
    return convertOld(profile, old, kLayout74000);
}

bool ConvertProfile81000(TProfileV27& profile, std::span<const uint8_t> old)
{
    return convertOld(profile, old, kLayout81000);
}
