#pragma once

#include <array>
#include <cstdint>

#include <QFont>

namespace render {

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

    QFont HeaderFont() const
    {
        QFont bold = Font;
        bold.setBold(true);
        return bold;
    }
};

} // namespace render
