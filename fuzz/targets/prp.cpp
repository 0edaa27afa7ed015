// The prepared-report file: read as the program opens it, then every page painted as the preview
// shows it.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "fuzz/fuzztarget.h"
#include "gui/report/pageimage.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportunits.h"
#include "tests/support/strokesandfills.h"

HOLTER_FUZZ_TARGET(prp)
{
    fuzz::EnsureApplication();
    gui::PageStore pages;
    if (!gui::ParsePreparedReport(input, pages)) {
        FUZZ_CHECK(pages.PageCount() == 0);
        return;
    }
    FUZZ_CHECK(pages.PageCount() >= 1 && pages.PageCount() <= static_cast<int>(gui::PreparedReportMaxPages));
    for (int i = 0; i < pages.PageCount(); ++i) {
        const gui::StoredPage& page = pages.Page(i);
        FUZZ_CHECK(page.Size.width() > 0 && page.Size.height() > 0 && page.Dpi > 0);
        // The preview's resolution at 100 %, so that a page that would take long to show there
        // takes long here too.
        const QImage image = gui::RenderPageImage(page, gui::kDesignDpi);
        FUZZ_CHECK(!image.isNull());
    }
}

HOLTER_FUZZ_SEEDS(prp)
{
    fuzz::EnsureApplication();
    gui::PageStore store;
    for (int n = 0; n < 2; ++n) {
        gui::StoredPage page;
        page.Size = QSizeF(2100, 2970);
        page.Dpi = n == 0 ? 300 : 600;
        QPainter p(&page.Picture);
        testsupport::PaintStrokesAndFills(p);
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30, 128));
        p.drawImage(QRectF(220, 50, 32, 24), image);
        p.drawText(QPointF(10, 180), QStringLiteral("ЧСС 72 уд/мин"));
        p.translate(150, 200);
        p.rotate(30);
        p.setClipRect(QRectF(-20, -20, 60, 30));
        p.setOpacity(0.6);
        QPainterPath path;
        path.moveTo(20, 300);
        path.cubicTo(60, 260, 100, 340, 140, 300);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({ QPointF(0, 230), QPointF(100, 270), QPointF(200, 225) }));
        p.end();
        store.Add(std::move(page));
    }
    return { gui::PreparedReportBytes(store) };
}
