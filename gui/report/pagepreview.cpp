/*
 * Shows one page in a scrolled viewport and takes one of two painting routes, chosen by whether
 * the stored page carries commands. A page without them is drawn directly in paintEvent; one with
 * them is rendered to an image on a pool thread. For the latter, paintEvent leads to
 * PaintFilePage, which starts a job when the part in view is neither shown nor under way; the
 * watcher then calls TakePainted, whose update brings the image to the screen. A non-null
 * m_painting marks a job whose result is still awaited, and its flag asks that job to stop.
 */
#include "gui/report/pagepreview.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>

#include "gui/report/pagecommands.h"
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
    // With this object as context, the slot runs in its thread, so TakePainted changes the members
    // without a lock.
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { TakePainted(); });
}

PagePreview::~PagePreview()
{
    // The job captures no pointer to this object, so raising its flag is enough and closing need
    // not wait for it.
    AbandonPainting();
}

QString PagePreview::NotWholeNote()
{
    return QStringLiteral("Страница показана не полностью: ее рисование остановлено через %1 с. Файл отчета "
                          "поврежден или создан не программой комплекса")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(PageReplayDeadline).count());
}

int PagePreview::PageCount() const
{
    return m_pages != nullptr ? m_pages->PageCount() : 0;
}

void PagePreview::SetPages(const PageStore* pages)
{
    // Other pages, or the same rebuilt: nothing painted of the old ones is shown again.
    AbandonPainting();
    m_shown = {};
    m_pages = pages;
    const int count = PageCount();
    const int page = count == 0 ? 0 : (m_page >= 1 && m_page <= count ? m_page : 1);
    const bool changed = page != m_page;
    m_page = page;
    UpdateScrollBars();
    viewport()->update();
    // Emitted last, so a slot sees the new scroll ranges. A rebuilt store that keeps the number
    // gives no signal, though the repaint was asked for above.
    if (changed)
        emit PageChanged(m_page);
}

void PagePreview::SetPageNumber(int number)
{
    if (number < 1 || number > PageCount() || number == m_page)
        return;
    m_page = number;
    UpdateScrollBars();
    // A painting of the previous page is not stopped here; the next paintEvent finds another part
    // wanted and replaces it.
    viewport()->update();
    emit PageChanged(m_page);
}

void PagePreview::SetZoom(int percent)
{
    // The clamp also catches what ZoomFitting returns for a view narrower than its margins, a
    // negative number, which becomes MinZoom.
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
    // Zoom is applied as resolution: 96 dpi at 150 % is 144 dpi. Both painting routes use the same
    // product, so the drawing matches the sheet measured here.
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
    // Rounded down, since rounding up could make the page overflow the view. A page 800 pixels
    // wide at 100 % in a view of 1000 has 980 between the margins: 122.5, so 122.
    return static_cast<int>(std::floor(zoom));
}

void PagePreview::UpdateScrollBars()
{
    // Showing or hiding one bar resizes the viewport (and comes back here through resizeEvent),
    // so each bar reads the viewport's size as it is when the bar is set.
    const QSize page = PagePixels();
    const int width = viewport()->width();
    horizontalScrollBar()->setPageStep(width);
    // A page of 1200 in a viewport of 800 gives a range of 420; at its end the sheet starts at 10
    // - 420 = -410 and ends at 790, leaving the margin of 10.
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
    // The angle is 120 per notch: two notches away from the user give 240, so 2, and the view
    // moves up by 48 pixels.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * ScrollIncrement);
    event->accept();
}

void PagePreview::AbandonPainting()
{
    if (m_painting == nullptr)
        return;
    m_painting->store(true);
    m_painting.reset();
    // Detaches the watcher from the old future, so a result the stopped job still delivers does
    // not reach TakePainted.
    m_watcher.setFuture(QFuture<Painted>());
}

