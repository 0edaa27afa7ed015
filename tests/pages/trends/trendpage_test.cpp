#include "pages/trends/trendpage.h"

#include <gtest/gtest.h>

#include "formats/violate.h"
#include "render/trend/trendkinds.h"
#include "core/format.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
#include "study/signal/timebase.h"
#include "support/studybuilder.h"

namespace {

using THit = render::TBufferedPicture::THit;

THit At(std::int32_t sample, int value, bool hit = true)
{
    THit h;
    h.Hit = hit;
    h.Sample = sample;
    h.Value = value;
    return h;
}

TEST(TrendPage, StepOfKeysAndEventColumns)
{
    struct Case
    {
        int length, count, step;
    };
    const Case cases[] = {
        { 60 * 60 * 250, 60, 15000 }, // a whole hour at one minute: T equals P
        { 21600000, 600, 36000 }, // a day over 600 columns
        { 15000 * 60 + 100, 61, 14750 }, // L / N rounds below P = 15000: T is not P
        { 1000, 600, 2500 }, // rounds to 0
        { 1000, 0, 2500 }, // no values
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrendStep(c.length, c.count), c.step) << c.length << "/" << c.count;
}

TEST(TrendPage, ClickOnAPauseColumnGoesToTheFirstPauseInIt)
{
    TComplexList beats;
    TViolateLists events(beats);
    events.Single = {
        { 15100, 15200, static_cast<std::int16_t>(formats::ViolatePause) }, // before the column
        { 30100, 30300, static_cast<std::int16_t>(formats::ViolateVentricularCouplet) },
        { 31000, 31400, static_cast<std::int16_t>(formats::ViolatePause) }, // the first in it
        { 40000, 40500, static_cast<std::int16_t>(formats::ViolatePause) },
    };
    const int pause = EventTypeToKind(formats::ViolatePause);
    ASSERT_GE(pause, 2);
    EXPECT_EQ(TrendClickTarget(events, pause, 30000, 15000), 31200);
    // A column without a pause keeps its start; so does a kind that is no event.
    EXPECT_EQ(TrendClickTarget(events, pause, 45000, 15000), 45000);
    EXPECT_EQ(TrendClickTarget(events, 0, 30000, 15000), 30000);
    // The couplet is found for its own kind, not the pause.
    EXPECT_EQ(TrendClickTarget(events, EventTypeToKind(formats::ViolateVentricularCouplet), 30000, 15000), 30200);
}

TEST(TrendPage, PointerHintsByKind)
{
    testsupport::BuiltStudy built;
    const TTimeBase study = built.Study->TimeBase();
    const std::string at = "|Позиция указателя: " + core::FormatDateTime("ddddd tt", SampleToDateTime(study, 15000));
    const QString prefix = QString::fromStdString(at);
    struct Case
    {
        int kind;
        int value;
        bool hit;
        const char* tail;
    };
    const Case cases[] = {
        { 0, 72, true, "     Значение: 72 уд/мин" }, { 21, 15, true, "     Значение: 1 мс" }, // tenths of a millisecond
        { 1, 800, false, "     Значение: 800 мс" }, { 24, 12, true, "     Значение: 12%" },
        { 27, 25, true, "     Значение: 0,25 мВ" }, // 100 units per millivolt
        { 44, 300, true, "     Значение: 300 мс2" }, { 49, 120, true, "     Значение: 120 мм рт.ст" },
        { 54, 90, true, "     Значение: 90 усл.ед" }, { 2, 3, true, "     Событий в интервале: 3" },
        { 2, 3, false, "" }, // events only over a column
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrendPointerHint(c.kind, At(15000, c.value, c.hit), 100.0, study), prefix + QString::fromUtf8(c.tail))
            << c.kind;
    EXPECT_EQ(TrendPointerHint(0, At(-1, 72), 100.0, study), QString());
}

TEST(TrendPage, ShortCaptionsBelowA196PixelPanel)
{
    EXPECT_EQ(TrendPanelCaptions(195)[0], "Гистограмма распределен…");
    EXPECT_EQ(TrendPanelCaptions(195)[1], "Диапазонов гистогра…");
    EXPECT_EQ(TrendPanelCaptions(195)[2], "Показать числовые значен…");
    EXPECT_EQ(TrendPanelCaptions(196)[0], "Гистограмма распределения");
    EXPECT_EQ(TrendPanelCaptions(196)[2], "Показать числовые значения");
}

TEST(TrendPage, SliderHintAveragingSecondsAndScrollBar)
{
    EXPECT_EQ(TrendSliderHint(109, 50, 200), "39%|");
    EXPECT_EQ(TrendSliderHint(200, 50, 200), "100%|");
    EXPECT_EQ(TrendMeanSeconds(0, 45, 36000), 60);
    EXPECT_EQ(TrendMeanSeconds(1, 45, 36000), 120);
    EXPECT_EQ(TrendMeanSeconds(2, 45, 36000), 144);
    EXPECT_EQ(TrendMeanSeconds(3, 45, 36000), 45);

    // The position keeps its share of the count and stays within N - V.
    const TTrendScroll moved = TrendScrollAfter(100, 1000, 500, 200, true);
    EXPECT_TRUE(moved.Enabled);
    EXPECT_EQ(moved.Position, 50);
    EXPECT_EQ(moved.Maximum, 500);
    EXPECT_EQ(moved.Page, 200);
    EXPECT_EQ(TrendScrollAfter(900, 1000, 500, 200, true).Position, 300);
    // Everything visible, or no rows: disabled.
    EXPECT_FALSE(TrendScrollAfter(0, 0, 600, 600, true).Enabled);
    EXPECT_FALSE(TrendScrollAfter(0, 0, 1440, 600, false).Enabled);
    EXPECT_EQ(TrendScrollAfter(7, 0, 1440, 600, true).Position, 0);
}

} // namespace
