#pragma once

// The study of the trend tests: four minutes of a three-lead signal at 10 bits (one-minute
// intervals 0..3) whose beats, events, ST and QT quanta and blood-pressure measurements are laid
// out by hand, and a variability library that records its calls and answers scripted responses.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpdevicerecord.h"
#include "foundation/profile.h"
#include "render/trend/trendkinds.h"
#include "study/hrv/vrslibrary.h"
#include "support/nnranges.h"
#include "support/studybuilder.h"

namespace trendtest {

struct BeatSpec
{
    std::int32_t position;
    char cls;
};

// Beats 0-8 in interval 0 (an artefact, a ventricular beat, RR above the 1000 ms limit and a
// rate below 20), 9-12 in interval 1, none in interval 2, 13-14 in interval 3.
inline const std::vector<BeatSpec> kBeats { { 1000, 'N' }, { 1250, 'N' }, { 1550, 'N' }, { 1750, 'A' }, { 2000, 'N' },
    { 2250, 'N' }, { 5000, 'N' }, { 5200, 'V' }, { 5450, 'N' }, { 15100, 'N' }, { 15350, 'N' }, { 15600, 'N' },
    { 15800, 'N' }, { 45000, 'N' }, { 45250, 'N' } };

inline void SetBeats(TRecognize& results, const std::vector<BeatSpec>& beats)
{
    std::int32_t previous = -1;
    for (const BeatSpec& b : beats) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = b.position;
        beat->Class = b.cls;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->TEnd = 90;
        beat->Rr = static_cast<std::int16_t>(previous < 0 ? 0 : b.position - previous);
        previous = b.position;
        results.Complexes.Append(std::move(beat));
    }
}

inline TStQuant StQuant(
    std::int32_t position, std::uint16_t count, std::uint16_t run, std::array<int, 3> shift, std::array<int, 3> slope)
{
    TStQuant q;
    q.Position = position;
    q.ComplexCount = count;
    q.LongestRun = run;
    q.ComplexMask = 0xFF;
    for (int l = 0; l < 3; ++l) {
        q.Level3[l] = 0;
        q.Level2[l] = slope[static_cast<std::size_t>(l)];
        q.Level1[l] = slope[static_cast<std::size_t>(l)] + shift[static_cast<std::size_t>(l)];
    }
    return q;
}

inline QTQuant QtQuant(std::int32_t position, std::uint16_t count, std::uint16_t run, std::array<int, 8> values)
{
    QTQuant q;
    q.Position = position;
    q.ComplexCount = count;
    q.LongestRun = run;
    q.Qt = values[0];
    q.Jt = values[1];
    q.QtM = values[2];
    q.RtM = values[3];
    q.Qtc = values[4];
    q.Jtc = values[5];
    q.QtMc = values[6];
    q.RtMc = values[7];
    return q;
}

// A measurement at `minutes` after midnight of the study's day.
inline void AddPressure(TResearch& study, int minutes, std::uint16_t sbp, std::uint16_t dbp, std::uint16_t pulse)
{
    TBpDeviceRecord record;
    record.Minutes = minutes;
    record.Flags = TBpDeviceRecord::FlagOscillometric | (1 << 2);
    record.Osc.Sbp = sbp;
    record.Osc.Dbp = dbp;
    record.Osc.Map = static_cast<std::uint16_t>((sbp + 2 * dbp) / 3);
    record.Osc.Pulse = pulse;
    record.Osc.Code = 0;
    ASSERT_TRUE(study.Pressure->AddDeviceMeasurement(record));
    // The values as the measurement presents them, valid.
    TBpMeasure& m = *study.Pressure->Measure(study.Pressure->Count() - 1);
    m.Sbp = sbp;
    m.Dbp = dbp;
    m.Map = record.Osc.Map;
    m.Hr = pulse;
    m.Status = TBpMeasure::StatusValid;
}

