#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QFont>

namespace render {

// The strip on report paper: millimetre paper at the device's resolution, drawn with the paper's
// thin pen and text measured as the report pictures measure it (render/paperdraw.h). The traces
// are two pens wide with round ends, the pacemaker channel a quarter of the leads' amplitude; the
// strip has time ticks along the bottom and the beat letters with RR labels along the top; the
// disclosure view walks row by row while a row's zero line keeps half a row from the edges.
struct TStripPrintStyle
{
    int Pen = 1; // the thin line in device pixels
    bool Colored = true; // false: black throughout, and the pacemaker spikes are not drawn again
    bool Labels = true; // the strip's time ticks, beat letters and RR labels
    bool ScreenMode = false; // the counting pass: the paper without its dotted lines
    QFont SmallFont; // the beat letters and RR labels (bold); the ticks take the options' font
    QFont RaisedFont; // the raised "-1" of a rate label
    // The disclosure view brackets the strip of these samples drawn elsewhere; -1 in either: none.
    std::int32_t BracketFirst = -1;
    std::int32_t BracketLast = -1;
};

// What the ECG strip painters show and how: the style record that goes with a TStripScale.
struct TStripOptions
{
    // Leads 1-3 and the pacemaker channel side by side in the strip.
    std::array<bool, 4> Shown { true, true, true, true };
    // One channel folded into rows: lead ActiveLead (0-2), any other value the pacemaker channel.
    bool Disclosure = false;
    int ActiveLead = 0;
    bool ShowPQRST = false; // the wave letters P, Q, R, S, T at each beat
    bool HollowQRS = false; // stretches between beats in the unmarked colour
    bool RRAsHrate = false; // RR labels as beats a minute instead of milliseconds
    bool Zoomed = false; // the zoom box in place of the calibration pulses
    // Paper: 0 none, 1 dots a millimetre apart on the cell lines, 2 millimetre paper, 3 dots with a
    // tick every 5 mm, 4 solid cell lines.
    std::uint8_t GridType = 1;
    int GridStep = 5; // the cell in millimetres; millimetre paper takes cells of 10
    QFont Font; // time ticks, wave letters and boxes; the beat letters of the header in bold
    // Set: the strip on report paper in this style (the report pictures); none: the screen's.
    std::optional<TStripPrintStyle> Print;

    QFont HeaderFont() const
    {
        QFont bold = Font;
        bold.setBold(true);
        return bold;
    }
};

} // namespace render
