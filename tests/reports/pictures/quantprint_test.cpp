#include "reports/pictures/quantprint.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"

namespace {

using picturetest::Play;
using picturetest::RenderedTexts;
using picturetest::Texts;

// An averaged beat: a QRS spike at the reference sample, a T wave after it, on every lead.
std::unique_ptr<TQuantPicture> beat(int count = 200, int height = -600)
{
    auto image = std::make_unique<TQuantPicture>();
    image->Origin = TQuantPicture::ReferenceSample;
    image->Count = count;
    for (int lead = 0; lead < TQuantPicture::Leads; ++lead)
        for (int i = 0; i < TQuantPicture::Slots; ++i) {
            const double r = std::exp(-std::pow((i - 40) / 3.0, 2));
            const double t = std::exp(-std::pow((i - 110) / 12.0, 2));
            image->Samples[lead][i] = static_cast<std::int16_t>(height * r / (lead + 1) + height / 4 * t);
        }
    return image;
}

TEST(QuantPrint, PaperGeometryFollowsTheResolution)
{
    struct Case
    {
        double dpi;
        int perCm;
    };
    for (const Case& c : { Case { 300, 120 }, Case { 600, 240 }, Case { 96, 40 } })
        EXPECT_EQ(TQuantPaper::PaperPixelsPerCm(c.dpi), c.perCm) << c.dpi;

    struct Leads
    {
        int leads;
        int height;
        int spacing;
        std::array<int, 4> baselines;
    };
    const Leads cases[] = {
        { 1, 480, std::numeric_limits<int>::max(), { 240, 0, 0, 0 } },
        { 2, 480, 240, { 120, 360, 0, 0 } },
        { 3, 720, 240, { 120, 360, 600, 0 } },
        { 3, 600, 120, { 240, 360, 480, 0 } },
    };
    for (const Leads& c : cases) {
        std::array<int, 4> baselines {};
        int spacing = 0;
        TQuantPaper::PlaceLeads(c.leads, c.height, 120, baselines, spacing);
        EXPECT_EQ(spacing, c.spacing) << c.leads << " leads on " << c.height;
        EXPECT_EQ(baselines, c.baselines) << c.leads << " leads on " << c.height;
    }

    // Two leads on 40 mm at 300 dpi: 480 pixels, lead numbers by the pulses at 10 mm/mV; at
    // 20 mm/mV a millivolt is as tall as the spacing and the pulses are left out.
    for (const auto& [amplitude, pulses] : { std::pair { 10, true }, std::pair { 20, false } }) {
        const auto image = beat();
        TQuantPrint picture;
        picture.Study.LeadCount = 2;
        picture.Amplitude = amplitude;
        picture.WidthMm = 60;
        picture.HeightMm = 40;
        picture.Image = image.get();
        picture.Render();
        EXPECT_EQ(picture.PixelsPerCmX, 120);
        EXPECT_EQ(picture.HeightPx, 480);
        EXPECT_EQ(picture.LeadSpacing, 240);
        const QStringList texts = Texts(picture.Metafile);
        EXPECT_EQ(texts.contains(QStringLiteral("1")), pulses) << amplitude;
        EXPECT_EQ(texts.contains(QStringLiteral("2")), pulses) << amplitude;
    }
}

TEST(QuantPrint, MarksStandByTheirCurveAndStayInsideThePicture)
{
    struct Span
    {
        int position;
        int count;
        std::pair<int, int> span;
    };
    for (const Span& c : { Span { 2, 200, { 0, 5 } }, Span { 100, 200, { 96, 103 } }, Span { 198, 200, { 194, 199 } },
             Span { 200, 200, { -1, -1 } }, Span { -1, 200, { -1, -1 } } })
        EXPECT_EQ(TQuantPrint::MarkSpan(c.position, c.count), c.span) << c.position;

    // A tall negative spike on one lead: its curve reaches high, and a mark above it would start
    // above the picture's top.
    const auto image = beat(200, -1000);
    TQuantPrint picture;
    picture.Study.LeadCount = 1;
    picture.WidthMm = 80;
    picture.HeightMm = 40;
    picture.Image = image.get();
    picture.AddMark(40, "R", 1); // above the spike: out of the picture
    picture.AddMark(40, "J", -1); // below it
    picture.AddMark(300, "X", 0); // outside the image
    picture.Render();
    const QStringList texts = Texts(picture.Metafile);
    EXPECT_FALSE(texts.contains(QStringLiteral("R")));
    EXPECT_TRUE(texts.contains(QStringLiteral("J")));
    EXPECT_FALSE(texts.contains(QStringLiteral("X")));

    // The automatic side follows the sign of the sample: a positive sample puts it below.
    const auto flat = beat(200, 0);
    TQuantPrint automatic;
    automatic.Study.LeadCount = 1;
    automatic.WidthMm = 80;
    automatic.HeightMm = 40;
    automatic.Image = flat.get();
    automatic.AddMark(100, "T", 0);
    automatic.Render();
    const auto recorded = gui::testing::TextRecorder::Read(automatic.Metafile);
    const auto mark = std::find_if(recorded.begin(), recorded.end(), [](const auto& t) { return t.text == "T"; });
    ASSERT_NE(mark, recorded.end());
    EXPECT_GT(mark->at.y(), automatic.Baselines[0]);
}

TEST(QuantPrint, AMarkThatAnotherCurveWouldCrossIsLeftOut)
{
    // Lead 2's R wave rises towards lead 1's flat curve: a mark above it meets that curve from
    // some height on, and is then left out on lead 2 while lead 1 keeps it.
    bool crowded = false;
    for (int height = -20; height >= -180; height -= 10) { // 1 mV is 100 units, the leads 2 mV apart
        SCOPED_TRACE(height);
        auto image = std::make_unique<TQuantPicture>();
        image->Origin = TQuantPicture::ReferenceSample;
        image->Count = 200;
        for (int i = 0; i < TQuantPicture::Slots; ++i) {
            image->Samples[0][i] = 0;
            image->Samples[1][i] = static_cast<std::int16_t>(height * std::exp(-std::pow((i - 40) / 3.0, 2)));
        }
        TQuantPrint picture;
        picture.Study.LeadCount = 2;
        picture.WidthMm = 60;
        picture.HeightMm = 40;
        picture.Image = image.get();
        picture.AddMark(40, "R", 1);
        picture.Render();
        const QStringList misfits
            = QString::fromStdString(
                picturetest::PictureMisfits(picture.Metafile, picture.WidthPx, picture.HeightPx, picture.Resolution))
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(misfits.filter(QStringLiteral("«R»")).isEmpty()) << misfits.join(' ').toStdString();
        const qsizetype marks = Texts(picture.Metafile).count(QStringLiteral("R"));

        EXPECT_GE(marks, 1);
        crowded = crowded || marks == 1;
    }
    EXPECT_TRUE(crowded);
}

TEST(QuantPrint, TimeTextsFallBackAsThePictureNarrows)
{
    const TTimeBase study = picturetest::Study22h();
    const auto image = beat();
    QStringList seen;
    for (double width = 120; width >= 5; width -= 1) {
        TQuantPrint picture;
        picture.Study.TimeBase = &study;
        picture.Image = image.get();
        picture.Position = 3600 * 250; // 11:20:00
        picture.WidthMm = width;
        picture.HeightMm = 40;
        picture.Render();
        QString label;
        for (const QString& text : Texts(picture.Metafile))
            if (text.contains(QLatin1Char(':')))
                label = text;
        if (seen.isEmpty() || seen.back() != label)
            seen.append(label);
    }
    EXPECT_EQ(seen, (QStringList { QStringLiteral("Квант: 11:20:00"), QStringLiteral("11:20:00"), QString() }));

    // A count above 512 is taken as 512: the same picture.
    auto many = beat(512);
    TQuantPrint full;
    full.Image = many.get();
    full.WidthMm = 120;
    full.HeightMm = 40;
    full.Render();
    const QImage expected = Play(full.Metafile, full.WidthPx, full.HeightPx);
    many->Count = 100000;
    full.Render();
    EXPECT_EQ(Play(full.Metafile, full.WidthPx, full.HeightPx), expected);

    // An image without samples says so; without an image only the paper.
    auto none = beat(0);
    TQuantPrint empty;
    empty.Image = none.get();
    empty.Caption = QStringLiteral("Пример 1");
    empty.WidthMm = 80;
    empty.HeightMm = 40;
    empty.Render();
    EXPECT_TRUE(Texts(empty.Metafile).contains(QStringLiteral("Нет кванта")));
    EXPECT_TRUE(Texts(empty.Metafile).contains(QStringLiteral("Пример 1")));
    empty.Image = nullptr;
    empty.Render();
    const QStringList paper = Texts(empty.Metafile);
    EXPECT_FALSE(paper.contains(QStringLiteral("Пример 1")));
    EXPECT_FALSE(paper.contains(QStringLiteral("Нет кванта")));
}

TEST(PairPrint, MissingEtalonIsTheZeroLineAndMissingCurrentSaysSo)
{
    const TTimeBase study = picturetest::Study22h();
    const auto current = beat(150);
    TColorTable colors;
    colors.SetColor(43, RgbColor(0, 160, 0));
    TPairPrint pair;
    pair.Colors = &colors;
    pair.Study.TimeBase = &study;
    pair.Study.LeadCount = 3;
    pair.Current = current.get();
    pair.CurrentPosition = 250;
    const QStringList texts = RenderedTexts(pair, 160, 60);
    EXPECT_TRUE(texts.contains(QStringLiteral("Эталон: Нулевой")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Квант: 10:20:01")));
    // The zero line: 2 pens of entry 43 on every lead from sample 0's x over the current
    // complex's length.
    const QImage image = Play(pair.Metafile, pair.WidthPx, pair.HeightPx, Qt::white);
    const int first = pair.WidthPx / 3 - pair.WidthPx / 16;
    const int x0 = static_cast<int>(std::trunc(pair.Speed * -40 * pair.PixelsPerCmX * 4e-5 + pair.WidthPx / 2)) + first
        - pair.WidthPx / 2;
    const int length = static_cast<int>(std::trunc(150 * pair.Speed * pair.PixelsPerCmX * 4e-5));
    for (const int b : { pair.Baselines[0], pair.Baselines[1], pair.Baselines[2] }) {
        EXPECT_EQ(image.pixelColor(x0 + 1, b), QColor(0, 160, 0));
        EXPECT_EQ(image.pixelColor(x0 + length - 1, b), QColor(0, 160, 0));
        EXPECT_NE(image.pixelColor(x0 + length + 1, b), QColor(0, 160, 0));
    }

    TPairPrint noCurrent;
    const auto etalon = beat(150);
    noCurrent.Etalon = etalon.get();
    noCurrent.EtalonPosition = 0;
    noCurrent.Study.TimeBase = &study;
    const QStringList other = RenderedTexts(noCurrent, 160, 60);
    EXPECT_TRUE(other.contains(QStringLiteral("Эталон: 10:20:00")));
    EXPECT_TRUE(other.contains(QStringLiteral("Нет кванта")));

    // Neither: the paper alone.
    TPairPrint neither;
    neither.Caption = QStringLiteral("ST");
    neither.WidthMm = 160;
    neither.HeightMm = 60;
    neither.Study.LeadCount = 1;
    neither.Amplitude = 10;
    neither.Render();
    EXPECT_EQ(Texts(neither.Metafile), QStringList { QStringLiteral("1") });
}

} // namespace
