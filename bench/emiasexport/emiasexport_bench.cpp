// The EMIAS document of a synthetic three-lead study of 6 and of 24 hours (about 100,000 beats a
// day) with an extrasystole at every ventricular beat, a supraventricular extrasystole and a pause
// every minute, group events, tachycardia runs and base-rhythm segments every ten minutes, and an
// ST episode, a QT episode and a label every hour: the whole export, the variability library
// answering at once. Offscreen.
//
//   taskset -c 3 emiasexport_bench

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/instantvrs.h"
#include "bench/researchday.h"
#include "emias/jsoncreator.h"

namespace {

// The day's findings as an analysed study holds them: a ventricular extrasystole over every 'V'
// beat, a supraventricular one and a pause now and then, group events and tachycardias, base
// rhythm segments of ten minutes, ST and QT episodes and patient labels.
void emiasBenchFindings(TResearch& study)
{
    TRecognize& r = *study.Results;
    benchday::MarkVentricularEvents(r);
    std::vector<TViolate> singles = r.Violates.Single;
    const auto length = static_cast<std::int32_t>(study.Signal->SampleCount);
    for (std::int32_t p = 5000; p < length - 5000; p += 60 * 250) {
        singles.push_back({ p, p + 20, 261 });
        singles.push_back({ p + 7000, p + 7600, 266 });
    }
    std::sort(singles.begin(), singles.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    r.Violates.Single = std::move(singles);
    r.Violates.Group.clear();
    r.Violates.TachyBrady.clear();
    r.Violates.BaseRhythms.clear();
    std::int16_t kind = 0;
    for (std::int32_t p = 0; p < length; p += 600 * 250) {
        r.Violates.BaseRhythms.push_back({ p, std::min(p + 600 * 250, length) - 1, kind });
        kind = static_cast<std::int16_t>((kind + 1) % 14);
        r.Violates.Group.push_back({ p + 1000, p + 9000, 259 });
        r.Violates.TachyBrady.push_back({ p + 20000, p + 40000, 263 });
    }
    r.StEpisodes.clear();
    r.QtEpisodes.clear();
    for (std::int32_t p = 100000; p < length; p += 3600 * 250) {
        auto st = std::make_unique<TIshemia>();
        st->Start = p;
        st->Length = 250 * 120;
        st->Type = 3;
        st->MaxPosition = p + 250 * 60;
        st->MaxDeviation = -150;
        st->Comment = "депрессия";
        r.StEpisodes.push_back(std::move(st));
        auto qt = std::make_unique<TQtEpisode>();
        qt->Start = p;
        qt->Duration = 250 * 300;
        qt->Kind = 1;
        qt->ExtremumPos = p + 250 * 100;
        qt->QT = 440;
        qt->QTc = 470;
        r.QtEpisodes.push_back(std::move(qt));
        study.Journal->AddLabel({ "плохое самочувствие", p + 5000 });
    }
    study.SleepStart = core::EncodeDateTime(2024, 3, 5, 23, 0, 0, 0);
    study.SleepEnd = core::EncodeDateTime(2024, 3, 5, 7, 0, 0, 0);
    study.PacingType = 22;
}

benchday::ResearchDay& emiasBenchStudy(int hours)
{
    static benchday::ResearchDay* six = nullptr;
    benchday::ResearchDay* day = nullptr;
    if (hours == 24) {
        day = &benchday::TheResearchDay();
    } else {
        if (six == nullptr)
            six = benchday::MakeResearchDay(6 * 3600, "six.ecg");
        day = six;
    }
    static bool filled[2] = { false, false };
    bool& done = filled[hours == 24 ? 1 : 0];
    if (!done) {
        emiasBenchFindings(*day->Study);
        done = true;
    }
    return *day;
}

void BM_EmiasDocument(benchmark::State& state)
{
    benchday::ResearchDay& day = emiasBenchStudy(static_cast<int>(state.range(0)));
    benchday::TInstantVrsLibrary vrs;
    std::size_t size = 0;
    for (auto _ : state) {
        TJsonCreator creator(*day.Study);
        creator.Defaults = &day.Defaults;
        creator.VrsLibrary = &vrs;
        creator.Settings = &day.Settings;
        const std::string document = creator.BuildDocument();
        size = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["beats"] = day.Study->Results->Complexes.Count();
}
BENCHMARK(BM_EmiasDocument)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
