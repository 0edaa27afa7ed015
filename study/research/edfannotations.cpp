/*
 * Rewrites the annotation signals of a finished EDF+ file in place so that they hold the given
 * beats. The header is first reduced to a layout: where the records start, how long they are and
 * where the annotation signals lie in them. Each record's annotation bytes are then read, cleared
 * behind the time-keeping entry, filled and written back. One index into the beats runs through
 * all the records, so a beat that finds no room waits for the next one. A failure part way leaves
 * the earlier records already rewritten.
 */
#include "study/research/edfannotations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "formats/signalview.h"
#include "core/bytes.h"
#include "core/fileio.h"

namespace {

constexpr std::size_t kFixedHeader = 256;
constexpr std::size_t kMaxSignals = 4096;
constexpr char kAnnotationLabel[] = "EDF Annotations ";
constexpr std::uint8_t kTalEnd = 0x14;

struct Slot
{
    std::int64_t Offset = 0; // bytes from the record's start
    std::int64_t Size = 0;
};

// What the header says about the data records. A record starts at HeaderBytes + number x
// RecordBytes, and the slots' offsets count from there.
struct Layout
{
    std::int64_t HeaderBytes = 0;
    std::int64_t Records = 0;
    std::int64_t RecordBytes = 0;
    std::int64_t RecordSamples = 0; // samples at 250 per second that one record spans
    std::vector<Slot> Slots; // the annotation signals, in signal order
};

std::string trimmed(std::string text)
{
    // A text of blanks only is emptied by this first erase, and the second then has nothing to do.
    text.erase(std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' '; }).base(), text.end());
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    return text;
}

