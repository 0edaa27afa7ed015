// The report pictures drawn for people to look at: each in colour and in black and white at 300
// and 600 dpi, and all of them on a page of the report engine, written as PNG files into
// pictures/ in the test's working folder.
#include <cmath>
#include <functional>
#include <memory>

#include <QPainter>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"
#include "gui/report/pagestore.h"
#include "render/trend/trendpicture.h"
#include "reports/pictures/atomprint.h"
#include "reports/pictures/quantprint.h"
#include "reports/engine/rootreport.h"
#include "reports/pictures/trendprint.h"

namespace {

using picturetest::PicturePath;
using picturetest::Play;
using picturetest::Texts;

// Values of a 22-hour study: a column stands for 122 seconds (61 for every started 12 hours).
constexpr int kColumns = 650;

// A day of heart rate: slower at night, with a range band.
std::unique_ptr<TTrendDesc> heartRate()
{
    auto desc = std::make_unique<TTrendDesc>(true);
    desc->Kind = 1;
    // Has to come before the loop, which writes into the vectors by index and does not grow them.
    desc->SetCount(kColumns);
    for (int j = 0; j < kColumns; ++j) {
        const auto at = static_cast<std::size_t>(j);
        const int rate = 72 + static_cast<int>(14 * std::sin(j / 100.0)) + (j % 37 == 0 ? 25 : 0);
        // Value 0 marks a column without value, from column 5 on in every 97th; its band is filled
        // all the same. At j = 5 the rate is 72, so the value is 0 between a minimum of 64 and a
        // maximum of 87.
        desc->Values[at] = j % 97 == 5 ? 0 : rate;
        desc->Mins[at] = rate - 8 - j % 5;
        desc->Maxs[at] = rate + 10 + j % 7;
    }
    desc->RefHigh = 110;
    desc->RefLow = 50;
    desc->Color = RgbColor(200, 0, 0);
    return desc;
}

// ST deviation in signal units around zero.
std::unique_ptr<TTrendDesc> stDeviation()
{
    auto desc = std::make_unique<TTrendDesc>(false);
    desc->Kind = 2;
    desc->SetCount(kColumns);
    // Columns 351 to 399 are pushed down by 90 to look like an episode of depression: at j = 375
    // the sine gives 53 and the value becomes -37.
    for (int j = 0; j < kColumns; ++j)
        desc->Values[static_cast<std::size_t>(j)]
            = static_cast<int>(60 * std::sin(j / 45.0)) + (j > 350 && j < 400 ? -90 : 0);
    desc->Color = RgbColor(0, 0, 200);
    return desc;
}

// Builds a beat from five bell curves, with R at sample 40. Upward waves are negative samples,
// hence the factor -120, which shrinks to -60 and -40 on leads 2 and 3. `shift` delays the T wave
// by that many samples and moves the whole trace by half as many units: 12 puts T at sample 122
// and adds 6.
std::unique_ptr<TQuantPicture> shiftedBeat(int shift)
{
    auto image = std::make_unique<TQuantPicture>();
    image->Count = 220;
    for (int lead = 0; lead < 3; ++lead)
        for (int i = 0; i < 512; ++i) {
            const double q = -0.15 * std::exp(-std::pow((i - 36) / 2.0, 2));
            const double r = std::exp(-std::pow((i - 40) / 2.5, 2));
            const double s = -0.3 * std::exp(-std::pow((i - 45) / 2.0, 2));
            const double t = 0.3 * std::exp(-std::pow((i - 110 - shift) / 14.0, 2));
            const double p = 0.12 * std::exp(-std::pow((i - 15) / 5.0, 2));
            image->Samples[lead][i] = static_cast<std::int16_t>(-120 * (q + r + s + t + p) / (lead + 1) + shift / 2);
        }
    return image;
}

// Every picture, set up as its form would, for a pass at `dpi`.
struct Pictures
{
    // The pictures below hold plain pointers to this study and to the series and beats after it.
    // They are declared later and so destroyed first, and the object has to stay where it was
    // built.
    TTimeBase study = picturetest::Study22h();
    std::unique_ptr<TTrendDesc> hr = heartRate();
    std::unique_ptr<TTrendDesc> st = stDeviation();
    std::unique_ptr<TQuantPicture> etalon = shiftedBeat(0);
    std::unique_ptr<TQuantPicture> current = shiftedBeat(12);
    TAtomPrint atom;
    TTrendPrint trend;
    TTrendPrint stTrend;
    TTrendPrint scale;
    TQuantPrint quant;
    TPairPrint pair;

