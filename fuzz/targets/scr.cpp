// The recorder's screening results ".scr" beside a sound signal file: taken in as the import of a
// recording takes them (ImportEcgSet finds the companion and reads it into the new study), then
// completed as the opening of that study completes them (the events replayed from the journal,
// the beat classes, episodes, ST and QT made), and its head shown as the screening window shows
// it. Whatever the records say, the study's beats and events must lie inside its signal.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/tdvxscreening.h"
#include "formats/violate.h"
#include "fuzz/fuzztarget.h"
#include "fuzz/studychecks.h"
#include "outside/rhythm/rhythm.h"
#include "study/analysis/studyopenflow.h"
#include "study/import/ecgset.h"
#include "study/import/screening.h"
#include "study/research/research.h"

namespace {

const std::string& signalPath()
{
    static const std::string path = fuzz::SoundRecordingIn("scr");
    return path;
}

TResearch& importedStudy()
{
    static TResearch study;
    return study;
}

constexpr std::int32_t kAnalysedBeats = 1000;
// Each beat record costs the reader the shape descriptor of its beat, as it does for a day's file
// of a hundred thousand beats; the instrumented fuzzing build takes some 70 us a beat. The records
// past a few thousand are left out of the file, so that an input is a fault or not in well under
// a second (every path of the reader is reached by far fewer records).
constexpr std::size_t kMaxFileBytes = ScreeningHeaderSize + 3000 * ScreeningRecordSize + ScreeningRecordSize - 1;

bool insideSignal(const TViolate& event, std::int64_t length)
{
    return event.Start >= 0 && event.Start <= event.End && event.End < length;
}

} // namespace

HOLTER_FUZZ_TARGET(scr)
{
    const std::string ecg = signalPath();
    input = input.first(std::min(input.size(), kMaxFileBytes));
    const std::string scr = fuzz::ScratchFile("scr/a.scr", input);
    TResearch& study = importedStudy();
    study.Clear();
    ImportEcgSet(study, ecg, nullptr);
    FUZZ_CHECK(study.LastError == StudyOk && study.Loaded);
    const std::int64_t length = study.Signal->SampleCount;
    FUZZ_CHECK(length == fuzz::kSoundFrames);

    TRecognize& results = *study.Results;
    const std::size_t records
        = input.size() < ScreeningHeaderSize ? 0 : (input.size() - ScreeningHeaderSize) / ScreeningRecordSize;
    const bool taken = !results.Complexes.Empty();
    FUZZ_CHECK(static_cast<std::size_t>(results.Complexes.Count()) <= records);
    FUZZ_CHECK((study.Screening != 0) == taken && study.DerivedStale == taken);
    FUZZ_CHECK(((study.Thresholds[0] & 0x04) != 0) == taken);
    for (const TComplex* beat : results.Complexes.View()) {
        FUZZ_CHECK(formats::ComplexStart(*beat) >= 0 && formats::ComplexEnd(*beat) < length);
        FUZZ_CHECK(beat->Class == 'N' || beat->Class == 'V' || beat->Class == 'U');
    }
    // The recorder's events are stored edits that cannot be undone.
    FUZZ_CHECK(results.Journal.Undo().empty());
    for (const TViolateEdit& edit : results.Journal.Stored)
        FUZZ_CHECK(insideSignal(edit.Record, length));

    // The screening window's summary: the file's first bytes as they are.
    TdvxScreening summary {};
    FUZZ_CHECK(ReadScreeningHeader(scr, summary));
    std::uint8_t expected[ScreeningHeaderSize] = {};
    std::memcpy(expected, input.data(), std::min(input.size(), ScreeningHeaderSize));
    FUZZ_CHECK(std::memcmp(&summary, expected, ScreeningHeaderSize) == 0);

    // Opening the imported study: with screening results the rhythm library is not run, the
    // journal is replayed over the recorder's beats, and what they lack is made. That analysis
    // takes its time in proportion to the beats, as it does for a whole day's recording; tens of
    // thousands of beats in this short signal would time the analysis rather than try the reader,
    // so it follows only files of a few hundred beats (the signal holds some forty real ones).
    if (study.Screening != 0 && results.Complexes.Count() <= kAnalysedBeats) {
        results.ClearViolates(RhythmVersion);
        results.FinishRhythmAnalysis(true);
        results.Clusters.Sort();
        CompleteDerivedResults(study);
        FUZZ_CHECK(!study.DerivedStale);
        FUZZ_CHECK(results.Complexes.Sorted());
        for (std::int32_t i = 1; i < results.Complexes.Count(); ++i)
            FUZZ_CHECK(results.Complexes[i - 1]->Position <= results.Complexes[i]->Position);
        FUZZ_CHECK(results.StQuants.Count() == results.Complexes.Count() / 8);
        FUZZ_CHECK(results.QtQuants.Count() == std::max(results.Complexes.Count() - 1, 0) / 8);
        for (const std::vector<TViolate>* list : { &results.Violates.Single, &results.Violates.Group,
                 &results.Violates.TachyBrady, &results.Violates.BaseRhythms })
            for (const TViolate& event : *list)
                FUZZ_CHECK(insideSignal(event, length));
    }
    study.Clear();
}

HOLTER_FUZZ_SEEDS(scr)
{
    // The summary, then the true beats of the sound signal as beat records (25 normal, 26
    // ventricular) and a few event records.
    auto file = [](bool withEvents, int beatEvery) {
        fuzz::Bytes out;
        core::ByteWriter w(out);
        TdvxScreening summary {};
        summary.VentricularSingles = 6;
        summary.Pauses = 1;
        summary.Tachycardia = 2500;
        w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(&summary), sizeof summary));
        auto record = [&](std::uint16_t code, std::int32_t start, std::int32_t end) {
            w.u16(code);
            w.i32(start);
            w.i32(end);
        };
        int n = 0;
        for (const testsupport::SyntheticBeat& b : fuzz::SoundEcg().Beats) {
            if (n++ % beatEvery != 0)
                continue;
            const auto at = static_cast<std::int32_t>(b.Position);
            record(b.Class == 'V' ? 26 : 25, at - 12, at + 14);
            if (withEvents && b.Class == 'V')
                record(0, at - 20, at + 22);
        }
        if (withEvents) {
            record(7, 1000, 1500); // a pause
            record(16, 100, 1900); // tachycardia
            record(20, 0, 10); // ignored
        }
        return out;
    };
    fuzz::Bytes headOnly(ScreeningHeaderSize, 0);
    return { file(true, 1), file(false, 3), headOnly };
}
