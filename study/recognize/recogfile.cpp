// The analysis-results section of the study file (TRecognize::ReadFromFile, WriteToFile,
// WriteFragmentToFile).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "formats/violate.h"
#include "foundation/profile.h"
#include "core/codepage.h"
#include "study/recognize/recognize.h"
#include "study/signal/ecgsource.h"

namespace {

// Smallest stored sizes, used to bound every count by the bytes that remain.
constexpr std::size_t kJournalEntrySize = 1 + formats::ViolateRecordSize;
constexpr std::size_t kIshemiaRecordSize = 24;
constexpr std::size_t kMinIshemiaSize = kIshemiaRecordSize + 1 + 4;
constexpr std::size_t kMinEpisodeSize = 4 + 4 + 1 + 4;

// A count read from the file: false (the reader failed) when it is negative where the layout
// forbids it, or when that many items of at least `itemSize` bytes cannot fit in what remains.
// A negative count where the layout allows it stands for no items.
bool readCount(
    core::ByteReader& in, std::size_t itemSize, bool negativeFails, std::int32_t& count, std::string_view field)
{
    count = in.i32(field);
    if (!in.ok())
        return false;
    if (count < 0) {
        if (negativeFails) {
            in.fail(core::ByteError::Invalid, field);
            return false;
        }
        count = 0;
    }
    if (static_cast<std::size_t>(count) > in.remaining() / itemSize) {
        in.fail(core::ByteError::TooLong, field);
        return false;
    }
    return true;
}

// A counted list (see readCount) read into `list`: `read` fills each fresh item and answers false
// when the item could not be read whole, which ends the reading with false.
template <class List, class Read>
bool readList(
    core::ByteReader& in, std::size_t itemSize, bool negativeFails, std::string_view field, List& list, Read read)
{
    std::int32_t count = 0;
    if (!readCount(in, itemSize, negativeFails, count, field))
        return false;
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        typename List::value_type item {};
        if (!read(item))
            return false;
        list.push_back(std::move(item));
    }
    return true;
}

// A stored quantum list: an i32 count (a negative one for none), then the records.
template <class Quant, class Read>
bool readQuants(
    core::ByteReader& in, std::size_t recordSize, Read read, TQuantList<Quant>& list, std::string_view field)
{
    std::int32_t count = 0;
    if (!readCount(in, recordSize, false, count, field))
        return false;
    list.Reserve(count);
    for (std::int32_t k = 0; k < count; ++k) {
        const Quant quant = read(in);
        if (!in.ok())
            return false;
        list.Append(std::make_unique<Quant>(quant));
    }
    return true;
}

// A list that may not be stored goes out empty.
template <class Quant, class Write>
void writeQuants(core::ByteWriter& out, const TQuantList<Quant>& list, bool storable, Write write)
{
    if (!storable) {
        out.i32(0);
        return;
    }
    out.i32(list.Count());
    for (std::int32_t k = 0; k < list.Count(); ++k)
        write(out, *list[k]);
}

// A comment as stored: i32 byte count 0..260 and the CP1251 bytes.
bool readComment(core::ByteReader& in, std::string& comment)
{
    const std::string bytes = in.lengthText(TRecognize::MaxStoredCommentSize, "comment");
    if (!in.ok())
        return false;
    comment = core::Cp1251ToUtf8(bytes);
    return true;
}

void writeComment(core::ByteWriter& out, const std::string& comment)
{
    out.lengthText(core::Utf8ToCp1251(core::CutToCp1251Bytes(comment, TRecognize::MaxStoredCommentSize)));
}

void writeIshemia(core::ByteWriter& out, const TIshemia& e)
{
    out.i32(e.Lead);
    out.i32(e.Start);
    out.i32(e.Length);
    out.i32(e.Type);
    out.i32(e.MaxPosition);
    out.i32(e.MaxDeviation);
    out.u8(e.Included);
    writeComment(out, e.Comment);
}

void writeEpisode(core::ByteWriter& out, const TEpisode& e, std::int32_t position)
{
    out.i32(position);
    out.i32(e.Type);
    out.u8(e.Include);
    writeComment(out, e.Comment);
}

void writeEtalon(core::ByteWriter& out, const TStQuant& etalon, std::int32_t mode)
{
    formats::WriteStQuant(out, etalon);
    out.i32(mode);
}

