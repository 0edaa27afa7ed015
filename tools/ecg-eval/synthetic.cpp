/*
 * Turns a request for a model-made ECG into stored samples and into the reference they are scored
 * against. A request, parsed from text or filled in by the caller, becomes the model's options in
 * one function, which the check of a parsed request and the making of a record share. The same
 * options then drive both the samples and the truth of a record. The remaining functions recast
 * that truth's beats and episodes into the scoring types, and nothing is kept between calls.
 */
#include "synthetic.h"

#include <charconv>
#include <cmath>

#include "tools/ecgsynth/storedform.h"

namespace ecgeval {

ecgsynth::SynthOptions SyntheticOptions(const SyntheticRequest& request)
{
    ecgsynth::SynthOptions o;
    o.Seconds = request.Seconds;
    o.Seed = request.Seed;
    o.Scenario = request.Scenario;
    o.Bigeminy = request.Bigeminy;
    o.Leads = 3;
    o.AdcBits = 12;
    o.Paced = request.Paced;
    o.PacemakerChannel = request.Paced;
    return o;
}

// Fills a local request and copies it out at the end, so the caller's is untouched on failure. A
// scenario name followed by ":1.5:7" gives 5400 seconds and seed 7.
bool ParseSyntheticRequest(std::string_view text, SyntheticRequest& request)
{
    SyntheticRequest s;
    const std::size_t colon = text.find(':');
    if (!ecgsynth::ParseScenarioName(text.substr(0, colon), s.Scenario))
        return false;
    if (colon != std::string_view::npos) {
        std::string_view rest = text.substr(colon + 1);
        const std::size_t second = rest.find(':');
        const std::string_view hoursText = rest.substr(0, second);
        double hours = 0;
        const auto h = std::from_chars(hoursText.data(), hoursText.data() + hoursText.size(), hours);
        // The pointer test refuses trailing characters, as in "2h", and the negated range also
        // refuses NaN, which from_chars can read.
        if (h.ec != std::errc() || h.ptr != hoursText.data() + hoursText.size() || !(hours > 0 && hours <= 48))
            return false;
        s.Seconds = std::llround(hours * 3600);
        if (second != std::string_view::npos) {
            const std::string_view seedText = rest.substr(second + 1);
            const auto r = std::from_chars(seedText.data(), seedText.data() + seedText.size(), s.Seed);
            if (r.ec != std::errc() || r.ptr != seedText.data() + seedText.size())
                return false;
        }
    }
    if (!ecgsynth::CheckOptions(SyntheticOptions(s)).empty())
        return false;
    request = s;
    return true;
}

std::string SyntheticName(const SyntheticRequest& request)
{
    std::string name = std::string("synth-") + ecgsynth::ScenarioName(request.Scenario);
    if (request.Seed != 1)
        name += "-" + std::to_string(request.Seed);
    if (request.Paced)
        name += "-paced";
    return name;
}

Reference ReferenceOfTruth(const ecgsynth::Truth& truth)
{
    Reference ref;
    ref.Beats.reserve(truth.Beats.size());
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        const char label = b.Class == 'N' || b.Class == 'S' || b.Class == 'V' ? b.Class : 'Q';
        // One paced beat marks the whole reference as paced; the beat itself has already become Q.
        ref.Paced = ref.Paced || b.Class == 'P';
        ref.Beats.push_back({ b.Position, label });
    }
    // End goes in unchanged because these pairs include both ends, while the half-open Spans below
    // need End + 1.
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == "VFL")
            ref.Fibrillation.emplace_back(e.Start, e.End);
    return ref;
}

Spans AtrialFibrillationOfTruth(const ecgsynth::Truth& truth, bool flutter)
{
    Spans spans;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == "AF" || (flutter && e.Kind == "FLUTTER"))
            spans.emplace_back(e.Start, e.End + 1);
    return spans;
}

Spans FlutterOfTruth(const ecgsynth::Truth& truth)
{
    Spans spans;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == "FLUTTER")
            spans.emplace_back(e.Start, e.End + 1);
    return spans;
}

SyntheticRecord MakeSyntheticRecord(const SyntheticRequest& request)
{
    const ecgsynth::SynthOptions options = SyntheticOptions(request);
    ecgsynth::StoredRecording stored = ecgsynth::RenderStored(options);
    SyntheticRecord record;
    record.Signal.Samples = std::move(stored.Samples);
    record.Signal.Channels = stored.Channels;
    record.Signal.AdcBits = stored.AdcBits;
    record.Signal.Frames = stored.Frames;
    record.Signal.SourceRate = ecgsynth::SampleRate;
    record.Truth = ecgsynth::Scenario(options).MakeTruth();
    return record;
}

} // namespace ecgeval