    Pictures(double dpi, bool colored)
    {
        for (TPrintPicture* picture :
            std::initializer_list<TPrintPicture*> { &atom, &trend, &stTrend, &scale, &quant, &pair }) {
            picture->Resolution = dpi;
            picture->Colored = colored;
            picture->Study.TimeBase = &study;
        }
        atom.MaxValue = 1990;
        atom.FirstIndex = 0;
        atom.LastIndex = 100000;
        // Every 53rd beat from index 20 on is early and red, and the one after it follows a pause:
        // index 20 has 560, index 21 has 840 + 59 + 500 = 1399, still below MaxValue. Positions
        // advance by a fixed 210 samples, 840 ms at 250 samples a second, whatever the bar's
        // value.
        atom.OnBar = [](int index, TAtomBar& bar) {
            const bool ectopic = index % 53 == 20;
            bar.Value
                = ectopic ? 560 : 840 + static_cast<int>(60 * std::sin(index / 15.0)) + (index % 53 == 21 ? 500 : 0);
            bar.Color = ectopic ? RgbColor(255, 0, 0) : RgbColor(0, 0, 160);
            bar.Position = index * 210;
        };
        atom.SetText(0, QStringLiteral("Ритмограмма"));
        atom.SetText(1, QStringLiteral("10:20:00 - 10:25:00"));
        atom.WidthMm = 190;
        atom.HeightMm = 35;

        trend.Series = hr.get();
        trend.LabelStep = 10;
        trend.SetText(0, QStringLiteral("ЧСС"));
        trend.SetText(1, QStringLiteral("Средняя ЧСС: 74 уд/мин"));
        trend.WidthMm = 190;
        trend.HeightMm = 40;

        stTrend.Series = st.get();
        // The values are signal units, 100 to a millivolt, while the caption promises millivolts.
        stTrend.LabelDivisor = 100;
        stTrend.SetText(0, QStringLiteral("Смещение ST, мВ"));
        stTrend.WidthMm = 190;
        stTrend.HeightMm = 40;

        // Shares the series and the width of `trend`, because its hours have to line up with that
        // curve's columns.
        scale.Series = hr.get();
        scale.ScaleOnly = true;
        scale.WidthMm = 190;
        scale.HeightMm = 6;

        quant.Image = current.get();
        // An hour is 900000 samples at 250 a second, so this beat lies 3 h and 4.9 s after the
        // start of the study.
        quant.Position = 3 * 900000 + 1234;
        quant.ImageColor = RgbColor(0, 0, 0);
        quant.Caption = QStringLiteral("QT 412 мс");
        // The samples fit `current`, built with a shift of 12: Q and R sit on the centres of their
        // waves and Tm on 110 + 12 = 122. The last argument puts a mark above (1) or below (-1)
        // the curve; 0 leaves the side to the sign of the sample.
        quant.AddMark(36, "Q", -1);
        quant.AddMark(40, "R", 0);
        quant.AddMark(46, "J", -1);
        quant.AddMark(122, "Tm", 1);
        quant.AddMark(150, "T", -1);
        quant.WidthMm = 90;
        quant.HeightMm = 60;

        pair.Etalon = etalon.get();
        pair.EtalonPosition = 250 * 600;
        pair.EtalonColor = RgbColor(0, 128, 0);
        pair.Current = current.get();
        pair.CurrentPosition = 5 * 900000;
        pair.CurrentColor = RgbColor(200, 0, 0);
        pair.Caption = QStringLiteral("Депрессия ST 0,2 мВ");
        pair.WidthMm = 160;
        pair.HeightMm = 60;
    }
};

TEST(ReportPictures, EachPictureInColourAndInBlackAndWhiteAt300And600Dpi)
{
    for (const double dpi : { 300.0, 600.0 }) {
        for (const bool colored : { true, false }) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, colour " << colored);
            Pictures all(dpi, colored);
            // Keeps the four passes from overwriting each other's files, as in
            // rhythmogram-300-colour.png and rhythmogram-300-bw.png.
            const std::string suffix = "-" + std::to_string(static_cast<int>(dpi)) + (colored ? "-colour" : "-bw");
            const std::pair<const char*, TPrintPicture*> pictures[]
                = { { "rhythmogram", &all.atom }, { "trend-hr", &all.trend }, { "trend-st", &all.stTrend },
                      { "trend-hours", &all.scale }, { "qt-quantum", &all.quant }, { "st-pair", &all.pair } };
            for (const auto& [name, picture] : pictures) {
                SCOPED_TRACE(name);
                const QPicture* drawn = nullptr;
                // Render is called on the concrete class, so a picture of a new class needs its
                // own branch here; without one `drawn` stays null and the assertion below ends the
                // test.
                if (auto* atom = dynamic_cast<TAtomPrint*>(picture))
                    drawn = &atom->Render();
                else if (auto* trend = dynamic_cast<TTrendPrint*>(picture))
                    drawn = &trend->Render();
                else if (auto* quant = dynamic_cast<TQuantPrint*>(picture))
                    drawn = &quant->Render();
                else if (auto* pair = dynamic_cast<TPairPrint*>(picture))
                    drawn = &pair->Render();
                ASSERT_NE(drawn, nullptr);
                // Quantum paper has a whole number of pixels per centimetre, the others the exact
                // one: at 300 dpi 90 mm of paper are 9 * 120 = 1080 pixels, while the 190 mm
                // rhythmogram is 19 * 118.11, cut to 2244.
                EXPECT_EQ(picture->WidthPx,
                    static_cast<int>(std::trunc(picture->WidthMm * 0.1
                        * (dynamic_cast<TQuantPaper*>(picture) != nullptr ? TQuantPaper::PaperPixelsPerCm(dpi)
                                                                          : dpi / 2.54))));
                // The canvas is set only while Render runs; afterwards nothing can draw into the
                // finished picture through it.
                EXPECT_EQ(picture->Canvas, nullptr);
                const QImage image = Play(*drawn, picture->WidthPx, picture->HeightPx, Qt::white);
                // Works both ways: a colour pass without any colour fails just as a black and
                // white pass with some does.
                EXPECT_EQ(picturetest::HasColour(image), colored);
                EXPECT_TRUE(image.save(QString::fromStdString(PicturePath(name + suffix + ".png"))));
            }
        }
    }
}

