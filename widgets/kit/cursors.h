#pragma once

#include <QCursor>

// The program's own cursors, registered at start-up under fixed identifiers that the pages and
// painters select them by. They are drawn in code (no image files), each with its hot spot where
// the action happens.
inline constexpr int crMetter = 10; // measuring
inline constexpr int crScroll = 11; // dragging the view
inline constexpr int crZoom = 12;
inline constexpr int crUnzoom = 13;
inline constexpr int crHMetter = 14; // measuring along the time axis
inline constexpr int crVMetter = 15; // measuring along the amplitude axis
inline constexpr int crSMetter = 16; // measuring a segment
inline constexpr int crShift = 17; // moving a mark

// Creates and registers the eight cursors (again after a second call: nothing changes).
void LoadCursors();
// The cursor of an identifier; the arrow for one that is not registered.
QCursor ScreenCursor(int id);
// The caliper's cursor over a part of its drawing (the strip tools' CursorAt): 1 the amplitude
// line, 2 the time line, 3 the segment, anything else the cross.
int CaliperCursor(int part);
