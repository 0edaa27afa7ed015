#include "gui/report/preparedreport.h"

#include <cstring>
#include <functional>
#include <optional>

#include <QBuffer>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/progress.h"
#include "gui/report/pageimage.h"
#include "tests/gui/report/commandbytes.h"

namespace gui {
namespace {

using namespace gui::testing;

StoredPage MakePage(int number, double dpi)
{
    StoredPage page;
    page.Size = QSizeF(2100, 2970);
    page.Dpi = dpi;
    QPainter painter(&page.Picture);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(20, 20, 200 + number * 10, 120);
    painter.fillRect(QRect(40, 200, 60 * number, 30), Qt::darkRed);
    painter.drawLine(0, 0, 240, 300);
    // Texts sized in points and in pixels, a transform and an image: each must keep its size
    // and place on paper whatever resolution the page is shown at.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSizeF(10 + number);
    painter.setFont(points);
    painter.drawText(QPointF(30, 400), QStringLiteral("Заключение %1").arg(number));
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(30);
    painter.setFont(pixels);
    painter.translate(300, 500);
    painter.rotate(15);
    painter.drawText(QPointF(0, 0), QStringLiteral("ЧСС 72 уд/мин"));
    QImage image(6, 4, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(200, 0, 0), qRgb(0, 0, 200) });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, (x + y) % 2);
    painter.drawImage(QRectF(0, 40, 120, 80), image);
    painter.end();
    return page;
}

PageStore MakeReport(int pages)
{
    PageStore store;
    for (int i = 1; i <= pages; ++i)
        store.Add(MakePage(i, i == 2 ? 600.0 : 300.0));
    return store;
}

QByteArray PictureBytes(const StoredPage& page)
{
    return QByteArray(page.Picture.data(), page.Picture.size());
}

QImage Rendered(const StoredPage& page, double dpi = 96)
{
    return RenderPageImage(page, dpi);
}

TEST(PreparedReport, FileReadsBackPageForPage)
{
    const PageStore written = MakeReport(3);
    QTemporaryDir dir;
    const std::string file = dir.filePath("report.prp").toStdString();
    ASSERT_TRUE(WritePreparedReport(written, file));

    PageStore read;
    PreparedReportFault fault;
    ASSERT_TRUE(ReadPreparedReport(file, read, &fault));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::None);
    ASSERT_EQ(read.PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Page(i).Size, written.Page(i).Size);
        EXPECT_EQ(read.Page(i).Dpi, written.Page(i).Dpi);
        for (double dpi : { 96.0, 300.0 })
            EXPECT_EQ(Rendered(read.Page(i), dpi), Rendered(written.Page(i), dpi)) << dpi;
    }
    // Pages read from a file are written back as they were read.
    EXPECT_EQ(PreparedReportBytes(read), PreparedReportBytes(written));
}

TEST(PreparedReport, NothingIsWrittenForAnEmptyReportOrAnUnwritableTarget)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("empty.prp");
    EXPECT_FALSE(WritePreparedReport(PageStore(), file.toStdString()));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(WritePreparedReport(MakeReport(1), dir.filePath("missing/report.prp").toStdString()));
}

// A page its reader would refuse is never written: the writer says why, and no file is left.
TEST(PreparedReport, APageTheReaderWouldRefuseIsNotWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.prp");
    PageStore pages = MakeReport(1);
    StoredPage huge = MakePage(2, 300);
    {
        QImage zeros(4000, 4000, QImage::Format_Mono);
        zeros.fill(0);
        QPainter painter(&huge.Picture);
        painter.drawImage(QRectF(0, 0, 100, 100), zeros);
    }
    pages.Add(std::move(huge));
    PreparedReportFault fault;
    EXPECT_FALSE(WritePreparedReport(pages, file.toStdString(), &fault));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::PageOver);
    EXPECT_EQ(fault.Page, 2);
    EXPECT_EQ(fault.Over, PageLimit::ImagePixels);
    EXPECT_TRUE(WritePreparedReport(MakeReport(2), file.toStdString(), &fault));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::None);
}

