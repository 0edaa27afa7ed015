/*
 * Moves a simulated pointer across an ECG strip and checks what it picks up: a beat's extent, a
 * peak or dip between beats, or nothing. Samples go into a hand-built study, which is opened and
 * laid out in a view; pixel positions then come from the view's own conversions, so the
 * expectations follow its scale. The pointer object works on the same study and view and leaves
 * its answer in public fields that the tests read after a tracking call. The call's return value
 * is a separate signal: whether a repaint is due.
 */
#include "pages/ecg/ecgpointer.h"

#include <cstdlib>

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

#include <gtest/gtest.h>

#include "ecgstudy.h"
#include "render/strip/ecgview.h"
#include "study/recognize/beats/selector.h"

namespace {

using testsupport::HandStudy;

constexpr std::int32_t kBefore = 5000; // beats, extents position - 40 .. + 90
// The beats cover 4960 to 5090 and 5960 to 6090, so kPeak is 410 samples clear of the nearer
// extent.
constexpr std::int32_t kAfter = 6000;
constexpr std::int32_t kPeak = 5500; // between them

// Two beats with a flat gap, where a test puts peaks and dips on lead 1; leads 2 and 3 hidden.
class EcgPointerTest : public ::testing::Test
{
protected:
    void open(std::int32_t centre = kPeak)
    {
        hand.AddBeat(kBefore);
        // The 250 is what the hint test reads back as an RR interval of 1000 ms (250 samples of 4
        // ms); it does not follow from the 1000 samples between the two beats.
        hand.AddBeat(kAfter, 250);
        hand.Open();
        testsupport::SetUpView(view, *hand.Study, centre);
        view.SetShowLead2(false);
        view.SetShowLead3(false);
    }

    // A peak of `height` at kPeak and a dip as deep `after` samples later, then the view opened.
    void openPeakAndDip(std::int32_t after, std::int32_t height)
    {
        hand.Set(kPeak, 0, height);
        hand.Set(kPeak + after, 0, -height);
        open();
    }

    QPoint point(std::int32_t sample, int lead = 0) const
    {
        // Samples are interleaved by lead and `lead` counts from zero: with three leads, sample
        // 5500 of the first lead is at index 16500.
        const std::int32_t value = hand.Samples[static_cast<std::size_t>(sample * hand.Leads + lead)];
        return QPoint(view.SampleToX(sample), view.LeadValueToY(value, lead));
    }

    bool track(const QPoint& at, bool blocked = false) { return pointer.TrackPointer(at.x(), at.y(), false, blocked); }