void PagePreview::StartPainting(const Part& wanted)
{
    AbandonPainting();
    // A new flag for each job: the abandoned one keeps its own raised flag, and lowering a shared
    // one would set it going again.
    m_painting = std::make_shared<std::atomic<bool>>(false);
    m_paintingPart = wanted;
    // QPromise can only be moved; the shared pointer lets a copyable lambda hold it.
    auto promise = std::make_shared<QPromise<Painted>>();
    promise->start();
    m_watcher.setFuture(promise->future());
    // The job keeps its own share of the page's commands: the pages may be replaced or the
    // window closed while it runs.
    const StoredPage page = m_pages->Page(m_page - 1);
    const double dpi = ScreenDpi() * m_zoom / 100.0;
    QThreadPool::globalInstance()->start(
        [promise, page, dpi, wanted, commands = m_replayCommands, clock = m_replayClock, abandoned = m_painting] {
            Painted painted { wanted, QImage(wanted.Visible.size(), QImage::Format_RGB32), true, page.Commands };
            painted.Image.fill(Qt::white);
            QPainter painter(&painted.Image);
            // The image starts at the visible part's corner. With the sheet's top at -300 and the
            // visible part's at 0, the shift is -300, and the page's row 300 lands on the image's
            // row 0.
            painter.translate(wanted.Sheet.topLeft() - wanted.Visible.topLeft());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // The time runs from here, not from when the job was queued. The raw flag pointer
            // stays valid because the lambda holds a share of the flag.
            PaintDeadline deadline = PaintDeadline::After(PageReplayDeadline, abandoned.get(), clock);
            deadline.Commands = commands;
            painted.Whole = DrawStoredPage(painter, page, dpi, deadline);
            // The painter must let go of the image before it is moved into the promise.
            painter.end();
            promise->addResult(std::move(painted));
            promise->finish();
        });
}

void PagePreview::TakePainted()
{
    const QFuture<Painted> future = m_watcher.future();
    // Setting an empty future can itself report a finish, so one that brings no result, or comes
    // when no painting is awaited, is ignored.
    if (m_painting == nullptr || future.resultCount() == 0)
        return;
    m_shown = future.result();
    // Cleared before the signal, so that a slot asking Painting() gets false.
    m_painting.reset();
    m_watcher.setFuture(QFuture<Painted>());
    viewport()->update();
    emit PagePainted(m_shown.Whole);
}

void PagePreview::PaintFilePage(QPainter& painter, const Part& wanted)
{
    // Repeated paint events for the same part start nothing new; without this test the update in
    // TakePainted would begin another job endlessly.
    if (!(m_shown.Of == wanted) && !(m_painting != nullptr && m_paintingPart == wanted))
        StartPainting(wanted);
    if (m_shown.Of.Page != wanted.Page || m_shown.Of.Zoom != wanted.Zoom)
        return;
    // What was painted of this page at this zoom stays in place while the part now in view is
    // painted.
    painter.drawImage(m_shown.Of.Visible.topLeft() + (wanted.Sheet.topLeft() - m_shown.Of.Sheet.topLeft()),
        m_shown.Image);
    if (m_shown.Whole)
        return;
    // The clip to the sheet is lifted so that the note can extend past a small page.
    painter.setClipping(false);
    const QRect room = viewport()->rect().adjusted(PageMargin, PageMargin, -PageMargin, -PageMargin);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const int pad = 4;
    const QRect text = painter.fontMetrics().boundingRect(room.adjusted(pad, pad, -pad, -pad), flags, NotWholeNote());
    const QRect box = text.adjusted(-pad, -pad, pad, pad);
    painter.fillRect(box, QColor(255, 255, 225));
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches a pixel beyond the rectangle's width and height, hence the
    // reduction by one.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(text, flags, NotWholeNote());
}

void PagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::gray);
    if (m_page < 1 || m_page > PageCount()) {
        AbandonPainting();
        return;
    }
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
    const StoredPage& shown = m_pages->Page(m_page - 1);
    if (shown.Commands != nullptr) {
        const QRect visible = sheet & viewport()->rect();
        // Scrolling or a tiny view can leave no part to draw, and a painter cannot open on an
        // image of zero size.
        if (!visible.isEmpty())
            PaintFilePage(painter, Part { shown.Commands.get(), m_zoom, sheet, visible });
        return;
    }
    // Turning from a page with commands to one without may leave a job running whose result is no
    // longer wanted.
    AbandonPainting();
    painter.translate(x, y);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawStoredPage(painter, m_pages->Page(m_page - 1), ScreenDpi() * m_zoom / 100.0);
}

} // namespace gui
