#pragma once

#include <optional>
#include <span>

#include <QString>

namespace gui {
class ReportBand;
class ReportForm;
class ReportMemo;
} // namespace gui

// The machinery that the report forms of picked items (rhythmogram strips, RR diagrams, ECG
// fragments, quanta) share besides the page bands of pagebands.h: the heading band that opens
// every page of the form (HeadEveryPage), the data band as a strings band with one line per
// printed unit, the fitting of units of their own heights to the pages, the height of a unit's
// note and the closing band down to the footer.

// Fits units of varying height to the pages, a form's data band printing one unit per line.
// The form sizes each unit's band, hands its height (with the band's frame width where it has
// one) and the estimate of the next unit to Place, and adds the answer to the band's height:
// when the next unit would not fit the rest of the page, the current band takes that rest so
// that the next one starts a new page, and the last band reaches the footer.
class TItemPageFit
{
public:
    // At the form's preparation: the body height of a page, nothing used yet.
    void Start(double usable);

    double Usable() const { return m_usable; }
    double Used() const { return m_used; }
    double Remaining() const { return m_usable - m_used; }

    // A band of `height` prints: the height to stretch it by. `next` is the estimated height of
    // the unit that follows it, none after the last unit. A band that does not fit the rest of
    // the page is moved to the next page by the engine, and is counted there.
    double Place(double height, std::optional<double> next);

private:
    double m_usable = 0;
    double m_used = 0;
};

// The body height of a page of a form: the page length less the heading band (null: none), the
// page footer and header, and the top and bottom margins.
double UsableHeight(const gui::ReportForm& form, const gui::ReportBand* heading);

// The lines a note takes: its lines, plus for each line its width divided (whole division) by
// the memo's width. Nothing for a memo of no width.
int NoteLineCount(std::span<const double> lineWidths, double memoWidth);

// The height of `note` in `memo` at the form's pass (native units): the line height of the
// memo's font times the lines of NoteLineCount, or of the memo's own wrapping where that takes
// more, so that no line of the note is cut off. 0 for an empty note.
double NoteHeight(const gui::ReportForm& form, const gui::ReportMemo& memo, const QString& note);

// The closing band of a form: it takes the rest of the page down to the footer, and prints only
// when that is more than nothing.
void CloseToFooter(const gui::ReportForm& form, gui::ReportBand& band, bool& print);