// A page longer than a page may be is named too large, whether or not the file holds its bytes:
// it is not damaged.
TEST(PreparedReport, APageOverTheByteBoundIsNamedTooLarge)
{
    std::vector<uint8_t> bytes = PreparedFileOf({ PageCommandBytes(MakePage(1, 300).Picture), {} });
    const uint32_t length = static_cast<uint32_t>(PreparedReportMaxPageBytes) + 1;
    std::memcpy(bytes.data() + bytes.size() - 4, &length, 4);
    PageStore pages;
    PreparedReportFault fault;
    EXPECT_FALSE(ParsePreparedReport(bytes, pages, &fault));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::PageOver);
    EXPECT_EQ(fault.Page, 2);
    EXPECT_EQ(fault.Over, PageLimit::Bytes);
    EXPECT_EQ(PreparedReportFaultText(fault),
        "страница 2 слишком велика: она занимает 134217729 байт, а страница отчета может занимать не более "
        "134217728 байт. Файл поврежден или создан не программой комплекса; подготовьте отчет заново");
}

TEST(PreparedReport, MissingFileIsRefused)
{
    QTemporaryDir dir;
    PageStore pages;
    EXPECT_FALSE(ReadPreparedReport(dir.filePath("none.prp").toStdString(), pages));
}

// Every cut of a sound file is refused, and a refused parse leaves the caller's pages as they were.
TEST(PreparedReport, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = PreparedReportBytes(MakeReport(2));
    PageStore pages = MakeReport(1);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        ASSERT_FALSE(ParsePreparedReport(std::span(bytes).first(size), pages)) << "cut at " << size;
    }
    ASSERT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(PictureBytes(pages.Page(0)), PictureBytes(MakeReport(1).Page(0)));
}

// Offsets in a one-page file: magic 0, version 16, count 20, width 24, height 32, dpi 40,
// command length 48, commands 52.
void PutU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void PutF64(std::vector<uint8_t>& b, std::size_t at, double v)
{
    std::memcpy(b.data() + at, &v, 8);
}

TEST(PreparedReport, DamagedFramingIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        { "foreign magic", [](auto& b) { b[0] = 'X'; } },
        { "later version", [](auto& b) { PutU32(b, 16, PreparedReportVersion + 1); } },
        { "no pages", [](auto& b) { PutU32(b, 20, 0); } },
        { "more pages than bytes", [](auto& b) { PutU32(b, 20, 2); } },
        { "absurd page count", [](auto& b) { PutU32(b, 20, 0xFFFFFFFFu); } },
        { "zero width", [](auto& b) { PutF64(b, 24, 0.0); } },
        { "page under a centimetre", [](auto& b) { PutF64(b, 24, 99.0); } },
        { "negative height", [](auto& b) { PutF64(b, 32, -10.0); } },
        { "not-a-number width", [](auto& b) { PutF64(b, 24, std::nan("")); } },
        { "infinite height", [](auto& b) { PutF64(b, 32, HUGE_VAL); } },
        { "zero dpi", [](auto& b) { PutF64(b, 40, 0.0); } },
        { "absurd dpi", [](auto& b) { PutF64(b, 40, 1e9); } },
        { "commands past the end", [](auto& b) { PutU32(b, 48, static_cast<uint32_t>(b.size())); } },
        { "command length at maximum", [](auto& b) { PutU32(b, 48, 0xFFFFFFFFu); } },
        { "trailing bytes", [](auto& b) { b.push_back(0); } },
        { "unknown first command", [](auto& b) { b[52] = 0xEE; } },
    };
    const std::vector<uint8_t> sound = PreparedReportBytes(MakeReport(1));
    PageStore check;
    ASSERT_TRUE(ParsePreparedReport(sound, check));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = sound;
        c.damage(bytes);
        PageStore pages;
        EXPECT_FALSE(ParsePreparedReport(bytes, pages));
        EXPECT_EQ(pages.PageCount(), 0);
    }
}