    HandStudy hand;
    render::TEcgView view;
    // Declared last because it binds to the study and the view, which must be constructed before
    // it.
    TEcgPointer pointer { *hand.Study, view };
};

TEST_F(EcgPointerTest, ACandidatePeakIsTakenBelowSixteenSummedPixels)
{
    openPeakAndDip(6, 200);
    const QPoint peak = point(kPeak);
    const QPoint dip = point(kPeak + 6);
    // Screen y grows downward, so the sign is taken from the two points. Moving away from the dip
    // keeps it from becoming the nearer candidate.
    const int away = peak.y() > dip.y() ? 1 : -1; // further from the dip
    struct Case
    {
        int dx, dy;
        bool taken;
    };
    // The limit applies to |dx| + |dy|: 3 + 12 = 15 is taken, 3 + 13 = 16 is not. dx stays small
    // so that the horizontal search window does not decide the result.
    for (const Case c : { Case { 0, 15, true }, Case { 0, 16, false }, Case { 3, 12, true }, Case { 3, 13, false },
             Case { -2, 13, true }, Case { -2, 14, false } }) {
        const QPoint at(peak.x() + c.dx, peak.y() + away * c.dy);
        track(at);
        EXPECT_EQ(pointer.Highlighted, c.taken) << c.dx << " " << c.dy;
        // After a miss the hover sample may still hold an earlier hit, so the remaining fields say
        // nothing about this case.
        if (!c.taken)
            continue;
        EXPECT_TRUE(pointer.Candidate);
        EXPECT_FALSE(pointer.OverComplex);
        EXPECT_EQ(pointer.HoverSample, kPeak);
        EXPECT_EQ(pointer.HighlightRect, QRect(peak - QPoint(8, 8), peak + QPoint(8, 8)));
        EXPECT_TRUE(pointer.Hint.endsWith("     <Пробел> - быстрое меню")) << "an insertion is possible";
    }
}

TEST_F(EcgPointerTest, TheMinimumWinsATieWithTheMaximum)
{
    openPeakAndDip(4, 40);
    const QPoint high = point(kPeak);
    const QPoint low = point(kPeak + 4);
    // Integer division can put the midpoint a pixel nearer to one end; the assertion below stops
    // the test if rounding has broken the tie.
    const QPoint middle((high.x() + low.x()) / 2, (high.y() + low.y()) / 2);
    const auto distance = [&](const QPoint& p) { return std::abs(p.x() - middle.x()) + std::abs(p.y() - middle.y()); };
    ASSERT_EQ(distance(high), distance(low));
    track(middle);
    ASSERT_TRUE(pointer.Highlighted);
    EXPECT_EQ(pointer.HoverSample, kPeak + 4);

    const int towardHigh = high.y() > middle.y() ? 1 : -1;
    track(middle + QPoint(0, towardHigh));
    EXPECT_EQ(pointer.HoverSample, kPeak) << "the maximum strictly nearer";
}

TEST_F(EcgPointerTest, ThePeakSearchStaysWithinFourPixelsOfThePointer)
{
    hand.Set(kPeak, 0, 200);
    hand.Set(kAfter + 88, 0, 200); // inside the later beat's extent, near its end
    open();
    const QPoint peak = point(kPeak);
    // A distance of 10 would pass the summed limit of 16, so this miss can only come from the
    // narrower horizontal search.
    track(peak + QPoint(10, 0));
    EXPECT_FALSE(pointer.Highlighted) << "10 pixels off, but outside the search";
    track(peak + QPoint(3, 0));
    EXPECT_TRUE(pointer.Highlighted);

    // Right of a beat: the search starts after its extent, so the beat's own peak is no candidate.
    const QPoint inside = point(kAfter + 88);
    // Sample 6094 is four past the extent's end and six from the peak. Using the peak's own y
    // rules out vertical distance as the cause of the miss.
    track(QPoint(view.SampleToX(kAfter + 94), inside.y()));
    EXPECT_FALSE(pointer.OverComplex);
    EXPECT_FALSE(pointer.Highlighted);
}

TEST_F(EcgPointerTest, TheComplexUnderThePointerIsFramedOverItsExtent)
{
    open();
    const int x = view.SampleToX(kBefore);
    EXPECT_TRUE(track(QPoint(x, 40))) << "shown: repaint";
    EXPECT_TRUE(pointer.Highlighted);
    EXPECT_TRUE(pointer.OverComplex);
    EXPECT_FALSE(pointer.Candidate);
    EXPECT_EQ(pointer.HoverSample, kBefore);
    // The frame runs from sample 4960 to 5090 and spans the strip's height less 3 pixels at top
    // and bottom, wherever in the beat the pointer is.
    EXPECT_EQ(pointer.HighlightRect,
        QRect(QPoint(view.SampleToX(kBefore - 40), 3), QPoint(view.SampleToX(kBefore + 90), view.Height - 3)));
    EXPECT_TRUE(pointer.Hint.endsWith("     <Пробел> - быстрое меню")) << "a retype is possible";
    EXPECT_FALSE(track(QPoint(x + 1, 41))) << "the same highlight: no repaint";
    EXPECT_TRUE(track(QPoint(view.SampleToX(kPeak), 40))) << "hidden: repaint";
    EXPECT_FALSE(pointer.Highlighted);
    EXPECT_EQ(pointer.HoverSample, kBefore) << "kept after the highlight goes";
}

TEST_F(EcgPointerTest, NothingIsHighlightedUnderAToolASelectionOrAModalWindow)
{
    open();
    const QPoint over(view.SampleToX(kBefore), 40);
    track(over, true);
    EXPECT_FALSE(pointer.Highlighted) << "a modal window";
    // Each blocking condition is lifted before the next is set, so a miss has one cause. The final
    // hit at the same point shows that the position itself was good.
    view.Tools().ToolMode = 3;
    track(over);
    EXPECT_FALSE(pointer.Highlighted) << "the caliper";
    view.Tools().ToolMode = 0;
    hand.Study->Selection->SelectInterval(100, 200);
    track(over);
    EXPECT_FALSE(pointer.Highlighted) << "selected intervals";
    hand.Study->Selection->Clear();
    track(over);
    EXPECT_TRUE(pointer.Highlighted);
}

TEST_F(EcgPointerTest, HintsGiveThePointersTimeAndTheComplexDetails)
{
    open();
    // Sample 5500 at 250 samples a second is 22 seconds into the recording, hence the :22 in the
    // expected time.
    track(QPoint(view.SampleToX(kPeak), 40));
    EXPECT_EQ(pointer.Hint.toStdString(),
        "|Позиция указателя: 05.03.2024 09:30:22     <Shift> - прокрутка     <Ctrl> - измеритель     <Alt> - "
        "увеличение");
    EXPECT_FALSE(pointer.HintShown);

    pointer.TrackPointer(view.SampleToX(kAfter), 40, true, false);
    EXPECT_TRUE(pointer.HintShown);
    EXPECT_EQ(pointer.Hint, pointer.DetailsText(*hand.Study->Results->Complexes[1]) + "     <Пробел> - быстрое меню");

    const QStringList lines = pointer.DetailsText(*hand.Study->Results->Complexes[1]).split('\n');
    ASSERT_EQ(lines.size(), 5);
    const char* const labels[] = { "Интервал RR (мс): ", "Мгновенная ЧСС (уд/мин): ", "Интервал PQ (мс): ",
        "Длительность QRS (мс): ", "Интервал QT (мс): " };
    // The rate follows from the interval: 60000 / 1000 = 60. The last two rows show a dash in
    // place of a number.
    const char* const values[] = { "1000", "60", "120", "—", "—" };
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(labels[i]))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QString::fromUtf8(values[i]))) << lines[i].toStdString();
        EXPECT_EQ(lines[i].count(QLatin1Char('~')), 0);
    }
    // Lined up: the values end in one column.
    const QFontMetrics metrics(QToolTip::font());
    // Character counts do not show alignment in a proportional font, so whole lines are measured
    // in the tooltip's font, with one average character of tolerance.
    EXPECT_NEAR(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]), metrics.averageCharWidth());
}

