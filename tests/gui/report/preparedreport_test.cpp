#include "gui/report/preparedreport.h"

#include <cstring>
#include <functional>

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/fileio.h"
#include "gui/report/pageimage.h"

namespace gui {
namespace {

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

QImage Rendered(const StoredPage& page)
{
    return RenderPageImage(page, 96);
}

TEST(PreparedReport, FileReadsBackPageForPage)
{
    const PageStore written = MakeReport(3);
    QTemporaryDir dir;
    const std::string file = dir.filePath("report.prp").toStdString();
    ASSERT_TRUE(WritePreparedReport(written, file));

    PageStore read;
    ASSERT_TRUE(ReadPreparedReport(file, read));
    ASSERT_EQ(read.PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Page(i).Size, written.Page(i).Size);
        EXPECT_EQ(read.Page(i).Dpi, written.Page(i).Dpi);
        EXPECT_EQ(Rendered(read.Page(i)), Rendered(written.Page(i)));
    }
}

TEST(PreparedReport, NothingIsWrittenForAnEmptyReportOrAnUnwritableTarget)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("empty.prp");
    EXPECT_FALSE(WritePreparedReport(PageStore(), file.toStdString()));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(WritePreparedReport(MakeReport(1), dir.filePath("missing/report.prp").toStdString()));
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

} // namespace
} // namespace gui
