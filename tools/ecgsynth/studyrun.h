#pragma once

// The program's own analysis path for the evaluation tools: a study opened on a signal (a
// synthetic recording written as a signal file, or an imported record's stored samples), put
// through the automatic analysis as the program's command runs it with the linked libraries, or
// given the model's beats as an import would.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "tools/ecgsynth/scenario.h"

class TResearch;

namespace ecgsynth {

// The progress window of a headless run: shows nothing, never cancels.
class SilentProgress : public IProgress
{
public:
    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return false; }
    bool Visible() override { return false; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override { }
    void SetStepProgress(std::int32_t) override { }
    bool Cancelled() override { return false; }
    void Finish() override { }
};

// A chest recording with its first `leads` (1-3) leads used, its signal loaded.
void PrepareStudy(TResearch& study, int leads);

// Writes the recording of `options` as a signal file at `ecgPath` (the truth beside it), starting
// on 4 March 2024 at 09:00, and opens `study` on it, prepared as above. False with a message when a
// file cannot be written or opened.
bool OpenSyntheticStudy(TResearch& study, const SynthOptions& options, const std::string& ecgPath, std::string& error);
// Removes the signal and truth files that OpenSyntheticStudy wrote.
void RemoveSyntheticStudy(const std::string& ecgPath);

// The automatic analysis of the whole study as the program's command runs it: recognition,
// rhythm, then the study's own analyses, with the process's settings and profile.
void AnalyseStudy(TResearch& study);

// The model's beats as an import gives them (position, class N, V or P, and the QRS onset, J and
// T end of the model), finished as imported beats are; no analysis is run on them.
void GiveTruthBeats(TResearch& study, const Scenario& plan);

// Writes stored samples (interleaved, `channels` a frame) to `rawPath` and opens the study's
// signal on that file, as the import leaves a record; the caller removes the file when done.
// False with a message when the file cannot be written or opened.
bool OpenStoredSamples(TResearch& study, const std::vector<std::int16_t>& samples, int channels, int adcBits,
    const std::string& rawPath, std::string& error);

} // namespace ecgsynth
