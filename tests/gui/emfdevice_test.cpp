/*
 * Writes report pages as EMF files with WriteEmfPage and judges them from outside. Page() records
 * drawing calls into a StoredPage, and Convert() turns the written file into SVG with emf2svg-conv
 * and reads it back as a flat list of elements. One test compares those elements with the
 * coordinates drawn; another rasterises the SVG and compares its long lines with the same page
 * painted directly. The last makes the folder read-only and checks that the older file survives.
 * The converters must be installed, as the tests fail without them.
 */
#include "gui/emfdevice.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "gui/paint/drawutils.h"
#include "core/bytes.h"
#include "core/fileio.h"
#include "core/process.h"
#include "gui/chart.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportform.h"
#include "support/scratchfolder.h"
#include "support/unprivileged.h"

namespace gui {
namespace {

// Runs a converter of Debian's packages; true when it exits with 0.
bool RunTool(const std::string& program, const std::vector<std::string>& arguments)
{
    core::Process process;
    if (!process.Start(program, arguments))
        return false;
    process.Wait(-1);
    return process.ExitCode() == 0;
}

// What emf2svg-conv made of a metafile: one entry per drawing element.
struct SvgElement
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;

    // A missing attribute gives an empty string, and number() then gives 0.
    QString attr(const char* key) const { return attributes.value(QLatin1String(key)).toString(); }
    double number(const char* key) const { return attr(key).toDouble(); }
    // Picks each "x,y" pair out of the path data and ignores the command letters: "M 800,1700 L
    // 1300,1400" gives two points. Control points of curves come out like corners.
    std::vector<QPointF> points() const
    {
        std::vector<QPointF> out;
        static const QRegularExpression pair(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+)"));
        for (auto it = pair.globalMatch(attr("d")); it.hasNext();) {
            const auto m = it.next();
            out.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return out;
    }
};

struct Svg
{
    double width = 0;
    double height = 0;
    std::vector<SvgElement> elements;

    // The pointers lead into `elements`, so the Svg must outlive them and its list must not change
    // meanwhile.
    std::vector<const SvgElement*> all(const QString& name) const
    {
        std::vector<const SvgElement*> out;
        for (const SvgElement& e : elements)
            if (e.name == name)
                out.push_back(&e);
        return out;
    }
};

Svg ReadSvg(const std::string& path)
{
    Svg svg;
    QFile file(QString::fromStdString(path));
    // An unreadable file gives an empty Svg of size 0, which the callers' size checks then reject.
    if (!file.open(QIODevice::ReadOnly))
        return svg;
    QXmlStreamReader xml(&file);
    // atEnd() also turns true on an XML error, so a broken file yields the elements read up to
    // that point.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("svg")) {
            svg.width = xml.attributes().value(QLatin1String("width")).toDouble();
            svg.height = xml.attributes().value(QLatin1String("height")).toDouble();
            continue;
        }
        // Name and attributes are copied first, because readElementText() moves the reader past
        // the element. It also swallows nested elements, which therefore get no entries of their
        // own.
        SvgElement element { xml.name().toString(), xml.attributes(), {} };
        if (element.name == QLatin1String("text"))
            element.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        svg.elements.push_back(std::move(element));
    }
    return svg;
}

class EmfDeviceTest : public ScratchFolderTest
{
protected:
    static constexpr double kDpi = 300;

    // A4 at kDpi, drawn by `paint` in device pixels, as the report engine keeps its pages.
    static StoredPage Page(const std::function<void(QPainter&)>& paint, double dpi = kDpi)
    {
        StoredPage page;
        page.Size = QSizeF(kA4Width, kA4Height);
        page.Dpi = dpi;
        QPainter painter(&page.Picture);
        paint(painter);
        // Ends the recording before the page is returned, so the picture is complete.
        painter.end();
        return page;
    }

    // Leaves the SVG beside the metafile as "<emf>.svg", where the later rsvg-convert calls pick
    // it up. A failed conversion is recorded but does not stop the test.
    Svg Convert(const std::string& emf)
    {
        const std::string svg = emf + ".svg";
        EXPECT_TRUE(RunTool("emf2svg-conv", { "-i", emf, "-o", svg })) << "emf2svg-conv (package emf2svg)";
        return ReadSvg(svg);
    }
};

