#pragma once

#include <vector>

#include <QString>

class QWidget;

namespace gallery {

// A text that its widget cuts: drawn wider (or taller) than the room the widget gives it, so the
// reader sees part of it, or that the widget shortened with an ellipsis.
struct ClippedText
{
    QString Widget; // the widget's class and object name
    QString Text;
    int Needed = 0; // pixels the text takes, along the cut direction
    int Room = 0; // pixels it is given
};

// The cut texts of `root` and of its descendants that show: labels, push and tool buttons, check
// boxes and radio buttons (also where a control stacked above covers part of them), group box
// titles, the current text of drop-down lists, the sections of header views and the visible cells
// of item views (also those beyond the edge of a view that cannot scroll there). Text a user types (line edits,
// editable lists) is left out: its length is the user's. Measured with each widget's own font and style.
std::vector<ClippedText> FindClippedTexts(const QWidget& root);

// "class 'name': «text» needs N px, has M" for a report line.
QString DescribeClippedText(const ClippedText& clipped);

} // namespace gallery
