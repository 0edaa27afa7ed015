/*
 * Works out the table texts of a picked ST or QT quantum and has the analysis libraries fill its
 * pictures. Both builders look the quantum up by its position, clear the pictures, and begin or
 * fall back to "—", so a missing or unmeasured quantum still gives a complete print. The ST
 * builder also describes the etalon and then names the dynamics of each lead, either through the
 * library or from the episodes. The study's Results must be set, as both builders dereference it
 * unchecked.
 */
#include "reports/forms/stqt/quantreportmodel.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "foundation/datapaths.h"
#include "foundation/textutils.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr const char* kQuantNoValue = "—";

std::string quantTime(const TResearch& study, std::int32_t position)
{
    return core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(study.TimeBase(), position));
}

std::string quantHeartRate(const TResearch& study, std::int32_t position)
{
    const TRecognize& results = *study.Results;
    return core::Format("%d уд/мин", SliceHeartRate(results.Complexes, position, results.HeartRateSettings()));
}

std::string millivolts(std::int64_t units, double unitsPerMv)
{
    // The sign is written by SignText, so the number after it is a magnitude. At 100 units per mV,
    // -25 units give the sign and then 0.25.
    const double value = static_cast<double>(units);
    return SignText(value) + core::Format("%1.2f мВ", std::fabs(value / unitsPerMv));
}

// The shift and slope texts of a quantum for the leads the study has, "—" for the others.
void fillLevels(const TStQuant& quant, int leads, double unitsPerMv, std::array<std::string, 3>& shift,
    std::array<std::string, 3>& slope)
{
    for (int d = 0; d < 3; ++d) {
        if (d >= leads) {
            shift[d] = slope[d] = kQuantNoValue;
            continue;
        }
        // Widening the first operand makes the subtraction run in 64 bits. The shift is level 1
        // less level 2, and the slope is level 2 less level 3.
        shift[d] = millivolts(static_cast<std::int64_t>(quant.Level1[d]) - quant.Level2[d], unitsPerMv);
        slope[d] = millivolts(static_cast<std::int64_t>(quant.Level2[d]) - quant.Level3[d], unitsPerMv);
    }
}

// A quantum that holds no beat measured nothing, whatever its words hold.
bool Measured(const TStQuant& quant)
{
    return quant.ComplexCount > 0;
}

// Folds every index outside the list into -1, so callers need to test only the sign.
std::int32_t quantIndex(std::int32_t index, std::int32_t count)
{
    return index >= 0 && index < count ? index : -1;
}

} // namespace

std::string QuantScaleText(int amplitudeMm, int speedTenthMm)
{
    // A speed of 125 tenths prints as 12.5 and 250 as 25; the integer division below is exact
    // because the remainder is zero there.
    if (speedTenthMm % 10 != 0)
        return core::Format("%d мм/мВ, %1.1f мм/сек", amplitudeMm, speedTenthMm / 10.0);
    return core::Format("%d мм/мВ, %d мм/сек", amplitudeMm, speedTenthMm / 10);
}

// Code 1 is the first text, so the order of the table must follow the library's codes. Code 0,
// which MakeQuantPairPrint passes when nothing was calculated, falls outside the range and reads
// the same as code 4.
std::string StDynamicsReportText(int code)
{
    static const char* const texts[] = { "Нет значимой динамики", "Нарастание нач фазы зубца Т",
        "Снижение нач фазы зубца Т", "Не определена", "Горизонтальное снижение ST", "Косонисходящее снижение ST",
        "Корытообразное снижение ST", "Косовосходящее снижение ST", "Горизонтальн нарастание ST",
        "Косовосходящ нарастание ST", "Нарастание ST дугообр вверх", "Косонисходящ нарастание ST" };
    return code >= 1 && code <= 12 ? texts[code - 1] : "Не определена";
}

std::string StEpisodeTypeText(int type)
{
    static const char* const texts[] = { "Ишемическая элевация ST", "Значительная элевация ST",
        "Ишемическая депрессия ST", "Значительная депрессия ST" };
    return type >= 1 && type <= 4 ? texts[type - 1] : "Неизвестно";
}