std::int32_t clampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A record overlaps the stretch when an end point of either lies inside the other.
bool overlapsStretch(const TViolate& v, std::int32_t from, std::int32_t to)
{
    const auto inside = [](std::int32_t x, std::int32_t lo, std::int32_t hi) { return lo <= x && x <= hi; };
    return inside(v.Start, from, to) || inside(v.End, from, to) || inside(from, v.Start, v.End)
        || inside(to, v.Start, v.End);
}

// Shifted by -from; the start raised to 0, the end raised to the start.
// A beat of the stretch from..to (its position inside), made relative to `from`. A beat at the
// stretch's border whose waves reach across it has them cut to the stretch: the new study drops a
// beat that reaches outside its signal, and the beat would be in neither part of a split.
TComplex beatOfStretch(const TComplex& beat, std::int32_t from, std::int32_t to)
{
    TComplex c = beat;
    const std::int64_t lowest = static_cast<std::int64_t>(from) - beat.Position; // <= 0
    const std::int64_t highest = static_cast<std::int64_t>(to) - beat.Position; // >= 0
    for (std::int16_t* offset : { &c.POffset, &c.QrsOnset })
        if (*offset < lowest)
            *offset = static_cast<std::int16_t>(lowest);
    for (std::int16_t* offset : { &c.QrsEnd, &c.TEnd })
        if (*offset > highest)
            *offset = static_cast<std::int16_t>(highest);
    c.Position = clampToInt32(static_cast<std::int64_t>(beat.Position) - from);
    return c;
}

TViolate shiftedRecord(const TViolate& v, std::int32_t from)
{
    TViolate out = v;
    out.Start = std::max(clampToInt32(static_cast<std::int64_t>(v.Start) - from), 0);
    out.End = std::max(clampToInt32(static_cast<std::int64_t>(v.End) - from), out.Start);
    return out;
}

// The block that closes both the whole and the fragment layout: ST marking and borders, the
// amplitude shift (taken afresh from a mapped signal), the QT thresholds and the episode mask.
void writeClosingSettings(core::ByteWriter& out, TRecognize& r)
{
    if (r.Signal != nullptr && r.Signal->Data != nullptr)
        r.AmplitudeShift = r.Signal->AdcBits - 10;
    out.u32(r.StMarking);
    out.i32(r.StBorders.BaseLeft);
    out.i32(r.StBorders.BaseRight);
    out.i32(r.StBorders.StLeft);
    out.i32(r.StBorders.StRight);
    out.i32(r.AmplitudeShift);
    out.i32(r.QtShortThreshold);
    out.i32(r.QtLongThreshold);
    out.u32(r.QtEpisodeMask);
}

} // namespace

void TRecognize::SetStEpisodeComment(TIshemia& episode, std::string_view text)
{
    episode.Comment = core::CutToCp1251Bytes(text, MaxStoredCommentSize);
}

void TRecognize::SetEpisodeComment(TEpisode& episode, std::string_view text)
{
    episode.Comment = core::CutToCp1251Bytes(text, MaxStoredCommentSize);
}

bool TRecognize::ReadPWaveSection(core::ByteReader& in)
{
    return PWaveAnalyzer.Distribution.Read(in);
}

bool TRecognize::WritePWaveSection(core::ByteWriter& out) const
{
    PWaveAnalyzer.Distribution.Write(out);
    return true;
}

