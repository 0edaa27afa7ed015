#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "render/bufferedpicture.h"

struct TTimeBase;
class TViolateLists;

// The rules of the trends page that need no widget: the step of its keys and clicks, the target
// of a click on a column, the pointer's hint, the captions of a narrow control column, the scale
// slider's hint, the averaging edit and the horizontal scroll bar after a computation.

// T, the samples one Left or Right key moves and one event column spans: the study length divided
// by the series' value count, rounded to a multiple of 250; 2500 when that is 0 (or there are no
// values).
int TrendStep(int studyLength, int count);

// Where a click on the column starting at sample p of a kind goes: for an event kind (2-19) the
// middle of the first event of the kind's type found sample by sample from p up to p + step
// (excluded), else p itself. Without such an event, p.
std::int32_t TrendClickTarget(const TViolateLists& events, int kind, std::int32_t p, int step);

// The grid's hint at a pointer over a kind's graph: "|Позиция указателя: dd.MM.yyyy hh:mm:ss"
// followed by the value in the kind's unit (kind 21 in whole milliseconds, the signal-unit kinds
// in millivolts with two decimals and a decimal comma, event kinds only over a column); empty
// without a sample.
QString TrendPointerHint(
    int kind, const render::TBufferedPicture::THit& hit, double valueScale, const TTimeBase& study);

// The captions of HystoCheck, HystoLabel and MarkCheck for a trends panel of `panelWidth` pixels:
// shortened with "…" while the controls (panel width - 16) are narrower than 180 pixels.
std::array<QString, 3> TrendPanelCaptions(int panelWidth);

// The scale slider's hint: "%d%%|" of the position's share of the range.
QString TrendSliderHint(int position, int minimum, int maximum);

// The averaging edit's value after a computation of period P for averaging item 0-3: 60, 120,
// P / 250, or the value it holds.
int TrendMeanSeconds(int item, int heldSeconds, int period);

// The horizontal scroll bar over N values of which V are visible: enabled when V < N and rows
// exist; the old position moves with the count (old position x N / old maximum) and stays within
// N - V.
struct TTrendScroll
{
    bool Enabled = false;
    int Position = 0;
    int Maximum = 0; // N
    int Page = 0; // V
};
TTrendScroll TrendScrollAfter(int oldPosition, int oldMaximum, int count, int visible, bool hasRows);