// A file of the first version kept the toolkit's own picture bytes, which are not safe to replay:
// such a file is refused by its version, its picture never decoded.
TEST(PreparedReport, FirstVersionFileIsRefused)
{
    const QByteArray picture = PictureBytes(MakePage(1, 300));
    std::vector<uint8_t> bytes = PreparedReportBytes(MakeReport(1));
    bytes.resize(52);
    PutU32(bytes, 16, 1);
    PutU32(bytes, 48, static_cast<uint32_t>(picture.size()));
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    PageStore pages;
    EXPECT_FALSE(ParsePreparedReport(bytes, pages));
}

TEST(PreparedReport, FileOfAnotherProgramIsRefused)
{
    // A file that is not ours, even one holding a valid page picture, is not taken for a report.
    const StoredPage page = MakePage(1, 300);
    const QByteArray picture = PictureBytes(page);
    QTemporaryDir dir;
    const std::string file = dir.filePath("old.prp").toStdString();
    ASSERT_TRUE(core::WriteFileAtomically(
        file, std::span(reinterpret_cast<const uint8_t*>(picture.constData()), std::size_t(picture.size()))));
    PageStore pages;
    EXPECT_FALSE(ReadPreparedReport(file, pages));
}

// The commands of one image drawn into a small rectangle: a PNG of zeros of `width` x `height`.
std::vector<uint8_t> ZerosImagePage(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    std::vector<uint8_t> bytes;
    core::ByteWriter w(bytes);
    ImageCommand(w, PngBytes(image), { 100, 100 }, QSizeF(width, height));
    return bytes;
}

// The commands of a clip path zigzagging across the page `points` times.
std::vector<uint8_t> ClipPathPage(int points)
{
    QPicture picture;
    QPainter painter(&picture);
    QPainterPath path;
    path.moveTo(0, 0);
    for (int i = 1; i < points; ++i)
        path.lineTo(i * 2480.0 / points, i % 2 ? 3500 : 0);
    painter.setClipPath(path);
    painter.fillRect(QRectF(0, 0, 2480, 3500), Qt::darkRed);
    painter.end();
    return PageCommandBytes(picture);
}

// The hostile files that froze the program: refused with what is wrong and what to do, before
// any image is decoded.
TEST(PreparedReport, FilesAskingMoreThanAReportAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> zeros = ZerosImagePage(3000, 2900); // 8.7 million pixels: a page's worth
    using Kind = PreparedReportFault::Kind;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        Kind what;
        std::optional<int> page;
        std::optional<PageLimit> over;
        const char* text;
    };
    const Case cases[] = {
        { "ten pages of images", PreparedFileOf(std::vector<std::vector<uint8_t>>(10, zeros)), Kind::FileImages, 5, {},
            "изображения страниц 1-5 занимают 43500000 точек, а весь отчет может содержать не более 34813392 точек. "
            "Файл поврежден или создан не программой комплекса; подготовьте отчет заново" },
        { "one huge image", PreparedFileOf({ ZerosImagePage(4000, 4000) }), Kind::PageOver, {}, PageLimit::ImagePixels,
            "изображения страницы 1 требуют не менее 16000000 точек, а страница отчета может содержать не более "
            "8703348 точек. Файл поврежден или создан не программой комплекса; подготовьте отчет заново" },
    };
    PageStore pages = MakeReport(1);
    PreparedReportFault fault;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParsePreparedReport(c.file, pages, &fault));
        EXPECT_EQ(fault.What, c.what);
        if (c.page) {
            EXPECT_EQ(fault.Page, *c.page);
        }
        if (c.over) {
            EXPECT_EQ(fault.Over, *c.over);
        }
        EXPECT_EQ(PreparedReportFaultText(fault), c.text);
        EXPECT_EQ(pages.PageCount(), 1);
    }

    // Within the bounds the same pages open.
    ASSERT_TRUE(ParsePreparedReport(PreparedFileOf({ zeros, zeros, zeros, zeros, ClipPathPage(16) }), pages, &fault));
    EXPECT_EQ(pages.PageCount(), 5);
}