// The hand-made study (09:30:00, four minutes).
class TrendStudy
{
public:
    explicit TrendStudy(std::int64_t frames = 4 * 60 * 250)
        : Built(Options(frames))
    {
        TResearch& study = *Built.Study;
        TRecognize& r = *study.Results;
        r.Clear();
        SetBeats(r, kBeats);
        // One event of every kind in interval 2, and a few more around the borders.
        for (int kind = 2; kind <= 19; ++kind) {
            const int type = KindToEventType(kind);
            const TViolate event { 30000 + 100 * kind, 30000 + 100 * kind + 20, static_cast<std::int16_t>(type) };
            if (type >= 512)
                r.Violates.TachyBrady.push_back(event);
            else if (type == 259 || type == 260 || type == 271 || type == 264 || type == 265 || type == 272)
                r.Violates.Group.push_back(event);
            else
                r.Violates.Single.push_back(event);
        }
        r.Violates.Single.push_back(TViolate { 100, 300, 256 }); // middle 200: interval 0
        r.Violates.Single.push_back(TViolate { 14990, 15020, 256 }); // middle 15005: interval 1
        r.Violates.Single.push_back(TViolate { 25000, 25100, 269 }); // no kind
        r.Violates.Group.push_back(TViolate { 44990, 45020, 272 }); // middle 45005: interval 3
        for (auto* list : { &r.Violates.Single, &r.Violates.Group, &r.Violates.TachyBrady })
            std::sort(
                list->begin(), list->end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });

        r.StElevationThreshold = 10;
        r.StDepressionThreshold = -10;
        r.StQuants.Append(std::make_unique<TStQuant>(StQuant(1000, 8, 8, { 20, 5, 100 }, { 10, 0, -10 })));
        r.StQuants.Append(std::make_unique<TStQuant>(StQuant(3000, 1, 1, { -40, 0, 0 }, { 0, 0, 0 })));
        r.StQuants.Append(std::make_unique<TStQuant>(StQuant(5000, 0, 0, { 999, 999, 999 }, { 999, 999, 999 })));
        r.StQuants.Append(std::make_unique<TStQuant>(StQuant(16000, 8, 3, { 8, 8, 8 }, { 4, 4, 4 })));
        r.StQuants.Append(std::make_unique<TStQuant>(StQuant(46000, 6, 5, { -60, 30, 0 }, { 2, 2, 2 })));
        r.StQuantsDirty = 0;
        r.StEpisodesDirty = 0;
        r.StEtalonMode = 1;
        r.StEtalon = StQuant(1000, 8, 8, { 3, 0, 0 }, { 1, 0, 0 });

        r.QtLongThreshold = 450;
        r.QtShortThreshold = 0;
        r.QtQuants.Append(std::make_unique<QTQuant>(QtQuant(1000, 8, 8, { 100, 75, 90, 80, 1050, 800, 950, 850 })));
        r.QtQuants.Append(std::make_unique<QTQuant>(QtQuant(2000, 8, 2, { 110, 80, 95, 85, 1100, 820, 1000, 900 })));
        r.QtQuants.Append(std::make_unique<QTQuant>(QtQuant(17000, 1, 1, { 120, 90, 100, 90, 1200, 900, 1000, 950 })));
        r.QtQuants.Append(std::make_unique<QTQuant>(QtQuant(18000, 0, 0, { 999, 999, 999, 999, 999, 999, 999, 999 })));
        r.QtDirty = 0;

        // Inside the recording's span: 09:30 and 09:33.
        AddPressure(study, 570, 120, 80, 60);
        AddPressure(study, 573, 150, 90, 72);

