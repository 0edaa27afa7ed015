/*
 * Turns the bytes of an EDF+ file into its annotations, with times held as whole ticks.
 * ReadEdfPlus settles the fixed header, then the signal headers, then the size of the data area,
 * and only then walks the records, so the later steps can rely on counts already checked. The
 * bytes of an annotation signal go to readTals, which adds record starts and annotations to the
 * same EdfPlusFile. Onsets and the record duration both pass through ParseOnset, so one set of
 * number rules covers them. The first fault ends the reading.
 */
#include "tools/edf-eval/edfplus.h"

#include <algorithm>
#include <charconv>

#include "core/bytes.h"

namespace edfeval {
namespace {

constexpr std::size_t FixedHeader = 256;
constexpr char OnsetEnd = 0x14;
constexpr char DurationMark = 0x15;

// A field of nothing but spaces gives an empty string, which the number checks then refuse.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The number must fill the trimmed field: "12 " gives 12, while "12a", "+12" and a blank field
// fail. from_chars accepts a minus sign, hence the test against zero, which refuses a record count
// of -1. `value` may have been overwritten even when the result is false.
bool wholeNumber(const std::string& field, std::int64_t& value)
{
    const std::string text = trimmed(field);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// A duration: digits with an optional fraction, no sign.
bool validDuration(const std::string& text)
{
    std::int64_t ticks = 0;
    // ParseOnset insists on a sign, so one is put in front once the text is known to have none of
    // its own.
    return !text.empty() && text[0] != '+' && text[0] != '-' && ParseOnset("+" + text, ticks);
}

// The TALs of one annotation signal of one record; false with `error` when one breaks the rules.
bool readTals(
    const std::vector<std::uint8_t>& area, std::int64_t record, int signal, EdfPlusFile& file, std::string& error)
{
    std::size_t at = 0;
    bool first = true;
    while (at < area.size() && area[at] != 0) {
        const auto zero = std::find(area.begin() + static_cast<std::ptrdiff_t>(at), area.end(), std::uint8_t { 0 });
        if (zero == area.end()) {
            error = "a TAL runs to the end of its signal without its closing zero";
            return false;
        }
        const std::string tal(area.begin() + static_cast<std::ptrdiff_t>(at), zero);
        at = static_cast<std::size_t>(zero - area.begin()) + 1;
        // The loop's condition saw a nonzero byte at the start, so the TAL is not empty and back()
        // is valid. With a final 0x14 assured, each search for that byte below succeeds.
        if (tal.back() != OnsetEnd) {
            error = "a TAL does not end with 0x14 before its zero";
            return false;
        }
        const std::size_t onsetEnd = tal.find(OnsetEnd);
        const std::string stamp = tal.substr(0, onsetEnd);
        const std::size_t mark = stamp.find(DurationMark);
        EdfPlusAnnotation a;
        a.Record = record;
        a.Signal = signal;
        if (!ParseOnset(stamp.substr(0, mark), a.Onset)) {
            error = "a TAL's onset \"" + stamp.substr(0, mark) + "\" is no signed decimal number";
            return false;
        }
        if (mark != std::string::npos) {
            a.Duration = stamp.substr(mark + 1);
            if (!validDuration(a.Duration)) {
                error = "a TAL's duration \"" + a.Duration + "\" is no decimal number";
                return false;
            }
        }
        // The annotations between the separators after the time stamp.
        std::vector<std::string> texts;
        // "+5" followed by 14 a 14 b 14 gives the texts "a" and "b"; followed by two 0x14 it gives
        // one empty text, and by a single one none at all.
        for (std::size_t from = onsetEnd + 1; from < tal.size();) {
            const std::size_t end = tal.find(OnsetEnd, from);
            texts.push_back(tal.substr(from, end - from));
            from = end + 1;
        }
        std::size_t k = 0;
        // Only the first annotation signal must keep time. The empty text is used up as the
        // record's start; further texts in the same TAL are kept as annotations with that onset.
        if (first && signal == 0) {
            if (texts.empty() || !texts[0].empty() || mark != std::string::npos) {
                error = "the record's first TAL is no time-keeping TAL";
                return false;
            }
            file.RecordStarts.push_back(a.Onset);
            k = 1;
        }
        for (; k < texts.size(); ++k) {
            a.Text = texts[k];
            file.Annotations.push_back(a);
        }
        first = false;
    }
    // An area that begins with zero never enters the loop. A later annotation signal may be empty
    // like that, but the first one owes each record its start.
    if (signal == 0 && first) {
        error = "a record without a time-keeping TAL";
        return false;
    }
    // What follows the last TAL must be zero.
    if (std::any_of(
            area.begin() + static_cast<std::ptrdiff_t>(at), area.end(), [](std::uint8_t b) { return b != 0; })) {
        error = "bytes after the last TAL of a signal";
        return false;
    }
    return true;
}

} // namespace

bool ParseOnset(const std::string& text, std::int64_t& ticks)
{
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return false;
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // At most eleven whole digits keep the product with TicksPerSecond below 10^18, inside 64
    // bits, and keep stoll from throwing. "+5." and "+.5" are both refused.
    if (whole.empty() || !digits(whole) || !digits(fraction) || (dot != std::string::npos && fraction.empty())
        || whole.size() > 11)
        return false;
    std::int64_t value = std::stoll(whole) * TicksPerSecond;
    std::int64_t scale = TicksPerSecond / 10;
    // The first fraction digit is worth 1,000,000 ticks and the seventh 1; after that scale is 0
    // and only zeros may follow. "+12.345" gives 120,000,000 + 3,000,000 + 400,000 + 50,000 =
    // 123,450,000.
    for (std::size_t i = 0; i < fraction.size(); ++i, scale /= 10) {
        if (scale == 0) {
            if (fraction[i] != '0')
                return false; // finer than a tick
            continue;
        }
        value += (fraction[i] - '0') * scale;
    }
    // The sign is applied to the finished sum so that it covers the fraction too: "-0.5" gives
    // -5,000,000.
    ticks = text[0] == '-' ? -value : value;
    return true;
}

EdfPlusFile ReadEdfPlus(std::span<const std::uint8_t> bytes)
{
    EdfPlusFile file;
    // The copy returned keeps whatever was read before the fault, so Records or Annotations may be
    // partly filled while Ok is false.
    auto fail = [&](const std::string& error) {
        file.Ok = false;
        file.Error = error;
        return file;
    };
    core::ByteReader in(bytes);
    const std::string version = in.text(8, "version");
    in.seek(184, "header bytes");
    const std::string headerField = in.text(8, "header bytes");
    file.Version = trimmed(in.text(44, "reserved")).substr(0, 5);
    const std::string recordsField = in.text(8, "data records");
    const std::string durationField = in.text(8, "record duration");
    const std::string signalsField = in.text(4, "signals");
    if (!in.ok())
        return fail("shorter than the fixed header");
    std::int64_t headerBytes = 0, signals = 0;
    if (version != "0       " || (file.Version != "EDF+C" && file.Version != "EDF+D"))
        return fail("not an EDF+ header");
    // The signal count is bounded before it is used in the product here and to size the vectors
    // below. Two signals need 256 * 3 = 768 header bytes.
    if (!wholeNumber(headerField, headerBytes) || !wholeNumber(recordsField, file.Records)
        || !wholeNumber(signalsField, signals) || signals < 1 || signals > 4096
        || headerBytes != static_cast<std::int64_t>(FixedHeader) * (signals + 1))
        return fail("the header's sizes do not agree");
    std::int64_t durationTicks = 0;
    if (!ParseOnset("+" + trimmed(durationField), durationTicks) || durationTicks <= 0)
        return fail("no record duration");
    file.RecordTicks = durationTicks;
    file.Signals = static_cast<int>(signals);

    const auto count = static_cast<std::size_t>(signals);
    std::vector<bool> annotation(count);
    std::vector<std::int64_t> sizes(count);
    std::int64_t recordBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        in.seek(FixedHeader + i * 16, "label");
        annotation[i] = in.text(16, "label") == "EDF Annotations ";
        // Signal headers are stored field by field, not signal by signal: all labels first, and
        // the sample counts after 216 bytes per signal. With two signals, the second has its label
        // at 272 and its count at 256 + 432 + 8 = 696.
        in.seek(FixedHeader + count * 216 + i * 8, "samples per record");
        std::int64_t samples = 0;
        if (!wholeNumber(in.text(8, "samples per record"), samples) || samples < 1)
            return fail("a signal's samples per record");
        sizes[i] = samples * 2;
        recordBytes += sizes[i];
        file.AnnotationSignals += annotation[i] ? 1 : 0;
    }
    if (!in.ok())
        return fail("shorter than its signal headers");
    if (file.AnnotationSignals == 0)
        return fail("no annotation signal");
    // Divided, not multiplied: the header's counts may be as large as their fields allow.
    const auto dataBytes = static_cast<std::int64_t>(bytes.size()) - headerBytes;
    // Each signal has at least one sample, so recordBytes is not zero. Passing here also bounds
    // the areas allocated below by the file's own size. Zero records with no data bytes pass and
    // yield no annotations.
    if (dataBytes < 0 || dataBytes % recordBytes != 0 || dataBytes / recordBytes != file.Records)
        return fail("the data records do not fill the file as the header says");

    in.seek(static_cast<std::size_t>(headerBytes), "data records");
    for (std::int64_t r = 0; r < file.Records; ++r) {
        // Counts annotation signals alone and restarts in each record, so 0 marks the one that
        // must keep time, wherever it stands among the other signals.
        int signal = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!annotation[i]) {
                in.skip(static_cast<std::size_t>(sizes[i]), "samples");
                continue;
            }
            std::vector<std::uint8_t> area(static_cast<std::size_t>(sizes[i]));
            in.bytes(area, "annotations");
            std::string error;
            if (!readTals(area, r, signal, file, error))
                return fail(
                    "record " + std::to_string(r) + ", annotation signal " + std::to_string(signal) + ": " + error);
            ++signal;
        }
    }
    if (!in.ok())
        return fail("the data records end early");
    file.Ok = true;
    return file;
}

} // namespace edfeval
