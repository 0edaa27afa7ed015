/*
 * Turns a store of prepared pages into one block of bytes and back, and words the reason when that
 * fails. Reading runs in three passes: ReadFrames cuts the bytes into page frames, CheckFile
 * weighs each page's commands and the running totals, and PageCommands::Decode then builds the
 * stored pages. A later pass relies on the earlier ones having succeeded, and the caller's store
 * is replaced only after the last. Writing builds the bytes first and sends them through the first
 * two passes before they reach the disk. One LoadProgress spans a whole reading, and a stop by the
 * user travels back as a fault of kind Cancelled.
 */
#include "gui/report/preparedreport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "core/bytes.h"
#include "core/faulttext.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/progress.h"
#include "core/progresspacer.h"
#include "gui/report/pagecommands.h"

namespace gui {
namespace {

constexpr std::string_view Magic = "HOLTER-PRP";
// The field is wider than the ten characters of Magic. Writer and reader must use the same width,
// or each field after it shifts.
constexpr std::size_t MagicSize = 16;

// Sane bounds for a page: a centimetre to ten metres, a resolution a screen or printer has.
constexpr double MinPageUnits = 100.0;
constexpr double MaxPageUnits = 100000.0;
constexpr double MinDpi = 10.0;
constexpr double MaxDpi = 10000.0;

// Infinity and NaN are refused here, so later arithmetic on a page size works with finite numbers.
// An A4 sheet, 2100 by 2970 units, passes.
bool SaneSize(double units)
{
    return std::isfinite(units) && units >= MinPageUnits && units <= MaxPageUnits;
}

// A page as it lies in the file. Commands is a view into the bytes given to ReadFrames, not a
// copy, so those bytes must outlive the frame.
struct PageFrame
{
    QSizeF Size;
    double Dpi = 0;
    std::span<const uint8_t> Commands;
};

using Fault = PreparedReportFault;

// The frames of all pages, or an empty list (and `fault` set) when any part of the framing is
// unsound.
std::vector<PageFrame> ReadFrames(std::span<const uint8_t> bytes, Fault& fault)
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
    // The fixed fields take 3 * 8 + 4 = 28 bytes, so with 280 bytes left a count of 11 is refused.
    // Zero is refused too, which lets an empty list stand for failure alone.
    if (count == 0 || count > PreparedReportMaxPages || count > r.remaining() / MinPageBytes)
        r.fail(core::ByteError::Invalid, "page count");
    // Page 0 stands for the framing of the whole file; pages themselves count from 1.
    auto damaged = [&](int page) {
        fault = Fault { Fault::Kind::Damaged, page, PageLimit::None, 0, r.fault() };
        return std::vector<PageFrame> {};
    };
    // The header checks above only mark the reader as failed; this is where they take effect,
    // before the count is used.
    if (!r.ok())
        return damaged(0);

    std::vector<PageFrame> frames;
    frames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PageFrame frame;
        const double width = r.f64("page width");
        const double height = r.f64("page height");
        frame.Dpi = r.f64("page dpi");
        // The resolution test is written as a negated range because each comparison with NaN is
        // false: a NaN resolution is refused, where testing for "below or above" would let it
        // through.
        if (!SaneSize(width) || !SaneSize(height) || !(frame.Dpi >= MinDpi && frame.Dpi <= MaxDpi))
            r.fail(core::ByteError::Invalid, "page geometry");
        frame.Size = QSizeF(width, height);
        const uint32_t length = r.u32("picture length");
        // The length means something only while the reader is sound; without that condition a page
        // with bad geometry could be reported as too large instead of damaged.
        if (r.ok() && length > PreparedReportMaxPageBytes) {
            // A page too large to read is named so, whether or not the bytes hold it.
            fault = Fault { Fault::Kind::PageOver, static_cast<int>(i) + 1, PageLimit::Bytes, length, {} };
            return {};
        }
        if (length > r.remaining())
            r.fail(core::ByteError::TooLong, "picture length");
        // Must come before the subspan: the length is known here to fit in the remaining bytes,
        // which subspan itself does not check.
        if (!r.ok())
            return damaged(static_cast<int>(i) + 1);
        // The view is taken at the reader's position, then the reader is moved past it, so the
        // next turn starts at the following page's width.
        frame.Commands = bytes.subspan(r.position(), length);
        r.skip(length, "picture");
        frames.push_back(frame);
    }
    if (r.remaining() != 0) {
        // Trailing bytes: a damaged or foreign file.
        r.fail(core::ByteError::Invalid, "end of file");
        return damaged(0);
    }
    return frames;
}

