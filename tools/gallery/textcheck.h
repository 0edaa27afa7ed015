#pragma once

#include <vector>

#include <QString>

class QWidget;

namespace gallery {

// A text that its widget cuts: drawn wider (or taller) than the room the widget gives it, so the
// reader sees part of it, or that the widget (or the program before it) shortened with an
// ellipsis.
struct ClippedText
{
    QString Widget; // the widget's class and object name
    QString Text;
    int Needed = 0; // pixels the text takes, along the cut direction
    int Room = 0; // pixels it is given
    bool Elided = false; // drawn shortened: with "…", or cut to its first letters (`Shown`)
    QString Shown; // what was drawn of a text the widget holds whole, cut without an ellipsis
};

// The short forms the program gives on purpose, each a text as it is drawn or, for an entry
// ending in "*", its start: the trends page's and the HRV page's captions beside their controls
// while their panel is narrow, and the trend histogram's axis title of a kind without a
// histogram; and a data folder's path, which the study lists and the patient look-up shorten at its
// start (its end names the folder). Any other text drawn with an ellipsis is a text cut short.
struct IntendedShortForm
{
    QString Text;
    const char* Why;
};
extern const std::vector<IntendedShortForm> kIntendedShortForms;

// The cut texts of `root` and of its descendants that show: labels, push and tool buttons, check
// boxes and radio buttons (also where a control stacked above covers part of them), group box
// titles, the current text of drop-down lists, the sections of header views and the visible cells
// of item views (also those beyond the edge of a view that cannot scroll there), and any text a
// widget paints partly past the edge of what shows of it (its own, or an ancestor's that clips it,
// but for a way a scroll area scrolls). Text a user types (line edits, editable lists) is left out:
// its length is the user's. Measured with each widget's own font and style.
std::vector<ClippedText> FindClippedTexts(const QWidget& root);

// The texts `root` and its descendants that show draw shortened, whoever shortened them (the
// style, or the program to the room it gives): with an ellipsis, but kIntendedShortForms; or, a
// text the widget holds (a label's, a button's, a group box's title, a drop-down list's current
// text, a "text", "title" or "Caption" property), drawn as its first letters alone.
std::vector<ClippedText> FindElidedTexts(const QWidget& root);

// "class 'name': «text» needs N px, has M" for a report line.
QString DescribeClippedText(const ClippedText& clipped);

} // namespace gallery
