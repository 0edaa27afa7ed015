// Method choice, status and correction of the blood-pressure part: which values each measurement
// presents, its status, the doctor's decisions and the study-wide selection settings.
#include "abpm/bpanalysis.h"

#include <algorithm>

#include "foundation/intrange.h"

namespace {

struct Values
{
    int32_t sbp = 0, map = 0, dbp = 0, hr = 0;
};

Values ofResult(const Responce& r)
{
    return { r.Sbp, r.Map, r.Dbp, r.Hr };
}

Values ofMethod(const TBpMethodValues& v)
{
    return { v.Sbp, v.Map, v.Dbp, v.Pulse };
}

void present(TBpMeasure& m, const Values& v, uint32_t code)
{
    m.Sbp = v.sbp;
    m.Map = v.map;
    m.Dbp = v.dbp;
    m.Hr = v.hr;
    m.Code = code;
}

// The values a method presents: the library's post-processed result when the measurement prefers
// it and it is there, else the recorder's.
Values oscValues(const TBpMeasure& m)
{
    return m.PrefersPostProcessed() && m.OscPost.Valid ? ofResult(m.OscPost.Result) : ofMethod(m.Osc);
}

Values auscValues(const TBpMeasure& m)
{
    return m.PrefersPostProcessed() && m.AuscPost.Valid ? ofResult(m.AuscPost.Result) : ofMethod(m.Ausc);
}

// Rounds each value separately, so the weighted MAP is not derived from the weighted pressures.
// With weights 0.3 and 0.7, systolic values of 120 and 130 give 36 + 91 = 127.
Values weighted(const Values& o, const Values& a, double wo, double wa)
{
    return { BpRound(wo * o.sbp + wa * a.sbp), BpRound(wo * o.map + wa * a.map), BpRound(wo * o.dbp + wa * a.dbp),
        BpRound(wo * o.hr + wa * a.hr) };
}

bool isMethod(uint8_t m)
{
    return m >= TBpMeasure::MethodOscillometric && m <= TBpMeasure::MethodCombined;
}

} // namespace

// A valid post-processed result counts as success even if the recorder reported a failure, but
// only where the measurement prefers it. The test matches the choice in oscValues, so the result
// judged is the one presented; change both together.
bool TBpAnalysis::OscSucceeded(const TBpMeasure& m) const
{
    return (m.PrefersPostProcessed() && m.OscPost.Valid) || m.Osc.Code == TBpMeasure::CodeSuccess;
}

bool TBpAnalysis::AuscSucceeded(const TBpMeasure& m) const
{
    return (m.PrefersPostProcessed() && m.AuscPost.Valid) || m.Ausc.Code == TBpMeasure::CodeSuccess;
}

void TBpAnalysis::SelectOscillometric(TBpMeasure& m) const
{
    if (m.PrefersPostProcessed() && m.OscPost.Valid)
        present(m, ofResult(m.OscPost.Result), 0);
    else
        present(m, ofMethod(m.Osc), m.Osc.Code);
}

void TBpAnalysis::SelectAuscultatory(TBpMeasure& m) const
{
    if (m.PrefersPostProcessed() && m.AuscPost.Valid)
        present(m, ofResult(m.AuscPost.Result), 0);
    else // a measurement the patient cancelled keeps that reason
        present(m, ofMethod(m.Ausc), m.Osc.Code == TBpMeasure::CodeCancelled ? m.Osc.Code : m.Ausc.Code);
}

// Needs both methods. If just one failed, its code is presented with zero values; if both failed,
// the oscillometric code is. SelectValues replaces a half-failed combination by a single method
// beforehand, but the fallback in SelectBySources can still arrive here with one.
void TBpAnalysis::SelectCombined(TBpMeasure& m, double a, double b) const
{
    const bool osc = OscSucceeded(m);
    const bool ausc = AuscSucceeded(m);
    if (!osc || !ausc) {
        present(m, {}, osc ? m.Ausc.Code : m.Osc.Code);
        return;
    }
    present(m, weighted(oscValues(m), auscValues(m), a, b), 0);
}

