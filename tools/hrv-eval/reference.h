#pragma once

#include <span>
#include <string>

#include "outside/wfdb/wfdb.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// The reference beats of an annotated record (`rate` samples per second) placed at 250 samples
// per second: supraventricular beats as 'N' beats inside a rhythm event, as the program keeps
// them, and the places where the series breaks as rhythm events.
Series ReferenceSeries(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate);

} // namespace hrveval
