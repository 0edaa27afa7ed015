#include "outside/intervo/intervo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "outside/beatavg/beatavg.h"

namespace {

using Beats = std::span<TComplex* const>;
using beatavg::TAveragedBeat;

constexpr std::int32_t DefaultQrsOnset = -12;
// Where a lead's steepest QRS slope is looked for, and the share of it at which the QRS has ended.
constexpr std::int32_t QrsFrom = -20;
constexpr std::int32_t QrsTo = 20;
constexpr double QrsFlatShare = 0.15;
// The QRS has begun where a lead leaves its isoelectric level by more than 0.01 mV (x 0.01 mV):
// the slope threshold alone stops at the turning point of a q wave. The onset lies at most
// QWaveReach samples before where the slope threshold stopped, so that noise or a level taken
// badly cannot carry it into the PR segment.
constexpr double OnsetDeviation = 1;
constexpr std::int32_t QWaveReach = 8;
// The T wave is looked for from J + 80 ms; it must deviate 0.05 mV (5 x 0.01 mV) from the level.
constexpr std::int32_t TAfterJ = 20;
constexpr double TMinDeviation = 5;
// An apex is a wave's turning point: the largest deviation to its side of the level within
// TApexReach samples either way, a tenth larger than the deviation to that side TApexReach samples
// before and after it; a depressed ST segment sloping into the T wave has none.
constexpr std::int32_t TApexReach = 8;
constexpr double TApexProminence = 1.1;
// A turning point smaller than this share of the largest deviation is not the T wave's apex but a
// later, smaller wave (the next beat's P wave in a long window): a broad or flat-topped T wave has
// no turning point as prominent as that, and its largest deviation stands for its apex.
constexpr double TApexLeastShare = 0.5;
// The terminal limb ends where the wave has come back to a tenth of its apex: what follows (the
// next beat's P wave in a long window) is not the T wave.
constexpr double TLimbEndShare = 0.1;
// The limb's slope is taken over 2 x TangentHalfWidth samples (16 ms), so that the steepest point
// is not decided by the ADC's rounding or a noise spike.
constexpr std::int32_t TangentHalfWidth = 2;

struct State
{
    TQtInitialize Init;
    TSignalView Signal;
};

State& state()
{
    static State s;
    return s;
}

Beats quantBeats(TComplex* const* complexes, std::int32_t count)
{
    if (complexes == nullptr || count <= 0)
        return {};
    return Beats(complexes, static_cast<std::size_t>(std::min(count, beatavg::MaxBeats)));
}

std::uint8_t usedLeads(const TQtInitialize& init, const TAveragedBeat& average)
{
    std::uint8_t mask = 0;
    for (int l = 0; l < beatavg::MaxLeads; ++l)
        if (init.LeadUsed[l] && l < average.Leads)
            mask |= static_cast<std::uint8_t>(1u << l);
    return mask;
}

// What the delineation found, offsets from the beat position.
struct Waves
{
    std::int32_t QOnset = 0;
    std::int32_t J = 0;
    std::int32_t TApex = 0;
    std::int32_t TEnd = 0;
    std::int32_t TLead = 0;
};

double isoelectricLevel(const TAveragedBeat& average, int lead, std::int32_t base)
{
    double sum = 0;
    for (std::int32_t i = base; i < base + beatavg::IsoelectricWidth; ++i)
        sum += average.At(lead, i);
    return sum / beatavg::IsoelectricWidth;
}

std::int32_t isoelectricStart(const TAveragedBeat& average, Beats beats, std::uint8_t mask)
{
    double onset = DefaultQrsOnset;
    if (!beatavg::MeanOffset(beats, mask, &TComplex::QrsOnset, onset) || onset >= 0)
        onset = DefaultQrsOnset;
    return beatavg::IsoelectricStretch(average, static_cast<std::int32_t>(std::lround(onset)));
}

// A lead's QRS onset and end around its steepest step: the onset where the lead is back within
// `onsetDeviation` of its level for two samples (not before `earliest`), the end where the steps
// have fallen to QrsFlatShare of the steepest for three steps.
void qrsBorders(const TAveragedBeat& average, int lead, double level, double onsetDeviation, std::int32_t earliest,
    std::int32_t last, std::int32_t& onset, std::int32_t& end)
{
    auto step = [&](std::int32_t i) { return std::abs(average.At(lead, i + 1) - average.At(lead, i)); };
    std::int32_t steepestAt = 0;
    double steepest = -1;
    for (std::int32_t i = QrsFrom; i < std::min(QrsTo, last); ++i)
        if (step(i) > steepest) {
            steepest = step(i);
            steepestAt = i;
        }
    const double flat = QrsFlatShare * steepest;
    onset = steepestAt;
    while (onset > -beatavg::Before + 1 && step(onset - 1) > flat)
        --onset;
    auto away = [&](std::int32_t i) { return std::abs(average.At(lead, i) - level) > onsetDeviation; };
    const std::int32_t reach = std::max(earliest, onset - QWaveReach);
    while (onset > reach && (away(onset) || away(onset - 1)))
        --onset;
    // The end: three flat steps running, so that the turning point of an S wave is crossed.
    end = steepestAt + 1;
    while (end < last && (step(end) > flat || step(end + 1) > flat || step(end + 2) > flat))
        ++end;
}

// Delineates the averaged complex; false when the T wave cannot be delineated.
bool delineate(
    const TAveragedBeat& average, Beats beats, std::uint8_t mask, std::uint8_t leads, std::int32_t adcBits, Waves& out)
{
    const std::int32_t last = average.Count - 1 - beatavg::Before;
    if (average.Count <= 0 || leads == 0 || last <= QrsTo)
        return false;
    const std::int32_t base = isoelectricStart(average, beats, mask);
    const double unit = std::ldexp(1.0, adcBits - 10); // ADC units per 0.01 mV
    double level[beatavg::MaxLeads] = {};
    out.QOnset = std::numeric_limits<std::int32_t>::max();
    out.J = std::numeric_limits<std::int32_t>::min();
    for (int l = 0; l < average.Leads; ++l)
        if ((leads >> l & 1) != 0) {
            level[l] = isoelectricLevel(average, l, base);
            std::int32_t onset = 0, end = 0;
            qrsBorders(
                average, l, level[l], OnsetDeviation * unit, base + beatavg::IsoelectricWidth - 1, last, onset, end);
            out.QOnset = std::min(out.QOnset, onset);
            out.J = std::max(out.J, end);
        }

    // The T lead: the used lead with the largest deviation; its apex: the largest deviation there
    // that is a wave's turning point at least TApexLeastShare of it, failing that the largest
    // deviation itself.
    double largest = -1;
    for (int l = 0; l < average.Leads; ++l)
        if ((leads >> l & 1) != 0)
            for (std::int32_t i = out.J + TAfterJ; i <= last; ++i) {
                const double deviation = std::abs(average.At(l, i) - level[l]);
                if (deviation > largest) {
                    largest = deviation;
                    out.TApex = i;
                    out.TLead = l;
                }
            }
    const std::int32_t largestAt = out.TApex;
    {
        const int l = out.TLead;
        double largestTurn = -1;
        for (std::int32_t i = out.J + TAfterJ; i + TApexReach <= last; ++i) {
            const double side = average.At(l, i) > level[l] ? 1.0 : -1.0;
            auto toward = [&](std::int32_t k) { return side * (average.At(l, k) - level[l]); };
            const double d = toward(i);
            if (d <= largestTurn || d < TApexProminence * std::max(toward(i - TApexReach), toward(i + TApexReach)))
                continue;
            bool turn = true;
            for (std::int32_t k = i - TApexReach; k <= i + TApexReach && turn; ++k)
                turn = toward(k) <= d;
            if (turn) {
                largestTurn = d;
                out.TApex = i;
            }
        }
        if (largestTurn >= TApexLeastShare * largest)
            largest = largestTurn;
        else
            out.TApex = largestAt;
    }
    if (largest < TMinDeviation * unit)
        return false;

    // The terminal limb: the steepest slope back toward the level after the apex, up to where the
    // wave has come back to TLimbEndShare of the apex.
    const int l = out.TLead;
    const double sign = average.At(l, out.TApex) > level[l] ? 1.0 : -1.0; // of the wave, stored
    std::int32_t limbEnd = out.TApex + 1;
    while (limbEnd < last && sign * (average.At(l, limbEnd) - level[l]) > TLimbEndShare * largest)
        ++limbEnd;
    double steepest = 0;
    std::int32_t steepestAt = 0;
    for (std::int32_t i = out.TApex + 1; i <= limbEnd && i + TangentHalfWidth <= last; ++i) {
        const double slope
            = (average.At(l, i + TangentHalfWidth) - average.At(l, i - TangentHalfWidth)) / (2 * TangentHalfWidth);
        if (-sign * slope > steepest) {
            steepest = -sign * slope;
            steepestAt = i;
        }
    }
    if (steepest <= 0)
        return false;
    const double slope = -sign * steepest;
    const double crossing = steepestAt + (level[l] - average.At(l, steepestAt)) / slope;
    if (!(crossing > out.TApex && crossing <= last))
        return false;
    out.TEnd = static_cast<std::int32_t>(std::lround(crossing));
    return true;
}

std::int32_t bazett(std::int32_t raw, std::int32_t rr)
{
    if (rr <= 0)
        return 10 * raw;
    return static_cast<std::int32_t>(std::trunc(10.0 * raw / std::sqrt(rr * 0.004)));
}

// The beats of the quantum that are averaged: the correlation check, then the RR limit.
beatavg::TBeatChoice chooseBeats(const TSignalView& signal, Beats beats, const TQtInitialize& init)
{
    std::uint8_t group = 0;
    for (int l = 0; l < beatavg::MaxLeads; ++l)
        if (init.LeadUsed[l] && l < beatavg::ReadableLeads(signal))
            group |= static_cast<std::uint8_t>(1u << l);
    beatavg::TChoiceRules rules;
    rules.LeadGroups = std::span<const std::uint8_t>(&group, group != 0 ? 1 : 0);
    rules.MinCorrelation = init.Correlation / 100.0;
    const beatavg::TBeatChoice chosen = beatavg::ChooseBeats(signal, beats, rules);
    std::uint8_t mask = chosen.Mask;
    for (std::size_t k = 0; k < beats.size(); ++k)
        if ((mask >> k & 1) != 0 && beats[k]->Rr < init.MinRr)
            mask = static_cast<std::uint8_t>(mask & ~(1u << k));
    return mask == chosen.Mask ? chosen : beatavg::CompleteChoice(signal, beats, mask);
}

void measure(QTQuant& quant, Beats beats, const TSignalView& signal, const TQtInitialize& init)
{
    quant = QTQuant {};
    const beatavg::TBeatChoice choice = chooseBeats(signal, beats, init);
    if (choice.Count == 0 || choice.Count < init.MinComplexes)
        return;
    beatavg::TAveragedBeat average;
    beatavg::AverageBeats(signal, beats, choice, average);
    Waves waves;
    if (!delineate(average, beats, choice.Mask, usedLeads(init, average), signal.AdcBits, waves))
        return;
    quant.ComplexCount = static_cast<std::uint16_t>(choice.Count);
    quant.LongestRun = static_cast<std::uint16_t>(choice.LongestRun);
    quant.ComplexMask = choice.Mask;
    quant.Qt = waves.TEnd - waves.QOnset;
    quant.Jt = waves.TEnd - waves.J;
    quant.QtM = waves.TApex - waves.QOnset;
    quant.RtM = waves.TApex;
    quant.Rr = static_cast<std::int32_t>(std::lround(beatavg::MeanRr(beats, choice.Mask)));
    quant.Qtc = bazett(quant.Qt, quant.Rr);
    quant.Jtc = bazett(quant.Jt, quant.Rr);
    quant.QtMc = bazett(quant.QtM, quant.Rr);
    quant.RtMc = bazett(quant.RtM, quant.Rr);
    quant.Reserved48 = static_cast<std::uint32_t>(waves.TLead);
}

void qtInitialize(const TQtInitialize* init)
{
    if (init != nullptr)
        state().Init = *init;
}

void setEcgMap(const TSignalView* signal)
{
    state().Signal = signal != nullptr ? *signal : TSignalView {};
}

void fillQuant(QTQuant* quant, TComplex* const* complexes, std::int32_t count, std::uint8_t /*full*/)
{
    if (quant == nullptr)
        return;
    try {
        measure(*quant, quantBeats(complexes, count), state().Signal, state().Init);
    } catch (...) {
        *quant = QTQuant {};
    }
}

std::int16_t clamped(double v)
{
    return static_cast<std::int16_t>(std::clamp<long>(
        std::lround(v), std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

void fillImage(const QTQuant* quant, TComplex* const* complexes, std::int32_t count, TQtQuantPicture* picture,
    const TSignalView* signal)
{
    if (picture == nullptr)
        return;
    *picture = TQtQuantPicture {};
    picture->Picture.Origin = beatavg::Before;
    if (quant == nullptr || signal == nullptr || quant->Status() == 0)
        return;
    const Beats beats = quantBeats(complexes, count);
    const beatavg::TBeatChoice choice
        = beatavg::CompleteChoice(*signal, beats, static_cast<std::uint8_t>(quant->ComplexMask & 0xFFu));
    beatavg::TAveragedBeat average;
    beatavg::AverageBeats(*signal, beats, choice, average);
    if (average.Count <= 0)
        return;
    const std::int32_t base = isoelectricStart(average, beats, choice.Mask);
    picture->Picture.Count = std::min(average.Count, TQuantPicture::Slots);
    for (int l = 0; l < average.Leads; ++l) {
        const double level = isoelectricLevel(average, l, base);
        for (std::int32_t i = 0; i < picture->Picture.Count; ++i)
            picture->Picture.Samples[l][i] = clamped(average.Values[l][i] - level);
    }
    const std::int32_t q = beatavg::Before + quant->RtM - quant->QtM;
    const std::int32_t marks[TQtQuantPicture::MarkCount]
        = { q, beatavg::Before, q + quant->Qt - quant->Jt, beatavg::Before + quant->RtM, q + quant->Qt };
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        picture->Marks[m] = clamped(marks[m]);
}

} // namespace

const TIntervoApi& IntervoApi()
{
    static const TIntervoApi api { &qtInitialize, &setEcgMap, &fillQuant, &fillImage };
    return api;
}