void TBpAnalysis::SelectByMethod(TBpMeasure& m, std::uint8_t method, double a, double b) const
{
    switch (method) {
    case TBpMeasure::MethodOscillometric:
        SelectOscillometric(m);
        break;
    case TBpMeasure::MethodAuscultatory:
        SelectAuscultatory(m);
        break;
    case TBpMeasure::MethodCombined:
        SelectCombined(m, a, b);
        break;
    default:
        break;
    }
}

// Takes each of the four values from its own source. With sources 0, 2, 4 and 6, systolic comes
// from the recorder's oscillometric result, MAP from its auscultatory one, diastolic from the
// corrected result and the heart rate from the weighted pair.
void TBpAnalysis::SelectBySources(TBpMeasure& m, double a, double b) const
{
    if (!m.AutoCorr.Valid || m.AutoCorr.AnyExcluded()) {
        SelectByMethod(m, m.Method, a, b);
        return;
    }
    const Values osc = ofMethod(m.Osc);
    const Values oscPost = ofResult(m.OscPost.Result);
    const Values ausc = ofMethod(m.Ausc);
    const Values auscPost = ofResult(m.AuscPost.Result);
    const Values corrected = ofResult(m.AutoCorr.Result);
    const bool both = OscSucceeded(m) && AuscSucceeded(m);
    const Values combined = both ? weighted(oscValues(m), auscValues(m), a, b) : Values {};
    int32_t* targets[4] = { &m.Sbp, &m.Map, &m.Dbp, &m.Hr };
    auto pick = [](const Values& v, int i) { return i == 0 ? v.sbp : i == 1 ? v.map : i == 2 ? v.dbp : v.hr; };
    const Values zero {};
    // By source code, OscValue to Weighted; an excluded or unknown source leaves the value as it is.
    const Values* bySource[] = { &osc, &oscPost, &ausc, &auscPost, &corrected, &zero, &combined };
    // Checks only the ends of the numbering; the sources between them must be kept in the array's
    // order by hand.
    static_assert(TAutoCorrectData::OscValue == 0 && TAutoCorrectData::Weighted == 6);
    for (int i = 0; i < 4; ++i) {
        const int32_t source = m.AutoCorr.Sources[static_cast<size_t>(i)];
        if (source >= 0 && source < static_cast<int32_t>(std::size(bySource)))
            *targets[i] = pick(*bySource[source], i);
    }
    m.Code = 0;
}

// Derives the presented values again from the stored method results, which lets Recalculate apply
// its correction without compounding an earlier one. May rewrite Method, so a fallback stays in
// the measurement after the call.
void TBpAnalysis::SelectValues(TBpMeasure& m) const
{
    const double a = m_oscWeight;
    const double b = 1.0 - m_oscWeight;
    // ChooseMethod raises the flag without looking at the correction data, so it is dropped here
    // where none is valid; the measurement then follows its Method.
    if (!m.AutoCorr.Valid)
        m.Flags &= static_cast<uint8_t>(~TBpMeasure::FlagAutoCorrect);
    if ((m.Flags & TBpMeasure::FlagAutoCorrect) != 0) {
        SelectBySources(m, a, b);
    } else {
        if (m.Method == TBpMeasure::MethodCombined) {
            // The two tests run in sequence: if both methods failed, Method goes to auscultatory
            // and then to oscillometric, where it stays.
            if (!OscSucceeded(m))
                m.Method = TBpMeasure::MethodAuscultatory;
            if (!AuscSucceeded(m))
                m.Method = TBpMeasure::MethodOscillometric;
        }
        SelectByMethod(m, m.Method, a, b);
        // A failed single method gives way to the other one where that succeeded and switching is on.
        const bool osc = m.Method == TBpMeasure::MethodOscillometric;
        // Code must already hold the result of the first selection. If that is a failed
        // oscillometric one and the auscultatory method succeeded, the second selection overwrites
        // values and code, and Method follows. DoctorChoice is not consulted.
        if ((osc || m.Method == TBpMeasure::MethodAuscultatory) && m.Code != 0 && m_autoSwitch != 0
            && (osc ? AuscSucceeded(m) : OscSucceeded(m))) {
            const uint8_t other = osc ? TBpMeasure::MethodAuscultatory : TBpMeasure::MethodOscillometric;
            SelectByMethod(m, other, a, b);
            m.Method = other;
        }
    }
    m.Status = ComputeStatus(m);
    m.RefreshDerived();
}

