#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TJsonBridge;
struct TViolate;
class TRecognize;

// The values of the ECG findings lines of the EMIAS document, each from one list of the analysis
// results; an empty text leaves its line out. The bridge's study objects may be null (no values).
namespace emias {

std::string EcgModeText(const TJsonBridge& bridge);
std::string AnalysedLeadsText(const TJsonBridge& bridge);
// The first `count` names of the '|'-separated list, joined by ", "; empty for a count below 1.
std::string LeadNamesText(std::string_view list, std::int32_t count);
std::string QrsCountText(const TJsonBridge& bridge);
std::string ArtefactShareText(const TJsonBridge& bridge);
std::string BaseRhythmText(const TJsonBridge& bridge);
std::string PacemakerText(const TJsonBridge& bridge);
std::string EventCountText(const TJsonBridge& bridge, std::int32_t type);
std::string EventDurationText(const TJsonBridge& bridge, std::int32_t type);
// Beats other than artefacts whose RR interval lies from `low` to `high` ms, both included.
std::string RrCountText(const TJsonBridge& bridge, std::int32_t low, std::int32_t high);
std::string CircadianIndexText(const TJsonBridge& bridge);
std::string SvEctopyText(const TJsonBridge& bridge);
std::string VEctopyText(const TJsonBridge& bridge);
std::string RunsText(const TJsonBridge& bridge, std::int32_t type);
std::string LongestRunText(const TJsonBridge& bridge, std::int32_t type);
std::string MaxPauseText(const TJsonBridge& bridge);
std::string StEpisodeDurationText(const TJsonBridge& bridge, std::int32_t kind);
std::string IschaemicBurdenText(const TJsonBridge& bridge);
// The burden in mV x min with the decimal comma: two decimals from 10 up, else three; empty for 0.
std::string IschaemicBurdenText(double sum);
std::string StParametersText(const TJsonBridge& bridge);
std::string QtEpisodeDurationText(const TJsonBridge& bridge, std::int32_t kind);
std::string QtParametersText(const TJsonBridge& bridge);
std::string QtCorrectionText(const TJsonBridge& bridge);

// The beats of a run: from the first sample after its start that lies in a beat to the last
// sample before its end that does; 0 when either is missing.
std::int32_t RunComplexCount(const TRecognize& results, const TViolate& event);

} // namespace emias