bool TRecognize::ReadFromFile(core::ByteReader& in)
{
    Clear();
    const auto failed = [this] {
        Clear();
        return false;
    };

    DescriptorLeads[0] = in.i32("descriptor leads");
    DescriptorLeads[1] = in.i32("descriptor leads");
    EditCounter = in.i32("edit counter");

    std::int32_t n = 0;
    if (!readCount(in, formats::ComplexRecordSize, true, n, "beat count"))
        return failed();
    Complexes.Reserve(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const TComplex beat = formats::ReadComplex(in);
        if (!in.ok())
            return failed();
        const TComplex* last = Complexes.Last();
        if (last == nullptr || beat.Position > last->Position)
            Complexes.Append(std::make_unique<TComplex>(beat));
    }
    Complexes.SetSorted(true);

    if (!readList(in, kJournalEntrySize, false, "journal count", Journal.Stored, [&](TViolateEdit& edit) {
            edit.Kind = in.u8("journal kind");
            edit.Record = formats::ReadViolate(in);
            return in.ok();
        }))
        return failed();

    if (!readQuants(in, formats::StQuantRecordSize, formats::ReadStQuant, StQuants, "ST quantum count"))
        return failed();

    StElevationThreshold = in.i32("ST elevation threshold");
    StDepressionThreshold = in.i32("ST depression threshold");
    StEtalonPosition = in.i32("ST etalon position");
    const TStQuant etalon = formats::ReadStQuant(in);
    const std::int32_t etalonMode = in.i32("ST etalon mode");
    if (!in.ok())
        return failed();
    StEtalon = etalon;
    StEtalonMode = etalonMode;

    if (!readList(in, kMinIshemiaSize, true, "ST episode count", StEpisodes, [&](std::unique_ptr<TIshemia>& e) {
            e = std::make_unique<TIshemia>();
            e->Lead = in.i32("ST episode");
            e->Start = in.i32("ST episode");
            e->Length = in.i32("ST episode");
            e->Type = in.i32("ST episode");
            e->MaxPosition = in.i32("ST episode");
            e->MaxDeviation = in.i32("ST episode");
            e->Included = in.u8("ST episode include");
            return in.ok() && readComment(in, e->Comment);
        }))
        return failed();

    if (!readQuants(in, formats::QtQuantRecordSize, formats::ReadQtQuant, QtQuants, "QT quantum count"))
        return failed();
    for (std::uint8_t& lead : QtLeads)
        lead = in.u8("QT leads");

    if (!readList(in, kMinEpisodeSize, true, "episode count", Episodes.Items, [&](TEpisode& episode) {
            episode.Position = in.i32("episode position");
            episode.Type = in.i32("episode type");
            episode.Include = in.u8("episode include");
            return in.ok() && readComment(in, episode.Comment);
        }))
        return failed();
    Episodes.SortEpisodes(Episodes.Order);

    if (!readList(
            in, formats::ViolateRecordSize, true, "correction count", Violates.Corrections, [&](TViolate& correction) {
                correction = formats::ReadViolate(in);
                return in.ok();
            }))
        return failed();

    // The tail came later than the rest: older files end before it. Each field that is not there
    // keeps its cleared value, and so does every field after it.
    bool tail = true;
    const auto have = [&in, &tail](std::size_t size) { return tail = tail && in.remaining() >= size; };
    if (have(4))
        StMarking = in.u32("ST marking");
    if (have(16)) {
        StBorders.BaseLeft = in.i32("ST borders");
        StBorders.BaseRight = in.i32("ST borders");
        StBorders.StLeft = in.i32("ST borders");
        StBorders.StRight = in.i32("ST borders");
    }
    if (!StBorders.Valid()) {
        StMarking = 0;
        StBorders = TStBorders {};
    }
    if (have(4))
        AmplitudeShift = in.i32("amplitude shift");
    if (have(4))
        QtShortThreshold = in.i32("short-QT threshold");
    if (have(4))
        QtLongThreshold = in.i32("long-QT threshold");
    const TProfileV27& profile = m_defaults.CurrentProfile;
    if (QtShortThreshold == 0)
        QtShortThreshold = profile.QtShortLevel;
    if (QtLongThreshold == 0)
        QtLongThreshold = profile.QtLongLevel;
    if (QtShortThreshold > 0 && QtLongThreshold > 0 && QtShortThreshold > QtLongThreshold) {
        QtShortThreshold = profile.QtShortLevel;
        QtLongThreshold = profile.QtLongLevel;
    }
    if (have(4))
        QtEpisodeMask = in.u32("QT episode mask");

    const std::int32_t beats = Complexes.Count();
    // Without beats there is nothing to measure: quanta stored with none would name beats that
    // do not exist (and give QT episodes at positions of no recording), so they are not kept.
    if (beats < 1) {
        StQuants.Clear();
        QtQuants.Clear();
    }
    StQuantsDirty = beats < 1 || StQuants.Count() == beats / formats::QuantComplexes ? 0 : 1;
    StEpisodesDirty = 0;
    QtDirty = beats < 1 || QtQuants.Count() == (beats - 1) / formats::QuantComplexes ? 0 : 1;
    if (!QtDirty && !QtQuants.Empty())
        ScanQtEpisodes();

    Clusters.AmplitudeShift = AmplitudeShift;
    RestoreClusters();
    ResolveOverlaps();
    return true;
}