// The first match wins, so an exclusion by the doctor hides an automatic one, and either hides a
// failure code. SelectValues and Recalculate call this after setting code and values, because it
// reads both.
uint8_t TBpAnalysis::ComputeStatus(const TBpMeasure& m) const
{
    if (m.Excluded != 0)
        return TBpMeasure::StatusExcluded;
    if ((m.Flags & TBpMeasure::FlagAutoCorrect) != 0 && m.AutoCorr.Valid && m.AutoCorr.AnyExcluded())
        return TBpMeasure::StatusAutoExcluded;
    if (m.Code != 0)
        return TBpMeasure::StatusFailed;
    if (IsOutsideLimits(m))
        return TBpMeasure::StatusOutsideLimits;
    return TBpMeasure::StatusValid;
}

// BreakLimits holds pairs of bounds in the order systolic, diastolic, pulse pressure, heart rate:
// index 2 reads limits[4] and limits[5]. MAP is not tested.
bool TBpAnalysis::IsOutsideLimits(const TBpMeasure& m) const
{
    const auto& limits = CurrentProfile().BreakLimits;
    auto inside = [&](int i, int32_t v) { return InRangeOrEmpty(TIntRange { limits[2 * i], limits[2 * i + 1] }, v); };
    return !(inside(0, m.Sbp) && inside(1, m.Dbp) && inside(2, m.PulsePressureOf()) && inside(3, m.Hr));
}

// Discards the doctor's choices for single measurements. The presented values stay as they were
// until Recalculate runs, as it does in SetMethod.
void TBpAnalysis::ApplyMethod(uint8_t method)
{
    for (auto& m : m_list) {
        m->DoctorChoice = 0;
        m->Flags &= static_cast<uint8_t>(~TBpMeasure::FlagAutoCorrect);
        m->Method = method;
    }
}

// Picks the method with more successes: 20 oscillometric against 25 auscultatory gives
// auscultatory, provided it has data. If only the auscultatory method has data, the counts do not
// matter.
void TBpAnalysis::ChooseMethod()
{
    int oscCount = 0;
    int auscCount = 0;
    bool oscUsable = false;
    bool auscUsable = false;
    for (const auto& m : m_list) {
        oscUsable = oscUsable || m->HasOscillometricData();
        auscUsable = auscUsable || m->HasAuscultatoryData();
        oscCount += OscSucceeded(*m) ? 1 : 0;
        auscCount += AuscSucceeded(*m) ? 1 : 0;
    }
    uint8_t choice = TBpMeasure::MethodOscillometric; // also on a tie
    if (auscUsable && (!oscUsable || oscCount < auscCount))
        choice = TBpMeasure::MethodAuscultatory;
    m_method = choice;
    if (CanPostProcess() && m_options.BpmAutoCorr) {
        for (auto& m : m_list) {
            m->DoctorChoice = 0;
            m->Flags |= TBpMeasure::FlagAutoCorrect;
            m->Method = choice;
        }
    } else {
        ApplyMethod(choice);
    }
}

void TBpAnalysis::SetMethod(uint8_t method)
{
    m_method = method;
    // 0 and 4 ask for an automatic choice; ChooseMethod then replaces m_method by the method it
    // found.
    if (method == 0 || method == 4)
        ChooseMethod();
    else if (isMethod(method))
        ApplyMethod(method);
    Recalculate();
}

void TBpAnalysis::SetMeasureMethod(int index, uint8_t method)
{
    TBpMeasure* m = Measure(index);
    if (!m || !isMethod(method))
        return;
    m->Method = method;
    m->DoctorChoice = 1;
    // With the flag left on, SelectValues could mix by source and pass over the doctor's method.
    m->Flags &= static_cast<uint8_t>(~TBpMeasure::FlagAutoCorrect);
    Recalculate();
}

