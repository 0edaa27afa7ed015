/*
 * Measures the ST segment of one group of beats: it chooses beats that agree, averages them,
 * places a baseline window and an ST window on the average, and reads levels and curvature per
 * lead. MeasureQuant runs these steps in order, and the mask of chosen beats links them, since
 * averaging and border finding must use the same beats. The result goes into a TStQuant whose
 * ComplexMask word holds both the beat mask and the packed curvatures.
 */
#include "outside/segmon/measure.h"

#include <algorithm>
#include <cmath>

namespace segmon {

// FindBorders takes the start of the baseline from beatavg but its width from StBaseWidth, so
// differing constants would average a window other than the one found.
static_assert(StBaseWidth == beatavg::IsoelectricWidth && StBaseReach == beatavg::IsoelectricReach
        && StBaseGap == beatavg::IsoelectricGap && StBaseFrom == -beatavg::Before,
    "the ST library's isoelectric window is the one the beat averaging gives");

namespace {

using beatavg::TAveragedBeat;

// Lead groups of TStParams::Correlation, in its order.
constexpr std::uint8_t CorrelationGroups[StCorrCount] = { 0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111 };

// Mean of the 3 samples around an offset.
double around(const TAveragedBeat& average, int lead, std::int32_t offset)
{
    return (average.At(lead, offset - 1) + average.At(lead, offset) + average.At(lead, offset + 1)) / 3.0;
}

// Summed absolute slope of the leads at an offset (central difference).
double slopeAt(const TAveragedBeat& average, std::int32_t offset)
{
    double sum = 0;
    for (int l = 0; l < average.Leads; ++l)
        sum += std::abs(average.At(l, offset + 1) - average.At(l, offset - 1));
    return sum;
}

// Rounds the mean of one offset field over the masked beats, or gives the fallback when MeanOffset
// reports that it has none.
std::int32_t roundedOffset(Beats beats, std::uint8_t mask, std::int16_t TComplex::*field, std::int32_t fallback)
{
    double mean = 0;
    return beatavg::MeanOffset(beats, mask, field, mean) ? static_cast<std::int32_t>(std::lround(mean)) : fallback;
}

// J: where the QRS's steep slopes end, searched onward from the beats' mean QRS end.
std::int32_t findJ(const TAveragedBeat& average, std::int32_t onset, std::int32_t qrsEnd)
{
    // The threshold is relative to this beat's own steepest slope, so it scales with the QRS
    // amplitude. If no offset up to StJSearchAhead past qrsEnd is flat enough, qrsEnd itself
    // serves as J.
    double steepest = 0;
    for (std::int32_t i = onset; i <= qrsEnd; ++i)
        steepest = std::max(steepest, slopeAt(average, i));
    for (std::int32_t i = qrsEnd; i <= qrsEnd + StJSearchAhead; ++i)
        if (slopeAt(average, i) <= StJFlatShare * steepest)
            return i;
    return qrsEnd;
}

} // namespace

} // namespace segmon

std::int32_t StPointAfterJFor(double meanRr)
{
    // A mean interval of zero or less is handled like a slow rate and gets the full distance.
    if (meanRr <= 0 || meanRr >= StSlowRr)
        return StPointAfterJ;
    if (meanRr <= StFastRr)
        return StPointAfterJFast;
    // Between the two limits the distance changes linearly: an interval halfway between StFastRr
    // and StSlowRr gives the midpoint of the two distances, rounded to a whole sample.
    const double share = (meanRr - StFastRr) / (StSlowRr - StFastRr);
    return StPointAfterJFast + static_cast<std::int32_t>(std::lround(share * (StPointAfterJ - StPointAfterJFast)));
}