// A page with a drawing that would paint for long, which no deadline can stop half way, is refused
// naming what weighs most in it; a page whose drawings together would take long to print, by the
// page; pages each within the bound that together would take long to print, by the file.
TEST(PreparedReport, FilesTooLongToPaintAreRefusedNamingThePage)
{
    const std::string notOurs = ". Файл поврежден или создан не программой комплекса; подготовьте отчет заново";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> page;
        const char* heaviest;
    };
    const Case cases[] = {
        { "a clip of many points", ClipPathPage(20000), "области отсечения" },
        { "a filled zigzag", FilledZigzagPage(1024), "закрашенные фигуры" },
        { "filled curves reaching far off the page", FarCurvesFillPage(100), "закрашенные фигуры" },
    };
    const std::vector<uint8_t> sound = PageCommandBytes(MakePage(1, 300).Picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageStore pages = MakeReport(1);
        PreparedReportFault fault;
        EXPECT_FALSE(ParsePreparedReport(PreparedFileOf({ sound, c.page }), pages, &fault));
        EXPECT_EQ(fault.What, PreparedReportFault::Kind::PageOver);
        EXPECT_EQ(fault.Page, 2);
        EXPECT_EQ(fault.Over, PageLimit::DrawingWork);
        EXPECT_GT(fault.Amount, PageMaxDrawingWork);
        EXPECT_EQ(PreparedReportFaultText(fault),
            "одна фигура страницы 2 требует не менее " + core::IntToText(fault.Amount)
                + " единиц работы рисования (больше всего — " + c.heaviest
                + "), а одна фигура может требовать не более 250000000 единиц" + notOurs);
        EXPECT_EQ(pages.PageCount(), 1);
    }
    {
        PageStore pages = MakeReport(1);
        PreparedReportFault fault;
        EXPECT_FALSE(
            ParsePreparedReport(PreparedFileOf({ sound, StretchedPixelPage(FrozenPageBytes, false) }), pages, &fault));
        EXPECT_EQ(fault.What, PreparedReportFault::Kind::PageOver);
        EXPECT_EQ(fault.Over, PageLimit::PaintWork);
        EXPECT_EQ(PreparedReportFaultText(fault),
            "рисование страницы 2 требует не менее " + core::IntToText(fault.Amount)
                + " единиц работы (больше всего — изображения), а страница отчета может требовать не более "
                  "10000000000 единиц"
                + notOurs);
        EXPECT_EQ(pages.PageCount(), 1);
    }

    // A page of a third of the bound opens; the file is refused at the page that takes it over its
    // own bound.
    std::vector<uint8_t> third;
    for (std::size_t n = 1;; ++n) {
        std::vector<uint8_t> more = StretchedPixelPage(n * 80, false);
        if (CheckPageCommands(more).Load.PaintWork() > PageMaxPaintWork / 3)
            break;
        third = std::move(more);
    }
    const int64_t work = CheckPageCommands(third).Load.PaintWork();
    ASSERT_GT(work, PageMaxPaintWork / 4);
    const int fit = static_cast<int>(PreparedReportMaxPaintWork / work);
    PageStore pages;
    PreparedReportFault fault;
    ASSERT_TRUE(ParsePreparedReport(PreparedFileOf(std::vector<std::vector<uint8_t>>(fit, third)), pages, &fault));
    EXPECT_EQ(pages.PageCount(), fit);
    EXPECT_FALSE(
        ParsePreparedReport(PreparedFileOf(std::vector<std::vector<uint8_t>>(fit + 2, third)), pages, &fault));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::FilePainting);
    EXPECT_EQ(fault.Page, fit + 1);
    EXPECT_EQ(PreparedReportFaultText(fault),
        "рисование страниц 1-" + std::to_string(fit + 1) + " требует не менее " + core::IntToText(work * (fit + 1))
            + " единиц работы, а весь отчет может требовать не более 20000000000 единиц" + notOurs);
    EXPECT_EQ(pages.PageCount(), fit);
}

