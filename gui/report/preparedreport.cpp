#include "gui/report/preparedreport.h"

#include <cmath>
#include <string_view>

#include "core/bytes.h"
#include "core/fileio.h"
#include "gui/report/pagecommands.h"

namespace gui {
namespace {

constexpr std::string_view Magic = "HOLTER-PRP";
constexpr std::size_t MagicSize = 16;

// Sane bounds for a page: a centimetre to ten metres, a resolution a screen or printer has.
constexpr double MinPageUnits = 100.0;
constexpr double MaxPageUnits = 100000.0;
constexpr double MinDpi = 10.0;
constexpr double MaxDpi = 10000.0;

bool SaneSize(double units)
{
    return std::isfinite(units) && units >= MinPageUnits && units <= MaxPageUnits;
}

struct PageFrame
{
    QSizeF Size;
    double Dpi = 0;
    std::span<const uint8_t> Commands;
};

// The frames of all pages, or an empty list when any part of the framing is unsound.
std::vector<PageFrame> ReadFrames(std::span<const uint8_t> bytes)
{
    core::ByteReader r(bytes);
    if (r.text(MagicSize, "magic") != Magic)
        r.fail(core::ByteError::Invalid, "magic");
    if (r.u32("version") != PreparedReportVersion)
        r.fail(core::ByteError::Invalid, "version");
    const uint32_t count = r.u32("page count");
    // Each page takes at least its fixed fields, so a count the remaining bytes cannot hold is
    // refused before anything is reserved for it.
    constexpr std::size_t MinPageBytes = 3 * sizeof(double) + sizeof(uint32_t);
    if (count == 0 || count > PreparedReportMaxPages || count > r.remaining() / MinPageBytes)
        r.fail(core::ByteError::Invalid, "page count");
    if (!r.ok())
        return {};

    std::vector<PageFrame> frames;
    frames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PageFrame frame;
        const double width = r.f64("page width");
        const double height = r.f64("page height");
        frame.Dpi = r.f64("page dpi");
        if (!SaneSize(width) || !SaneSize(height) || !(frame.Dpi >= MinDpi && frame.Dpi <= MaxDpi))
            r.fail(core::ByteError::Invalid, "page geometry");
        frame.Size = QSizeF(width, height);
        const uint32_t length = r.u32("picture length");
        if (length > PreparedReportMaxPageBytes || length > r.remaining())
            r.fail(core::ByteError::TooLong, "picture length");
        if (!r.ok())
            return {};
        frame.Commands = bytes.subspan(r.position(), length);
        r.skip(length, "picture");
        frames.push_back(frame);
    }
    if (r.remaining() != 0)
        return {}; // trailing bytes: a damaged or foreign file
    return frames;
}

} // namespace

std::vector<uint8_t> PreparedReportBytes(const PageStore& pages)
{
    std::vector<uint8_t> out;
    core::ByteWriter w(out);
    w.text(Magic, MagicSize);
    w.u32(PreparedReportVersion);
    w.u32(static_cast<uint32_t>(pages.PageCount()));
    for (int i = 0; i < pages.PageCount(); ++i) {
        const StoredPage& page = pages.Page(i);
        w.f64(page.Size.width());
        w.f64(page.Size.height());
        w.f64(page.Dpi);
        const std::vector<uint8_t> commands = PageCommandBytes(page.Picture);
        w.u32(static_cast<uint32_t>(commands.size()));
        w.bytes(commands);
    }
    return out;
}

bool ParsePreparedReport(std::span<const uint8_t> bytes, PageStore& pages)
{
    const std::vector<PageFrame> frames = ReadFrames(bytes);
    if (frames.empty())
        return false;
    PageStore loaded;
    for (const PageFrame& frame : frames) {
        StoredPage page;
        page.Size = frame.Size;
        page.Dpi = frame.Dpi;
        if (!PictureFromPageCommands(frame.Commands, page.Picture))
            return false;
        loaded.Add(std::move(page));
    }
    pages = std::move(loaded);
    return true;
}

bool WritePreparedReport(const PageStore& pages, const std::string& fileName)
{
    if (pages.PageCount() == 0)
        return false;
    return core::WriteFileAtomically(fileName, PreparedReportBytes(pages));
}

bool ReadPreparedReport(const std::string& fileName, PageStore& pages)
{
    std::vector<uint8_t> bytes;
    return core::ReadWholeFile(fileName, PreparedReportMaxFileBytes, bytes) && ParsePreparedReport(bytes, pages);
}

} // namespace gui
