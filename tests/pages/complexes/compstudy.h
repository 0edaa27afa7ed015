#pragma once

// A study built in code whose beat classes are laid out group by group, for the tests of the
// complexes page.

#include <cstddef>
#include <memory>
#include <vector>

#include "study/recognize/beats/clusters.h"
#include "support/studybuilder.h"

namespace testsupport {

struct GroupSpec
{
    char Class = 'N';
    int Cluster = 0;
    int Family = 0;
    int Count = 1;
};

// The recording's first beats, in position order, go to the groups of the specs in turn (the rest
// are dropped); then the classes are restored from the beats' group indexes, which sorts them:
// with "CompSort" 0 the larger group comes first, equal ones keep their index order.
inline void LayOutClasses(BuiltStudy& built, const std::vector<GroupSpec>& specs)
{
    TRecognize& results = *built.Study->Results;
    results.Clusters.ClearAll();
    results.Complexes.Clear();
    std::size_t next = 0;
    for (const GroupSpec& spec : specs) {
        for (int k = 0; k < spec.Count; ++k) {
            const SyntheticBeat& source = built.Ecg.Beats.at(next++);
            auto beat = std::make_unique<TComplex>();
            beat->Position = static_cast<std::int32_t>(source.Position);
            beat->Class = spec.Class;
            beat->Cluster = static_cast<std::int16_t>(spec.Cluster);
            beat->Family = static_cast<std::int16_t>(spec.Family);
            beat->POffset = -40;
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->TEnd = 90;
            results.Complexes.Append(std::move(beat));
        }
    }
    results.Clusters.Restore();
}

// The beats of a class in the study.
inline int CountClass(const BuiltStudy& built, char letter)
{
    const TComplexList& list = built.Study->Results->Complexes;
    int n = 0;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        n += list[i]->Class == letter ? 1 : 0;
    return n;
}

inline SyntheticOptions TwoMinutes()
{
    SyntheticOptions options;
    options.Frames = 250 * 120;
    return options;
}

} // namespace testsupport