TEST_F(EcgPointerTest, TheBaseRhythmHeadsTheDetailsOverARule)
{
    open();
    // The rhythm spans 4000 to 7000 and so includes the beat at 6000; its name and the rule add
    // two lines to the usual five.
    hand.Study->Results->Violates.AddBaseRhythm(TViolate { 4000, 7000, 0 });
    const QStringList lines = pointer.DetailsText(*hand.Study->Results->Complexes[1]).split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0].toStdString(), RhythmName(0));
    EXPECT_GE(lines[1].size(), 2);
    EXPECT_EQ(lines[1], QString(lines[1].size(), QChar(0x2014))) << "a rule of dashes";
}

TEST_F(EcgPointerTest, AnExtentWrappingIntoTheNextRowIsFramedOnThePointersRow)
{
    hand.AddBeat(kBefore); // placed again below, once the row's end is known
    hand.Open();
    testsupport::SetUpView(view, *hand.Study, kPeak);
    view.SetDisclosure(true);
    int unused = 0, row = 0;
    view.SampleToPointFolded(kPeak, unused, row);
    const std::int32_t rowEnd = view.PointToSampleFolded(view.Width - 1, row);
    TComplex wrapping = *hand.Study->Results->Complexes[0];
    // The position becomes rowEnd + 20, so the extent runs from rowEnd - 20 to rowEnd + 110 and
    // crosses the row break.
    wrapping.Position = rowEnd - 20 + 40; // extent from 20 samples before the row's end
    hand.Study->Results->Complexes[0]->Position = wrapping.Position;
    const std::int32_t start = wrapping.Position - 40, end = wrapping.Position + 90;
    int startX = 0, startRow = 0, endX = 0, endRow = 0;
    view.SampleToPointFolded(start, startX, startRow);
    view.SampleToPointFolded(end, endX, endRow);
    // Guards the setup: unless the extent really ends further left on a lower row, the frames
    // expected below would mean nothing.
    ASSERT_LT(endX, startX);
    ASSERT_GT(endRow, startRow);
    const int half = view.RowPitch / 2;

    int x = 0, y = 0;
    // This point, rowEnd - 10, is still on the upper row. The frame keeps its true start there and
    // its right edge runs one view width past the wrapped end.
    view.SampleToPointFolded(start + 10, x, y);
    track(QPoint(x, y));
    ASSERT_TRUE(pointer.Highlighted);
    EXPECT_EQ(
        pointer.HighlightRect, QRect(QPoint(startX, startRow - half), QPoint(endX + view.Width, startRow + half)));

    // Now rowEnd + 100, on the lower row: the frame has the same width but is shifted left by one
    // view width, so its left edge falls outside the view.
    view.SampleToPointFolded(end - 10, x, y);
    track(QPoint(x, y));
    ASSERT_TRUE(pointer.Highlighted);
    EXPECT_EQ(pointer.HighlightRect, QRect(QPoint(startX - view.Width, endRow - half), QPoint(endX, endRow + half)));
}

} // namespace
