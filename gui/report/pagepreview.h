#pragma once

#include <QAbstractScrollArea>
#include <QSize>

namespace gui {

class PageStore;

// Shows one page of a prepared report on grey, scrolled when it is larger than the view. At a
// zoom of 100 % the page has its size on paper on the screen (the screen's logical resolution).
// The pages are the caller's and must outlive the control or be replaced first.
class PagePreview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int ScrollIncrement = 24; // pixels per arrow key, scroll-bar step or wheel notch
    static constexpr int PageMargin = 10; // grey around the page, in pixels
    static constexpr int MinZoom = 5;
    static constexpr int MaxZoom = 800;

    explicit PagePreview(QWidget* parent = nullptr);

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

signals:
    void PageChanged(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double ScreenDpi() const;
    QSizeF PageUnits() const; // the shown page's size in native units (A4 without pages)
    int ZoomFitting(bool wholePage) const;
    void UpdateScrollBars();

    const PageStore* m_pages = nullptr;
    int m_page = 0;
    int m_zoom = 100;
};

} // namespace gui
