#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gui/report/pagecommands.h"
#include "gui/report/pagestore.h"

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
namespace gui {

inline constexpr uint32_t PreparedReportVersion = 2;
inline constexpr uint32_t PreparedReportMaxPages = 20000;
inline constexpr std::size_t PreparedReportMaxPageBytes = PageCommandsMaxBytes;
inline constexpr std::size_t PreparedReportMaxFileBytes = 1024u << 20;

// The pages as file bytes.
std::vector<uint8_t> PreparedReportBytes(const PageStore& pages);

// Parses file bytes into `pages` (replacing what it held only on success). False on any fault.
bool ParsePreparedReport(std::span<const uint8_t> bytes, PageStore& pages);

// Writes the pages under a temporary name beside the target, renamed into place when complete;
// false, and the target untouched, when the file cannot be written whole or there are no pages.
bool WritePreparedReport(const PageStore& pages, const std::string& fileName);

// Reads a whole file of at most PreparedReportMaxFileBytes and parses it; false when it cannot be
// read or is not a sound prepared report.
bool ReadPreparedReport(const std::string& fileName, PageStore& pages);

} // namespace gui