        InitBuiltInProfile(m_defaults);
        Profile = m_defaults.CurrentProfile;
        Profile.MaxPause = 250; // RR limit 1000 ms
        Profile.VrsLength = 4;
        Profile.VrsMinLength = 3;
        Profile.VrsExtra = 7500;
        testsupport::UseThreeWeightedNnRanges(Profile);
        Profile.PersonalWeights = 0;
    }

    void SelectAll()
    {
        for (int kind = 0; kind < TrendKindCount; ++kind)
            Built.Study->Report->Sum.SelectTrend(kind, true);
    }

    static testsupport::SyntheticOptions Options(std::int64_t frames = 4 * 60 * 250)
    {
        testsupport::SyntheticOptions o;
        o.Frames = frames;
        o.AdcBits = 10;
        return o;
    }

    testsupport::BuiltStudy Built;
    TProfileV27 Profile;

private:
    TDefaults m_defaults;
};

// One recorded call of the variability library's run: VRSInit, or ContinueVRSAnal (Continued).
struct VrsCall
{
    _vrs_init_struct Params;
    bool Continued = false;
    std::int32_t FirstPosition = -1; // of the first beat handed over
    std::int32_t FirstEventStart = -1; // of the first event handed over
    int Runs = 0; // VRSRun calls after this VRSInit
    int Responses = 0; // VRSGetResponce calls after this VRSInit or ContinueVRSAnal
};

