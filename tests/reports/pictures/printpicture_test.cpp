/*
 * Checks the ground the printed pictures share: font and pen sizes per resolution, playback that
 * ignores the target's dpi, and the helpers for label steps, mixed colours and time texts. The
 * static helpers are tested on plain numbers. Drawing and text measuring go through a TAtomPrint,
 * which has to be rendered first, since that is what gives it the font.
 */
#include "reports/pictures/printpicture.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"
#include "reports/pictures/atomprint.h"

namespace {

TEST(PrintPicture, FontIsASixthOfAnInchAtEveryResolution)
{
    struct Case
    {
        double dpi;
        int points;
        int pen;
    };
    for (const Case& c : { Case { 96, 12, 1 }, Case { 300, 37, 2 }, Case { 600, 75, 4 } }) {
        SCOPED_TRACE(c.dpi);
        const double perCm = c.dpi / 2.54;
        EXPECT_EQ(TPrintPicture::FontPointsOf(c.dpi), c.points);
        EXPECT_EQ(TPrintPicture::PenOf(perCm), c.pen);
        const QFont font = TPrintPicture::PictureFont(c.points);
        EXPECT_EQ(font.family(), QStringLiteral("Times New Roman"));
        // Set in pixels, so no desktop DPI turns points into pixels.
        EXPECT_EQ(font.pointSize(), -1);
        EXPECT_EQ(font.pixelSize(), static_cast<int>(std::lround(c.points * 96.0 / 72.0)));
        // Whole points and whole pixels cost some accuracy: at 300 dpi 37 points become 49 pixels
        // where a sixth of an inch is 50, just the 2 % allowed here.
        EXPECT_LE(std::abs(font.pixelSize() - c.dpi / 6) / (c.dpi / 6), 0.02 + 1e-9);
    }
}

TEST(PrintPicture, TextDrawsAlikeOnDevicesOfAnyResolution)
{
    TAtomPrint picture;
    picture.Resolution = 300;
    picture.WidthMm = 60;
    picture.HeightMm = 20;
    picture.SetText(0, QStringLiteral("Ритмограмма"));
    picture.OnBar = [](int, TAtomBar& bar) { bar.Value = 800; };
    picture.LastIndex = 10;
    const QPicture& drawn = picture.Render();
    // The same pixels on an image that says 96 dpi and on one that says 600: the font is in pixels.
    const QImage at96 = picturetest::Play(drawn, picture.WidthPx, picture.HeightPx, Qt::white, 96);
    const QImage at600 = picturetest::Play(drawn, picture.WidthPx, picture.HeightPx, Qt::white, 600);
    EXPECT_EQ(at96.convertToFormat(QImage::Format_RGB32), at600.convertToFormat(QImage::Format_RGB32));
}

TEST(PrintPicture, LabelStepsAndTimeTextsHaveTheirFallbacks)
{
    struct StepCase
    {
        int room;
        int multiple;
        int step;
    };
    // A multiple above 0 rounds the room up to its next whole multiple: 160 by 100 gives 200.
    // Multiple 0 keeps the room as it is, and an empty room still gives a step of 1.
    for (const StepCase& c :
        { StepCase { 30, 100, 100 }, StepCase { 49, 100, 100 }, StepCase { 160, 100, 200 }, StepCase { 130, 0, 130 },
            StepCase { 0, 0, 1 }, StepCase { 7, 1, 7 }, StepCase { 240, 500, 500 }, StepCase { 800, 500, 1000 } })
        EXPECT_EQ(LabelStepOf(c.room, c.multiple), c.step) << c.room << " by " << c.multiple;

    const QColor red(255, 0, 0);
    EXPECT_EQ(NotXorColor(red, Qt::white), red); // over white the pen's own colour
    // Per channel the result is NOT (a XOR b): 255 with 0 gives 0, 153 with 0 gives 102, 153 with
    // 255 gives 153.
    EXPECT_EQ(NotXorColor(QColor(255, 153, 153), QColor(0, 0, 255)), QColor(0, 102, 153));

    TAtomPrint picture;
    picture.Resolution = 300;
    picture.Render(); // sets the font
    const QString prefix = QStringLiteral("Квант: ");
    const QString time = QStringLiteral("10:00:00");
    const int whole = picture.TextWidth(prefix + time);
    const int bare = picture.TextWidth(time);
    // The room must be wider than the text, not equal to it: at exactly `whole` the prefix goes,
    // at exactly `bare` the time goes too.
    EXPECT_EQ(FitTimeText(picture, prefix, time, whole + 1), prefix + time);
    EXPECT_EQ(FitTimeText(picture, prefix, time, whole), time);
    EXPECT_EQ(FitTimeText(picture, prefix, time, bare + 1), time);
    EXPECT_EQ(FitTimeText(picture, prefix, time, bare), QString());
}

} // namespace
