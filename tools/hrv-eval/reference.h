#pragma once

#include <span>
#include <string>
#include <vector>

#include "outside/wfdb/wfdb.h"
#include "tools/hrv-eval/annotated.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// The reference beats of an annotated record (`rate` samples per second) placed at 250 samples
// per second: supraventricular beats as 'N' beats inside a rhythm event, as the program keeps
// them, the places where the series breaks as rhythm events, and the atrial fibrillation and
// flutter stretches as the base rhythm (AtrialEpisodes).
Series ReferenceSeries(const std::string& name, std::span<const wfdb::Annotation> annotations, double rate);

// Where an annotation list says the signal holds no rhythm to judge, as rhythm events at 250
// samples per second that leave out the intervals they meet: each non-beat annotation (a rhythm
// change, a comment, a flutter wave, a signal-quality change) at its sample, the stretches that a
// signal-quality change marks noisy up to the next one, and ventricular flutter or fibrillation.
std::vector<TViolate> ReferenceBreaks(std::span<const wfdb::Annotation> annotations, double rate);

// The program's beats of a record (the annotation list ecg-eval writes) against the annotators' own
// NN series (AnnotatedNnSeries, which shares nothing with the program). The program's series is
// what the program holds: its beats (supraventricular premature ones as 'N' beats inside an
// event), its atrial fibrillation as the base rhythm, and the pauses its own rhythm analysis finds
// among its beats; nothing of the annotators' marks. The reference starts where the program's
// beats start (the analysis skips the first seconds).
struct ComparedSeries
{
    AnnotatedSeries Reference;
    Series Program;
};
ComparedSeries CompareWithReference(const std::string& name, std::span<const wfdb::Annotation> reference,
    std::span<const wfdb::Annotation> program, double rate);

// The "(AFIB" and "(AFL" rhythm stretches of an annotation list as base-rhythm segments at 250
// samples per second, each from its rhythm change to the next one (or to the last annotation).
std::vector<TViolate> AtrialEpisodes(std::span<const wfdb::Annotation> annotations, double rate);

} // namespace hrveval