// Every input that froze the preview, kept as it was found: refused at once, naming its page, by
// a drawing too long to stop or by the painting of the whole page; those that pass every bound
// open, and the preview paints them under its deadline.
TEST(PreparedReport, InputsThatFrozeThePreviewAreRefusedOrOpen)
{
    for (const FrozePreview& input : FrozePreviewFiles()) {
        SCOPED_TRACE(input.Name);
        PageStore pages;
        PreparedReportFault fault;
        EXPECT_FALSE(ParsePreparedReport(input.File, pages, &fault));
        EXPECT_EQ(fault.What, PreparedReportFault::Kind::PageOver);
        EXPECT_EQ(fault.Page, 1);
        EXPECT_TRUE(fault.Over == PageLimit::PaintWork || fault.Over == PageLimit::DrawingWork);
    }
    for (const FrozePreview& input : PaintedUnderDeadlineFiles()) {
        SCOPED_TRACE(input.Name);
        PageStore pages;
        PreparedReportFault fault;
        EXPECT_TRUE(ParsePreparedReport(input.File, pages, &fault)) << PreparedReportFaultText(fault);
        EXPECT_EQ(pages.PageCount(), 1);
    }
}

TEST(PreparedReport, DamagedPageIsNamedWithItsPlace)
{
    std::vector<uint8_t> bytes = PreparedReportBytes(MakeReport(2));
    PageStore pages;
    PreparedReportFault fault;
    const std::size_t second = 52 + static_cast<std::size_t>(PageCommandBytes(MakePage(1, 300).Picture).size()) + 28;
    bytes[second] = 0xEE; // the second page's first command
    EXPECT_FALSE(ParsePreparedReport(bytes, pages, &fault));
    EXPECT_EQ(fault.What, PreparedReportFault::Kind::Damaged);
    EXPECT_EQ(fault.Page, 2);
    EXPECT_EQ(PreparedReportFaultText(fault),
        "страница 2 повреждена. Файл поврежден или создан не программой комплекса; подготовьте отчет заново, байт "
            + std::to_string(second + 1) + ", поле command");
}

// A progress that records what the reading showed and stops it at the `stopAt`-th report.
class ScriptedProgress : public IProgress
{
public:
    int stopAt = -1;
    std::vector<int32_t> shown;
    int opened = 0;
    int finished = 0;

    bool Report(int32_t, int64_t, int64_t) override { return false; }
    bool Visible() override { return opened > finished; }
    void Open(const std::string& caption, uint8_t, int8_t) override
    {
        EXPECT_EQ(caption, "Загрузка отчета");
        ++opened;
    }
    void BeginStep(const std::string&, int32_t, int32_t) override { }
    void SetStepProgress(int32_t value) override { shown.push_back(value); }
    bool Cancelled() override { return static_cast<int>(shown.size()) == stopAt; }
    void Finish() override { ++finished; }
};

TEST(PreparedReport, ReadingShowsItsProgressAndCanBeStopped)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("report.prp").toStdString();
    ASSERT_TRUE(WritePreparedReport(MakeReport(3), file));

    ScriptedProgress shown;
    PageStore pages;
    PreparedReportFault fault;
    ASSERT_TRUE(ReadPreparedReport(file, pages, &fault, &shown));
    EXPECT_EQ(shown.opened, 1);
    EXPECT_EQ(shown.finished, 1);
    ASSERT_FALSE(shown.shown.empty());
    EXPECT_EQ(shown.shown.front(), 0);

    // Stopped while the file is read, or while its pages are decoded.
    for (bool whileReading : { true, false }) {
        SCOPED_TRACE(whileReading);
        ScriptedProgress stopping;
        stopping.stopAt = 1;
        PageStore kept = MakeReport(1);
        if (whileReading) {
            EXPECT_FALSE(ReadPreparedReport(file, kept, &fault, &stopping));
        } else {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(core::ReadWholeFile(file, 1 << 20, bytes));
            EXPECT_FALSE(ParsePreparedReport(bytes, kept, &fault, &stopping));
        }
        EXPECT_EQ(fault.What, PreparedReportFault::Kind::Cancelled);
        EXPECT_EQ(PreparedReportFaultText(fault), "");
        EXPECT_EQ(kept.PageCount(), 1);
        EXPECT_EQ(stopping.finished, 1);
    }
}

} // namespace
} // namespace gui
