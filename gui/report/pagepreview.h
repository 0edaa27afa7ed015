#pragma once

#include <atomic>
#include <limits>
#include <memory>

#include <QAbstractScrollArea>
#include <QFutureWatcher>
#include <QImage>
#include <QRect>
#include <QSize>

#include "gui/report/pagecommands.h"

namespace gui {

class PageStore;

// Shows one page of a prepared report on grey, scrolled when it is larger than the view. At a
// zoom of 100 % the page has its size on paper on the screen (the screen's logical resolution).
// The pages are the caller's and must outlive the control or be replaced first.
//
// A page read from a file is outside input that may ask for any amount of painting, so it is
// painted away from the window's thread, only the part in view, and its replay stops at
// PageReplayDeadline: the window keeps answering meanwhile, shows what was drawn, and says when
// the page was not drawn whole. Turning the page, zooming, scrolling on or closing the window
// abandons a painting under way. The program's own pages are painted in place.
class PagePreview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int ScrollIncrement = 24; // pixels per arrow key, scroll-bar step or wheel notch
    static constexpr int PageMargin = 10; // grey around the page, in pixels
    static constexpr int MinZoom = 5;
    static constexpr int MaxZoom = 800;

    explicit PagePreview(QWidget* parent = nullptr);
    ~PagePreview() override;

    // Binds the control to `pages` (null: nothing shown). The page number is kept when the new
    // pages have it, else it becomes 1.
    void SetPages(const PageStore* pages);
    const PageStore* Pages() const { return m_pages; }
    int PageCount() const;

    // The page shown, 1-based; 0 without pages. Numbers outside 1 to PageCount are ignored.
    int PageNumber() const { return m_page; }
    void SetPageNumber(int number);

    // The zoom in per cent, held between MinZoom and MaxZoom.
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    // The largest zoom at which the page's width, or the whole page, fits the view.
    void ZoomToWidth();
    void ZoomToFit();

    // The shown page's size on the screen at the current zoom.
    QSize PagePixels() const;

    // Whether the part in view of a page read from a file is still being painted.
    bool Painting() const { return m_painting != nullptr; }
    // Whether what is shown of such a page was drawn whole (false: the note says so).
    bool DrawnWhole() const { return m_shown.Whole; }

    // The note shown over a page whose replay was stopped at its deadline.
    static QString NotWholeNote();
    // Stops the replay of a page read from a file after `commands` of its drawing commands as well
    // as at its deadline, so that a test sees a page cut short on a machine of any speed.
    void SetReplayCommandLimit(std::size_t commands) { m_replayCommands = commands; }
    // The clock the replay's deadline is read from (the steady clock unless a test gives its own).
    void SetReplayClock(PaintDeadline::Clock now) { m_replayClock = now; }

signals:
    void PageChanged(int number);
    // The part in view of a page read from a file has been painted (`whole`: to the end).
    void PagePainted(bool whole);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double ScreenDpi() const;
    QSizeF PageUnits() const; // the shown page's size in native units (A4 without pages)
    int ZoomFitting(bool wholePage) const;
    void UpdateScrollBars();

    // The part of a page that a painting away from the window's thread draws.
    struct Part
    {
        const void* Page = nullptr; // the page's commands
        int Zoom = 0;
        QRect Sheet; // the page in the viewport
        QRect Visible; // the part of it in view
        bool operator==(const Part&) const = default;
    };
    struct Painted
    {
        Part Of;
        QImage Image; // of Of.Visible
        bool Whole = true;
        std::shared_ptr<const void> Page; // held, so that no other page takes its place as Of.Page
    };
    void PaintFilePage(QPainter& painter, const Part& wanted);
    void StartPainting(const Part& wanted);
    void AbandonPainting();
    void TakePainted();

    const PageStore* m_pages = nullptr;
    int m_page = 0;
    int m_zoom = 100;
    Painted m_shown; // the last part painted
    std::shared_ptr<std::atomic<bool>> m_painting; // set to abandon the painting under way
    Part m_paintingPart;
    std::size_t m_replayCommands = std::numeric_limits<std::size_t>::max();
    PaintDeadline::Clock m_replayClock = &std::chrono::steady_clock::now;
    QFutureWatcher<Painted> m_watcher;
};

} // namespace gui