std::optional<std::int64_t> wholeNumber(core::ByteReader& in, std::size_t size, std::string_view field)
{
    const std::string text = trimmed(in.text(size, field));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed field must be a number that is not negative: "12  " gives 12, while "12x",
    // "-1" and an empty field give nothing.
    if (!in.ok() || text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<Layout> readLayout(int fd)
{
    std::vector<std::uint8_t> fixed(kFixedHeader);
    if (!core::ReadAllAt(fd, fixed, 0))
        return std::nullopt;
    core::ByteReader head(fixed);
    head.seek(184, "header bytes");
    const auto headerBytes = wholeNumber(head, 8, "header bytes");
    head.seek(236, "data records");
    const auto records = wholeNumber(head, 8, "data records");
    const std::string duration = trimmed(head.text(8, "record duration"));
    const auto signals = wholeNumber(head, 4, "signals");
    double seconds = 0;
    const auto [end, error] = std::from_chars(duration.data(), duration.data() + duration.size(), seconds);
    // The header is 256 bytes plus 256 for each signal, so 3 signals must show 1024. This also
    // bounds the buffer allocated from HeaderBytes below.
    if (!headerBytes || !records || !signals || *signals < 1 || static_cast<std::size_t>(*signals) > kMaxSignals
        || *headerBytes != static_cast<std::int64_t>(kFixedHeader * (*signals + 1)) || error != std::errc()
        || end != duration.data() + duration.size())
        return std::nullopt;
    Layout layout;
    layout.HeaderBytes = *headerBytes;
    layout.Records = *records;
    // A record must span a whole number of samples, so that dividing a position by it gives the
    // record: 0.5 s is 125 samples, while 0.001 s is a quarter of one and is refused.
    layout.RecordSamples = std::llround(seconds * kSamplesPerSecond);
    if (layout.RecordSamples < 1 || std::fabs(seconds * kSamplesPerSecond - layout.RecordSamples) > 1e-6)
        return std::nullopt;

    std::vector<std::uint8_t> header(static_cast<std::size_t>(layout.HeaderBytes));
    if (!core::ReadAllAt(fd, header, 0))
        return std::nullopt;
    const auto count = static_cast<std::size_t>(*signals);
    core::ByteReader in(header);
    std::vector<std::string> labels(count);
    in.seek(kFixedHeader, "labels");
    for (std::string& label : labels)
        label = in.text(16, "label");
    // The header stores each field for all signals before the next field. The fields ahead of the
    // sample counts take 216 bytes per signal, hence count x 216.
    in.seek(kFixedHeader + count * 216, "samples per record");
    for (std::size_t i = 0; i < count; ++i) {
        const auto samples = wholeNumber(in, 8, "samples per record");
        if (!samples || *samples < 1)
            return std::nullopt;
        // Compared untrimmed, as the label fills its 16 characters with a trailing blank. The slot
        // is added before RecordBytes grows, so its offset is the size of the signals before it:
        // after one signal of 250 samples it is 500.
        if (labels[i] == kAnnotationLabel)
            layout.Slots.push_back({ layout.RecordBytes, *samples * 2 });
        layout.RecordBytes += *samples * 2;
    }
    if (layout.Slots.empty())
        return std::nullopt;
    return layout;
}

// "+<seconds>[.<fraction>]" of a sample at 250 per second, to the millisecond without trailing
// zeros; then the label between TAL separators and the TAL's closing zero.
std::string beatTal(const TEdfBeat& beat)
{
    // Computed in 64 bits, as position x 1000 would overflow 32 bits after about 2.4 hours.
    // Position 251 gives 1004 ms and "+1.004", 125 gives "+0.5", and a negative position counts as
    // 0.
    const std::int64_t ms = std::int64_t { std::max(0, beat.Position) } * 1000 / kSamplesPerSecond;
    std::string tal = "+" + std::to_string(ms / 1000);
    if (const auto fraction = static_cast<int>(ms % 1000); fraction != 0) {
        char text[8];
        std::snprintf(text, sizeof text, ".%03d", fraction);
        std::string digits = text;
        // Ends before the point, because a fraction other than 0 has a digit other than 0.
        while (digits.back() == '0')
            digits.pop_back();
        tal += digits;
    }
    tal += static_cast<char>(kTalEnd);
    tal += beat.Label;
    tal += static_cast<char>(kTalEnd);
    tal += '\0';
    return tal;
}

// The length of the time-keeping TAL that opens the first annotation signal of a record
// ("+<t>" 0x14 0x14 0); 0 when it is not there.
std::size_t timeKeepingLength(std::span<const std::uint8_t> slot)
{
    const auto zero = std::find(slot.begin(), slot.end(), std::uint8_t { 0 });
    const auto length = static_cast<std::size_t>(zero - slot.begin());
    // The shortest entry is a sign, one digit and two separators, hence 4. The result counts the
    // closing zero as well: "+0" with its separators and zero gives 5, the first byte free for
    // beats.
    if (zero == slot.end() || length < 4 || (slot[0] != '+' && slot[0] != '-') || slot[length - 1] != kTalEnd
        || slot[length - 2] != kTalEnd)
        return 0;
    return length + 1;
}

} // namespace

bool WriteEdfBeatAnnotations(int fd, std::span<const TEdfBeat> beats)
{
    const std::optional<Layout> layout = readLayout(fd);
    if (!layout)
        return false;
    const std::int64_t fileSamples = layout->Records * layout->RecordSamples;
    // Relies on the beats being in position order: the first one at or past the end closes the
    // set. With 3 records of 250 samples, position 749 is kept and 750 is not.
    const auto inside = static_cast<std::size_t>(std::find_if(beats.begin(), beats.end(), [&](const TEdfBeat& beat) {
        return beat.Position >= fileSamples;
    }) - beats.begin());
    if (layout->Records == 0)
        return true;

    // The bytes from the first annotation signal to the end of the last, read and written whole
    // per record: what lies between (none in EDFlib's files) is kept.
    const std::int64_t first = layout->Slots.front().Offset;
    const std::int64_t span = layout->Slots.back().Offset + layout->Slots.back().Size - first;
    const std::size_t lastSlot = layout->Slots.size() - 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(span));
    // The first beat not yet written; it only moves forward, which keeps the beats in order across
    // records.
    std::size_t next = 0;
    for (std::int64_t record = 0; record < layout->Records; ++record) {
        const std::int64_t at = layout->HeaderBytes + record * layout->RecordBytes + first;
        if (!core::ReadAllAt(fd, bytes, at))
            return false;
        const std::size_t timeKeeping
            = timeKeepingLength(std::span(bytes).subspan(0, static_cast<std::size_t>(layout->Slots.front().Size)));
        if (timeKeeping == 0)
            return false;
        for (std::size_t s = 0; s < layout->Slots.size(); ++s) {
            const Slot& area = layout->Slots[s];
            const auto from = bytes.begin() + (area.Offset - first);
            // Clears old content and leaves the unused rest zero, but spares the time-keeping
            // entry in the first signal.
            std::fill(
                from + static_cast<std::ptrdiff_t>(s == 0 ? timeKeeping : 0), from + area.Size, std::uint8_t { 0 });
        }
        // The beats from `next` on whose onset is due by this record, into signal `s` while they fit.
        const bool last = record + 1 == layout->Records;
        auto fill = [&](std::size_t s) {
            const Slot& area = layout->Slots[s];
            std::size_t used = s == 0 ? timeKeeping : 0;
            // With 250 samples per record, a beat at 600 is due from record 2 on. The last record
            // takes all beats still waiting, as none follows it.
            while (next < inside && (last || std::max(0, beats[next].Position) / layout->RecordSamples <= record)) {
                const std::string tal = beatTal(beats[next]);
                // Leaves `next` on this beat, so the next signal or record tries it again.
                if (used + tal.size() > static_cast<std::size_t>(area.Size))
                    return;
                std::copy(
                    tal.begin(), tal.end(), bytes.begin() + (area.Offset - first) + static_cast<std::ptrdiff_t>(used));
                used += tal.size();
                ++next;
            }
        };
        // The bytes needed by all the beats still waiting decide whether the last record can keep
        // them in its last signal.
        std::size_t waiting = 0;
        if (last)
            for (std::size_t b = next; b < inside; ++b)
                waiting += beatTal(beats[b]).size();
        // The time-keeping entry counts only when there is a single annotation signal, which is
        // then both the first and the last.
        if (!last || waiting + (lastSlot == 0 ? timeKeeping : 0) <= static_cast<std::size_t>(layout->Slots.back().Size))
            fill(lastSlot);
        else
            for (std::size_t s = 0; s <= lastSlot; ++s)
                fill(s);
        if (!core::WriteAllAt(fd, bytes, at))
            return false;
    }
    // Falls short when even the last record's signals could not take the remaining beats.
    return next == inside;
}
