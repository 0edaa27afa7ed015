#include "render/strip/strippainter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <QPdfWriter>

#include "core/tempfolder.h"
#include "formats/signalview.h"
#include "gui/paint/colormath.h"
#include "render/paintchecks.h"
#include "render/strip/striptestkit.h"

namespace {

using render::TStripOptions;
using render::TStripPainter;
using render::TStripScale;
using render::TStripWalk;
using render::TSurface;

constexpr std::int32_t kPosition = kSamplesPerSecond * 30;
constexpr double kPainterDpis[] = { 96, 600 };

testsupport::SyntheticOptions withPvcs()
{
    testsupport::SyntheticOptions o;
    o.PvcEvery = 5;
    return o;
}

// Three leads in a font of `pixels` drawn without smoothing, so that text pixels keep their colour.
TStripOptions threeLeads(int pixels)
{
    TStripOptions o;
    o.Shown = { true, true, true, false };
    o.Font.setPixelSize(pixels);
    o.Font.setStyleStrategy(QFont::NoAntialias);
    return o;
}

// Runs of columns of `area` holding a pixel of one of the colours; runs closer than `gap` join.
struct InkRun
{
    int First = 0;
    int Last = 0;
    QColor Color;
    double Centre() const { return (First + Last) / 2.0; }
};

std::vector<InkRun> inkRuns(const QImage& image, const QRect& area, const std::vector<QColor>& colors, int gap)
{
    std::vector<InkRun> runs;
    for (int x = area.left(); x <= area.right(); ++x) {
        QColor found;
        for (int y = area.top(); y <= area.bottom() && !found.isValid(); ++y)
            for (const QColor& c : colors)
                if (image.pixelColor(x, y) == c)
                    found = c;
        if (!found.isValid())
            continue;
        if (!runs.empty() && x - runs.back().Last <= gap && runs.back().Color == found)
            runs.back().Last = x;
        else
            runs.push_back({ x, x, found });
    }
    return runs;
}

class StripPainterTest : public ::testing::Test
{
protected:
    striptest::Study study { withPvcs() };
    const render::TSignalFrames signal { &study.Source };
};

// Ten seconds of three leads at 25 mm/s printed at 600 dpi: every beat letter centred over its
// beat, every RR label between its two beats, every lead on its zero line.
TEST_F(StripPainterTest, LettersLabelsAndLeadsLandWhereThePaperScaleSaysAt600Dpi)
{
    const double dpi = 600, perMm = paintcheck::PixelsPerMm(dpi);
    const TSurface surface = TSurface::OfDpi(dpi);
    const TStripOptions options = threeLeads(60);
    const QSize size = paintcheck::PaperSize(dpi, 250, 90);
    const TStripScale scale = TStripScale::Of(surface, size, kPosition, 250, 10, options, signal);
    const TStripPainter painter(study.View(), surface, scale, options);
    const QRect header(40, 10, size.width(), 100);
    const QRect strip(40, 130, size.width(), size.height());
    QImage image(strip.right() + 30, strip.bottom() + 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        const TStripWalk walk = painter.PaintTraces(p, strip);
        painter.PaintHeader(p, header, walk);
    }

    // Where the paper puts a sample: 25 mm a second from the centre.
    const auto xOf = [&](std::int64_t sample) {
        return strip.left() + size.width() / 2 + (sample - kPosition) / double(kSamplesPerSecond) * 25 * perMm;
    };
    const QColor normal = surface.Color(color::ClassNormal);
    const QColor ventricular = surface.Color(color::ClassVentricular);
    const QColor text = ToQColor(kSystemColorFlag | 8);
    const std::vector<InkRun> letters = inkRuns(image, header, { normal, ventricular }, 3);
    const std::vector<InkRun> labels = inkRuns(image, header, { text }, 30);

    const TComplexList& beats = study.Results->Complexes;
    std::vector<const TComplex*> shown;
    for (std::int32_t i = 0; i < beats.Count(); ++i) {
        const double x = xOf(beats[i]->Position);
        if (x > header.left() + 60 && x < header.right() - 60)
            shown.push_back(beats[i]);
    }
    ASSERT_GE(shown.size(), 10u); // about 70 beats a minute
    int ventricularSeen = 0;
    for (const TComplex* beat : shown) {
        const double x = xOf(beat->Position);
        const auto run = std::find_if(
            letters.begin(), letters.end(), [&](const InkRun& r) { return r.First <= x + 40 && r.Last >= x - 40; });
        ASSERT_NE(run, letters.end()) << "no letter over the beat at " << beat->Position;
        EXPECT_NEAR(run->Centre(), x, 8) << beat->Position;
        EXPECT_EQ(run->Color, beat->Class == 'V' ? ventricular : normal) << beat->Position;
        ventricularSeen += beat->Class == 'V';
    }
    EXPECT_GE(ventricularSeen, 1);
    EXPECT_LE(letters.size(), shown.size() + 2); // nothing else but the beats at the edges

    // One label between each pair of neighbours, centred between them, clear of both letters.
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const double a = xOf(shown[i - 1]->Position), b = xOf(shown[i]->Position);
        int found = 0;
        for (const InkRun& label : labels)
            if (label.Centre() > a && label.Centre() < b) {
                ++found;
                EXPECT_NEAR(label.Centre(), (a + b) / 2, 8) << shown[i]->Position;
                EXPECT_GT(label.First, a + 25);
                EXPECT_LT(label.Last, b - 25);
            }
        EXPECT_EQ(found, 1) << "between " << shown[i - 1]->Position << " and " << shown[i]->Position;
    }