TEST(ReportPictures, OnAPageOfTheReportEngine)
{
    picturetest::PictureForm page(1900);
    TRootReport& form = *page.form;
    // Rhythmogram, heart-rate trend with its hour scale, ST trend, then the two quanta side by side.
    gui::ReportImage& atom = page.AddImage(0, 0, 1900, 350);
    // Places and sizes are in tenths of a millimetre and match the sizes set in Pictures: 1900 by
    // 400 for 190 by 40 mm. The scale begins at 770, where the trend ends, so the hours stand
    // right under the curve.
    gui::ReportImage& trend = page.AddImage(0, 370, 1900, 400);
    gui::ReportImage& scale = page.AddImage(0, 770, 1900, 60);
    gui::ReportImage& st = page.AddImage(0, 850, 1900, 400);
    gui::ReportImage& quant = page.AddImage(0, 1270, 900, 600);
    gui::ReportImage& pair = page.AddImage(950, 1270, 950, 600);
    // Lives outside the handler, so the drawn set stays alive after the handler returns, until the
    // next pass replaces it.
    std::unique_ptr<Pictures> pictures;
    // Resolution and colour are read from the form when the band is about to print, which lets one
    // handler serve both passes.
    page.detail->BeforePrint = [&](gui::ReportBand&, bool&) {
        pictures = std::make_unique<Pictures>(form.Dpi(), form.ColorPrint);
        Pictures& p = *pictures;
        picturetest::Place(atom, p.atom, p.atom.Render());
        picturetest::Place(trend, p.trend, p.trend.Render());
        picturetest::Place(scale, p.scale, p.scale.Render());
        picturetest::Place(st, p.stTrend, p.stTrend.Render());
        picturetest::Place(quant, p.quant, p.quant.Render());
        // Must precede Render, which works out the pixel size: the place on the page is 95 mm
        // wide, not the 160 mm set by the constructor.
        p.pair.WidthMm = 95;
        picturetest::Place(pair, p.pair, p.pair.Render());
    };
    for (const double dpi : { 300.0, 600.0 }) {
        page.run.Resolution = dpi;
        // A new store for each pass, so the page count below covers this pass alone.
        gui::PageStore store;
        ASSERT_TRUE(form.Prepare(dpi, store));
        ASSERT_EQ(store.PageCount(), 1);
        // Texts of two scripts come as several runs.
        const QString all = Texts(store.Page(0).Picture).join(QString());
        EXPECT_TRUE(all.contains(QStringLiteral("Ритмограмма")));
        EXPECT_TRUE(all.contains(QStringLiteral("Средняя ЧСС: 74 уд/мин")));
        EXPECT_TRUE(all.contains(QStringLiteral("Депрессия ST 0,2 мВ")));
        EXPECT_TRUE(
            picturetest::SavePage(store.Page(0), "report-page-" + std::to_string(static_cast<int>(dpi)) + ".png"));
    }
}

} // namespace