void TBpAnalysis::SetAutoSwitch(bool on)
{
    m_autoSwitch = on ? 1 : 0;
    for (auto& m : m_list) {
        if (on) {
            if (m->Code == 0)
                continue;
            if (m->Method == TBpMeasure::MethodOscillometric && AuscSucceeded(*m)) {
                m->Method = TBpMeasure::MethodAuscultatory;
                m->DoctorChoice = 0;
            } else if (m->Method == TBpMeasure::MethodAuscultatory && OscSucceeded(*m)) {
                m->Method = TBpMeasure::MethodOscillometric;
                m->DoctorChoice = 0;
            }
        } else if (m->DoctorChoice == 0) {
            // Measurements go back to the study's method unless the doctor decided them. Clearing
            // DoctorChoice on a switch above is what lets the switched ones return.
            m->Method = m_method;
        }
    }
    Recalculate();
}

void TBpAnalysis::SetExcluded(int index, bool on)
{
    TBpMeasure* m = Measure(index);
    if (!m)
        return;
    m->Excluded = on ? 1 : 0;
    // Recalculate computes the status again, but its AutoCorrect hook runs before that and would
    // otherwise find the old one.
    m->Status = ComputeStatus(*m);
    Recalculate();
}

void TBpAnalysis::SetComment(int index, std::string_view utf8)
{
    if (TBpMeasure* m = Measure(index))
        m->SetComment(utf8);
}

void TBpAnalysis::SetReference(int index, bool on, int32_t sbp, int32_t dbp)
{
    TBpMeasure* m = Measure(index);
    if (!m)
        return;
    m->RefInForce = on && sbp > 0 && dbp > 0 ? 1 : 0;
    m->RefSbp = sbp;
    m->RefDbp = dbp;
    Recalculate();
}

void TBpAnalysis::SetMethodWeight(int percent)
{
    percent = std::clamp(percent, 0, 100);
    StoreOscWeight(static_cast<float>(percent * 0.01));
    Recalculate();
}

// Works in two passes because the correction factors depend on the whole study: the first selects
// values and gathers the reference ratios, the second applies their means. The AutoCorrect hook
// comes before both, since SelectValues reads AutoCorr.
void TBpAnalysis::Recalculate()
{
    if (m_link.AutoCorrect)
        m_link.AutoCorrect(*this);

    double dS = 0, dD = 0, rS = 0, rD = 0;
    int n = 0;
    for (auto& p : m_list) {
        TBpMeasure& m = *p;
        SelectValues(m);
        // A zero selected value (possible only with an empty validity range) gives no ratio.
        if (m.RefInForce != 0 && m.Status == TBpMeasure::StatusValid && m.Sbp != 0 && m.Dbp != 0) {
            dS += static_cast<double>(m.RefSbp) - m.Sbp;
            dD += static_cast<double>(m.RefDbp) - m.Dbp;
            rS += static_cast<double>(m.RefSbp) / m.Sbp;
            rD += static_cast<double>(m.RefDbp) / m.Dbp;
            ++n;
        }
    }
    // Without references the factors stay 1. With references 130 and 126 against 120 measured both
    // times, the mean difference is 8 and kS is (1.0833 + 1.05) / 2 = 1.0667, which turns a
    // systolic 150 into 160.
    double kS = 1, kD = 1;
    if (n > 0) {
        m_meanSbpDiff = static_cast<float>(dS / n);
        m_meanDbpDiff = static_cast<float>(dD / n);
        kS = rS / n;
        kD = rD / n;
    } else {
        m_meanSbpDiff = 0;
        m_meanDbpDiff = 0;
    }
    for (auto& p : m_list) {
        TBpMeasure& m = *p;
        if (m_correction != 0 && m.Code == 0) {
            m.Sbp = BpRound(m.Sbp * kS);
            m.Dbp = BpRound(m.Dbp * kD);
            const long double third = 1.0L / 3.0L;
            // MAP is rebuilt from the corrected pressures, whatever its method gave: 120/80 yields
            // 80 + 40 / 3, rounded to 93.
            m.Map = BpRound(static_cast<double>(m.Dbp + (static_cast<long double>(m.Sbp) - m.Dbp) * third));
            // The correction can move a value across a limit, so the status from the first pass
            // may no longer hold.
            m.Status = ComputeStatus(m);
            m.RefreshDerived();
        }
        if (m_link.UpdateCorrectionData)
            m_link.UpdateCorrectionData(*this, m);
    }
}
