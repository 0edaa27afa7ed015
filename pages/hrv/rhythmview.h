#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/violate.h"
#include "foundation/colortable.h"
#include "render/graph/graphpicture.h"

class TComplexList;
class TRecognize;
class TResearch;
class TViolateLists;
class TVarPeriods;
struct THeartRateSettings;

// The rules of the rhythmogram and of the base-rhythm strip under it, kept apart from the widgets
// that paint them: what each beat shows, where the mouse points, what the selection covers and
// how the physician's base-rhythm choices change the segments and the corrections that a new
// rhythm analysis keeps.

// Colour-table entries of the rhythmogram's bars.
inline constexpr int RhythmColorNormal = 29; // both ends of the interval are normal beats
inline constexpr int RhythmColorOther = 30;
inline constexpr int RhythmColorAberrant = 31; // either end aberrant, and the first beat

// The submenu's tag of "Неопределенный ритм" (the range keeps no base rhythm) and the strip
// popup's tag of the same item, which deletes the hovered segment.
inline constexpr int NoBaseRhythmKind = 14;
inline constexpr int DeleteSegmentTag = -1;

// Beat `index` as a bar: its RR in ms, its colour and its sample. Beyond the list (or below 0):
// value 0, sample -1 and false.
bool RhythmogramValue(const TComplexList& beats, int index, const TColorTable& colors, TAtomItem& item);

// The rhythmogram's columns: the plot starts `Margin` pixels in (the painter's header height)
// and its first column shows beat `Offset`.
struct TRhythmColumns
{
    std::int32_t Margin = 0;
    std::int32_t Offset = 0;
    std::int32_t Count = 0; // beats
    std::int32_t LastVisible = 0; // beat of the plot's last column
    std::int32_t PlotLeft = 0;
    std::int32_t PlotRight = 0;
};

// The beat under the pointer, held within the beats (-1 without beats); the selection's end also
// within the visible beats.
std::int32_t RhythmIndexAt(std::int32_t x, const TRhythmColumns& columns);
std::int32_t RhythmSelectIndexAt(std::int32_t x, const TRhythmColumns& columns);

// A horizontal extent in box pixels; drawn only when Left < Right.
struct TBandExtent
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    bool Shown() const { return Left < Right; }
    bool operator==(const TBandExtent&) const = default;
};

// The selection band over beats `selBegin` .. `selEnd` (either order), cut to the visible beats.
TBandExtent SelectionBand(std::int32_t selBegin, std::int32_t selEnd, const TRhythmColumns& columns);
// A base-rhythm segment's stretch on the strip, from the slot of its start to that of its end.
TBandExtent SegmentBand(const TViolate& segment, const TComplexList& beats, const TRhythmColumns& columns);

// The auto-scroll while a drag runs past an edge: -1 left of the plot, +1 otherwise; the timer runs
// only while the pointer is left of the plot or within 3 pixels of the box's right edge.
int DragDirection(std::int32_t x, const TRhythmColumns& columns);
bool DragScrolls(std::int32_t x, std::int32_t boxWidth, const TRhythmColumns& columns);

// "Начать выделение" and "Завершить выделение" at beat `index`; "Начать" without a selection
// reaches to the last of the `complexCount` beats.
void BeginSelectionAt(TVarPeriods& periods, std::int32_t index, std::int32_t complexCount);
void EndSelectionAt(TVarPeriods& periods, std::int32_t index);

// The ECG window's stretch of the selected beats: from the first one's extent start to the last
// one's end. False without a selection.
bool SelectionSampleRange(const TVarPeriods& periods, const TComplexList& beats, std::int32_t& start, std::int32_t& end);
// "Выделить в окне ЭКГ": the study's selection becomes that one stretch, then `changed` is called.
void SelectFragmentInEcg(TResearch& study, const TVarPeriods& periods, const std::function<void()>& changed);

// Base-rhythm kind `kind` (0-13, or NoBaseRhythmKind) over the selected beats: the segments are cut
// around [first beat, last beat], kinds 0-13 put a segment there, and the range is recorded as
// the physician's correction. False (nothing changed) without a selection.
bool SetFragmentBaseRhythm(TRecognize& results, const TVarPeriods& periods, int kind);
// A choice of the strip's popup for segment `index`: a kind 0-13 changes its kind,
// DeleteSegmentTag deletes it; either is recorded as a correction (deleting as NoBaseRhythmKind).
bool SetSegmentBaseRhythm(TViolateLists& violates, std::int32_t index, int tag);

// Pointer hints in the short|long form: the date and time ("ddddd tt" once the study is loaded,
// else the time alone), on the rhythmogram followed by the bar's value.
std::string PointerTimeText(const TResearch& study, std::int32_t sample);
std::string RhythmPointerHint(const TResearch& study, std::int32_t sample, int valueMs);
std::string StripPointerHint(const TResearch& study, std::int32_t sample);

// A segment's description with "~" before each value, for the hint's aligned columns; kinds 7
// and 8 add the mean rate in hertz and the wave's amplitude on the first channel.
std::string SegmentDescription(const TResearch& study, const TViolate& segment, const THeartRateSettings& settings);
// The amplitude in mV between the segment's first beat's R peak and its QRS onset; 0 when no
// beat covers the segment's start or its samples lie outside the signal.
double SegmentWaveAmplitude(const TResearch& study, const TViolate& segment);
// The strip's whole hint: the aligned description, the pointer's hint, then the kind's name.
std::string SegmentHint(const std::string& alignedDescription, const std::string& pointerHint, int kind);
