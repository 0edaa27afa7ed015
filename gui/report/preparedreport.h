#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"

class IProgress;

// The prepared-report file (".prp"): the pages of a built report, kept so that they can be
// previewed and printed later without the study.
//
// Layout, little-endian:
//     magic      16 bytes  "HOLTER-PRP" padded with zeros
//     version    u32       PreparedReportVersion
//     page count u32       1 .. PreparedReportMaxPages
//     per page:  width f64, height f64 (0.1 mm), dpi f64, then a u32 byte count and that many
//                bytes of the page's painting commands (pagecommands.h).
//
// The file is outside input: every count and length is checked against the bytes that remain and
// a sane maximum, and the whole framing is validated before any page is read; each page's commands
// are checked whole before any of them is painted. A file of another program (one without the
// magic) or of the first version (whose pages were toolkit pictures) is refused like a damaged one.
//
// Every page's load is bounded (pagecommands.h), and so are the images of the whole file, since
// they are decoded once when the file is read and stay in memory while it is shown: the program's
// report pages draw no image, so PreparedReportMaxImagePixels (four full pages at 300 dpi, 35
// million pixels, 140 MB decoded) leaves room for any picture while a file that reaches it still
// opens within a second. The painting of the whole file is bounded too, since it is all painted
// when the report is printed, page by page under the progress window, which stops it:
// PreparedReportMaxPaintWork, twenty thousand million units (about twenty seconds of painting; a
// file of two pages of font changes at their bound prints to a PDF printer in 23 s on eight cores
// under a load of 20, bench/preparedreport's Print/), is two pages at their bound and twelve
// times what the report set of bench/preparedreport's day at 600 dpi weighs (53 pages, 1.6
// thousand million units). Every page is checked, and the whole file's images and painting
// counted, before any image is decoded.
namespace gui {

inline constexpr uint32_t PreparedReportVersion = 2;
inline constexpr uint32_t PreparedReportMaxPages = 20000;
inline constexpr std::size_t PreparedReportMaxPageBytes = PageCommandsMaxBytes;
inline constexpr std::size_t PreparedReportMaxFileBytes = 1024u << 20;
inline constexpr int64_t PreparedReportMaxImagePixels = 4 * PageMaxImagePixels;
inline constexpr int64_t PreparedReportMaxPaintWork = 20'000'000'000;

// Why a prepared-report file was not read.
struct PreparedReportFault
{
    enum class Kind : uint8_t
    {
        None,
        Unreadable, // the file cannot be opened or read whole
        TooLarge, // the file is over PreparedReportMaxFileBytes
        Damaged, // a field is not sound: Place tells which
        PageOver, // page Page asks more than a page may (Over, Amount)
        FileImages, // the file's images together are over PreparedReportMaxImagePixels (Amount)
        FilePainting, // the painting of pages 1 to Page together is over PreparedReportMaxPaintWork (Amount)
        Cancelled, // the user stopped the reading
    };
    Kind What = Kind::None;
    int Page = 0; // 1-based, for Damaged (0: the file's framing) and PageOver
    PageLimit Over = PageLimit::None;
    int64_t Amount = 0;
    core::ByteFault Place; // the offset counts from the file's start
    PaintPart Part = PaintPart::Lines; // for a page over PageMaxPaintWork: what weighs most on it
};

// What the physician is told after "Ошибка загрузки файла отчета <name>": why and what to do
// (UTF-8, no final full stop); empty for None and Cancelled.
std::string PreparedReportFaultText(const PreparedReportFault& fault);

// The pages as file bytes.
std::vector<uint8_t> PreparedReportBytes(const PageStore& pages);

// Parses file bytes into `pages` (replacing what it held only on success). False on any fault,
// which `fault` then tells. The progress (may be null) shows the decoding and may stop it.
bool ParsePreparedReport(std::span<const uint8_t> bytes, PageStore& pages, PreparedReportFault* fault = nullptr,
    IProgress* progress = nullptr);

// Writes the pages under a temporary name beside the target, renamed into place when complete;
// false, and the target untouched, when the file cannot be written whole, there are no pages, or
// the reader would refuse it (which `fault` then tells): nothing is written that cannot be read.
bool WritePreparedReport(
    const PageStore& pages, const std::string& fileName, PreparedReportFault* fault = nullptr);

// Reads a whole file of at most PreparedReportMaxFileBytes and parses it; false when it cannot be
// read, is not a sound prepared report or the user stopped it, which `fault` then tells. The
// progress (may be null) shows the reading under its own caption and may stop it.
bool ReadPreparedReport(
    const std::string& fileName, PageStore& pages, PreparedReportFault* fault = nullptr, IProgress* progress = nullptr);

} // namespace gui
