#pragma once

#include <span>
#include <string>
#include <vector>

#include "outside/wfdb/wfdb.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// The reference beats of an annotated record (`rate` samples per second) placed at 250 samples
// per second: supraventricular beats as 'N' beats inside a rhythm event, as the program keeps
// them, the places where the series breaks as rhythm events, and the atrial fibrillation and
// flutter stretches as the base rhythm (AtrialEpisodes).
Series ReferenceSeries(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate);

// The "(AFIB" and "(AFL" rhythm stretches of an annotation list as base-rhythm segments at 250
// samples per second, each from its rhythm change to the next one (or to the last annotation).
std::vector<TViolate> AtrialEpisodes(std::span<const wfdb::Annotation> annotations, double rate);

} // namespace hrveval