TEST_F(EmfDeviceTest, APageKeepsItsShapesTextsPictureAndClipAndItsSizeOnPaper)
{
    const QRect clip(1000, 1500, 600, 400);
    const StoredPage page = Page([&](QPainter& p) {
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(200, 200, 2200, 200);
        p.drawLine(200, 200, 200, 1200);
        DrawDottedLine(p, 200, 400, 1400, 400, 12, QColor(0, 0, 255), 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 160, 0));
        p.drawRect(300, 600, 400, 200);
        p.setPen(QPen(QColor(255, 128, 0), 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(1200, 800), 150, 150);

        p.setPen(Qt::black);
        p.setFont(MakeReportFont(ReportFont { QStringLiteral("Arial"), 14 }, kDpi));
        p.drawText(QPointF(300, 1100), QStringLiteral("Пациент: Иванов"));
        // Saved and restored so that the turn does not carry over to the image drawn next.
        p.save();
        p.translate(2000, 1300);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), QStringLiteral("мВ"));
        p.restore();

        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        p.drawImage(QRectF(300, 1300, 400, 200), picture);

        p.save();
        p.setClipRect(clip);
        p.setPen(QPen(QColor(255, 0, 255), 3));
        // All four corners lie outside the clip. The first two segments cross it and the third
        // misses it, which leaves two pieces with four end points.
        p.drawPolyline(QPolygonF({ { 800, 1700 }, { 1300, 1400 }, { 1500, 2100 }, { 1900, 1800 } }));
        p.drawText(QPointF(100, 2500), QStringLiteral("вне окна"));
        p.restore();
    });
    const std::string emf = path("page.emf");
    ASSERT_TRUE(WriteEmfPage(page, emf));

    // The frame is the page in hundredths of a millimetre.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(core::ReadWholeFile(emf, 1 << 24, bytes));
    core::ByteReader header(bytes);
    // An EMF header starts with its type and size, 4 bytes each, and 16 bytes of bounds, so the
    // frame begins at byte 24.
    header.seek(24, "frame");
    EXPECT_EQ(header.i32("left"), 0);
    EXPECT_EQ(header.i32("top"), 0);
    // 210 mm by 297 mm, in hundredths.
    EXPECT_EQ(header.i32("right"), 21000);
    EXPECT_EQ(header.i32("bottom"), 29700);

    const Svg svg = Convert(emf);
    // For people to look at.
    RunTool("rsvg-convert", { "-b", "white", "-o", "emf_test_page.png", emf + ".svg" });
    std::filesystem::copy_file(emf + ".svg", "emf_test_page.svg", std::filesystem::copy_options::overwrite_existing);
    // The viewer's page is the page at its resolution: every pixel lands where it was drawn.
    EXPECT_NEAR(svg.width, 2480, 1);
    EXPECT_NEAR(svg.height, 3508, 1);

    // Set while going through the texts and checked afterwards, so the test depends neither on
    // their order nor on how many there are.
    bool cyrillic = false, turned = false, outside = false;
    for (const SvgElement* text : svg.all("text")) {
        if (text->text == QStringLiteral("Пациент: Иванов")) {
            cyrillic = true;
            EXPECT_NEAR(text->number("x"), 300, 1);
            EXPECT_NEAR(text->number("y"), 1100, 1);
            // 14 * 300 / 72 is 58.3 pixels.
            EXPECT_NEAR(text->number("font-size"), 58, 1); // 14 points at 300 dpi
        }
        if (text->text == QStringLiteral("мВ")) {
            turned = true;
            EXPECT_TRUE(text->attr("transform").contains(QStringLiteral("rotate(-90")))
                << text->attr("transform").toStdString();
        }
        outside = outside || text->text == QStringLiteral("вне окна");
    }
    EXPECT_TRUE(cyrillic);
    EXPECT_TRUE(turned);
    EXPECT_FALSE(outside); // wholly outside the clip

    int clipped = 0, dots = 0;
    for (const SvgElement* shape : svg.all("path")) {
        if (shape->attr("stroke") == QStringLiteral("#FF00FF")) {
            for (const QPointF& p : shape->points()) {
                ++clipped;
                // One pixel of slack for rounding. The right and bottom edges are built from the
                // width and height because QRect's right() and bottom() fall one short.
                EXPECT_TRUE(p.x() >= clip.left() - 1 && p.x() <= clip.left() + clip.width() + 1
                    && p.y() >= clip.top() - 1 && p.y() <= clip.top() + clip.height() + 1)
                    << p.x() << "," << p.y();
            }
        }
        if (shape->attr("fill") == QStringLiteral("#0000FF"))
            dots += static_cast<int>(shape->attr("d").count(QLatin1Char('M')));
    }
    EXPECT_GE(clipped, 4); // the part inside is there
    EXPECT_EQ(dots, 100); // one dot every 12 pixels of 1200, sent as one list

    bool filled = false;
    for (const SvgElement& shape : svg.elements) {
        if (shape.attr("fill") != QStringLiteral("#00A000"))
            continue;
        const std::vector<QPointF> corners = shape.points();
        // The converter may write the rectangle as a rect element or as a path, so both are
        // reduced to a bounding box before comparing.
        const QRectF box = shape.name == QLatin1String("rect")
            ? QRectF(shape.number("x"), shape.number("y"), shape.number("width"), shape.number("height"))
            : QPolygonF(QList<QPointF>(corners.begin(), corners.end())).boundingRect();
        filled = filled
            || (std::abs(box.left() - 300) <= 1 && std::abs(box.width() - 400) <= 1 && std::abs(box.top() - 600) <= 1
                && std::abs(box.height() - 200) <= 1);
    }
    EXPECT_TRUE(filled);
    // Asserted, since the next line takes the first element.
    ASSERT_EQ(svg.all("ellipse").size(), 1u);
    EXPECT_NEAR(svg.all("ellipse")[0]->number("rx"), 150, 1);
    ASSERT_EQ(svg.all("image").size(), 1u);
    const SvgElement& image = *svg.all("image")[0];
    EXPECT_NEAR(image.number("x"), 300, 1);
    EXPECT_NEAR(image.number("y"), 1300, 1);
    EXPECT_NEAR(image.number("width"), 400, 1);
    EXPECT_NEAR(image.number("height"), 200, 1);
}

