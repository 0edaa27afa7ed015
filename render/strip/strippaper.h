#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include <QFont>
#include <QString>

namespace render {

struct TStripScale;

// The disclosure view's walk on report paper: from `centre` toward the start (direction -1) or
// the end (+1), sample by sample within [lowest, highest], moving to the row above (below) when a
// sample leaves the left (right) edge, and stopping where that row's zero line would come within
// half a row (RowPitch) of the top (bottom). `visit`(sample, x, zero line, newRow) is called for
// every sample placed; on a new row first for the sample before it, placed on the new row, with
// newRow true. Answers the samples placed (the centre counts in both directions).
std::int64_t WalkPaperRows(const TStripScale& scale, std::int64_t lowest, std::int64_t highest, int direction,
    std::int64_t centre, const std::function<void(std::int64_t sample, int x, int baseline, bool newRow)>& visit);

// The gap in pixels of an RR interval (samples) on paper, less the width of "0" in the bold small
// font.
int PaperIntervalRoom(const TStripScale& scale, const QFont& small, int rr);
// The RR label that fits its gap and at most `free` pixels: "800мс" or the rate "75м" (with a
// raised "-1" the width of 6 pixels more, *raised set), else the bare number, else empty; empty
// too for a rate of RR 0.
QString PaperIntervalLabel(const TStripScale& scale, const QFont& small, bool asRate, int rr, bool* raised = nullptr,
    int free = std::numeric_limits<int>::max());

} // namespace render