bool TRecognize::WriteToFile(core::ByteWriter& out, bool keepUndoJournal)
{
    const std::int32_t previous = Journal.MergeUndoIntoStored();

    out.i32(DescriptorLeads[0]);
    out.i32(DescriptorLeads[1]);
    out.i32(EditCounter);
    out.i32(Complexes.Count());
    for (const TComplex* beat : Complexes.View())
        formats::WriteComplex(out, *beat);

    out.i32(static_cast<std::int32_t>(Journal.Stored.size()));
    for (const TViolateEdit& edit : Journal.Stored) {
        out.u8(edit.Kind);
        formats::WriteViolate(out, edit.Record);
    }

    writeQuants(out, StQuants, StQuantsStorable(), formats::WriteStQuant);
    out.i32(StElevationThreshold);
    out.i32(StDepressionThreshold);
    out.i32(StEtalonPosition);
    writeEtalon(out, StEtalon, StEtalonMode);

    out.i32(static_cast<std::int32_t>(StEpisodes.size()));
    for (const auto& episode : StEpisodes)
        writeIshemia(out, *episode);

    writeQuants(out, QtQuants, QtQuantsStorable(), formats::WriteQtQuant);
    for (const std::uint8_t lead : QtLeads)
        out.u8(lead);

    out.i32(static_cast<std::int32_t>(Episodes.Items.size()));
    for (const TEpisode& episode : Episodes.Items)
        writeEpisode(out, episode, episode.Position);

    out.i32(static_cast<std::int32_t>(Violates.Corrections.size()));
    for (const TViolate& correction : Violates.Corrections)
        formats::WriteViolate(out, correction);

    writeClosingSettings(out, *this);

    if (keepUndoJournal)
        Journal.TruncateStoredJournal(previous);
    else
        Journal.ClearEditJournal();
    return true;
}

bool TRecognize::WriteFragmentToFile(core::ByteWriter& out, std::int32_t from, std::int32_t to)
{
    const std::int32_t previous = Journal.MergeUndoIntoStored();
    const auto inStretch = [from, to](std::int32_t x) { return from <= x && x <= to; };

    out.i32(DescriptorLeads[0]);
    out.i32(DescriptorLeads[1]);
    out.i32(EditCounter);

    std::int32_t n = 0;
    for (const TComplex* beat : Complexes.View())
        n += inStretch(beat->Position) ? 1 : 0;
    out.i32(n);
    for (const TComplex* beat : Complexes.View()) {
        if (!inStretch(beat->Position))
            continue;
        formats::WriteComplex(out, beatOfStretch(*beat, from, to));
    }

    std::int32_t m = 0;
    for (const TViolateEdit& edit : Journal.Stored)
        m += overlapsStretch(edit.Record, from, to) ? 1 : 0;
    out.i32(m);
    for (const TViolateEdit& edit : Journal.Stored) {
        if (!overlapsStretch(edit.Record, from, to))
            continue;
        out.u8(edit.Kind);
        formats::WriteViolate(out, shiftedRecord(edit.Record, from));
    }

    out.i32(0); // no ST quanta: the new study measures its own
    out.i32(StElevationThreshold);
    out.i32(StDepressionThreshold);
    if (StEtalonMode == 2 && inStretch(StEtalonPosition)) {
        out.i32(clampToInt32(static_cast<std::int64_t>(StEtalonPosition) - from));
        writeEtalon(out, StEtalon, StEtalonMode);
    } else if (StEtalonMode == 2) {
        out.i32(-1);
        writeEtalon(out, StEtalon, 1);
    } else {
        out.i32(StEtalonPosition);
        writeEtalon(out, StEtalon, StEtalonMode);
    }
    out.i32(0); // no ST episodes
    out.i32(0); // no QT quanta
    for (const std::uint8_t lead : QtLeads)
        out.u8(lead);

    std::int32_t e = 0;
    for (const TEpisode& episode : Episodes.Items)
        e += inStretch(episode.Position) ? 1 : 0;
    out.i32(e);
    for (const TEpisode& episode : Episodes.Items)
        if (inStretch(episode.Position))
            writeEpisode(out, episode, std::max(clampToInt32(static_cast<std::int64_t>(episode.Position) - from), 0));

    std::int32_t c = 0;
    for (const TViolate& correction : Violates.Corrections)
        c += overlapsStretch(correction, from, to) ? 1 : 0;
    out.i32(c);
    for (const TViolate& correction : Violates.Corrections)
        if (overlapsStretch(correction, from, to))
            formats::WriteViolate(out, shiftedRecord(correction, from));

    writeClosingSettings(out, *this);

    Journal.TruncateStoredJournal(previous);
    return true;
}