// Long dark horizontal and vertical runs of a page: its frames, rules and axes.
struct Rules
{
    // Pixel positions in ascending order; a rule two pixels thick gives two neighbouring entries.
    std::vector<int> rows;
    std::vector<int> columns;
};

Rules FindRules(const QImage& image)
{
    const auto dark = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        // All three channels must be low, so strongly coloured areas do not count, while a rule
        // softened by smoothing still can.
        return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
    };
    // The lines (rows, or columns when `across`) holding a dark run of at least 150 pixels.
    const auto longRuns = [&](bool across) {
        const int lines = across ? image.width() : image.height();
        const int length = across ? image.height() : image.width();
        std::vector<int> found;
        for (int line = 0; line < lines; ++line) {
            int run = 0, longest = 0;
            for (int i = 0; i < length; ++i) {
                // A light pixel starts the count again: two dark runs of 100 in one line do not
                // add up to a rule.
                run = (across ? dark(line, i) : dark(i, line)) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest >= 150)
                found.push_back(line);
        }
        return found;
    };
    // Scanning along the width finds the rows, scanning along the height the columns.
    return Rules { longRuns(false), longRuns(true) };
}

// Every line of `a` has one in `b` within a pixel.
void ExpectMatched(const std::vector<int>& a, const std::vector<int>& b, const char* what)
{
    // Checks one direction only, and an empty `a` passes; callers therefore compare both ways and
    // check the counts first.
    for (int line : a) {
        const bool near = std::any_of(b.begin(), b.end(), [&](int other) { return std::abs(other - line) <= 1; });
        EXPECT_TRUE(near) << what << " " << line;
    }
}

