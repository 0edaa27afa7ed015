#include "gui/report/pagepreview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

PagePreview::PagePreview(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    horizontalScrollBar()->setSingleStep(ScrollIncrement);
    verticalScrollBar()->setSingleStep(ScrollIncrement);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    viewport()->setAutoFillBackground(false);
}

int PagePreview::PageCount() const
{
    return m_pages != nullptr ? m_pages->PageCount() : 0;
}

void PagePreview::SetPages(const PageStore* pages)
{
    m_pages = pages;
    const int count = PageCount();
    const int page = count == 0 ? 0 : (m_page >= 1 && m_page <= count ? m_page : 1);
    const bool changed = page != m_page;
    m_page = page;
    UpdateScrollBars();
    viewport()->update();
    if (changed)
        emit PageChanged(m_page);
}

void PagePreview::SetPageNumber(int number)
{
    if (number < 1 || number > PageCount() || number == m_page)
        return;
    m_page = number;
    UpdateScrollBars();
    viewport()->update();
    emit PageChanged(m_page);
}

void PagePreview::SetZoom(int percent)
{
    m_zoom = std::clamp(percent, MinZoom, MaxZoom);
    UpdateScrollBars();
    viewport()->update();
}

void PagePreview::ZoomToWidth()
{
    SetZoom(ZoomFitting(false));
}

void PagePreview::ZoomToFit()
{
    SetZoom(ZoomFitting(true));
}

double PagePreview::ScreenDpi() const
{
    const int dpi = viewport()->logicalDpiX();
    return dpi > 0 ? dpi : kDesignDpi;
}

QSizeF PagePreview::PageUnits() const
{
    if (m_page >= 1 && m_page <= PageCount())
        return m_pages->Page(m_page - 1).Size;
    return QSizeF(kA4Width, kA4Height);
}

QSize PagePreview::PagePixels() const
{
    const double dpi = ScreenDpi() * m_zoom / 100.0;
    const QSizeF units = PageUnits();
    return QSize(static_cast<int>(std::lround(ToDevice(units.width(), dpi))),
        static_cast<int>(std::lround(ToDevice(units.height(), dpi))));
}

int PagePreview::ZoomFitting(bool wholePage) const
{
    // The view's size without scroll bars: the fitted page must not need them.
    QSize view = maximumViewportSize();
    const QSizeF units = PageUnits();
    const double width = ToDevice(units.width(), ScreenDpi());
    const double height = ToDevice(units.height(), ScreenDpi());
    if (!wholePage && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        // Fitted to its width a page is usually taller than the view, so room is left for the
        // vertical bar.
        view.setWidth(view.width() - verticalScrollBar()->sizeHint().width());
    }
    double zoom = (view.width() - 2.0 * PageMargin) * 100.0 / width;
    if (wholePage)
        zoom = std::min(zoom, (view.height() - 2.0 * PageMargin) * 100.0 / height);
    return static_cast<int>(std::floor(zoom));
}

void PagePreview::UpdateScrollBars()
{
    // Showing or hiding one bar resizes the viewport (and comes back here through resizeEvent),
    // so each bar reads the viewport's size as it is when the bar is set.
    const QSize page = PagePixels();
    const int width = viewport()->width();
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * PageMargin - width));
    const int height = viewport()->height();
    verticalScrollBar()->setPageStep(height);
    verticalScrollBar()->setRange(0, std::max(0, page.height() + 2 * PageMargin - height));
}

void PagePreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void PagePreview::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * ScrollIncrement);
    event->accept();
}

void PagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::gray);
    if (m_page < 1 || m_page > PageCount())
        return;
    const QSize page = PagePixels();
    const QSize view = viewport()->size();
    // A page narrower than the view is centred; a larger one starts at the margin and scrolls.
    const int x = page.width() + 2 * PageMargin <= view.width() ? (view.width() - page.width()) / 2
                                                                : PageMargin - horizontalScrollBar()->value();
    const int y = page.height() + 2 * PageMargin <= view.height() ? (view.height() - page.height()) / 2
                                                                  : PageMargin - verticalScrollBar()->value();
    const QRect sheet(QPoint(x, y), page);
    painter.fillRect(sheet.translated(3, 3), Qt::darkGray);
    painter.fillRect(sheet, Qt::white);
    painter.setClipRect(sheet);
    painter.translate(x, y);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawStoredPage(painter, m_pages->Page(m_page - 1), ScreenDpi() * m_zoom / 100.0);
}

} // namespace gui