// The reading's progress window, put up at the first report; a percentage of the whole reading.
class LoadProgress
{
public:
    // Opens nothing by itself. With a null progress each Step returns false, so the passes can
    // call it without asking whether a window exists.
    explicit LoadProgress(IProgress* progress)
        : m_progress(progress)
        , m_pace(core::ProgressPacer::Start::AtOnce)
    {
    }
    ~LoadProgress()
    {
        // Finish is called only to match an Open, so a reading that ended before its first report
        // leaves the progress alone. Copying is deleted because a copy would finish the same
        // window a second time.
        if (m_open)
            m_progress->Finish();
    }
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // Reports when a report is due; true when the user asked to stop.
    bool Step(int64_t done, int64_t total)
    {
        // Cancellation is asked about only when a report is due; a stop requested in between is
        // noticed at a later due step.
        if (m_progress == nullptr || !m_pace.Due())
            return false;
        if (!m_open) {
            m_progress->Open("Загрузка отчета", 0, 3);
            m_progress->BeginStep("Загрузка файла отчета", 100, 1);
            m_open = true;
        }
        m_progress->SetStepProgress(static_cast<int32_t>(total > 0 ? done * 100 / total : 100));
        return m_progress->Cancelled();
    }

private:
    IProgress* m_progress;
    core::ProgressPacer m_pace;
    bool m_open = false;
};

// The shares of the progress: the file's bytes read up to ReadShare, the pages checked up to
// CheckShare, their images decoded the rest.
constexpr int64_t ReadShare = 40;
constexpr int64_t CheckShare = 70;

// Maps done out of total onto a stretch of the percentage, rounding down: 5 of 10 pages checked
// gives 40 + 30 * 5 / 10 = 55. The max keeps a total of zero from dividing by zero.
int64_t Within(int64_t from, int64_t to, std::size_t done, std::size_t total)
{
    return from + (to - from) * static_cast<int64_t>(done) / static_cast<int64_t>(std::max<std::size_t>(total, 1));
}

// Checks every page, and counts the file's images and painting, decoding nothing; the checks of
// the pages in their order, or an empty list (and `fault` set) at the first fault.
std::vector<PageCheck> CheckFile(
    std::span<const uint8_t> bytes, const std::vector<PageFrame>& frames, Fault& fault, LoadProgress& progress)
{
    std::vector<PageCheck> checks;
    checks.reserve(frames.size());
    int64_t imagePixels = 0;
    int64_t paintWork = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (progress.Step(Within(ReadShare, CheckShare, i, frames.size()), 100)) {
            fault.What = Fault::Kind::Cancelled;
            return {};
        }
        const PageFrame& frame = frames[i];
        // The frame's size and resolution were bounded by ReadFrames, so the device described here
        // has sane dimensions.
        PageCheck check = CheckPageCommands(frame.Commands, PageDevice::Preview(frame.Size, frame.Dpi));
        const int page = static_cast<int>(i) + 1;
        if (check.Fault.code != core::ByteError::None) {
            // The check counts offsets from the start of the page's commands, while a fault is
            // told from the start of the file. The first page's commands begin at 24 + 28 = 52, so
            // a fault at 10 within them becomes 62.
            check.Fault.offset += static_cast<std::size_t>(frame.Commands.data() - bytes.data());
            fault = Fault { Fault::Kind::Damaged, page, PageLimit::None, 0, check.Fault };
            return {};
        }
        if (check.Over != PageLimit::None) {
            // The amount has to be in the unit of the limit that was passed, since the fault text
            // prints the two side by side. Painting work is the remaining case.
            const int64_t amount = check.Over == PageLimit::ImagePixels ? check.Load.ImagePixels
                : check.Over == PageLimit::PathPoints                   ? check.Load.PathPoints
                : check.Over == PageLimit::Bytes                        ? static_cast<int64_t>(frame.Commands.size())
                : check.Over == PageLimit::DrawingWork                  ? check.Load.DrawingWork
                                                                        : check.Load.PaintWork();
            fault = Fault { Fault::Kind::PageOver, page, check.Over, amount, {} };
            // For a single drawing over its bound the part comes from that drawing, otherwise from
            // the page as a whole. The text uses it for the two work limits only.
            fault.Part = check.Over == PageLimit::DrawingWork ? check.Load.DrawingPart : check.Load.Heaviest();
            return {};
        }
        imagePixels += check.Load.ImagePixels;
        // The sum covers pages 1 to this one, and the page number in the fault is the one at which
        // the total passed the bound.
        if (imagePixels > PreparedReportMaxImagePixels) {
            fault = Fault { Fault::Kind::FileImages, page, PageLimit::ImagePixels, imagePixels, {} };
            return {};
        }
        paintWork += check.Load.PaintWork();
        if (paintWork > PreparedReportMaxPaintWork) {
            fault = Fault { Fault::Kind::FilePainting, page, PageLimit::PaintWork, paintWork, {} };
            return {};
        }
        checks.push_back(check);
    }
    return checks;
}