namespace segmon {

Beats QuantBeats(TComplex* const* complexes)
{
    // The length comes from the constant alone, so a non-null array must have QuantComplexes
    // entries.
    return complexes != nullptr ? Beats(complexes, formats::QuantComplexes) : Beats();
}

beatavg::TBeatChoice ChooseQuantBeats(const TSignalView& signal, Beats beats, const TStParams& params)
{
    std::uint8_t groups[StCorrCount] = {};
    std::size_t count = 0;
    // Packs the selected groups at the front of the array so that the span covers just those. Each
    // group is a bit set of leads, 0b101 being the first and the third.
    for (int i = 0; i < StCorrCount; ++i)
        if (params.Correlation[i])
            groups[count++] = CorrelationGroups[i];
    beatavg::TChoiceRules rules;
    rules.LeadGroups = std::span<const std::uint8_t>(groups, count);
    rules.MinCorrelation = StMinCorrelation;
    return beatavg::ChooseBeats(signal, beats, rules);
}

TStBorders FindBorders(const TAveragedBeat& average, Beats beats, std::uint8_t mask)
{
    if (average.Count <= 0 || average.Leads <= 0)
        return StDefaultBorders;
    // The average starts at offset -Before, so this is the offset of its last sample; it bounds
    // the right edge of the ST window below.
    const std::int32_t lastOffset = average.Count - 1 - beatavg::Before;
    std::int32_t onset = roundedOffset(beats, mask, &TComplex::QrsOnset, StDefaultQrsOnset);
    // Offsets count from the beat's reference point, so an onset must be negative and a QRS end
    // positive; a mean on the wrong side is replaced by the default.
    if (onset >= 0)
        onset = StDefaultQrsOnset;
    std::int32_t qrsEnd = roundedOffset(beats, mask, &TComplex::QrsEnd, StDefaultQrsEnd);
    if (qrsEnd <= 0)
        qrsEnd = StDefaultQrsEnd;

    const std::int32_t j = findJ(average, onset, qrsEnd);
    const double rr = beatavg::MeanRr(beats, mask);
    std::int32_t point = j + StPointAfterJFor(rr);
    point = std::min(point, lastOffset - StHalfWindow);
    const std::int32_t base = beatavg::IsoelectricStretch(average, onset);

    TStBorders borders { base, base + StBaseWidth - 1, point - StHalfWindow, point + StHalfWindow };
    TStBorders fallback = StDefaultBorders;
    // The two windows fall back separately, so an unusable baseline does not discard a good ST
    // window. The last check covers the combination, and if that is invalid all four borders
    // become the defaults.
    if (!(borders.BaseLeft < borders.BaseRight && borders.BaseRight < 0)) {
        borders.BaseLeft = fallback.BaseLeft;
        borders.BaseRight = fallback.BaseRight;
    }
    if (borders.StLeft <= 0) {
        borders.StLeft = fallback.StLeft;
        borders.StRight = fallback.StRight;
    }
    return borders.Valid() ? borders : fallback;
}

void MeasureLevels(const TAveragedBeat& average, const TStBorders& borders, std::int32_t adcBits, TStQuant& quant)
{
    // With 12 bits this is 4 units per 0.01 mV, with 10 bits 1; ldexp also gives the right
    // fraction below 10 bits.
    const double unit = std::ldexp(1.0, adcBits - 10); // ADC units per 0.01 mV
    const std::int32_t middle = (borders.StLeft + borders.StRight) / 2;
    // Largest value of a signed field of StCurvatureBits bits; 6 bits, for instance, would hold
    // -32 to 31.
    const std::int32_t curvatureMax = (1 << (StCurvatureBits - 1)) - 1;
    // Keeps only the beat mask, so measuring the same quant again does not mix new curvature bits
    // with old ones.
    std::uint32_t word = quant.ComplexMask & 0xFFu;
    for (int l = 0; l < 3; ++l) {
        quant.Level1[l] = quant.Level2[l] = quant.Level3[l] = 0;
        // A lead without data keeps zero levels and a zero curvature field.
        if (average.Count <= 0 || l >= average.Leads)
            continue;
        double base = 0;
        for (std::int32_t i = borders.BaseLeft; i <= borders.BaseRight; ++i)
            base += average.At(l, i);
        base /= borders.BaseRight - borders.BaseLeft + 1;
        const double st = around(average, l, middle);
        const double left = around(average, l, borders.StLeft);
        const double right = around(average, l, borders.StRight);
        quant.Level1[l] = static_cast<std::int32_t>(std::lround(base));
        quant.Level2[l] = static_cast<std::int32_t>(std::lround(st));
        // The third level is the middle level less the fall from the left edge to the right: a
        // middle of 100 with edges 110 and 104 gives 100 - 6 = 94.
        quant.Level3[l] = quant.Level2[l] - static_cast<std::int32_t>(std::lround(left - right));
        // Larger stored values are lower voltages: a segment bowing upward has its middle below
        // the chord's middle in stored values.
        const auto curvature = static_cast<std::int32_t>(
            std::clamp<long>(std::lround(((left + right) / 2 - st) / unit), -curvatureMax - 1, curvatureMax));
        // Masking keeps the sign bits of a negative curvature from spilling into the next lead's
        // field. Edges of 100 and 104 around a middle of 98, at 4 units, give (102 - 98) / 4 = 1.
        const std::uint32_t field = static_cast<std::uint32_t>(curvature) & ((1u << StCurvatureBits) - 1);
        word |= field << (StCurvatureShift + StCurvatureBits * l);
    }
    quant.ComplexMask = word | StMeasuredTag;
}

void MeasureQuant(Beats beats, const TStParams& params, TStQuant& quant)
{
    const TSignalView& signal = params.Signal;
    // Clears what an earlier measurement left; Position then keeps its default when the first beat
    // is null.
    quant = TStQuant {};
    if (!beats.empty() && beats[0] != nullptr)
        quant.Position = beats[0]->Position;
    const beatavg::TBeatChoice choice = ChooseQuantBeats(signal, beats, params);
    quant.ComplexCount = static_cast<std::uint16_t>(choice.Count);
    quant.LongestRun = static_cast<std::uint16_t>(choice.LongestRun);
    // Must be set before MeasureLevels, which builds the final word from its low 8 bits.
    quant.ComplexMask = choice.Mask;
    beatavg::TAveragedBeat average;
    beatavg::AverageBeats(signal, beats, choice, average);
    // The caller's borders count only when marking is allowed and they are valid; otherwise they
    // are found on this average.
    const TStBorders borders
        = params.AllowMarking && params.Borders.Valid() ? params.Borders : FindBorders(average, beats, choice.Mask);
    MeasureLevels(average, borders, signal.AdcBits, quant);
}

} // namespace segmon