    // Three zero lines a whole number of 5 mm cells apart, the middle one half a cell below the
    // middle of the strip; each lead's trace passes through its samples there.
    const int cell = static_cast<int>(5 * perMm);
    const int pitch = (size.height() / 3) / cell * cell;
    EXPECT_EQ(scale.Baselines[1], size.height() / 2 + cell / 2);
    EXPECT_EQ(scale.Baselines[0], scale.Baselines[1] - pitch);
    EXPECT_EQ(scale.Baselines[2], scale.Baselines[1] + pitch);
    const auto inked = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (image.pixelColor(x + dx, y + dy) != QColor(Qt::white))
                    return true;
        return false;
    };
    for (int lead = 0; lead < 3; ++lead)
        for (std::int64_t sample = kPosition - 1000; sample <= kPosition + 1000; sample += 97) {
            const int value = study.Source.Data[sample * study.Source.Channels + lead];
            const double y
                = strip.top() + scale.Baselines[static_cast<std::size_t>(lead)] + (value - 2047) / 400.0 * 10 * perMm;
            EXPECT_TRUE(inked(static_cast<int>(xOf(sample)), static_cast<int>(y)))
                << "lead " << lead + 1 << " sample " << sample;
        }
}

// The whole picture (paper, traces, boxes, header, selection, a caliper reaching past the strip) on
// images and pictures at two resolutions: all of it inside the targets, the same beats at the same
// paper places.
TEST_F(StripPainterTest, PaintsEveryPartOnImagesAndPicturesInsideTheTargets)
{
    study.Selector->SelectInterval(kPosition - 300, kPosition + 100);
    for (bool folded : { false, true }) {
        std::vector<std::size_t> letterCounts;
        for (double dpi : kPainterDpis) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi" << (folded ? " folded" : ""));
            const TSurface surface = TSurface::OfDpi(dpi);
            TStripOptions options = threeLeads(static_cast<int>(11 * dpi / 96));
            options.ShowPQRST = true;
            options.Disclosure = folded;
            const QSize size = paintcheck::PaperSize(dpi, 100, 40);
            const TStripScale scale = TStripScale::Of(surface, size, kPosition, 250, 10, options, signal);
            const TStripPainter painter(study.View(), surface, scale, options);
            const QRect header = paintcheck::TargetIn(QSize(size.width(), 2 * options.Font.pixelSize()));
            const QRect strip(header.bottomLeft() + QPoint(0, 1), size);
            render::TStripCaliperShape caliper;
            caliper.First = QPoint(size.width() / 2, scale.Baselines[0]);
            caliper.Second = QPoint(size.width() - 5, size.height() + 40);
            caliper.Label = QRect(size.width() - 10, size.height() - 5, 200, 60);
            caliper.LineHeight = options.Font.pixelSize();
            caliper.AmplitudeLabel = QStringLiteral("Амплитуда: ");
            caliper.AmplitudeValue = QStringLiteral("1,00 мВ");
            TStripWalk walk;
            const auto paint = [&](QPainter& p) {
                walk = painter.Paint(p, strip, header);
                painter.PaintSelection(p, strip, walk);
                painter.PaintCaliper(p, strip, caliper);
            };
            const QSize imageSize = paintcheck::ImageFor(strip);
            const QRect both = header | strip;
            const QImage direct = paintcheck::Painted(imageSize, paint);
            EXPECT_EQ(paintcheck::ChangedOutside(direct, both), 0);
            EXPECT_TRUE(paintcheck::PaintedRect(direct).contains(strip));
            EXPECT_LE(walk.FirstVisible, kPosition);
            EXPECT_GE(walk.LastVisible, kPosition);
            letterCounts.push_back(walk.Letters.size());

            // The picture keeps the clipping: replayed, it too paints the targets and nothing else.
            const QImage replayed = paintcheck::Replayed(paintcheck::Recorded(paint), imageSize);
            EXPECT_EQ(paintcheck::ChangedOutside(replayed, both), 0);
            EXPECT_TRUE(paintcheck::PaintedRect(replayed).contains(strip));
        }
        EXPECT_EQ(letterCounts[0], letterCounts[1]);
    }
}