// Success when the run was told the three NN ranges of testsupport::UseThreeNnRanges (bounds 162
// and 250 samples, the third cleared), else a failure giving what it was told.
inline ::testing::AssertionResult ToldThreeNnRanges(const _vrs_init_struct& params)
{
    if (params.RangeCount == 3 && params.RangeBounds[0] == 162 && params.RangeBounds[1] == 250
        && params.RangeBounds[2] == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << params.RangeCount << " ranges, bounds " << params.RangeBounds[0] << ", "
                                         << params.RangeBounds[1] << ", " << params.RangeBounds[2];
}

// One criteria question: VRSGetCriterium, or VRSPopCriterium (Pop), after run `AfterCall` (the
// number of runs recorded when it was asked).
struct VrsCriteriumCall
{
    long Code = 0;
    bool Pop = false;
    std::size_t AfterCall = 0;
};

// One recorded call of a spectrum entry: its name, and its kind and beats where it has them.
struct SpectrCall
{
    std::string Entry;
    int Kind = -1;
    int First = -1;
    int Last = -1;
    double Frequency = 0; // GetAmpByFreq

    bool operator==(const SpectrCall&) const = default;
};

// Records every call; the response of call n is Script(n, params), by default zeros. The criteria
// answer CriteriumScript(code, params of the latest run) and PopScript(storage, code), by default 0.
// The spectrum
// entries answer their scripts (stationarity 0, every spectrum obtained, zero reports and
// densities by default); GetSpectralParams and GetAmpByFreq are told the beats of the kind's
// latest spectrum.
class FakeVrsLibrary final : public IVrsLibrary
{
public:
    std::vector<VrsCall> Calls;
    std::function<_vrs_responce_struct(std::size_t call, const _vrs_init_struct& params)> Script;
    std::vector<VrsCriteriumCall> CriteriumCalls;
    std::function<int(long code, const _vrs_init_struct& latest)> CriteriumScript;
    std::function<int(_vrs_criteria_storage& storage, long code)> PopScript;

    int VRSGetCriterium(long code) override
    {
        CriteriumCalls.push_back({ code, false, Calls.size() });
        if (!CriteriumScript || Calls.empty())
            return 0;
        return CriteriumScript(code, Calls.back().Params);
    }
    int VRSPopCriterium(_vrs_criteria_storage& storage, long code) override
    {
        CriteriumCalls.push_back({ code, true, Calls.size() });
        return PopScript ? PopScript(storage, code) : 0;
    }
    // Success when no analysis was run and no criterion asked, else a failure counting both.
    ::testing::AssertionResult NothingAsked() const
    {
        if (Calls.empty() && CriteriumCalls.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << Calls.size() << " analyses run, " << CriteriumCalls.size() << " criteria asked";
    }

    std::vector<SpectrCall> SpectrCalls;
    _vrs_spectr_init_struct Setup {};
    std::vector<const TViolate*> SetupEvents; // the event pointers the set-up named, copied
    std::function<int(int first, int last)> Stationarity;
    std::function<int(int kind, int first, int last)> Spectrum;
    std::function<_vrs_spectra_report(int kind, int first, int last)> Params;
    std::function<double(int kind, double frequency, int first, int last)> Amplitude;

    int InitSpectrAnalyzer(const _vrs_spectr_init_struct& setup, const TVrsProgress&) override
    {
        Setup = setup;
        SetupEvents.assign(setup.Events, setup.Events + std::max(setup.EventCount, 0));
        Setup.Events = nullptr; // the caller's array lives only for the call
        SpectrCalls.push_back({ "InitSpectrAnalyzer" });
        return 0;
    }
    int GetStationarity(int first, int last) override
    {
        SpectrCalls.push_back({ "GetStationarity", -1, first, last });
        return Stationarity ? Stationarity(first, last) : 0;
    }
    int GetBergSpectrum(int first, int last) override { return spectrum(VrsBurgKind, "GetBergSpectrum", first, last); }
    int GetFFTSpectrum(int first, int last) override { return spectrum(VrsFourierKind, "GetFFTSpectrum", first, last); }
    int GetSpectralParams(int kind, _vrs_spectra_report& report) override
    {
        SpectrCalls.push_back({ "GetSpectralParams", kind });
        const auto [first, last] = latest(kind);
        report = Params ? Params(kind, first, last) : _vrs_spectra_report {};
        return 0;
    }
    double GetAmpByFreq(int kind, double frequency) override
    {
        SpectrCalls.push_back({ "GetAmpByFreq", kind, -1, -1, frequency });
        const auto [first, last] = latest(kind);
        return Amplitude ? Amplitude(kind, frequency, first, last) : 0.0;
    }
    void DestroySpectrum(int kind) override { SpectrCalls.push_back({ "DestroySpectrum", kind }); }
    void DestroyRRs() override { SpectrCalls.push_back({ "DestroyRRs" }); }

    // The calls but GetAmpByFreq, in order.
    std::vector<SpectrCall> SpectrCallsWithoutAmplitudes() const
    {
        std::vector<SpectrCall> calls;
        for (const SpectrCall& call : SpectrCalls)
            if (call.Entry != "GetAmpByFreq")
                calls.push_back(call);
        return calls;
    }

    int Init(const _vrs_init_struct& params) override { return record(params, false); }
    int Continue(const _vrs_init_struct& params) override { return record(params, true); }
    int Run() override
    {
        if (!Calls.empty())
            ++Calls.back().Runs;
        return 0;
    }
    int GetResponse(_vrs_responce_struct& response) override
    {
        if (Calls.empty())
            return 0;
        ++Calls.back().Responses;
        response = Script ? Script(Calls.size() - 1, Calls.back().Params) : _vrs_responce_struct {};
        return 0;
    }

private:
    int spectrum(int kind, const char* entry, int first, int last)
    {
        SpectrCalls.push_back({ entry, kind, first, last });
        m_latest[static_cast<std::size_t>(kind)] = { first, last };
        return Spectrum ? Spectrum(kind, first, last) : 0;
    }
    std::pair<int, int> latest(int kind) const
    {
        return kind == VrsBurgKind || kind == VrsFourierKind ? m_latest[static_cast<std::size_t>(kind)]
                                                             : std::pair<int, int> { -1, -1 };
    }

    std::array<std::pair<int, int>, 2> m_latest { std::pair<int, int> { -1, -1 }, std::pair<int, int> { -1, -1 } };

    int record(const _vrs_init_struct& params, bool continued)
    {
        VrsCall call;
        call.Params = params;
        call.Continued = continued;
        if (params.ComplexCount > 0 && params.Complexes != nullptr)
            call.FirstPosition = (*params.Complexes)->Position;
        if (params.EventCount > 0 && params.Events != nullptr)
            call.FirstEventStart = (*params.Events)->Start;
        Calls.push_back(call);
        return 0;
    }
};

} // namespace trendtest