// Fills the etalon first, then the quantum, then the dynamics. Both pictures are reset at the
// start, so the early returns for a missing quantum leave its picture empty rather than holding
// the one from an earlier call.
TQuantPairPrint MakeQuantPairPrint(const TResearch& study, const TQuantPair& pair, bool showDynamics,
    TQuantPicture& etalonPicture, TQuantPicture& quantPicture)
{
    TQuantPairPrint p;
    etalonPicture = TQuantPicture {};
    quantPicture = TQuantPicture {};
    const TRecognize& results = *study.Results;
    const TSegmonApi* library = results.StLibrary;
    const TStMakePictureFunc makePicture = library != nullptr ? library->StMakePicture : nullptr;
    const TSignalView signal = SignalViewOf(study.Signal.get());
    const int leads = study.EcgLeadCount();
    const int adcBits = study.Signal != nullptr ? study.Signal->AdcBits : 10;
    // The scale is 100 units per mV at 10 bits and doubles with each further bit: 12 bits give
    // 400. A study without a signal is taken as 10 bits.
    const double unitsPerMv = 100.0 * std::ldexp(1.0, adcBits - 10);
    const std::int32_t count = results.StQuants.Count();

    // -1 selects the zero etalon. It results from mode 0, from a negative position, and also from
    // a position at which no quantum is found.
    const std::int32_t e
        = pair.EtalonPos >= 0 && pair.EtalonMode != 0 ? quantIndex(results.StQuantIndexAt(pair.EtalonPos), count) : -1;
    const std::int32_t q = quantIndex(results.StQuantIndexAt(pair.QuantPos), count);

    // Stands in for the etalon when none is found, so that the dynamics call gets a real quantum
    // and not a null pointer.
    TStQuant zero;
    zero.Position = -1;
    const TStQuant* etalon = &zero;
    const auto describe = [&](std::int32_t index, TQuantPicture& picture) {
        const TStQuant& quant = *results.StQuants[index];
        // Done before the beat check, so a quantum without beats still has its picture, colour,
        // position and time set.
        MakeStQuantPicture(makePicture, results.Complexes, signal, index, quant, picture);
        TStQuantPrint print;
        print.Present = true;
        print.Color = QuantumColor(quant.Status());
        print.Position = quant.Position;
        print.Time = quantTime(study, quant.Position);
        if (!Measured(quant)) {
            // Its levels are the zeros of a quantum no beat was averaged into: printed, they
            // would read as a normal ST.
            print.HeartRate = kQuantNoValue;
            print.Shift.fill(kQuantNoValue);
            print.Slope.fill(kQuantNoValue);
            return print;
        }
        print.HeartRate = quantHeartRate(study, quant.Position);
        fillLevels(quant, leads, unitsPerMv, print.Shift, print.Slope);
        return print;
    };
    if (e >= 0) {
        etalon = results.StQuants[e];
        p.Etalon = describe(e, etalonPicture);
    } else {
        // Present stays false for the zero etalon. The leads the study has show 0.00 mV, which
        // here is the true reference level and not a missing value.
        p.Etalon.Time = "Нулевой";
        p.Etalon.HeartRate = kQuantNoValue;
        for (int d = 0; d < 3; ++d)
            p.Etalon.Shift[d] = p.Etalon.Slope[d] = d < leads ? core::Format("%1.2f мВ", 0.0) : kQuantNoValue;
    }

    // The etalon side is already filled and stays as it is; only the quantum's texts and the
    // dynamics become "—".
    if (q < 0) {
        p.Quant.Time = "Нет кванта";
        p.Quant.HeartRate = kQuantNoValue;
        p.Quant.Shift.fill(kQuantNoValue);
        p.Quant.Slope.fill(kQuantNoValue);
        p.Dynamics.fill(kQuantNoValue);
        return p;
    }
    const TStQuant& quant = *results.StQuants[q];
    p.Quant = describe(q, quantPicture);
    if (!Measured(quant)) {
        p.Dynamics.fill(kQuantNoValue);
        return p;
    }

    if (showDynamics) {
        const auto calc = library != nullptr ? library->StCalcDynamics : nullptr;
        for (int d = 0; d < 3; ++d) {
            if (d >= leads) {
                p.Dynamics[d] = kQuantNoValue;
                continue;
            }
            // A quantum with status 0, or a library without this function, gives code 0 and so the
            // text "Не определена".
            const int code = quant.Status() != 0 && calc != nullptr ? calc(etalon, &quant, d) : 0;
            p.Dynamics[d] = StDynamicsReportText(code);
        }
        return p;
    }
    // The first episode of a lead whose span holds the quantum names its dynamics, whether the
    // episode goes into the report or not.
    for (const auto& episode : results.StEpisodes) {
        // The lead indexes the three dynamics texts below, so other values must be dropped first.
        if (episode->Lead < 0 || episode->Lead > 2)
            continue;
        // The last sample belongs to the span: start 1000 and length 500 end at 1499. The sum is
        // taken in 64 bits so that it cannot overflow.
        const std::int64_t end = static_cast<std::int64_t>(episode->Start) + episode->Length - 1;
        if (quant.Position < episode->Start || quant.Position > end)
            continue;
        std::string& text = p.Dynamics[static_cast<std::size_t>(episode->Lead)];
        if (text.empty())
            text = StEpisodeTypeText(episode->Type);
    }
    // Runs after the episodes, so a lead the study lacks ends as "—" even if an episode named it,
    // and a lead without an episode gets the default text.
    for (int d = 0; d < 3; ++d)
        if (d >= leads)
            p.Dynamics[d] = kQuantNoValue;
        else if (p.Dynamics[d].empty())
            p.Dynamics[d] = "Нет значимой динамики";
    return p;
}

