#pragma once

#include <vector>

#include <QString>

namespace gui {
class PageStore;
struct StoredPage;
} // namespace gui

namespace gallery {

// The texts of a prepared report page that do not fit where they are printed (gui::FindTextMisfits
// at the page's own resolution), described for the index.
std::vector<QString> PageMisfits(const gui::StoredPage& page);

// What keeps the pages of a prepared report from coming back from a prepared-report file as they
// were prepared: the file's refusal, or each page that the preview shows otherwise, pixel for
// pixel, than the page prepared.
std::vector<QString> PreparedFileMisfits(const gui::PageStore& pages);

} // namespace gallery
