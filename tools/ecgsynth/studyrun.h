#pragma once

// The program's own analysis path for the evaluation tools: a study opened on a signal (a
// synthetic recording written as a signal file, or an imported WFDB record), put
// through the automatic analysis as the program's command runs it with the linked libraries, or
// given the model's beats as an import would; and the command line those tools share.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/progress.h"
#include "foundation/progress.h"
#include "tools/ecgsynth/scenario.h"

class TResearch;
namespace wfdb {
struct Header;
}
namespace ecgeval {
struct StoredSignal;
}

namespace ecgsynth {

// The progress window of a headless run: shows nothing, never cancels.
class SilentProgress final : public core::ForwardingProgress
{
public:
    SilentProgress()
        : ForwardingProgress(nullptr)
    {
    }
};

// A chest recording with its first `leads` (1-3) leads used, its signal loaded; paced (pacing type
// "other", as an import makes it) when the signal has a pacemaker channel.
void PrepareStudy(TResearch& study, int leads);

// Writes the recording of `options` as a signal file "<folder>/<name>.ecg" (the truth beside it),
// starting on 4 March 2024 at 09:00, opens `study` on it, prepared as above, and removes both files
// again (the open signal stays readable). False with a message when a file cannot be written or
// opened.
bool OpenSyntheticStudy(TResearch& study, const SynthOptions& options, const std::string& folder,
    const std::string& name, std::string& error);

// The automatic analysis of the whole study as the program's command runs it: recognition,
// rhythm, then the study's own analyses, with the process's settings and profile.
void AnalyseStudy(TResearch& study);

// The model's beats as an import gives them (position, class N, V or P, and the QRS onset, J and
// T end of the model), finished as imported beats are; no analysis is run on them.
void GiveTruthBeats(TResearch& study, const Scenario& plan);

// Reads a WFDB record's header (`header`), imports the record at 250 per second as the program's
// import does (`signal`), writes the stored samples to `rawPath`, opens `study` on them, prepared as
// above, and removes the file again (the open signal stays readable). False with a message.
bool OpenRecordStudy(TResearch& study, const std::string& headerPath, const std::string& rawPath, wfdb::Header& header,
    ecgeval::StoredSignal& signal, std::string& error);

// The command line the evaluation tools share: `tool [--truth-beats] [--seed N] [--pictures DIR]
// [RECORD.hea ...]`.
struct EvalCommandLine
{
    bool TruthBeats = false;
    std::uint64_t Seed = 1;
    std::string Pictures; // empty: none
    std::vector<std::string> Records;
};
// -1 when the tool goes on; else the status to end with: 0 after the usage asked for by --help or
// -h, 2 after a message on a bad argument.
int ParseEvalCommandLine(int argc, char** argv, const std::string& tool, EvalCommandLine& out);
// The application object that painting text needs, on the offscreen platform when no other is
// named, made only when pictures are asked for (the tool links Qt's GUI module).
template <typename Application>
std::unique_ptr<Application> PaintingApplication(const EvalCommandLine& command, int& argc, char** argv)
{
    if (command.Pictures.empty())
        return nullptr;
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == 0)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<Application>(argc, argv);
}

} // namespace ecgsynth
