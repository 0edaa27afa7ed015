/*
 * Checks the byte form of a report page: what is read back, what is refused, and when painting
 * stops. Bytes come from a recorded QPicture or are written field by field, and CheckPageCommands
 * reports either a fault in them or a limit they go over, together with the page's load.
 * PageCommands::Decode gives null for a refused page and otherwise an object whose Paint replays
 * the commands. Results are compared as images on one small canvas, with Qt's own replay of the
 * picture as the reference. The limits themselves come from constants shared with the checker, so
 * most cases are sized from them or lie clearly to one side.
 */
#include "gui/report/pagecommands.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "tests/gui/report/commandbytes.h"
#include "tests/gui/report/richpage.h"
#include "tests/support/textrecorder.h"

namespace gui {
namespace {

using namespace gui::testing;

// The command codes as the file holds them.
enum Code : uint8_t
{
    // The tests write these numbers straight into the bytes, so they must match what the decoder
    // reads. Changing one here would send another command, not rename this one.
    Pen = 1,
    Brush = 2,
    Font = 4,
    Transform = 7,
    ClipPath = 9,
    ClipRegion = 10,
    Hints = 11,
    Composition = 12,
    Opacity = 13,
    Path = 20,
    Polygon = 21,
    Image = 22,
    Text = 24,
};

QImage Painted(const std::function<void(QPainter&)>& paint)
{
    // One size, one format without transparency and a white ground for each picture, so that two
    // results can be compared pixel by pixel with ==.
    QImage image(320, 340, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    // The painter has to let go of the image before it is handed back.
    painter.end();
    return image;
}

QImage Play(const QPicture& picture)
{
    // Qt replays the picture itself, which makes this the reference for the decoded commands.
    return Painted([&](QPainter& p) { p.drawPicture(0, 0, picture); });
}

QImage Play(const PageCommands& commands)
{
    return Painted([&](QPainter& p) { commands.Paint(p); });
}

QPicture Recorded(const PageCommands& commands)
{
    // Turns a decoded page back into a picture, because TextRecorder reads strings from pictures.
    // The picture is complete only after the painter has ended.
    QPicture picture;
    QPainter painter(&picture);
    commands.Paint(painter);
    painter.end();
    return picture;
}

TEST(PageCommands, PageReadsBackAsItWasDrawn)
{
    const QPicture page = RichPage();
    const std::vector<uint8_t> bytes = PageCommandBytes(page);
    const auto read = PageCommands::Decode(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Play(*read), Play(page));
    // Painted twice from the same decoded images.
    EXPECT_EQ(Play(*read), Play(page));
    // Compares the strings themselves too, so a text that was turned into shapes would not pass on
    // its looks.
    EXPECT_EQ(testing::TextRecorder::Strings(Recorded(*read)), testing::TextRecorder::Strings(page));
    const PageCheck check = CheckPageCommands(bytes);
    ASSERT_TRUE(check.Sound());
    // The checker image as brush texture (set again with each brush state), image and tile; the
    // lines and shapes as paths and polygons; every part of the painting weighed, and the whole
    // far within a page's bound.
    EXPECT_GE(check.Load.ImagePixels, 3 * 8 * 6);
    // The checker is 8 by 6, 48 pixels. How often it is set as a brush is left open, so the total
    // need only be a multiple of 48 and at least 144.
    EXPECT_EQ(check.Load.ImagePixels % (8 * 6), 0);
    EXPECT_GT(check.Load.PathPoints, 0);
    for (int64_t part : check.Load.Painting)
        EXPECT_GT(part, 0);
    EXPECT_LT(check.Load.PaintWork(), PageMaxPaintWork / 1000);
}

TEST(PageCommands, BlankPageIsSound)
{
    // No bytes at all are a page without commands, not a refused one: callers may take null to
    // mean refusal.
    EXPECT_NE(PageCommands::Decode({}), nullptr);
}

// Builds a command list field by field.
struct List
{
    std::vector<uint8_t> bytes;
    // Writes into `bytes`, so that member has to stay declared before it. Copying is deleted
    // because a copied writer would go on filling the first list's vector.
    core::ByteWriter w { bytes };
    // Needed because declaring the copy constructor takes away the implicit default one.
    List() = default;
    List(const List&) = delete;
};

// Writes what follows the Font code; the caller writes the code. One of `points` and `pixels`
// gives the size and the other is not positive: (10, -1) is sound, while (-1, 0) has no size and
// (12, 40) has two.
void FontFields(core::ByteWriter& w, std::string_view family, double points, int32_t pixels)
{
    w.lengthText(family);
    w.f64(points);
    w.i32(pixels);
    w.u16(400);
    w.u8(0);
    w.u16(100);
    w.u8(1);
}

TEST(PageCommands, UnsoundCommandsAreRefusedBeforeAnythingIsPainted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(core::ByteWriter&)> build;
    };
    const Case cases[] = {
        { "unknown command", [](auto& w) { w.u8(0); } },
        { "command cut short", [](auto& w) { w.u8(Opacity); w.u32(0); } },
        { "polygon of more points than bytes",
            [](auto& w) { w.u8(Polygon); w.u8(3); w.u32(0xFFFFFFFFu); Point(w, 1, 1); } },
        { "polygon without points", [](auto& w) { w.u8(Polygon); w.u8(0); w.u32(0); } },
        { "unknown polygon mode", [](auto& w) { w.u8(Polygon); w.u8(4); w.u32(1); Point(w, 1, 1); } },
        { "point not a number", [=](auto& w) { w.u8(Polygon); w.u8(3); w.u32(1); Point(w, nan, 1); } },
        { "point beyond the page", [](auto& w) { w.u8(Polygon); w.u8(3); w.u32(1); Point(w, 1, 1e300); } },
        { "path starting with a curve",
            [](auto& w) {
                // Elements are numbered as in QPainterPath: 0 move, 1 line, 2 curve, 3 curve data.
                // The curve here has both its data points, so the missing opening move is what
                // makes it unsound.
                w.u8(Path); w.u8(0); w.u32(3);
                w.u8(2); Point(w, 1, 1); w.u8(3); Point(w, 2, 2); w.u8(3); Point(w, 3, 3);
            } },
        { "curve without its data",
            [](auto& w) {
                // A curve must be followed by two elements of kind 3; two lines stand in their
                // place.
                w.u8(Path); w.u8(0); w.u32(4);
                w.u8(0); Point(w, 0, 0); w.u8(2); Point(w, 1, 1); w.u8(1); Point(w, 2, 2); w.u8(1); Point(w, 3, 3);
            } },
        { "path of more elements than bytes", [](auto& w) { w.u8(Path); w.u8(0); w.u32(1u << 30); } },
        { "infinite pen width", [](auto& w) { w.u8(Pen); PenFields(w, Qt::SolidLine, HUGE_VAL, {}); } },
        { "dashes of nothing", [](auto& w) { w.u8(Pen); PenFields(w, Qt::CustomDashLine, 1, { 1e-9, 1e-9 }); } },
        { "odd dash pattern", [](auto& w) { w.u8(Pen); PenFields(w, Qt::CustomDashLine, 1, { 2, 1, 2 }); } },
        { "unknown pen style", [](auto& w) { w.u8(Pen); PenFields(w, 7, 1, {}); } },
        { "radial gradient brush", [](auto& w) { w.u8(Brush); BrushFields(w, Qt::RadialGradientPattern); } },
        { "font of no size", [](auto& w) { w.u8(Font); FontFields(w, "Arial", -1, 0); } },
        { "font of two sizes", [](auto& w) { w.u8(Font); FontFields(w, "Arial", 12, 40); } },
        { "font of an absurd size", [](auto& w) { w.u8(Font); FontFields(w, "Arial", -1, 1 << 30); } },
        { "font family past the bound", [](auto& w) { w.u8(Font); FontFields(w, std::string(300, 'a'), 10, -1); } },
        { "transform not a number",
            [=](auto& w) { w.u8(Transform); for (double v : { 1.0, 0.0, 0.0, nan, 0.0, 0.0 }) w.f64(v); } },
        { "transform scaling beyond any page",
            [](auto& w) { w.u8(Transform); for (double v : { 1e12, 0.0, 0.0, 1.0, 0.0, 0.0 }) w.f64(v); } },
        { "unknown clip operation",
            [](auto& w) { w.u8(ClipPath); w.u8(3); w.u8(0); w.u32(1); w.u8(0); Point(w, 0, 0); } },
        { "clip region of negative size",
            [](auto& w) { w.u8(ClipRegion); w.u8(1); w.u32(1); w.i32(0); w.i32(0); w.i32(-5); w.i32(5); } },
        { "unknown render hint", [](auto& w) { w.u8(Hints); w.u32(0x100); } },
        { "unknown composition", [](auto& w) { w.u8(Composition); w.u8(200); } },
        { "opacity above one", [](auto& w) { w.u8(Opacity); w.f64(1.5); } },
        { "image not a PNG", [](auto& w) { ImageCommand(w, std::vector<uint8_t>(40, 0x5A)); } },
        { "image larger than any page", [](auto& w) { ImageCommand(w, PngBytes(QImage(20000, 1, QImage::Format_Mono))); } },
        { "text past the bound",
            [](auto& w) { w.u8(Text); Point(w, 1, 1); w.lengthText(std::string((64 << 10) + 1, 'x')); } },
        { "text longer than the bytes", [](auto& w) { w.u8(Text); Point(w, 1, 1); w.u32(1000); w.u8('x'); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sound command first: the whole list is refused all the same.
        List list;
        // Takes 9 bytes, one for the code and eight for the number. A fault at offset 9 or later
        // therefore lies in the command that the case adds.
        list.w.u8(Opacity);
        list.w.f64(0.5);
        c.build(list.w);
        const PageCheck check = CheckPageCommands(list.bytes);
        EXPECT_NE(check.Fault.code, core::ByteError::None);
        EXPECT_GE(check.Fault.offset, 9u);
        // Malformed bytes are reported as a fault and not as a limit gone over; the pages that ask
        // too much get the opposite pair.
        EXPECT_EQ(check.Over, PageLimit::None);
        EXPECT_EQ(PageCommands::Decode(list.bytes), nullptr);
    }
}

// A PNG of zeros: a few kilobytes that decode to millions of pixels.
std::vector<uint8_t> Zeros(int width, int height)
{
    // One bit per pixel and a single value compress to very little, while the load counts pixels:
    // a square of 1,000 by 1,000 still weighs a million.
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return PngBytes(image);
}

void ZigzagPath(core::ByteWriter& w, int points)
{
    // Writes no command code, so the caller puts it first, with the operation as well for a clip.
    // The width grows by 0.25 per point up to the page's 2480: 32 points span 8 units, and from
    // 9,920 points on the zigzag fills the page's width.
    PathFields(w, Zigzag(points, std::min(points * 0.25, 2480.0), 3500));
}

void RegionCommand(core::ByteWriter& w, int rectangles)
{
    w.u8(ClipRegion);
    w.u8(Qt::ReplaceClip);
    w.u32(static_cast<uint32_t>(rectangles));
    // Each strip is x, y, width, height, and starts two units after the last: 0, 2, 4 and so on,
    // each one unit wide. The gaps keep the strips from touching, so they cannot merge into fewer
    // rectangles.
    for (int i = 0; i < rectangles; ++i)
        for (int32_t v : { 2 * i, 0, 1, 7000 })
            w.i32(v);
}

// Sound fields that ask more than any report page: refused by the page's load, before any image
// is decoded or anything painted. A single drawing that would paint for long is refused by its
// own weight, since no deadline can stop it half way, naming the part of the painting that weighs
// most in it.
TEST(PageCommands, PagesAskingMoreThanAReportPageAreRefused)
{
    struct Case
    {
        const char* name;
        PageLimit over;
        std::function<void(core::ByteWriter&)> build;
        // Compared only where the paint work or the drawing work is over; the image and point
        // cases leave it at its default.
        PaintPart heaviest = PaintPart::Lines;
    };
    // Rounding down and adding 2 puts the square surely over the bound. With a bound of 100 the
    // side would be 12, and 12 × 12 = 144.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(PageMaxImagePixels))) + 2;
    const Case cases[] = {
        { "PNG of zeros over a page", PageLimit::ImagePixels, [=](auto& w) { ImageCommand(w, Zeros(side, side)); } },
        { "two images within a page each, over it together", PageLimit::ImagePixels,
            [=](auto& w) {
                // With the same bound of 100, a half is 12 × 7 = 84 pixels: one passes and two
                // make 168. The case thus shows that images are added up over the page.
                const std::vector<uint8_t> half = Zeros(side, side / 2 + 1);
                ImageCommand(w, half);
                ImageCommand(w, half);
            } },
        { "lines of more points than a page draws", PageLimit::PathPoints,
            [](auto& w) {
                w.u8(Path);
                ZigzagPath(w, static_cast<int>(PageMaxPathPoints) + 1);
            } },
        { "clip path of 20,000 points", PageLimit::DrawingWork,
            [](auto& w) {
                w.u8(ClipPath);
                w.u8(Qt::IntersectClip);
                ZigzagPath(w, 20000);
            },
            PaintPart::Clips },
        { "filled zigzag of 1,000 points across the page", PageLimit::DrawingWork,
            [](auto& w) {
                // The brush comes before the path because a shape is filled with the brush in
                // force when it is drawn.
                w.u8(Brush);
                BrushFields(w);
                w.u8(Path);
                PathFields(w, Zigzag(1000, 2480, 3500));
            },
            PaintPart::Fills },
        { "curves reaching far off the page, filled", PageLimit::DrawingWork,
            [](auto& w) {
                const std::vector<uint8_t> page = FarCurvesFillPage(8);
                w.bytes(page);
            },
            PaintPart::Fills },
        { "an image stretched over the page twenty thousand times", PageLimit::PaintWork,
            [](auto& w) {
                // The image decodes to a single pixel, so 20,000 of them add little to the image
                // pixels. What weighs is the area painted, 2480 × 3500 units each time.
                const std::vector<uint8_t> pixel = Zeros(1, 1);
                for (int i = 0; i < 20000; ++i)
                    ImageCommand(w, pixel, { 2480, 3500 }, { 1, 1 });
            },
            PaintPart::Images },
        { "slanting lines across the page, each alone, of a pen wider than a pixel", PageLimit::PaintWork,
            [](auto& w) { w.bytes(SlantingWideLinesPage(FrozenPageBytes)); }, PaintPart::Fills },
        // Each change to a family not asked for before searches the system's fonts: a megabyte
        // of them printed for a quarter of a minute.
        { "a change to a font of its own before each letter of a megabyte", PageLimit::PaintWork,
            [](auto& w) { w.bytes(FontChangePerLetterPage(FrozenPageBytes)); }, PaintPart::Texts },
        { "letters as large as the page", PageLimit::PaintWork,
            [](auto& w) {
                // The bytes and the points are few here: 2,000 texts of three letters. It is the
                // size of the glyphs that makes them heavy.
                w.u8(Font);
                FontFields(w, "DejaVu Sans", -1, 3000);
                for (int i = 0; i < 2000; ++i) {
                    w.u8(Text);
                    Point(w, 0, 2800);
                    w.lengthText("WWW");
                }
            },
            PaintPart::Texts },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        c.build(list.w);
        const PageCheck check = CheckPageCommands(list.bytes);
        EXPECT_EQ(check.Fault.code, core::ByteError::None);
        EXPECT_EQ(check.Over, c.over);
        EXPECT_FALSE(check.Sound());
        // Here no single drawing is over its own bound; only their sum is. That is why both loads
        // are compared, and why the part is taken from the whole page.
        if (c.over == PageLimit::PaintWork) {
            EXPECT_GT(check.Load.PaintWork(), PageMaxPaintWork);
            EXPECT_LE(check.Load.DrawingWork, PageMaxDrawingWork);
            EXPECT_EQ(check.Load.Heaviest(), c.heaviest);
        }
        // One drawing alone is too heavy, so the part is the one recorded for that drawing and not
        // the heaviest of the page.
        if (c.over == PageLimit::DrawingWork) {
            EXPECT_GT(check.Load.DrawingWork, PageMaxDrawingWork);
            EXPECT_EQ(check.Load.DrawingPart, c.heaviest);
        }
        EXPECT_EQ(PageCommands::Decode(list.bytes), nullptr);
    }
}

// Pages of many drawings, each quick, within the page's bound: sound, however long they take
// together, since their replay stops at its deadline between them.
TEST(PageCommands, PagesOfManyQuickDrawingsAreSound)
{
    struct Case
    {
        const char* name;
        std::function<void(core::ByteWriter&)> build;
    };
    // Some of these mirror refused pages above: 1,000 stretched images instead of 20,000, and a
    // megabyte of font changes among two families instead of ever new ones. Together they hold
    // each bound from both sides, so moving a limit can fail either test.
    const Case cases[] = {
        { "clip regions of a thousand strips under a hundred page-wide lines",
            [](auto& w) {
                RegionCommand(w, 1000);
                for (int i = 0; i < 100; ++i) {
                    w.u8(Polygon);
                    w.u8(QPaintEngine::PolylineMode);
                    w.u32(2);
                    Point(w, 0, i);
                    Point(w, 2000, 3000 - i);
                }
            } },
        { "lines across the page stroked by a wide pen of tiny dashes",
            [](auto& w) {
                w.u8(Pen);
                PenFields(w, Qt::CustomDashLine, 8, { 0.01, 0.01 });
                for (int i = 0; i < 100; ++i) {
                    w.u8(Polygon);
                    w.u8(QPaintEngine::PolylineMode);
                    w.u32(2);
                    Point(w, 0, i * 30);
                    Point(w, 2480, i * 30);
                }
            } },
        { "an image stretched over the page a thousand times",
            [](auto& w) {
                const std::vector<uint8_t> pixel = Zeros(1, 1);
                for (int i = 0; i < 1000; ++i)
                    ImageCommand(w, pixel, { 2480, 3500 }, { 1, 1 });
            } },
        { "a font change before each letter",
            [](auto& w) { w.bytes(FontChangePerLetterPage(FontChangesWithinBoundBytes)); } },
        { "a change before each letter of a megabyte among two fonts",
            [](auto& w) { w.bytes(FontChangePerLetterPage(FrozenPageBytes, 2)); } },
        { "letters under 32,000 combining marks",
            [](auto& w) { w.bytes(CombiningMarksPage(FrozenPageBytes, 32000)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        c.build(list.w);
        const PageCheck check = CheckPageCommands(list.bytes);
        EXPECT_TRUE(check.Sound());
        EXPECT_LE(check.Load.DrawingWork, PageMaxDrawingWork);
        // Hands over the check already made; it belongs to exactly these bytes.
        EXPECT_NE(PageCommands::Decode(list.bytes, check), nullptr);
    }
}

void ClipCommand(core::ByteWriter& w, uint8_t operation, int points)
{
    // The order is code, operation, then the path's fields. Qt's clip operations are written as
    // they are: replace, intersect or none.
    w.u8(ClipPath);
    w.u8(operation);
    ZigzagPath(w, points);
}

void ClipSwitch(core::ByteWriter& w, bool on)
{
    // Switching a clip off does not remove it: switched on again, the earlier clip is back in
    // force, and the checker has to count it again.
    constexpr uint8_t ClipEnabled = 8;
    w.u8(ClipEnabled);
    w.u8(on ? 1 : 0);
}

// Lines across the whole page, one device pixel wide.
void PageLongLines(core::ByteWriter& w, int count)
{
    for (int i = 0; i < count; ++i) {
        w.u8(Polygon);
        w.u8(QPaintEngine::PolylineMode);
        w.u32(2);
        Point(w, i % 2480, 0);
        Point(w, 2480 - i % 2480, 3500);
    }
}

// A clip of many points costs on every scan line of every drawing under it: a page of page-long
// drawings under a clip crossing each row dozens of times is refused, the same drawings without
// that clip in force are not.
TEST(PageCommands, DrawingsUnderAClipAreBoundedByTheClipInForce)
{
    struct Case
    {
        const char* name;
        PageLimit over;
        std::function<void(core::ByteWriter&)> clip; // the clip commands before the drawings
    };
    // The refused cases reach 32 clip points in different ways, as with 16 and 16 intersected,
    // which count together. The others have the same drawings with no such clip in force, so a
    // checker that forgot to drop a clip would refuse them.
    const Case cases[] = {
        { "under a clip of 32 points", PageLimit::PaintWork, [](auto& w) { ClipCommand(w, Qt::ReplaceClip, 32); } },
        { "under clips intersected to 32 points", PageLimit::PaintWork,
            [](auto& w) {
                ClipCommand(w, Qt::ReplaceClip, 16);
                ClipCommand(w, Qt::IntersectClip, 16);
            } },
        { "under a clip turned off and on again", PageLimit::PaintWork,
            [](auto& w) {
                ClipCommand(w, Qt::ReplaceClip, 32);
                ClipSwitch(w, false);
                ClipSwitch(w, true);
            } },
        { "under a clip of 32 points cut by a rectangle", PageLimit::PaintWork,
            [](auto& w) {
                // Cutting by a rectangle as large as the page leaves the zigzag in force, so its
                // points must still count.
                ClipCommand(w, Qt::ReplaceClip, 32);
                w.u8(ClipPath);
                w.u8(Qt::IntersectClip);
                PathFields(w, { { 0, 0 }, { 2480, 0 }, { 2480, 3500 }, { 0, 3500 } });
            } },
        { "with no clip", PageLimit::None, [](auto&) {} },
        { "after the clip is turned off", PageLimit::None,
            [](auto& w) {
                ClipCommand(w, Qt::ReplaceClip, 32);
                ClipSwitch(w, false);
            } },
        { "after the clip is removed", PageLimit::None,
            [](auto& w) {
                ClipCommand(w, Qt::ReplaceClip, 32);
                // The command carries a path even when it removes the clip, so one point is
                // written to keep the layout.
                ClipCommand(w, Qt::NoClip, 1);
            } },
        { "under a rectangle replacing the clip", PageLimit::None,
            [](auto& w) {
                ClipCommand(w, Qt::ReplaceClip, 32);
                RegionCommand(w, 1);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        c.clip(list.w);
        // The number has to suit both halves of the table: light enough to pass with no clip,
        // heavy enough to go over under 32 points. Change it together with the paint limit.
        PageLongLines(list.w, 24000);
        const PageCheck check = CheckPageCommands(list.bytes);
        EXPECT_EQ(check.Fault.code, core::ByteError::None);
        EXPECT_EQ(check.Over, c.over);
        if (c.over != PageLimit::None) {
            EXPECT_EQ(check.Load.Heaviest(), PaintPart::Clips);
            EXPECT_EQ(PageCommands::Decode(list.bytes), nullptr);
        }
    }
}

// A page shaped like the busiest of the program's own (the day report at 600 dpi): 199,106
// points of lines, with fills, images and texts, all under a clip of 64 points around them.
TEST(PageCommands, BusiestOwnPageUnderItsClipIsSound)
{
    QPicture picture;
    QPainter p(&picture);
    QPainterPath clip;
    clip.addPolygon(QPolygonF(QRectF(50, 50, 4860, 6900)));
    // The rectangle brings 5 points, its repeated first corner included, and these 59 make 64.
    // They step leftwards along the bottom edge, alternating between 6950 and 6930.
    for (int i = 0; i < 59; ++i)
        clip.lineTo(4910 - i * 80.0, 6950 - (i % 2) * 20);
    clip.closeSubpath();
    p.setClipPath(clip);
    int drawn = 0;
    // Rows hold 1,000 points each, so 199,106 make 199 full rows and one of 106. Each of the 200
    // rows also gets a fill, an image and a text.
    for (int row = 0; drawn < 199106; ++row) {
        QPolygonF line;
        for (int i = 0; i < 1000 && drawn < 199106; ++i, ++drawn)
            line.append(QPointF(i * 4.96, 100 + row * 30 + (i % 7)));
        p.drawPolyline(line);
        p.fillRect(QRectF(0, row * 30, 4960, 10), QColor(230, 230, 250));
        p.drawImage(QRectF(0, row * 30, 40, 10), Checker());
        p.drawText(QPointF(10, row * 30 + 20), QStringLiteral("Частота сердечных сокращений, уд/мин"));
    }
    p.end();
    // The size is A4 in tenths of a millimetre; at 600 dpi that is about 4960 dots across, the
    // width of the fills above.
    const PageCheck check
        = CheckPageCommands(PageCommandBytes(picture), PageDevice::Preview(QSizeF(2100, 2970), 600));
    EXPECT_TRUE(check.Sound());
    EXPECT_GE(check.Load.PathPoints, 199106);
    // Asks for a wide margin, not just a pass, so a change that makes the weighing harsher shows
    // here well before real pages are refused.
    EXPECT_LT(check.Load.PaintWork(), PageMaxPaintWork / 40);
    EXPECT_LT(check.Load.DrawingWork, PageMaxDrawingWork / 4);
}

// At its bounds a page is sound and paints.
TEST(PageCommands, PageAtItsBoundsIsSound)
{
    // Rounded down, so the square is at the bound or just below it. The refused images above add 2
    // to the same root.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(PageMaxImagePixels)));
    List list;
    ImageCommand(list.w, Zeros(side, side));
    ClipCommand(list.w, Qt::ReplaceClip, 32);
    const PageCheck check = CheckPageCommands(list.bytes);
    EXPECT_TRUE(check.Sound());
    EXPECT_EQ(check.Load.ImagePixels, int64_t(side) * side);
    const auto read = PageCommands::Decode(list.bytes, check);
    ASSERT_NE(read, nullptr);
    // The decoded page keeps its load, and it must agree with the check made beforehand.
    EXPECT_EQ(read->Load().ImagePixels, check.Load.ImagePixels);
    Play(*read);
}

// The replay of a page stops between commands once its deadline has passed or the painting is
// abandoned: what was drawn before stays, nothing after is drawn, and the replay says that the page
// is not whole.
TEST(PageCommands, ReplayStopsAtItsDeadlineBetweenCommands)
{
    const QPicture page = RichPage();
    const auto read = PageCommands::Decode(PageCommandBytes(page));
    ASSERT_NE(read, nullptr);
    const QImage blank = Painted([](QPainter&) {});
    // The deadlines get its address, so it has to outlive them. It is atomic because another
    // thread may set it while a page is being painted.
    std::atomic<bool> abandoned { false };
    struct Case
    {
        const char* name;
        PaintDeadline deadline;
        bool whole;
    };
    const Case cases[] = {
        { "no deadline", PaintDeadline {}, true },
        { "a deadline far ahead", PaintDeadline::After(std::chrono::hours(1), &abandoned), true },
        { "a deadline passed", PaintDeadline::After(std::chrono::seconds(-1)), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the wrong answer, so a Paint that returned a fixed value or was not called
        // would fail one of the cases.
        bool whole = !c.whole;
        const QImage image = Painted([&](QPainter& p) { whole = read->Paint(p, c.deadline); });
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(image == Play(page), c.whole);
        // A deadline already passed must leave the canvas blank: it is looked at before the first
        // command, not after it.
        EXPECT_EQ(image == blank, !c.whole);
    }
    // Set after the loop, because the second case's deadline watches the same flag. With an hour
    // still to go, the flag alone has to stop the replay.
    abandoned = true;
    bool whole = true;
    const QImage image
        = Painted([&](QPainter& p) { whole = read->Paint(p, PaintDeadline::After(std::chrono::hours(1), &abandoned)); });
    EXPECT_FALSE(whole);
    EXPECT_EQ(image, blank);
}

// Pages that pass every bound and still ask for seconds of painting, command by command: a
// deadline stops them part way, having drawn something of them.
TEST(PageCommands, PagesPassingTheBoundsStopAtTheDeadlinePartWay)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "a font change before each letter", FontChangePerLetterPage(FontChangesWithinBoundBytes) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = PageCommands::Decode(c.bytes);
        // The page must pass the check, or a stop at the deadline would prove nothing.
        ASSERT_NE(read, nullptr);
        bool whole = true;
        const QImage image = Painted([&](QPainter& p) {
            // Shrinks the page so that the canvas of 320 by 340 shows 1600 by 1700 of its units.
            p.scale(0.2, 0.2);
            // The clock starts as the painting begins, so decoding does not use up the 300
            // milliseconds.
            whole = read->Paint(p, PaintDeadline::After(std::chrono::milliseconds(300)));
        });
        EXPECT_FALSE(whole);
        EXPECT_NE(image, Painted([](QPainter&) {}));
    }
}

// A letter under thousands of combining marks, seconds of shaping and drawing each, paints as
// under thirty, the most any writing stacks; fewer marks paint as they are.
TEST(PageCommands, RunsOfCombiningMarksPaintAsThirty)
{
    // The size passed on allows two bytes for each mark: 30 marks take 116 bytes with the rest.
    // The 64,000 bytes for 32,000 marks stay below the bound of 65,536 on one text.
    const auto painted = [](int marks) {
        // Room for the font and one text.
        const auto read = PageCommands::Decode(CombiningMarksPage(56 + 2 * static_cast<std::size_t>(marks), marks));
        // ASSERT_NE cannot be used here, since it returns nothing and this lambda returns an
        // image.
        EXPECT_NE(read, nullptr);
        return Painted([&](QPainter& p) {
            p.scale(0.2, 0.2);
            EXPECT_TRUE(read->Paint(p));
        });
    };
    const QImage thirty = painted(30);
    EXPECT_EQ(painted(32000), thirty);
    // Shows that the thirtieth mark can be seen on the canvas and that the cap is not lower than
    // thirty. Without it, equal images might only mean that marks are not painted.
    EXPECT_NE(painted(29), thirty);
}

// Drawings reaching a kilometre off the page are cut near it before the painter gets them, and
// paint what shows as the painter paints them whole: fills keep their winding, strokes their
// joins, and dashes their places along the line.
TEST(PageCommands, FarReachingDrawingsPaintNearThePageAsWhole)
{
    struct Case
    {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    const Case cases[] = {
        { "filled triangle with a corner far off",
            [](QPainter& p) {
                // No outline, so a difference can come only from the fill.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(30, 120, 200));
                p.drawPolygon(QPolygonF({ { 20, 20 }, { 2e4, 6e4 }, { 40, 300 } }));
            } },
        { "shape of winding crossings, filled and stroked",
            [](QPainter& p) {
                p.setPen(QPen(Qt::darkRed, 3));
                p.setBrush(QColor(200, 220, 120));
                QPainterPath path;
                // Under this rule a point's filling depends on how often and which way the outline
                // goes round it. Cutting an edge off the page must therefore keep its direction,
                // or areas where edges cross would change.
                path.setFillRule(Qt::WindingFill);
                path.moveTo(50, 50);
                path.lineTo(-2e4, 200);
                path.lineTo(250, 300);
                path.lineTo(280, 30);
                path.lineTo(160, 3e4);
                path.closeSubpath();
                p.drawPath(path);
            } },
        { "thick polyline out and back",
            [](QPainter& p) {
                p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                // The line leaves at the right, turns 50,000 units away and comes back, so both
                // long pieces must keep their slant and the join on the canvas its shape.
                p.drawPolyline(QPolygonF({ { 10, 100 }, { 5e4, 120 }, { 300, 200 }, { 30, 330 } }));
            } },
        { "dashed line from far off the page",
            [](QPainter& p) {
                p.setPen(QPen(Qt::black, 2, Qt::DashDotLine));
                // The pattern of 9 pen widths repeats every 18 units at width 2. Up to the page's
                // edge the line runs 3300 = 183 × 18 + 6 units, so dashes begun afresh at the edge
                // would sit 6 units off.
                p.drawLine(QPointF(-3.3e3, 170), QPointF(310, 170));
            } },
        { "curve reaching far off, stroked",
            [](QPainter& p) {
                p.setPen(QPen(Qt::darkGreen, 2));
                QPainterPath path;
                path.moveTo(30, 30);
                // Both control points lie far outside while the ends are on the canvas, so the
                // curve must be cut without bending the parts that show.
                path.cubicTo(QPointF(4e4, 3e4), QPointF(-4e4, 3e4), QPointF(290, 310));
                p.drawPath(path);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPicture picture;
        {
            // The inner block ends the painter, and with it the recording, before the picture is
            // turned into bytes.
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            c.draw(p);
        }
        const std::vector<uint8_t> bytes = PageCommandBytes(picture);
        const auto read = PageCommands::Decode(bytes);
        ASSERT_NE(read, nullptr);
        // The last argument is the area that shows, here the whole canvas; drawings are cut to its
        // surroundings. The empty deadline lets the replay run to its end.
        const QImage cut = Painted([&](QPainter& p) { EXPECT_TRUE(read->Paint(p, {}, QRectF(0, 0, 320, 340))); });
        const QImage whole = Play(picture);
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = cut.pixel(x, y), b = whole.pixel(x, y);
                // Each pixel counts once if a channel is more than 24 of 255 apart. That leaves
                // room for slightly different smoothing at cut edges, but not for a moved dash or
                // a missing piece.
                differing += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                    || std::abs(qBlue(a) - qBlue(b)) > 24;
            }
        EXPECT_EQ(differing, 0);
        // Two blank images would agree as well, so the drawing must really show.
        EXPECT_NE(whole, Painted([](QPainter&) {}));
    }
}

// Every single damaged byte of a sound page is refused or painted, never anything else: a
// sanitizer build catches a read out of bounds or an undefined value here.
TEST(PageCommands, DamagedBytesAreRefusedOrPaintedSafely)
{
    const std::vector<uint8_t> sound = PageCommandBytes(RichPage());
    // A step of 7 keeps the test short and, as fields are mostly 1, 4 or 8 bytes long, lands on
    // different places within them. Each chosen byte is damaged in its lowest bit, in its highest
    // bit and in full.
    for (std::size_t at = 0; at < sound.size(); at += 7) {
        for (uint8_t flip : { uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF) }) {
            std::vector<uint8_t> bytes = sound;
            bytes[at] ^= flip;
            // Damage may still leave a sound page, such as one with another colour, so no outcome
            // is asserted; what decodes has to paint to its end.
            if (const auto read = PageCommands::Decode(bytes))
                Play(*read);
        }
    }
    // Cuts the page short at many lengths. Size 0 is the blank page, and a cut that falls between
    // two commands leaves a shorter sound one, so both outcomes are allowed here too.
    for (std::size_t size = 0; size < sound.size(); size += 5)
        if (const auto read = PageCommands::Decode(std::span(sound).first(size)))
            Play(*read);
}

} // namespace
} // namespace gui
