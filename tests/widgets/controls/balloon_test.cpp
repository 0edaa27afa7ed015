/*
 * Checks a balloon hint in two stages. The first three tests call free functions that choose the
 * pointer's corner, pick the aimed point on a rectangle and lay out the window, so they compare
 * plain numbers and need no widget. The rest drive a balloon control through its fixture, which
 * gives it a text field to point at and a fake timer in place of a real one. A test sets the
 * target first, then asks for the balloon, and reads the result back from the balloon's geometry,
 * its labels and the timer's state.
 */
#include "widgets/controls/balloon.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "componenttestkit.h"

using namespace componenttest;

TEST(BalloonLayout, PlacementFollowsTheAimedPoint)
{
    using H = TBalloonHoriz;
    using V = TBalloonVert;
    using P = TBalloonPosition;
    // The nine rows cover each pairing of the three horizontal and three vertical values. The
    // vertical centre has no placement of its own: at the left and in the middle it gives the same
    // result as the bottom, but at the right the same as the top.
    struct Case
    {
        H h;
        V v;
        P p;
    } cases[] = {
        { H::blnLeft, V::blnTop, P::blnArrowTopLeft },
        { H::blnLeft, V::blnCenter, P::blnArrowBottomLeft },
        { H::blnLeft, V::blnBottom, P::blnArrowBottomLeft },
        { H::blnMiddle, V::blnTop, P::blnArrowTopLeft },
        { H::blnMiddle, V::blnCenter, P::blnArrowBottomRight },
        { H::blnMiddle, V::blnBottom, P::blnArrowBottomRight },
        { H::blnRight, V::blnTop, P::blnArrowTopRight },
        { H::blnRight, V::blnCenter, P::blnArrowTopRight },
        { H::blnRight, V::blnBottom, P::blnArrowBottomRight },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BalloonPlacementFor(c.h, c.v), c.p) << int(c.h) << " " << int(c.v);
}

TEST(BalloonLayout, AnchorRoundsTheMiddleHalfToEven)
{
    using H = TBalloonHoriz;
    using V = TBalloonVert;
    // The four numbers are left, top, right and bottom, not a width and height: the right bottom
    // corner comes back as (110, 40) itself, and the middle is (10 + 110) / 2 = 60 and (20 + 40) /
    // 2 = 30.
    EXPECT_EQ(BalloonAnchor(10, 20, 110, 40, H::blnLeft, V::blnTop), QPoint(10, 20));
    EXPECT_EQ(BalloonAnchor(10, 20, 110, 40, H::blnRight, V::blnBottom), QPoint(110, 40));
    EXPECT_EQ(BalloonAnchor(10, 20, 110, 40, H::blnMiddle, V::blnCenter), QPoint(60, 30));
    EXPECT_EQ(BalloonAnchor(10, 20, 15, 25, H::blnMiddle, V::blnCenter), QPoint(12, 22)); // 12.5 -> 12, 22.5 -> 22
    // Together with the line above this pins the rounding: 12.5 going to 12 rules out rounding
    // halves up, and 13.5 going to 14 rules out cutting the fraction off.
    EXPECT_EQ(BalloonAnchor(11, 21, 16, 26, H::blnMiddle, V::blnCenter), QPoint(14, 24)); // 13.5 -> 14
    EXPECT_EQ(BalloonAnchor(-5, -5, 0, 0, H::blnMiddle, V::blnCenter), QPoint(-2, -2)); // -2.5 -> -2
}

TEST(BalloonLayout, ThePointerTipLiesOnThePoint)
{
    // With this title its row needs 34 + 60 + 10 = 104 pixels, less than the 120 of the text, so
    // the text decides the width.
    const QSize title(60, 14), text(100, 28);
    const QPoint at(500, 400);
    struct Case
    {
        TBalloonPosition position;
        int tipIndex; // the triangle's corner that is its tip
    } cases[] = {
        { TBalloonPosition::blnArrowTopLeft, 1 },
        { TBalloonPosition::blnArrowTopRight, 1 },
        { TBalloonPosition::blnArrowBottomLeft, 0 },
        { TBalloonPosition::blnArrowBottomRight, 0 },
    };
    for (const Case& c : cases) {
        const BalloonGeometry g = LayoutBalloon(at.x(), at.y(), title, text, c.position);
        // The pointer's corners are relative to the window, so the window's top left corner must
        // be added before comparing with the aimed point.
        EXPECT_EQ(g.window.topLeft() + g.pointer.point(c.tipIndex), at) << int(c.position);
        // The width follows the wider label; the text is 100 wide: 10 + 100 + 10.
        EXPECT_EQ(g.window.width(), 120);
    }
    // Aiming at (0, 0) makes the window's position the plain offset from the tip. This window is
    // 120 by 92 and starts at (-100, -92), which puts the tip 20 pixels from its right edge.
    const BalloonGeometry upper = LayoutBalloon(0, 0, title, text, TBalloonPosition::blnArrowTopLeft);
    EXPECT_EQ(upper.title.topLeft(), QPoint(34, 12));
    EXPECT_EQ(upper.icon, QPoint(10, 10));
    EXPECT_EQ(upper.text.topLeft(), QPoint(10, 12 + 14 + 8));
    EXPECT_EQ(upper.window.height(), 34 + 28 + 30);
    EXPECT_EQ(upper.bodyBottom, upper.window.height() - 18);
    // QRect's bottom right is the last pixel inside, hence the added (1, 1) to get the edge
    // itself.
    EXPECT_EQ(upper.window.bottomRight() + QPoint(1, 1), QPoint(20, 0)); // extends to the left and above
    // With the pointer on top, title and icon sit 20 pixels lower than in the layout above, while
    // the height is again 92. The tip lies at (20, 2) inside the window, so the window starts at
    // (-20, -2).
    const BalloonGeometry lower = LayoutBalloon(0, 0, title, text, TBalloonPosition::blnArrowBottomRight);
    EXPECT_EQ(lower.title.topLeft(), QPoint(34, 32));
    EXPECT_EQ(lower.icon, QPoint(10, 30));
    EXPECT_EQ(lower.window.height(), 32 + 14 + 8 + 28 + 10);
    EXPECT_EQ(lower.bodyTop, 22);
    EXPECT_EQ(lower.window.topLeft(), QPoint(-20, -2));
    // A long title makes it wider than the text; the pointer keeps 20 pixels from the near edge.
    const BalloonGeometry longTitle = LayoutBalloon(0, 0, QSize(300, 14), text, TBalloonPosition::blnArrowTopLeft);
    EXPECT_EQ(longTitle.window.width(), 34 + 300 + 10);
    EXPECT_EQ(longTitle.window.width() - longTitle.pointer.point(1).x(), 20);
}

