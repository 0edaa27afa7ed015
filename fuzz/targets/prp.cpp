// The prepared-report file: read as the program opens it, then every page painted as the preview
// shows it.
#include <QImage>
#include <QPainter>

#include "fuzz/fuzztarget.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportunits.h"
#include "tests/gui/report/commandbytes.h"
#include "tests/gui/report/richpage.h"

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
        // The preview's resolution at 100 % and its deadline, so that a page that would hold up
        // the preview holds up the fuzzing too.
        QImage image(static_cast<int>(gui::ToDevice(page.Size.width(), gui::kDesignDpi)),
            static_cast<int>(gui::ToDevice(page.Size.height(), gui::kDesignDpi)), QImage::Format_RGB32);
        FUZZ_CHECK(!image.isNull());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        gui::DrawStoredPage(painter, page, gui::kDesignDpi, gui::PaintDeadline::After(gui::PageReplayDeadline));
        painter.end();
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
        page.Picture = gui::testing::RichPage();
        store.Add(std::move(page));
    }
    // The families of drawing that once froze the preview, each small enough to paint at once, so
    // that the fuzzing grows them towards the bound.
    using namespace gui::testing;
    return { gui::PreparedReportBytes(store),
        PreparedFileOf({ FarCurvesClipPage(2, 3000), FilledZigzagPage(16), FarCurvesFillPage(2, 3000),
            StretchedPixelPage(300, false), StretchedPixelPage(300, true), LargeLetterPage(200, 300),
            ClippedWideStrokesPage(16, 2), FontChangePerLetterPage(300), FarCurvesThinPenPage(2),
            CombiningMarksPage(300, 40) }) };
}