// The values start as "—", and only a quantum that is found and has a nonzero status replaces
// them. With status 0 the position, colour, time and picture are still set.
TQtQuantPrint MakeQtQuantPrint(const TResearch& study, const TQuantPair& pair, TQtQuantPicture& picture)
{
    TQtQuantPrint p;
    picture = TQtQuantPicture {};
    p.Values.fill(kQuantNoValue);
    const TRecognize& results = *study.Results;
    const std::int32_t q = quantIndex(results.QtQuantIndexAt(pair.QuantPos), results.QtQuants.Count());
    if (q < 0) {
        p.Time = "Нет кванта";
        return p;
    }
    const QTQuant& quant = *results.QtQuants[q];
    const TIntervoApi* library = results.QtLibrary;
    MakeQtQuantPicture(library != nullptr ? library->FillImage : nullptr, results.Complexes,
        SignalViewOf(study.Signal.get()), q, quant, picture);
    p.HasQuant = true;
    p.Position = quant.Position;
    p.Color = QuantumColor(quant.Status());
    p.Marked = picture.Picture.Count != 0;
    p.Time = quantTime(study, quant.Position);
    if (quant.Status() == 0)
        return p;
    // A sample counts as 4 ms, so 90 samples print as 360.
    const auto ms = [](std::int64_t samples) { return core::Format("%d мс", static_cast<int>(samples * 4)); };
    // Multiplying before dividing keeps the tenths: 1018 gives 4072 / 10 = 407, while dividing
    // first would give 404. The rest is cut off, not rounded.
    const auto corrected = [](std::int64_t tenths) { return core::Format("%d мс", static_cast<int>(tenths * 4 / 10)); };
    // The array is positional, so this order must stay that of the report's table rows.
    p.Values = { quantHeartRate(study, quant.Position), ms(quant.Rr), ms(quant.Qt), corrected(quant.Qtc), ms(quant.Jt),
        corrected(quant.Jtc), ms(quant.QtM), corrected(quant.QtMc), ms(quant.RtM), corrected(quant.RtMc) };
    return p;
}
