// The charts of the pages and report forms drawn on every surface: a widget grab, a 600-dpi
// rectangle of a QPicture, and a 600-dpi PDF. The same layout in chart pixels, the same
// picture scaled. Each is also written as PNG (and the PDF kept) into pictures/ for people to
// look at.
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>

#include "chartkit.h"
#include "gui/paint/colormath.h"
#include "gui/chartpainter.h"
#include "gui/chartwidget.h"

namespace {

using namespace chartkit;

constexpr QSize kChartSize(480, 320);
constexpr double kPaperDpi = 600;
constexpr double kScale = kPaperDpi / kChartDpi;

// What a layout answers, for comparing surfaces.
struct TLaidOut
{
    QRect Plot;
    std::vector<std::tuple<double, double, std::vector<int>, QStringList>> Axes;

    explicit TLaidOut(const TChart& chart)
        : Plot(chart.PlotRect())
    {
        for (const TAxisId id : { TAxisId::Left, TAxisId::Bottom, TAxisId::Right, TAxisId::Top }) {
            const TChartAxis& axis = chart.Axis(id);
            std::vector<int> pixels;
            QStringList texts;
            for (const TAxisLabel& label : axis.Labels()) {
                pixels.push_back(label.Pixel);
                texts << label.Text;
            }
            Axes.emplace_back(axis.Minimum(), axis.Maximum(), pixels, texts);
        }
    }
    bool operator==(const TLaidOut&) const = default;
};

struct TPictureCase
{
    const char* Name;
    std::function<void(TChart&)> SetUp;
    // Places that must show a colour, from the chart as laid out.
    std::function<std::vector<TSample>(const TChart&)> Samples;
};

QColor Qt(TColor color)
{
    return ToQColor(color);
}

std::vector<TSample> HistogramSamples(const TChart& chart)
{
    std::vector<TSample> samples;
    const TChartSeries& bars = chart.Series(0);
    const TChartAxis& v = chart.VerticalAxisOf(bars);
    for (int i = 0; i < bars.Count(); ++i) {
        const int x = chart.BarLeft(bars, i) + chart.BarWidth(bars) / 2;
        samples.push_back({ QPoint(x, (v.ValueToPixel(bars.YValue(i)) + v.StartPixel()) / 2), Qt(bars.Color) });
    }
    return samples;
}

std::vector<TSample> CriteriaSamples(const TChart& chart)
{
    std::vector<TSample> samples;
    const TChartSeries& crit = chart.Series(0);
    const TChartSeries& vkrm = chart.Series(1);
    const TChartAxis& v = chart.LeftAxis();
    for (int k = 0; k < 8; ++k) {
        // The blue bar in front; the yellow one right of it; the lower criterion across it.
        samples.push_back({ QPoint(chart.BarLeft(vkrm, k) + chart.BarWidth(vkrm) / 2,
                                (v.ValueToPixel(kVkrm[k]) + v.StartPixel()) / 2),
            Qt(kBlue) });
        const int right = chart.BarLeft(crit, k) + chart.BarWidth(crit) - 3;
        samples.push_back({ QPoint(right, v.ValueToPixel((kUpper[k] + kLower[k]) / 2)), Qt(kYellow) });
        samples.push_back({ QPoint(right, v.ValueToPixel(kLower[k])), Qt(kLime) });
    }
    return samples;
}

std::vector<TSample> CorrelationSamples(const TChart& chart)
{
    std::vector<TSample> samples;
    const TChartSeries& points = chart.Series(0);
    const TChartSeries& line = chart.Series(1);
    const QPoint a = chart.PointPixel(line, 0), b = chart.PointPixel(line, 1);
    samples.push_back({ a + (b - a) / 4, Qt(kRed) }); // the dashed line crosses it at the means
    // Points well away from the regression lines show whole.
    for (int i = 0; i < points.Count(); i += 7) {
        const QPoint p = chart.PointPixel(points, i);
        const double cross
            = std::abs(double(b.x() - a.x()) * (p.y() - a.y()) - double(b.y() - a.y()) * (p.x() - a.x()));
        if (cross / std::hypot(b.x() - a.x(), b.y() - a.y()) > 25)
            samples.push_back({ p, Qt(kNavy) });
    }
    return samples;
}

std::vector<TSample> SpectraSamples(const TChart& chart)
{
    std::vector<TSample> samples;
    const TChartSeries& front = chart.Series(0);
    for (int i = 10; i + 1 < front.Count(); i += 17) {
        // The divider under a point where the curve runs flat (the outline stays above it).
        const QPoint p = chart.PointPixel(front, i);
        const bool flat = std::abs(chart.PointPixel(front, i - 1).y() - p.y()) <= 1
            && std::abs(chart.PointPixel(front, i + 1).y() - p.y()) <= 1;
        if (flat && p.y() + 4 < chart.PlotRect().bottom())
            samples.push_back({ p + QPoint(0, 3), QColor(128, 128, 128) });
    }
    // The back wall above the front plot, behind every slice's top at the far right.
    samples.push_back(
        { QPoint(chart.PlotRect().right() + chart.Depth() - 3, chart.PlotRect().top() - chart.Depth() + 3),
            Qt(chart.BackWall.Color) });
    return samples;
}

const TPictureCase kCases[] = {
    { "histogram", [](TChart& chart) { SetUpHistogram(chart); }, HistogramSamples },
    { "criteria", [](TChart& chart) { SetUpCriteria(chart); }, CriteriaSamples },
    { "correlation",
        [](TChart& chart) {
            static TCorrelation line;
            SetUpCorrelation(chart, line);
        },
        CorrelationSamples },
    { "spectra-3d", [](TChart& chart) { SetUpSpectra(chart, kChartSize); }, SpectraSamples },
};

// Checks the samples on an image where chart pixel (x, y) covers device pixels from x * scale;
// `slack` lets the colour lie that many device pixels away (a rasteriser's rounding).
void ExpectSamples(const QImage& image, const std::vector<TSample>& samples, double scale, QPoint origin, int slack)
{
    ASSERT_FALSE(samples.empty());
    for (const TSample& s : samples) {
        const QPoint at
            = origin + QPoint(static_cast<int>((s.At.x() + 0.5) * scale), static_cast<int>((s.At.y() + 0.5) * scale));
        bool found = false;
        for (int dy = -slack; dy <= slack && !found; ++dy)
            for (int dx = -slack; dx <= slack && !found; ++dx)
                found = image.pixelColor(at + QPoint(dx, dy)) == s.Color;
        EXPECT_TRUE(found) << "chart pixel (" << s.At.x() << ", " << s.At.y() << ") wants "
                           << s.Color.name().toStdString() << ", has " << image.pixelColor(at).name().toStdString();
    }
}

class ChartPictures : public ::testing::TestWithParam<TPictureCase>
{
};

TEST_P(ChartPictures, SameGeometryOnAWidgetAPictureAndAPdf)
{
    const TPictureCase& c = GetParam();

    // The screen: a widget of the chart's size, grabbed.
    TChartWidget widget;
    c.SetUp(widget.Edit());
    widget.resize(kChartSize);
    const QImage screen = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), kChartSize);
    const TLaidOut onScreen(widget.Chart());
    const std::vector<TSample> samples = c.Samples(widget.Chart());
    {
        SCOPED_TRACE("screen");
        ExpectSamples(screen, samples, 1, QPoint(0, 0), 0);
    }
    EXPECT_TRUE(screen.save(QString::fromStdString(PicturePath(std::string(c.Name) + ".png"))));

    // A 600-dpi rectangle of a QPicture, away from the corner, played back into an image.
    TChart chart;
    c.SetUp(chart);
    const QPoint origin(50, 25); // whole chart pixels, for the PDF raster at 96 dpi
    const QRect target(
        origin, QSize(std::lround(kChartSize.width() * kScale), std::lround(kChartSize.height() * kScale)));
    QPicture picture;
    {
        QPainter painter(&picture);
        PaintChart(painter, target, kPaperDpi, chart);
    }
    EXPECT_EQ(TLaidOut(chart), onScreen);
    QImage paper(target.size() + QSize(100, 50), QImage::Format_RGB32);
    paper.fill(QColor(1, 2, 3));
    {
        QPainter painter(&paper);
        picture.play(&painter);
    }
    {
        SCOPED_TRACE("picture at 600 dpi");
        ExpectSamples(paper, samples, kScale, origin, 0);
    }
    // Nothing outside the target.
    for (int y = 0; y < paper.height(); y += 3)
        for (int x = 0; x < paper.width(); x += 3) {
            if (!target.contains(x, y)) {
                ASSERT_EQ(paper.pixelColor(x, y), QColor(1, 2, 3)) << x << ", " << y;
            }
        }
    EXPECT_TRUE(paper.copy(target).save(QString::fromStdString(PicturePath(std::string(c.Name) + "-600dpi.png"))));

    // A 600-dpi PDF page with the chart at the same place.
    TChart printed;
    c.SetUp(printed);
    const QString pdf = QString::fromStdString(PicturePath(std::string(c.Name) + ".pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(static_cast<int>(kPaperDpi));
        writer.setPageSize(QPageSize(QSizeF(paper.width() / kPaperDpi, paper.height() / kPaperDpi), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PaintChart(painter, target, kPaperDpi, printed);
    }
    EXPECT_EQ(TLaidOut(printed), onScreen);
    ASSERT_GT(QFile(pdf).size(), 1000);
    // Rasterised back at 96 dpi, the page shows the screen's picture.
    const QString rasteriser = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (rasteriser.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed: the PDF's pixels were not compared";
    const QString png = pdf.chopped(4) + QStringLiteral("-pdf");
    ASSERT_EQ(
        QProcess::execute(rasteriser, { "-r", "96", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", pdf, png }),
        0);
    const QImage page = QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    SCOPED_TRACE("PDF at 600 dpi, rasterised at 96");
    ExpectSamples(page, samples, 1, QPoint(std::lround(origin.x() / kScale), std::lround(origin.y() / kScale)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ChartPictures, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<TPictureCase>& info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
