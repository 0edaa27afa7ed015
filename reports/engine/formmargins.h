#pragma once

// The margins the report forms share, in the native units of the report bands (tenths of a
// millimetre).

// Between a band's edge and what a form prints in it: 2.91 mm.
inline constexpr double kReportInset = 29.1;
// Between a picture and the note under it: 1.455 mm.
inline constexpr double kReportNoteGap = 14.55;