// The keeper is an owner of the bytes, handed on to each decoded page, or null when the caller
// merely lends them.
bool ParseFile(std::span<const uint8_t> bytes, std::shared_ptr<const void> keeper, PageStore& pages, Fault& fault,
    LoadProgress& progress)
{
    const std::vector<PageFrame> frames = ReadFrames(bytes, fault);
    if (frames.empty())
        return false;
    // Every page is checked, and the file's images counted, before anything is decoded.
    const std::vector<PageCheck> checks = CheckFile(bytes, frames, fault, progress);
    // There is at least one frame and one check is added per frame, so an empty list can only mean
    // a fault or a stop. Past this point checks[i] belongs to frames[i].
    if (checks.empty())
        return false;
    PageStore loaded;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (progress.Step(Within(CheckShare, 100, i, frames.size()), 100)) {
            fault.What = Fault::Kind::Cancelled;
            return false;
        }
        StoredPage page;
        page.Size = frames[i].Size;
        page.Dpi = frames[i].Dpi;
        page.Commands = PageCommands::Decode(frames[i].Commands, checks[i], keeper);
        // The place given is the start of the page's commands, not of the image itself.
        if (page.Commands == nullptr) {
            // An image whose data does not decode as its header said.
            core::ByteFault place { core::ByteError::Invalid,
                static_cast<std::size_t>(frames[i].Commands.data() - bytes.data()), "image" };
            fault = Fault { Fault::Kind::Damaged, static_cast<int>(i) + 1, PageLimit::None, 0, place };
            return false;
        }
        loaded.Add(std::move(page));
    }
    // The pages were gathered in a local store, so a stop or a bad image on the last page leaves
    // the caller's store as it was.
    pages = std::move(loaded);
    return true;
}

} // namespace

// Applies no limits itself: an empty store gives a page count of 0, which ReadFrames refuses.
// WritePreparedReport does the checking.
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
        // A page that came from a file is written with its command bytes unchanged; only a page
        // held as a picture is converted.
        if (page.Commands != nullptr) {
            w.u32(static_cast<uint32_t>(page.Commands->Bytes().size()));
            w.bytes(page.Commands->Bytes());
            continue;
        }
        const std::vector<uint8_t> commands = PageCommandBytes(page.Picture);
        w.u32(static_cast<uint32_t>(commands.size()));
        w.bytes(commands);
    }
    return out;
}

// There is no reading stage here, so the percentage starts at ReadShare. The fault is assigned on
// success too, which clears whatever an earlier call left in it.
bool ParsePreparedReport(
    std::span<const uint8_t> bytes, PageStore& pages, PreparedReportFault* fault, IProgress* progress)
{
    Fault found;
    LoadProgress shown(progress);
    const bool parsed = ParseFile(bytes, nullptr, pages, found, shown);
    if (fault != nullptr)
        *fault = found;
    return parsed;
}

bool WritePreparedReport(const PageStore& pages, const std::string& fileName, PreparedReportFault* fault)
{
    // A false result with the kind still None means that there were no pages or that the disk
    // write failed.
    if (fault != nullptr)
        *fault = {};
    if (pages.PageCount() == 0)
        return false;
    const std::vector<uint8_t> bytes = PreparedReportBytes(pages);
    // What the reader would refuse is never written: the same checks, the images not decoded.
    Fault found;
    // With no progress behind it Step never asks for a stop, so the check below cannot end as
    // Cancelled.
    LoadProgress none(nullptr);
    if (bytes.size() > PreparedReportMaxFileBytes)
        found.What = Fault::Kind::TooLarge;
    else if (const std::vector<PageFrame> frames = ReadFrames(bytes, found); !frames.empty())
        CheckFile(bytes, frames, found, none);
    // The lists returned by the two passes are not needed; the outcome is read from the fault they
    // fill.
    if (found.What != Fault::Kind::None) {
        if (fault != nullptr)
            *fault = found;
        return false;
    }
    return core::WriteFileAtomically(fileName, bytes);
}

