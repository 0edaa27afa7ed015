#pragma once

#include <vector>

#include <QString>

namespace gui {
class PageStore;
struct StoredPage;
} // namespace gui

namespace gallery {

// Printed texts excused from the check, by their text or, for an entry ending in "*", by its
// start; any other misfit on a report page fails the check. They are the labels inside the ECG
// pictures of the quantum forms, which the grid, the lead's baseline or the trace itself run
// through: the lead numbers in their boxes, the QT marks beside the trace, the reference and
// quantum times over the grid. Not mended yet.
inline const std::vector<QString> kExcusedPageTexts = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("J"), QStringLiteral("Tm"), QStringLiteral("T"),
    QStringLiteral("Эталон: *"), QStringLiteral("Квант: *"), QStringLiteral("Текущий: *") };

// The texts of a prepared report page that do not fit where they are printed (gui::FindTextMisfits
// at the page's own resolution), described for the index, the excused ones left out.
std::vector<QString> PageMisfits(const gui::StoredPage& page);

// What keeps the pages of a prepared report from coming back from a prepared-report file as they
// were prepared: the file's refusal, or each page that the preview shows otherwise, pixel for
// pixel, than the page prepared.
std::vector<QString> PreparedFileMisfits(const gui::PageStore& pages);

} // namespace gallery
