// Pictures of the ECG painters written as PNG files into the test's working folder
// (pictures/), for people to look at; the checks here are only that they are drawn.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

#include "formats/signalview.h"
#include "render/strip/ecgview.h"
#include "render/complex/imposeview.h"
#include "render/small/smallview.h"
#include "render/strip/striptestkit.h"

namespace {

// Returns a path relative to the working directory, creating the folder first. An existing folder
// is not an error, so each picture can go through here.
std::string picturePath(const std::string& name)
{
    std::filesystem::create_directories("pictures");
    return (std::filesystem::path("pictures") / name).string();
}

// Header above the strip, as the ECG page shows them.
QImage withHeader(const render::TEcgView& view)
{
    // The image starts uninitialised, so the header and the strip below it have to cover it
    // between them.
    QImage out(view.Width, view.Height + view.Header.height(), QImage::Format_RGB32);
    QPainter p(&out);
    p.drawImage(0, 0, view.Header);
    p.drawImage(0, view.Header.height(), view.Buffer);
    return out;
}

// Looks at every third pixel in both directions and counts distinct colours. A blank picture gives
// 1 and an empty image 0, both short of the 5 needed, while thin lines that fall between the
// sampled pixels are not counted.
bool hasManyColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size() > 4;
}

testsupport::SyntheticOptions options()
{
    testsupport::SyntheticOptions o;
    // Two minutes of signal reach well past the positions shown below, at 20 and 30 seconds.
    o.Frames = kSamplesPerSecond * 120;
    o.PvcEvery = 5;
    return o;
}

TEST(EcgPicturesTest, ThreeLeadStripWithMarks)
{
    striptest::Study study(options());
    render::TEcgView view;
    view.SetSize(1200, 420);
    view.SetHeaderHeight(18);
    view.SetStudy(study.View());
    view.SetGridType(2);
    view.SetShowPQRST(true);
    view.SetShowPacer(false);
    view.SetPosition(kSamplesPerSecond * 30);
    // Selects 200 samples, from 100 to 300 past the position set above.
    study.Selector->SelectInterval(kSamplesPerSecond * 30 + 100, kSamplesPerSecond * 30 + 300);
    view.Tools().CancelTracking(3);
    // The drag goes 120 pixels right and 60 up from the first lead's baseline. Baselines is read
    // after the size and the study are set, and press, move and release have to come in this
    // order.
    view.Tools().MouseDown(500, view.Baselines[0]);
    view.Tools().MouseMove(620, view.Baselines[0] - 60);
    view.Tools().MouseUp();
    view.Tools().CancelTracking(0);

    // The mean time of 20 redraws is only printed, not checked, so a slow machine cannot fail the
    // test.
    const auto start = std::chrono::steady_clock::now();
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i)
        view.Refresh();
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    std::printf("strip redraw: %.2f ms\n", ms);

    EXPECT_TRUE(hasManyColours(view.Buffer));
    EXPECT_TRUE(withHeader(view).save(QString::fromStdString(picturePath("strip.png"))));

    // The same view goes on with its earlier settings. This one is a plain field, so the Refresh
    // below is what makes sure the saved picture shows it.
    view.RRAsHrate = true;
    view.SetGridType(3);
    view.SetGridStep(5);
    view.SetSpeed(250);
    view.Refresh();
    EXPECT_TRUE(withHeader(view).save(QString::fromStdString(picturePath("strip-hr-25mm.png"))));

    // No Refresh follows, so the setters themselves have to bring Buffer up to date before it is
    // saved.
    view.SetDisclosure(true);
    view.SetActiveLead(0);
    EXPECT_TRUE(withHeader(view).save(QString::fromStdString(picturePath("disclosure.png"))));
}

TEST(EcgPicturesTest, PacedStripWithThePacemakerChannel)
{
    testsupport::SyntheticOptions o = options();
    o.Paced = true;
    o.AtrialPacing = true;
    o.PacemakerChannel = true;
    // Replaces the 5 that options() sets.
    o.PvcEvery = 0;
    striptest::Study study(o);
    render::TEcgView view;
    view.SetSize(1000, 420);
    view.SetHeaderHeight(18);
    view.SetStudy(study.View());
    view.SetGridType(1);
    view.SetGridStep(5);
    view.SetPosition(kSamplesPerSecond * 20);
    EXPECT_TRUE(withHeader(view).save(QString::fromStdString(picturePath("paced-pacer-channel.png"))));
    // The two pictures differ in this switch alone.
    view.SetShowPacer(false);
    EXPECT_TRUE(withHeader(view).save(QString::fromStdString(picturePath("paced-arrows.png"))));
}

TEST(EcgPicturesTest, ThumbnailAndSuperimposition)
{
    striptest::Study study(options());
    render::TSmallView small;
    // Held at 1 while the view is set up and released before SetPosition. Buffer is checked right
    // after that call with no explicit paint, so SetPosition has to do the drawing.
    small.UpdateLock = 1;
    small.SetStudy(study.View());
    small.SetSize(220, 120);
    small.SetAllLeads(true);
    small.SetCenterLine(true);
    small.SetLabel(0, QStringLiteral("N 123"));
    small.SetLabel(3, QStringLiteral("09:31:05"));
    small.UpdateLock = 0;
    small.SetPosition(study.Results->Complexes[20]->Position);
    EXPECT_TRUE(hasManyColours(small.Buffer));
    EXPECT_TRUE(small.Buffer.save(QString::fromStdString(picturePath("thumbnail.png"))));

    render::TImposeView impose;
    impose.SetStudy(study.View());
    impose.SetSize(240, 180);
    impose.Amplitude = 10;
    impose.AllLeads = true;
    const TComplexList& beats = study.Results->Complexes;
    for (std::int32_t i = 0; i < beats.Count(); ++i)
        if (beats[i]->Class == 'N')
            impose.AddComplex(beats[i]);
    // Comes after the adds because SetCurrent also takes its complex out of the list, so the beat
    // is not shown twice.
    impose.SetCurrent(beats[21]);
    impose.SetLabel(0, QStringLiteral("Кластер 1"));
    impose.Paint();
    EXPECT_TRUE(hasManyColours(impose.Buffer));
    EXPECT_TRUE(impose.Buffer.save(QString::fromStdString(picturePath("superimposition.png"))));

    impose.Cascade = true;
    impose.CascadeLead = 0;
    // The cascade settings are plain fields and cannot mark the view as changed. The previous
    // Paint cleared the flag, so it is set by hand before painting again.
    impose.Dirty = true;
    impose.Paint();
    EXPECT_TRUE(impose.Buffer.save(QString::fromStdString(picturePath("superimposition-cascade.png"))));
}

} // namespace
