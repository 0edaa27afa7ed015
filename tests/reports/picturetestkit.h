#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSet>
#include <QStringList>

#include "core/datetime.h"
#include "gui/chartcanvas.h"
#include "gui/report/pagestore.h"
#include "gui/report/textfit.h"
#include "reports/pictures/printpicture.h"
#include "reports/engine/reportoptions.h"
#include "reports/engine/rootreport.h"
#include "tests/reports/environmentkit.h"
#include "study/signal/timebase.h"
#include "support/textrecorder.h"

// Helpers of the report picture tests: pictures played into images, their texts read back, and
// PNG files for people to look at (pictures/ in the test's working folder).
namespace picturetest {

// The picture played at its own pixels into an image of w x h filled with `fill`, on an image
// that says it has `dpi` dots per inch (playing a picture scales it by the device's resolution
// over its own; that scale is taken back out, as the report pages do).
inline QImage Play(const QPicture& picture, int w, int h, const QColor& fill = QColor(1, 2, 3), int dpi = 96)
{
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(fill);
    QPainter painter(&image);
    const double scale = static_cast<double>(picture.logicalDpiX()) / image.logicalDpiX();
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, picture);
    return image;
}

inline QStringList Texts(const QPicture& picture)
{
    return gui::testing::TextRecorder::Strings(picture);
}

// The texts of a print picture rendered at widthMm x heightMm.
template <class Picture> QStringList RenderedTexts(Picture& picture, double widthMm, double heightMm)
{
    picture.WidthMm = widthMm;
    picture.HeightMm = heightMm;
    picture.Render();
    return Texts(picture.Metafile);
}

inline std::string PicturePath(const std::string& name)
{
    std::filesystem::create_directories("pictures");
    return (std::filesystem::path("pictures") / name).string();
}

// Whether the image holds a saturated colour (the pale tooltip yellow of caption boxes, which
// black-and-white pictures keep too, does not count).
inline bool HasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int high = std::max({ c.red(), c.green(), c.blue() });
            const int low = std::min({ c.red(), c.green(), c.blue() });
            if (high - low > 40)
                return true;
        }
    return false;
}

// A form of the report base with one detail band of `height` (native units) for pictures.
struct PictureForm
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    std::unique_ptr<TRootReport> form;
    gui::ReportBand* detail = nullptr;

    explicit PictureForm(double height)
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        form = std::make_unique<TRootReport>(environment);
        detail = &form->AddBand(gui::BandKind::Detail, QStringLiteral("Detail"));
        detail->Height = height;
    }

    gui::ReportImage& AddImage(double left, double top, double width, double height)
    {
        gui::ReportImage& image = detail->Add<gui::ReportImage>();
        image.SetBounds(left, top, width, height);
        return image;
    }
};

// What a band handler does with a rendered picture: the image keeps its copy.
inline void Place(gui::ReportImage& image, const TPrintPicture& picture, const QPicture& drawn)
{
    image.Picture = drawn;
    image.PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}

// The texts of the pages that do not fit where they print, one described per line ("page N:
// ..."); empty when every text fits. Only those from `fromMm` millimetres rightwards on the paper,
// when a form's part on the left is not the test's.
inline std::string Misfits(const gui::PageStore& pages, double fromMm = 0)
{
    QStringList found;
    for (int i = 0; i < pages.PageCount(); ++i)
        for (const gui::TextMisfit& misfit : gui::FindTextMisfits(pages.Page(i), pages.Page(i).Dpi))
            if (misfit.Box.left() * 25.4 / pages.Page(i).Dpi >= fromMm)
                found
                    << QStringLiteral("page %1: %2").arg(i + 1).arg(gui::DescribeTextMisfit(misfit, pages.Page(i).Dpi));
    return found.join(QLatin1Char('\n')).toStdString();
}

// The misfit texts of a picture played on a `width` x `height` pixel cell at `dpi`, one a line.
inline std::string PictureMisfits(const QPicture& picture, int width, int height, double dpi)
{
    QStringList found;
    const auto paint = [&](QPainter& painter) {
        const double scale = static_cast<double>(picture.logicalDpiX()) / painter.device()->logicalDpiX();
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, picture);
    };
    for (const gui::TextMisfit& misfit : gui::FindTextMisfits(QSize(width, height), dpi, paint))
        found << gui::DescribeTextMisfit(misfit, dpi);
    return found.join(QLatin1Char('\n')).toStdString();
}

// The page drawn on A4 at 150 dpi, written as PNG under `name`.
inline bool SavePage(const gui::StoredPage& stored, const std::string& name)
{
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    page.fill(Qt::white);
    QPainter painter(&page);
    gui::DrawStoredPage(painter, stored, 150);
    painter.end();
    return page.save(QString::fromStdString(PicturePath(name)));
}

// A 22-hour study starting at 10:20:00 on 1 March 2026.
inline TTimeBase Study22h()
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2026, 3, 1, 10, 20, 0, 0);
    study.Kind = 1;
    study.SampleCount = 22 * 900000;
    return study;
}

// A dashed line of `dash` on and `gap` off drawn along row 1 of a white image `width` wide, from
// x = 0 to `to`: the row read back, '#' where it is dark.
inline std::string DashedRow(int width, int to, int dash, int gap)
{
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        gui::TChartCanvas canvas(painter);
        canvas.SetPen(QPen(Qt::black, 1));
        DrawDashedLine(canvas, 0, 1, to, 1, dash, gap);
    }
    std::string drawn;
    for (int x = 0; x < width; ++x)
        drawn += qGray(image.pixel(x, 1)) < 128 ? '#' : '.';
    return drawn;
}

} // namespace picturetest