// The boxes stand half a centimetre in, the calibration pulse is one millivolt high, at the
// device's scale.
TEST_F(StripPainterTest, BoxesAndCalibrationFollowTheDeviceScale)
{
    for (double dpi : kPainterDpis) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        const TSurface surface = TSurface::OfDpi(dpi);
        const TStripOptions options = threeLeads(static_cast<int>(11 * dpi / 96));
        const QSize size = paintcheck::PaperSize(dpi, 120, 90);
        const TStripScale scale = TStripScale::Of(surface, size, kPosition, 250, 10, options, signal);
        const TStripPainter painter(study.View(), surface, scale, options);
        const QRect target = paintcheck::TargetIn(size);
        const QImage image = paintcheck::Painted(paintcheck::ImageFor(target), [&](QPainter& p) {
            p.fillRect(target, Qt::white);
            painter.PaintBoxes(p, target);
        });
        const int half = static_cast<int>(surface.PixelsPerCmX / 2);
        const QPoint origin = target.topLeft();
        const QColor frame = surface.Color(color::Divider);
        EXPECT_EQ(image.pixelColor(origin + QPoint(half, half)), frame); // the heart-rate box
        EXPECT_EQ(image.pixelColor(origin + QPoint(size.width() - half - 1, half)), frame); // the scale box
        EXPECT_EQ(image.pixelColor(origin + QPoint(size.width() - half, half)), QColor(Qt::white));

        // The pulse of lead 1 rises at a third of a centimetre and is 10 mm (1 mV) high.
        const QColor mark = surface.Color(color::Marks);
        const int px = static_cast<int>(surface.PixelsPerCmX);
        const int rise = px / 3 - 3 + 6;
        const int high = static_cast<int>(10 * paintcheck::PixelsPerMm(dpi));
        const QPoint zero = origin + QPoint(rise, scale.Baselines[0]);
        EXPECT_EQ(image.pixelColor(zero + QPoint(0, -high / 2)), mark);
        EXPECT_EQ(image.pixelColor(zero + QPoint(0, -high)), mark);
        EXPECT_NE(image.pixelColor(zero + QPoint(0, -high - 2)), mark);
        EXPECT_EQ(image.pixelColor(origin + QPoint(px, scale.Baselines[0])), mark);
    }
}

TEST_F(StripPainterTest, PrintsIntoAPdf)
{
    core::TempFolder folder { core::DefaultTempBase() };
    const std::string path = folder.Path() + "/strip.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(600);
        writer.setPageOrientation(QPageLayout::Landscape);
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        const TSurface surface = TSurface::OfDpi(writer.resolution());
        TStripOptions options = threeLeads(60);
        options.ShowPQRST = true;
        const QSize size(page.width(), page.height() - 200);
        const TStripScale scale = TStripScale::Of(surface, size, kPosition, 250, 10, options, signal);
        QPainter p(&writer);
        const TStripWalk walk = TStripPainter(study.View(), surface, scale, options)
                                    .Paint(p, QRect(QPoint(0, 200), size), QRect(0, 0, size.width(), 200));
        EXPECT_GE(walk.Letters.size(), 10u);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    std::ifstream in(path, std::ios::binary);
    char magic[5] = {};
    in.read(magic, 4);
    EXPECT_STREQ(magic, "%PDF");
}

} // namespace
