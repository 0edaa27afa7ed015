/*
 * Finds what covers one sample of a study and the colour of the stretch around it. GetSampleMark
 * looks for a beat first: its extent becomes the span and its class letter picks the colour. Only
 * when no beat holds the sample does it colour by position in the list and then let a covering
 * rhythm event override that.
 */
#include "render/strip/samplemark.h"

#include <algorithm>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

namespace render {

namespace {

const TViolate* coveringEvent(const TViolateLists* events, std::int32_t sample)
{
    if (events == nullptr)
        return nullptr;
    // The first list with a covering event wins, so an event in Single hides one in Group.
    for (const auto* list : { &events->Single, &events->Group, &events->TachyBrady }) {
        const std::int32_t at = TViolateLists::FindCoveringIndexInList(*list, sample);
        if (at >= 0)
            return &(*list)[static_cast<std::size_t>(at)];
    }
    return nullptr;
}

bool isSupraventricular(const TViolate* v)
{
    return v != nullptr && v->Type >= formats::ViolateSupraventricularExtrasystole
        && v->Type <= formats::ViolateSupraventricularRun;
}

color::Entry classEntry(char letter, const TViolate* event)
{
    switch (letter) {
    case 'N':
    case 'n':
        // Only a normal beat takes its colour from the event; the other letters ignore it.
        return isSupraventricular(event) ? color::ClassSupraventricular : color::ClassNormal;
    case 'V':
    case 'v':
        return color::ClassVentricular;
    case 'S':
    case 's':
        return color::ClassSupraventricular;
    case 'P':
    case 'p':
        return color::ClassPaced;
    case 'A':
    case 'a':
        return color::ClassArtifact;
    case 'U':
    case 'u':
        return color::ClassUndetermined;
    default:
        return color::Unmarked;
    }
}

} // namespace

TSampleMark GetSampleMark(const TComplexList* beats, const TViolateLists* events, std::int32_t sample, bool gapFlag)
{
    TSampleMark mark;
    mark.SpanStart = mark.SpanEnd = sample;
    const std::int32_t index = beats != nullptr ? beats->FindComplexIndex(sample) : -1;
    if (index >= 0) {
        const TComplex* beat = (*beats)[index];
        mark.Complex = beat;
        mark.Index = index;
        // Looked up at the beat's position, not at the sample, so the whole beat gets one colour.
        mark.Violate = coveringEvent(events, beat->Position);
        // The extent holds the sample by the search; held so for any bytes of the record.
        mark.SpanStart = std::min(formats::ComplexStart(*beat), sample);
        mark.SpanEnd = std::max(formats::ComplexEnd(*beat), sample);
        mark.ColorEntry = classEntry(beat->Class, mark.Violate);
        return mark;
    }
    mark.Violate = coveringEvent(events, sample);
    // Tested first in the condition below, it keeps First and Last from being called on a null or
    // empty list.
    const bool empty = beats == nullptr || beats->Empty();
    if (empty || gapFlag || sample < formats::ComplexStart(*beats->First())
        || sample > formats::ComplexEnd(*beats->Last()))
        mark.ColorEntry = color::Unmarked;
    else
        mark.ColorEntry = color::ClassNormal;
    // An event of the types below overrides even the Unmarked set by gapFlag.
    if (mark.Violate != nullptr) {
        const std::int16_t type = mark.Violate->Type;
        if (type >= formats::ViolateVentricularExtrasystole && type <= formats::ViolateVentricularRun)
            mark.ColorEntry = color::ClassVentricular;
        else if (isSupraventricular(mark.Violate))
            mark.ColorEntry = color::ClassSupraventricular;
        else if (type == formats::ViolatePause) {
            mark.ColorEntry = color::Pause;
            // A pause from 500 to 900 asked about at 700 gives that whole span.
            mark.SpanStart = std::min(mark.Violate->Start, sample);
            mark.SpanEnd = std::max(mark.Violate->End, sample);
        }
    }
    return mark;
}

} // namespace render