bool ReadPreparedReport(const std::string& fileName, PageStore& pages, PreparedReportFault* fault, IProgress* progress)
{
    Fault found;
    LoadProgress shown(progress);
    // The lambda gathers the early returns into one place, so each of them still passes through
    // the copy of the fault below.
    const bool read = [&] {
        core::RegularFile file(fileName);
        if (!file.IsOpen()) {
            found.What = Fault::Kind::Unreadable;
            return false;
        }
        // Tested before the buffer is allocated, so an oversized file costs no memory.
        if (file.Size() > PreparedReportMaxFileBytes) {
            found.What = Fault::Kind::TooLarge;
            return false;
        }
        auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(file.Size()));
        constexpr std::size_t Chunk = 4u << 20;
        // Reading in pieces of 4 MiB gives the user a chance to stop between them: a 10 MiB file
        // is read as 4, 4 and 2, reported at 0, 16 and 32 percent. An empty file skips the loop
        // and is refused by the parser as damaged.
        for (std::size_t at = 0; at < bytes->size(); at += Chunk) {
            if (shown.Step(Within(0, ReadShare, at, bytes->size()), 100)) {
                found.What = Fault::Kind::Cancelled;
                return false;
            }
            const std::span<uint8_t> part = std::span(*bytes).subspan(at, std::min(Chunk, bytes->size() - at));
            // A short read, for instance from a file that shrank after its size was taken, counts
            // as unreadable rather than leaving zeros in the buffer.
            if (file.Read(part) != part.size()) {
                found.What = Fault::Kind::Unreadable;
                return false;
            }
        }
        // The buffer is passed twice: as the bytes to parse and as the shared owner given to the
        // pages.
        return ParseFile(*bytes, bytes, pages, found, shown);
    }();
    if (fault != nullptr)
        *fault = found;
    return read;
}

std::string PreparedReportFaultText(const PreparedReportFault& fault)
{
    // Carries its own leading space, so the phrases below join it directly to the word before it.
    const std::string page = " " + std::to_string(fault.Page);
    const std::string notOurs = ". Файл поврежден или создан не программой комплекса; подготовьте отчет заново";
    switch (fault.What) {
    case Fault::Kind::Unreadable:
        return "файл не найден или не читается. Проверьте, что файл есть и доступен для чтения";
    case Fault::Kind::TooLarge:
        return "файл больше " + std::to_string(PreparedReportMaxFileBytes >> 20) + " МБ" + notOurs;
    case Fault::Kind::Damaged:
        return core::WithFaultPlace(
            (fault.Page > 0 ? "страница" + page + " повреждена" : std::string("файл поврежден или не является отчетом"))
                + notOurs,
            fault.Place);
    case Fault::Kind::PageOver: {
        // Indexed by the value of PaintPart, so the names must keep the order of its enumerators.
        // A part added without a name would leave a null pointer here.
        static constexpr std::array<const char*, PaintPartCount> Heaviest { "линии", "закрашенные фигуры",
            "области отсечения", "изображения", "надписи" };
        if (fault.Over == PageLimit::DrawingWork)
            return "одна фигура страницы" + page + " требует не менее " + core::IntToText(fault.Amount)
                + " единиц работы рисования (больше всего — " + Heaviest[static_cast<std::size_t>(fault.Part)]
                + "), а одна фигура может требовать не более " + core::IntToText(PageMaxDrawingWork) + " единиц"
                + notOurs;
        if (fault.Over == PageLimit::PaintWork) {
            return "рисование страницы" + page + " требует не менее " + core::IntToText(fault.Amount)
                + " единиц работы (больше всего — " + Heaviest[static_cast<std::size_t>(fault.Part)]
                + "), а страница отчета может требовать не более " + core::IntToText(PageMaxPaintWork) + " единиц"
                + notOurs;
        }
        // Reached both from ReadFrames, by the declared length, and from CheckFile; in both cases
        // the amount is in bytes.
        if (fault.Over == PageLimit::Bytes)
            return "страница" + page + " слишком велика: она занимает " + core::IntToText(fault.Amount)
                + " байт, а страница отчета может занимать не более " + core::IntToText(int64_t(PageCommandsMaxBytes))
                + " байт" + notOurs;
        // Image pixels and path points are what is left, and they share one sentence, so a new
        // page limit needs a branch of its own above.
        const bool images = fault.Over == PageLimit::ImagePixels;
        return std::string(images ? "изображения страницы" : "линии страницы") + page + " требуют не менее "
            + core::IntToText(fault.Amount) + " точек, а страница отчета может содержать не более "
            + core::IntToText(images ? PageMaxImagePixels : PageMaxPathPoints) + " точек" + notOurs;
    }
    case Fault::Kind::FileImages:
        return "изображения страниц 1-" + std::to_string(fault.Page) + " занимают " + core::IntToText(fault.Amount)
            + " точек, а весь отчет может содержать не более " + core::IntToText(PreparedReportMaxImagePixels)
            + " точек" + notOurs;
    case Fault::Kind::FilePainting:
        return "рисование страниц 1-" + std::to_string(fault.Page) + " требует не менее "
            + core::IntToText(fault.Amount) + " единиц работы, а весь отчет может требовать не более "
            + core::IntToText(PreparedReportMaxPaintWork) + " единиц" + notOurs;
    // Neither is an error to explain, so both fall through to the empty text.
    case Fault::Kind::None:
    case Fault::Kind::Cancelled:
        break;
    }
    return {};
}

} // namespace gui
