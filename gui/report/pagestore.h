#pragma once

#include <memory>
#include <vector>

#include <QPicture>
#include <QSizeF>

class QPainter;

namespace gui {

class PageCommands;
struct PaintDeadline;

// A prepared page: its drawing in device pixels at the resolution it was prepared at, and its
// size in native units. A page the program prepares holds its drawing as a picture; a page read
// from a prepared-report file holds its checked commands, whose images stay decoded.
struct StoredPage
{
    QPicture Picture;
    QSizeF Size; // native units (0.1 mm)
    double Dpi = 0;
    std::shared_ptr<const PageCommands> Commands; // a page read from a file (Picture then empty)
};

// The pages of a prepared composite report, kept in memory.
class PageStore
{
public:
    void Clear() { m_pages.clear(); }
    void Add(StoredPage page) { m_pages.push_back(std::move(page)); }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const StoredPage& Page(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }

private:
    std::vector<StoredPage> m_pages;
};

// Draws a stored page onto a painter whose device has `dpi` dots per inch, the page's top-left
// corner at the painter's origin: the page keeps its size on paper whatever the two resolutions.
// A page read from a file stops at the deadline: false then, the page not drawn whole.
bool DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi);
bool DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi, const PaintDeadline& deadline);

} // namespace gui
