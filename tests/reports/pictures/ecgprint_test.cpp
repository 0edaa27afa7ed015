/*
 * Renders ECG strips and disclosure views into recorded pictures, then checks them in three ways:
 * by the geometry fields that the set-up fills, by the texts read back from the metafile, and by
 * the pixels of the played image. A test sets the size, centre sample and options on a TEcgPrint,
 * calls Capacity or Render, and only then reads scales, baselines and coordinates, because those
 * calls compute them. Synthetic studies supply the signal through a TStripStudy view, which the
 * pictures point to, so study and view have to outlive the rendering. Some tests render one object
 * twice, since the strip's first and last samples carry over into the disclosure view.
 */
#include "reports/pictures/ecgprint.h"

#include <cmath>
#include <limits>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "gui/paint/textrecorder.h"
#include "tests/reports/picturetestkit.h"
#include "render/strip/striptestkit.h"

namespace {

using picturetest::Play;
using picturetest::Texts;

// The match is exact, so pixels blended with a neighbouring colour do not count. The result is
// therefore good for telling "some" from "none", not for measuring the area of a shape.
int countColour(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

TEST(EcgPrint, ScalesAndRowsOfTheLayouts)
{
    TEcgPrint picture;
    picture.WidthMm = 100;
    picture.HeightMm = 60;
    picture.CenterSample = 1000;
    picture.Capacity(); // the set-up
    // 300 dpi is about 118.1 pixels per centimetre, but the scale comes out as a whole 12 pixels
    // per millimetre. The numbers below follow from it: at 25 mm/s a second takes 300 pixels, and
    // at 250 samples a second one sample takes 1.2 pixels.
    EXPECT_EQ(picture.PixelsPerCmX, 120);
    EXPECT_EQ(picture.SampleToX(1250) - picture.SampleToX(1000), 300); // a second at 25 mm/s
    EXPECT_EQ(picture.SampleToX(1005) - picture.SampleToX(1000), 6); // five samples of 1.2 pixels
    // The centre sample maps to the middle of the picture and back without loss. The two checks
    // after it show that the inverse is not symmetric about the centre: one pixel to the right
    // already gives the next sample, one pixel to the left still gives the centre sample.
    EXPECT_EQ(picture.XToSample(picture.SampleToX(1000)), 1000);
    EXPECT_EQ(picture.XToSample(picture.WidthPx / 2 + 1), 1001); // 0.83 of a sample rounds up
    EXPECT_EQ(picture.XToSample(picture.WidthPx / 2 - 1), 1000); // -0.83 truncates toward zero

    // One layout per row: the channels shown, the view, and the spacing and baselines in pixels
    // that the set-up should give for a height of 720. Index 3 of the leads is the pacemaker
    // channel. A hidden channel keeps baseline 0, as in "lead 2 and pacemaker", where indexes 1
    // and 3 get 240 and 480.
    struct Case
    {
        const char* name;
        bool leads[4];
        bool disclosure;
        bool compact;
        int spacing;
        std::array<int, 4> baselines;
    };
    // A single row has no neighbour to keep a distance from, so its spacing is the largest int
    // rather than 0.
    const int none = std::numeric_limits<int>::max();
    // The spacings follow from the height of 720: two leads stand at its thirds (240 and 480), two
    // compact ones at its quarters (180 and 540), and three leads at 1/6, 1/2 and 5/6 (120, 360,
    // 600). The disclosure view fills only the first baseline, at half the height, even with all
    // channels shown.
    const Case cases[] = {
        { "one lead", { true, false, false, false }, false, false, none, { 360, 0, 0, 0 } },
        { "disclosure", { true, true, true, true }, true, false, 240, { 360, 0, 0, 0 } },
        { "two leads", { true, true, false, false }, false, false, 240, { 240, 480, 0, 0 } },
        { "lead 2 and pacemaker", { false, true, false, true }, false, false, 240, { 0, 240, 0, 480 } },
        { "two leads, compact", { true, true, false, false }, false, true, 360, { 0, 0, 0, 0 } },
        { "three leads", { true, true, true, false }, false, false, 240, { 120, 360, 600, 0 } },
        { "three leads, compact", { true, true, true, false }, false, true, 270, { 90, 360, 630, 0 } },
        { "four channels", { true, true, true, true }, false, false, 120, { 240, 360, 480, 600 } },
        { "nothing shown", { false, false, false, false }, false, false, -5, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        TEcgPrint p;
        p.WidthMm = 100;
        p.HeightMm = 60; // 720 pixels at 300 dpi
        p.Shown = { c.leads[0], c.leads[1], c.leads[2], c.leads[3] };
        p.Disclosure = c.disclosure;
        p.Compact = c.compact;
        // This start value is one that no layout produces. The "nothing shown" case expects it
        // back, which proves that the set-up leaves the spacing alone when there is no row to
        // place.
        p.LeadSpacing = -5;
        p.Capacity();
        EXPECT_EQ(p.HeightPx, 720);
        EXPECT_EQ(p.LeadSpacing, c.spacing) << c.name;
        // The zeros in the table for this case are placeholders; its two baselines are checked
        // here instead. Converting to std::string makes this a comparison of the text, where
        // comparing two char pointers would compare addresses.
        if (c.name == std::string("two leads, compact")) {
            EXPECT_EQ(p.Baselines[0], 180);
            EXPECT_EQ(p.Baselines[1], 540);
        } else {
            EXPECT_EQ(p.Baselines, c.baselines) << c.name;
        }
    }
}

TEST(EcgPrint, ScaleBoxAndIntervalLabels)
{
    // The speed is given in tenths of a millimetre per second: 125 becomes "12,5" with a decimal
    // comma, while 250 becomes a plain "25" without a trailing zero.
    EXPECT_EQ(TEcgPrint::ScaleText(10, 125), QStringLiteral("10 мм/мВ, 12,5 мм/сек"));
    EXPECT_EQ(TEcgPrint::ScaleText(10, 250), QStringLiteral("10 мм/мВ, 25 мм/сек"));
    EXPECT_EQ(TEcgPrint::ScaleText(20, 500), QStringLiteral("20 мм/мВ, 50 мм/сек"));

    TEcgPrint picture;
    picture.WidthMm = 100;
    picture.HeightMm = 40;
    picture.Capacity();
    // The font is built after Capacity, which sets the small font size, and in bold, so that the
    // width measured here is the one IntervalRoom subtracts.
    QFont small = TPrintPicture::PictureFont(picture.SmallFontSize);
    small.setBold(true);
    EXPECT_EQ(picture.SmallFontSize, 30);
    // 200 samples take 200 * 1.2 = 240 pixels, and the width of one digit is held back as
    // clearance. At 4 ms a sample the same interval reads 200 * 4 = 800 ms.
    EXPECT_EQ(picture.IntervalRoom(200), 240 - TPrintPicture::TextWidth(small, QStringLiteral("0")));
    EXPECT_EQ(picture.IntervalLabel(200), QStringLiteral("800мс"));
    // A narrow gap keeps the bare number, a narrower one nothing.
    EXPECT_EQ(picture.IntervalLabel(75), QStringLiteral("300"));
    // 20 samples are 80 ms but only 24 pixels wide, so not even the bare number has room. The
    // label is then an empty string, not a shortened one.
    EXPECT_EQ(picture.IntervalLabel(20), QString());

    picture.RRAsHrate = true;
    bool raised = false;
    // With the rate option on, the same 800 ms are shown as beats per minute: 60000 / 800 = 75.
    // The optional second argument reports that the label has a raised part.
    EXPECT_EQ(picture.IntervalLabel(200, &raised), QStringLiteral("75м"));
    EXPECT_TRUE(raised);
    EXPECT_EQ(picture.IntervalLabel(0), QString()); // no division by zero
}

TEST(EcgPrint, TimeTicksThatStickOutAreLeftOutWithTheirText)
{
    striptest::Study study;
    const render::TStripStudy view = study.View();
    // The start is 09:30:00.000: sample 2500 is 09:30:10.
    for (const int shift : { 0, 60, 130 }) {
        TEcgPrint picture;
        picture.Strip = &view;
        picture.Shown = { true, false, false, false }; // one row, far from the ticks
        picture.WidthMm = 30; // 360 pixels, a second is 300: one whole second at most
        picture.HeightMm = 60;
        // Moving the centre to later samples pushes the mark at sample 2500 toward the left edge:
        // with 1.2 pixels a sample it stands at x = 180, 108 and 24 for the three shifts.
        picture.CenterSample = 2500 + shift;
        picture.Render();
        const int x = picture.SampleToX(2500);
        const int w = picture.TextWidth(QStringLiteral("09:30:10"));
        // The caption is centred on its tick, so half its width has to fit to the left of x. Only
        // the left edge needs testing, as the shifts never move the mark to the right of the
        // middle.
        const bool fits = x - w / 2 >= 0;
        EXPECT_EQ(Texts(picture.Metafile).contains(QStringLiteral("09:30:10")), fits) << shift;
        const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
        const int h = picture.TextHeight();
        // The tick is tied to its caption: the blue pixel near the top of the two text lines at
        // the bottom has to be there exactly when the text is. A tick left without its time, or
        // the reverse, fails here.
        EXPECT_EQ(image.pixelColor(x, picture.HeightPx - 2 * h + 2) == QColor(0, 0, 255), fits) << shift;
    }
}

TEST(EcgPrint, TracesTallerThanTheirRowsKeepOutOfTheRowOfSecondMarks)
{
    // The same beats flat and thirty times their size, every third ventricular: the row of ticks
    // and time captions along the bottom prints alike under both.
    const auto bottomRow = [](double scale) {
        // Noise and baseline wander are switched off so that the beats' scale is the only thing
        // that differs between the two studies. Scale 0 gives the flat reference.
        testsupport::SyntheticOptions options;
        options.Frames = 250 * 20;
        options.PvcEvery = 3;
        options.Scale = scale;
        options.NoiseMv = 0;
        options.WanderMv = 0;
        striptest::Study study(options);
        const render::TStripStudy view = study.View();
        TEcgPrint picture;
        picture.Strip = &view;
        picture.WidthMm = 100;
        picture.HeightMm = 40;
        picture.CenterSample = 250 * 10;
        picture.Render();
        // Without this check two bottom rows that were both blank would also compare equal, and
        // the test would prove nothing.
        EXPECT_TRUE(Texts(picture.Metafile).contains(QStringLiteral("09:30:10")));
        const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
        // The strip compared is two text heights tall and reaches down to the picture's last row
        // of pixels.
        const int top = picture.HeightPx - 2 * picture.TextHeight();
        return image.copy(0, top, image.width(), image.height() - top);
    };
    const QImage flat = bottomRow(0);
    const QImage huge = bottomRow(30);
    // A null image has no rows, so the loops below would find no difference and the test would
    // pass without comparing anything.
    ASSERT_FALSE(flat.isNull());
    int differing = 0;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            differing += flat.pixel(x, y) != huge.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST(EcgPrint, PacedBeatsAreMarkedOnlyWhereTheyHaveSpikes)
{
    striptest::Study study(striptest::PacedOptions(120));
    const render::TStripStudy view = study.View();
    // Calling this with false zeroes the spikes in the shared study itself, and nothing puts them
    // back. The call with true therefore has to come first. The view is made once and is expected
    // to show the changed results.
    const auto navy = [&](bool withOffsets) {
        if (!withOffsets)
            for (int i = 0; i < study.Results->Complexes.Count(); ++i) {
                study.Results->Complexes[i]->AtrialSpike = 0;
                study.Results->Complexes[i]->VentricularSpike = 0;
            }
        TEcgPrint picture;
        picture.Strip = &view;
        // The pacemaker channel, index 3, has to stay hidden here, because the spikes are marked
        // with arrows when that channel is not shown.
        picture.Shown = { false, true, false, false }; // one row in the middle
        picture.WidthMm = 150;
        picture.HeightMm = 60;
        picture.CenterSample = 5000;
        picture.Render();
        // The arrows stand in the top 4 mm, above the curve (whose normal stretches are navy too).
        const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
        // At 12 pixels per millimetre the copied area is 4 * 120 / 10 + 1 = 49 rows high, the
        // extra one taking in the row on the 4 mm line itself.
        return countColour(image.copy(0, 0, picture.WidthPx, 4 * picture.PixelsPerCmY / 10 + 1), QColor(0, 0, 128));
    };
    EXPECT_GT(navy(true), 0);
    EXPECT_EQ(navy(false), 0);
}

TEST(EcgPrint, WithoutASignalThePaperAndThePulsesOnly)
{
    render::TStripStudy nothing;
    for (const bool disclosure : { false, true }) {
        TEcgPrint picture;
        picture.Strip = &nothing;
        picture.Disclosure = disclosure;
        picture.Caption = QStringLiteral("Фрагмент");
        picture.WidthMm = 150;
        picture.HeightMm = 100; // four rows 2 cm apart: room for the pulses
        picture.Render();
        // The whole list is compared, so the check also covers what must be absent: the caption
        // set above appears in neither view, and the disclosure view without a signal prints no
        // text at all.
        EXPECT_EQ(Texts(picture.Metafile),
            disclosure
                ? QStringList {}
                : (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("P") }));
    }
    // A width of zero gives a null picture instead of a failure, even though the height is valid.
    TEcgPrint empty;
    empty.WidthMm = 0;
    empty.HeightMm = 60;
    EXPECT_TRUE(empty.Render().isNull());
}

TEST(EcgPrint, LeadNumbersInTheirPulsesStandClearOfTheGridAndTheTraces)
{
    // The number is centred in the pulse, on the half-centimetre line of the paper, and the
    // traces start at the picture's left edge, through the pulses.
    testsupport::SyntheticOptions beats;
    beats.Frames = 250 * 20;
    striptest::Study study(beats);
    const render::TStripStudy signal = study.View();
    const render::TStripStudy nothing;
    for (const render::TStripStudy* strip : { &nothing, &signal }) {
        for (const double dpi : { 150.0, 300.0, 600.0 }) {
            // The offsets of 0, 60 and 130 samples move the traces sideways beneath the pulses, so
            // the numbers meet different parts of a beat.
            for (const std::int32_t centre : { 250 * 5, 250 * 5 + 60, 250 * 5 + 130 }) {
                SCOPED_TRACE(testing::Message() << (strip == &signal ? "signal" : "none") << ", " << dpi
                                                << " dpi, centre " << centre);
                TEcgPrint picture;
                picture.Strip = strip;
                picture.Resolution = dpi;
                picture.WidthMm = 150;
                picture.HeightMm = 100;
                picture.CenterSample = centre;
                picture.Render();
                // The numbers must be found first. If one were not printed, no misfit could name
                // it and the check below would pass for the wrong reason.
                const QStringList texts = Texts(picture.Metafile);
                for (const char* lead : { "1", "2", "3" })
                    EXPECT_TRUE(texts.contains(QString::fromLatin1(lead))) << lead;
                // Only the numbers are judged: this strip is taller than any form's, so its
                // beat letters and time ticks meet traces that a form's strip keeps clear of.
                const QString misfits = QString::fromStdString(
                    picturetest::PictureMisfits(picture.Metafile, picture.WidthPx, picture.HeightPx, dpi));
                // Misfits come as one text with a line for each, and a line begins with the
                // offending text in «». The pattern is anchored there, so only the texts 1, 2 and
                // 3 count.
                for (const QString& misfit : misfits.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    EXPECT_FALSE(QRegularExpression(QStringLiteral("^«[123]»")).match(misfit).hasMatch())
                        << misfit.toStdString();
            }
        }
    }
}

TEST(EcgPrint, NothingLandsOutsideThePictureCell)
{
    // Beats thirty times their size at 20 mm/mV, every third ventricular, on three leads 10 mm
    // apart: the traces run far beyond the cell in both directions.
    testsupport::SyntheticOptions huge;
    huge.Frames = 250 * 20;
    huge.PvcEvery = 3;
    huge.Scale = 30;
    striptest::Study study(huge);
    const render::TStripStudy view = study.View();
    for (const bool disclosure : { false, true }) {
        TEcgPrint picture;
        picture.Strip = &view;
        picture.Disclosure = disclosure;
        picture.Amplitude = 20;
        picture.WidthMm = 100;
        picture.HeightMm = 30;
        picture.CenterSample = 250 * 10;
        picture.Render();
        // The image is larger than the cell by this margin on all sides, so that drawing beyond
        // the cell lands on pixels that can be examined instead of being cut off by the image's
        // own edge.
        const int margin = 400;
        QImage image(picture.WidthPx + 2 * margin, picture.HeightPx + 2 * margin, QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(std::lround(96 / 0.0254)));
        image.setDotsPerMeterY(image.dotsPerMeterX());
        // A near-black unlikely to be drawn by the picture marks untouched pixels. White would not
        // do, since white paper painted outside the cell would go unnoticed.
        const QColor fill(1, 2, 3);
        image.fill(fill);
        {
            QPainter painter(&image);
            painter.translate(margin, margin);
            // Playing a QPicture scales it by the resolution of the target device. Multiplying by
            // the picture's dpi over the image's dpi cancels that, so one picture unit is one
            // image pixel and the cell rectangle below is right.
            const double scale = static_cast<double>(picture.Metafile.logicalDpiX()) / image.logicalDpiX();
            painter.scale(scale, scale);
            painter.drawPicture(0, 0, picture.Metafile);
        }
        const QRect cell(margin, margin, picture.WidthPx, picture.HeightPx);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != fill)
                    ++(cell.contains(x, y) ? inside : outside);
        // More than half the cell has to be painted, which shows that the picture was played at
        // the expected place and size. Otherwise an empty or misplaced drawing could satisfy the
        // check for the outside.
        EXPECT_GT(inside, picture.WidthPx * picture.HeightPx / 2) << disclosure;
        EXPECT_EQ(outside, 0) << disclosure;
    }
}

TEST(EcgPrint, CapacityIsTheSameInEveryPassAndMatchesWhatIsDrawn)
{
    striptest::Study study(striptest::PacedOptions(120));
    const render::TStripStudy view = study.View();
    for (const double dpi : { 300.0, 600.0 }) {
        for (const bool disclosure : { false, true }) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, disclosure " << disclosure);
            TEcgPrint counting;
            counting.Strip = &view;
            counting.Resolution = dpi;
            // This is the one setting in which the two objects differ. Capacity must not depend on
            // it, or a counting pass would divide the recording differently from the pass that
            // prints.
            counting.ScreenMode = true;
            counting.Disclosure = disclosure;
            counting.WidthMm = 180;
            counting.HeightMm = disclosure ? 120 : 60;
            TEcgPrint printing;
            printing.Strip = &view;
            printing.Resolution = dpi;
            printing.Disclosure = disclosure;
            printing.WidthMm = 180;
            printing.HeightMm = disclosure ? 120 : 60;
            // Capacity is asked for before Render and must not need it: it does the set-up itself,
            // which is also what fills the baselines and the spacing used further down.
            const std::int64_t capacity = printing.Capacity();
            EXPECT_EQ(counting.Capacity(), capacity);
            EXPECT_GT(capacity, 0);
            if (!disclosure) {
                printing.CenterSample = 15000;
                printing.Render();
                // The sample at the right edge may round to the first x past it, where the walk
                // stops.
                const std::int64_t drawn = printing.StripLast - (printing.StripFirst - 1) + 1;
                // One sample of slack is allowed downward only. A strip may show one sample less
                // than promised, but drawing more than the capacity would make neighbouring strips
                // overlap.
                EXPECT_LE(drawn, capacity);
                EXPECT_GE(drawn, capacity - 1);
            } else {
                // Rows of 180 mm at 25 mm/s hold 1,800 samples; the centre row is split in two.
                int rows = 1;
                // The rows are counted outward from the centre one, as long as at least half a
                // spacing is left to the edge. With a height of 1440, a base of 720 and a spacing
                // of 240, the rows above are 480 and 240 and those below 960 and 1200, so five in
                // all.
                const int base = printing.Baselines[0];
                const int spacing = printing.LeadSpacing;
                for (int b = base - spacing; b >= spacing / 2; b -= spacing)
                    ++rows;
                for (int b = base + spacing; printing.HeightPx - b >= spacing / 2; b += spacing)
                    ++rows;
                // Each row may be off by two samples through rounding, and two more are allowed
                // for the whole. Five rows should thus give 9001, give or take 12.
                EXPECT_NEAR(static_cast<double>(capacity), rows * 1800.0 + 1, 2.0 * rows + 2);
            }
        }
    }
}

TEST(EcgPrint, TheDisclosureViewBracketsTheStripDrawnBefore)
{
    striptest::Study study(striptest::PacedOptions(120));
    const render::TStripStudy view = study.View();
    TEcgPrint picture;
    picture.Strip = &view;
    picture.WidthMm = 180;
    picture.HeightMm = 60;
    picture.CenterSample = 15000;
    picture.Render();
    const std::int32_t first = picture.StripFirst;
    const std::int32_t last = picture.StripLast;
    // This has to be checked before the speed changes below, since XToSample converts with the
    // scale of the latest set-up. The strip's first sample is the one after the sample at x = 1.
    EXPECT_EQ(first, picture.XToSample(1) + 1);

    // The same object is used again on purpose: the bracket is drawn from the StripFirst and
    // StripLast that the strip's rendering left in it. A fresh picture would have no span to mark.
    picture.Disclosure = true;
    picture.HeightMm = 120;
    picture.Speed = 125; // the strip's span takes half the width
    picture.Render();
    EXPECT_EQ(picture.StripFirst, first); // carried, not changed by the disclosure view
    EXPECT_EQ(picture.StripLast, last);
    const QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
    const int mm = picture.PixelsPerCmY / 10;
    // The bracket's top lies 7 mm above the middle of the picture. With 12 pixels a millimetre and
    // a height of 1440 that is 720 - 84 = 636. The check two pixels below it hits the upright
    // side, and the ones at the top itself hit the arms.
    const int top = picture.HeightPx / 2 - 7 * mm;
    for (const std::int32_t sample : { first, last }) {
        const int x = picture.SampleToX(sample);
        EXPECT_EQ(image.pixelColor(x, top + 2), QColor(Qt::black)) << sample;
    }
    // The arms point inward.
    EXPECT_EQ(image.pixelColor(picture.SampleToX(first) + mm, top), QColor(Qt::black));
    // The arm at the right end is probed one millimetre to the left and the one at the left end
    // one millimetre to the right, so arms pointing outward would fail.
    EXPECT_EQ(image.pixelColor(picture.SampleToX(last) - mm, top), QColor(Qt::black));
    const QStringList texts = Texts(picture.Metafile);
    EXPECT_TRUE(texts.contains(QStringLiteral("Отведение № 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10 мм/мВ, 12,5 мм/сек")));

    // The lead index counts from zero, so 3 is the pacemaker channel, which has a title of its own
    // instead of a lead number.
    picture.ActiveLead = 3;
    picture.Render();
    EXPECT_TRUE(Texts(picture.Metafile).contains(QStringLiteral("Канал стимулятора")));
}

// For people to look at: the strip and the disclosure view of a paced three-lead study, in colour
// and in black and white at 300 and 600 dpi, alone and on a page of the report engine.
TEST(EcgPrint, PicturesOfTheStripAndTheDisclosureView)
{
    striptest::Study study(striptest::PacedOptions(120));
    const render::TStripStudy view = study.View();
    for (const double dpi : { 300.0, 600.0 }) {
        for (const bool colored : { true, false }) {
            const std::string suffix = "-" + std::to_string(static_cast<int>(dpi)) + (colored ? "-colour" : "-bw");
            TEcgPrint picture;
            picture.Strip = &view;
            picture.Resolution = dpi;
            picture.Colored = colored;
            picture.Caption = QStringLiteral("Фрагмент 1");
            picture.CenterSample = 12000;
            picture.WidthMm = 190;
            picture.HeightMm = 80;
            picture.Render();
            QImage image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
            // The check works both ways: the colour version must contain colour, and the black and
            // white one must contain none.
            EXPECT_EQ(picturetest::HasColour(image), colored);
            EXPECT_TRUE(image.save(QString::fromStdString(picturetest::PicturePath("ecg-strip" + suffix + ".png"))));

            picture.Shown[3] = false; // arrows for the spikes
            picture.RRAsHrate = true;
            picture.Render();
            image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
            EXPECT_TRUE(
                image.save(QString::fromStdString(picturetest::PicturePath("ecg-strip-arrows" + suffix + ".png"))));

            // This rendering keeps the state of the two before it: the strip's span for the
            // bracket, the hidden pacemaker channel and the rates in place of intervals.
            picture.Disclosure = true;
            picture.Speed = 125;
            picture.HeightMm = 120;
            picture.Render();
            image = Play(picture.Metafile, picture.WidthPx, picture.HeightPx, Qt::white);
            EXPECT_EQ(picturetest::HasColour(image), colored);
            EXPECT_TRUE(
                image.save(QString::fromStdString(picturetest::PicturePath("ecg-disclosure" + suffix + ".png"))));
        }
    }

    // On a page: a strip and the disclosure view that brackets it, as the fragment printout puts
    // them.
    picturetest::PictureForm page(2050);
    // The page is laid out in tenths of a millimetre: 1900 by 800 holds the picture of 190 by 80
    // mm set below. The second image starts at 850 and ends at 2050, the height given to the form.
    gui::ReportImage& strip = page.AddImage(0, 0, 1900, 800);
    gui::ReportImage& disclosure = page.AddImage(0, 850, 1900, 1200);
    // The handler captures by reference, so the view, the page and both images must live until
    // Prepare has returned. It takes resolution, colour and pass from the form each time it runs,
    // and renders the strip before the disclosure view so that the latter has a span to bracket.
    page.detail->BeforePrint = [&](gui::ReportBand&, bool&) {
        TEcgPrint picture;
        picture.Strip = &view;
        picture.Resolution = page.form->Dpi();
        picture.Colored = page.form->ColorPrint;
        picture.ScreenMode = page.run.CountingPass;
        picture.CenterSample = 12000;
        picture.WidthMm = 190;
        picture.HeightMm = 80;
        picturetest::Place(strip, picture, picture.Render());
        picture.Disclosure = true;
        picture.Speed = 125;
        picture.HeightMm = 120;
        picturetest::Place(disclosure, picture, picture.Render());
    };
    gui::PageStore store;
    ASSERT_TRUE(page.form->Prepare(300, store));
    // The assertion stops the test here if the count is wrong, because the lines after it read
    // page 0.
    ASSERT_EQ(store.PageCount(), 1);
    const QString texts = Texts(store.Page(0).Picture).join(QString());
    EXPECT_TRUE(texts.contains(QStringLiteral("10 мм/мВ, 25 мм/сек")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Отведение № 1")));
    EXPECT_TRUE(picturetest::SavePage(store.Page(0), "ecg-report-page-300.png"));
}

} // namespace

// An interval whose beats stand on either side of the picture's edge keeps its label only where the
// whole label prints: the edge would cut the rest («1000мс» lost its end at a strip's side).
TEST(EcgPrint, IntervalLabelsKeepClearOfTheLettersBesideThem)
{
    // Intervals of 440 to 520 ms at 25 mm/s: "480мс" fits between the beats' centres but not
    // between their letters. One low row, so that the letters stay on the labels' line.
    for (const double rate : { 115.0, 120.0, 125.0, 130.0, 136.0 }) {
        testsupport::SyntheticOptions options;
        // The interval is 60000 divided by the rate: 125 beats a minute give 480 ms, which is 120
        // samples or 144 pixels between the beats' centres at 300 dpi.
        options.HeartRate = rate;
        striptest::Study study(options);
        const render::TStripStudy view = study.View();
        TEcgPrint picture;
        picture.Strip = &view;
        picture.Shown = { false, false, true, false };
        picture.Amplitude = 5;
        picture.WidthMm = 100;
        picture.HeightMm = 40;
        picture.CenterSample = 2500;
        picture.Render();
        std::vector<QRectF> letters;
        std::vector<QRectF> labels;
        for (const gui::TextRecorder::Text& text : gui::TextRecorder::Read(
                 picture.Metafile, QSize(picture.WidthPx, picture.HeightPx), picture.Metafile.logicalDpiX())) {
            // Texts are sorted by their content alone. A bare number counts as an interval label
            // too, since a narrow gap drops the unit; a time caption with colons converts to 0 and
            // is passed over.
            if (text.text == QStringLiteral("N") || text.text == QStringLiteral("V"))
                letters.push_back(text.box);
            else if (text.text.endsWith(QStringLiteral("мс")) || text.text.toInt() > 0)
                labels.push_back(text.box);
        }
        // These minimums keep the comparison below from passing on empty lists, for instance if
        // all labels were left out for want of room.
        EXPECT_GT(letters.size(), 3U) << rate;
        EXPECT_GT(labels.size(), 3U) << rate;
        for (const QRectF& label : labels)
            for (const QRectF& letter : letters)
                EXPECT_FALSE(label.intersects(letter)) << rate;
    }
}

TEST(EcgPrint, IntervalLabelsThatStickOutAreLeftOut)
{
    striptest::Study study;
    const render::TStripStudy view = study.View();
    int labels = 0;
    // Steps of 10 samples move the beats by 12 pixels at a time across one second, 25 pictures in
    // all, so labels come up to both edges at many different distances.
    for (int shift = 0; shift < 250; shift += 10) {
        TEcgPrint picture;
        picture.Strip = &view;
        picture.Shown = { true, false, false, false };
        picture.WidthMm = 40;
        picture.HeightMm = 40;
        picture.CenterSample = 2500 + shift;
        picture.Render();
        const QSize pixels(picture.WidthPx, picture.HeightPx);
        for (const gui::TextRecorder::Text& text :
            gui::TextRecorder::Read(picture.Metafile, pixels, picture.Metafile.logicalDpiX())) {
            // Only labels with their unit are judged here; bare numbers and other texts are
            // skipped.
            if (!text.text.endsWith(QStringLiteral("мс")))
                continue;
            ++labels;
            EXPECT_GE(text.box.left(), 0) << shift << " " << text.text.toStdString();
            EXPECT_LE(text.box.right(), picture.WidthPx) << shift << " " << text.text.toStdString();
        }
    }
    // Labels are counted over all shifts together, as a single picture may rightly have none. A
    // total of zero would mean that the edge checks never ran.
    EXPECT_GT(labels, 0);
}