// Members are destroyed in reverse order, so the control goes before the window that holds the
// field it may point at.
class BalloonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        layout->addWidget(field);
        window->setGeometry(200, 300, 240, 60);
        auto timer = std::make_unique<FakeTimer>();
        // The plain pointer is taken before the timer moves into the control. It owns nothing and
        // is valid only while the control keeps that timer.
        clock = timer.get();
        control = std::make_unique<TBalloonControl>(nullptr, std::move(timer));
        control->Title = QStringLiteral("Интеграция с МИС");
        // The last line is empty on purpose: joined with line breaks it would leave one at the
        // end, which the label must not show.
        control->SetText(
            { QStringLiteral("Результаты будут отправлены"), QStringLiteral("в общую папку."), QString() });
        control->Duration = 10;
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    FakeTimer* clock = nullptr;
    std::unique_ptr<TBalloonControl> control;
};

TEST_F(BalloonTest, PointsAtAControlCornerAndHidesAfterItsDuration)
{
    // The field's global position is read below, so the window has to be shown and its events
    // handled first.
    window->show();
    QApplication::processEvents();
    control->Control = field;
    control->Horizontal = TBalloonHoriz::blnLeft;
    control->Vertical = TBalloonVert::blnTop;
    control->ShowControlBalloon();
    ASSERT_TRUE(control->GetVisible());
    const BalloonGeometry& g = control->Balloon().Geometry();
    const QPoint corner = field->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(g.window.topLeft() + g.pointer.point(1), corner); // above the corner, extending left
    EXPECT_LT(g.window.left(), corner.x());
    EXPECT_EQ(g.window.bottom() + 1, corner.y());
    EXPECT_EQ(control->Balloon().TextLabel()->text(),
        QStringLiteral("Результаты будут отправлены\nв общую папку.")); // joined and trimmed
    // Duration is in seconds and the timer in milliseconds: 10 becomes 10000.
    EXPECT_EQ(clock->Interval(), 10000);
    SaveScreenshot(control->Balloon(), QStringLiteral("balloon"));

    // Firing by hand stands for the ten seconds running out.
    clock->Fire();
    EXPECT_FALSE(control->GetVisible());
    EXPECT_FALSE(control->Balloon().isVisible());
}

TEST_F(BalloonTest, ASecondRequestWhileShownChangesNothingAndAClickHides)
{
    control->PixelCoordinateX = 400;
    control->PixelCoordinateY = 300;
    control->Position = TBalloonPosition::blnArrowBottomRight;
    control->BalloonType = TBalloonType::blnWarning;
    control->ShowPixelBalloon();
    const QRect first = control->Balloon().Geometry().window;
    // The aimed point (400, 300) less the tip's offset (20, 2).
    EXPECT_EQ(first.topLeft(), QPoint(380, 298));
    // If the second request were carried out, the window would move left by 300 pixels and the
    // timer would start a second time.
    control->PixelCoordinateX = 100;
    control->ShowPixelBalloon();
    EXPECT_EQ(control->Balloon().Geometry().window, first);
    EXPECT_EQ(clock->starts, 1);
    SaveScreenshot(control->Balloon(), QStringLiteral("balloon_lower"));

    // A click on the title hides it at once (the labels pass clicks to the balloon).
    QLabel* title = control->Balloon().TitleLabel();
    EXPECT_TRUE(title->testAttribute(Qt::WA_TransparentForMouseEvents));
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(40, 15), QPointF(40, 15), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the balloon without Qt looking for the widget under the mouse, so
    // it is the attribute check above that covers the label letting clicks through.
    QApplication::sendEvent(&control->Balloon(), &press);
    EXPECT_FALSE(control->GetVisible());
    EXPECT_FALSE(clock->IsActive());
}

TEST_F(BalloonTest, ShowingKeepsTheFocusInTheField)
{
    // The field must hold the focus beforehand, or finding it there at the end would prove
    // nothing.
    ASSERT_TRUE(FocusWidget(window.get(), field));
    control->Control = field;
    control->Horizontal = TBalloonHoriz::blnMiddle;
    control->Vertical = TBalloonVert::blnBottom;
    control->ShowControlBalloon();
    QApplication::processEvents();
    EXPECT_TRUE(control->GetVisible());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(control->Balloon().testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(BalloonTest, WithoutAControlNothingShows)
{
    // No Control is set, so there is nothing to point at and the request is dropped. It must not
    // block the next one: the pixel balloon below needs no control and does show.
    control->ShowControlBalloon();
    EXPECT_FALSE(control->GetVisible());
    control->Duration = 0; // no auto-hide at all
    control->ShowPixelBalloon();
    EXPECT_TRUE(control->GetVisible());
    EXPECT_FALSE(clock->IsActive());
}