TEST_F(EmfDeviceTest, AReportPageHasTheGeometryOfItsPrintedPicture)
{
    constexpr double dpi = 150;
    TChart chart;
    TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
    // A colour with one channel at full strength is not dark for FindRules, so the bars' fill is
    // not mistaken for rules.
    for (double v : { 3.0, 5.0, 2.0, 7.0, 4.0 })
        bars.Add(v, {}, 0x0000FF);

    ReportForm form;
    ReportBand& header = form.AddBand(BandKind::PageHeader);
    header.Height = 150;
    header.Frame = { SidesAll, 2, 0 };
    auto& title = header.Add<ReportLabel>();
    title.Text = QStringLiteral("Результаты холтеровского мониторирования ЭКГ");
    title.Font.Bold = true;
    title.SetBounds(50, 40, 0, 0);
    ReportBand& footer = form.AddBand(BandKind::PageFooter);
    footer.Height = 60;
    footer.Frame = { SideTop, 2, 0 };
    auto& pages = footer.Add<ReportLabel>();
    pages.Text = QStringLiteral("Стр 1 из 1");
    pages.Alignment = Qt::AlignRight;
    pages.AlignToBand = true;
    ReportBand& detail = form.AddBand(BandKind::Detail);
    detail.Height = 900;
    auto& component = detail.Add<ReportChart>();
    component.SetBounds(100, 100, 1500, 700);
    component.SetChart(chart);
    PageStore store;
    form.Prepare(dpi, store);
    // The comparison covers page 0 only, so the form must fit on one page.
    ASSERT_EQ(store.PageCount(), 1);

    // A4 at 150 dpi: 210 mm / 25.4 * 150 is 1240 pixels, and 297 mm gives 1754.
    QImage printed(1240, 1754, QImage::Format_RGB32);
    printed.fill(Qt::white);
    {
        // 150 / 0.0254 rounds to 5906 dots per metre; with it Qt takes the image for a 150-dpi
        // device.
        const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
        printed.setDotsPerMeterX(dotsPerMetre);
        printed.setDotsPerMeterY(dotsPerMetre);
        QPainter painter(&printed);
        DrawStoredPage(painter, store.Page(0), dpi);
    }
    const std::string emf = path("report.emf");
    ASSERT_TRUE(WriteEmfPage(store.Page(0), emf));
    // Only the SVG file is wanted here, not the parsed elements.
    Convert(emf);
    const std::string png = path("report.png");
    ASSERT_TRUE(RunTool("rsvg-convert", { "-b", "white", "-o", png, emf + ".svg" }))
        << "rsvg-convert (package librsvg2-bin)";
    QImage viewed(QString::fromStdString(png));
    ASSERT_FALSE(viewed.isNull());
    EXPECT_NEAR(viewed.width(), printed.width(), 1);
    EXPECT_NEAR(viewed.height(), printed.height(), 1);
    // For people to look at, side by side.
    printed.save("emf_report_printed.png");
    viewed.save("emf_report_metafile.png");

    const Rules a = FindRules(printed);
    const Rules b = FindRules(viewed.convertToFormat(QImage::Format_RGB32));
    EXPECT_GE(a.rows.size(), 4u); // header frame, footer rule, chart frame
    EXPECT_GE(a.columns.size(), 4u);
    // Both ways round, so a line lost in the metafile fails as well as one it adds.
    ExpectMatched(a.rows, b.rows, "row");
    ExpectMatched(b.rows, a.rows, "row");
    ExpectMatched(a.columns, b.columns, "column");
    ExpectMatched(b.columns, a.columns, "column");
}

TEST_F(EmfDeviceTest, AFolderThatCannotBeWrittenKeepsTheOlderFileAndGetsNothingElse)
{
    const std::string old = "an older page";
    ASSERT_TRUE(core::WriteFileAtomically(
        path("page.emf"), std::span(reinterpret_cast<const uint8_t*>(old.data()), old.size())));
    ::chmod(m_dir.c_str(), 0555);
    const StoredPage page = Page([](QPainter& p) { p.drawLine(0, 0, 100, 100); });
    const std::string target = path("page.emf");
    // Run without privileges because root may write whatever the folder's mode says. The mode is
    // put back before any check, so a failing assertion cannot leave the folder locked.
    const int result = testsupport::RunWithoutPrivileges([&] { return WriteEmfPage(page, target) ? 1 : 0; });
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    std::string kept;
    ASSERT_TRUE(core::ReadWholeFile(target, 1024, kept));
    EXPECT_EQ(kept, old);
    // One entry means that no temporary or partial file stayed beside the older page.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
    // Writable again, the page replaces it.
    EXPECT_TRUE(WriteEmfPage(page, target));
    EXPECT_TRUE(core::ReadWholeFile(target, 1 << 20, kept));
    // The EMF signature follows the 16-byte frame that starts at byte 24, so it stands at byte 40.
    EXPECT_EQ(kept.substr(40, 4), std::string(" EMF"));
}

} // namespace
} // namespace gui
