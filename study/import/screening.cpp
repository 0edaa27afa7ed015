#include "study/import/screening.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "formats/complex.h"
#include "formats/tdvxscreening.h"
#include "formats/violate.h"
#include "core/bytes.h"
#include "core/fileio.h"
#include "core/mappedfile.h"
#include "study/research/research.h"

namespace {

std::int16_t clampToInt16(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

struct ScreeningRecord
{
    std::uint16_t Code = 0;
    std::int32_t Start = 0;
    std::int32_t End = 0;
};

ScreeningRecord recordAt(std::span<const std::uint8_t> data, std::size_t index)
{
    core::ByteReader in(data.subspan(ScreeningHeaderSize + index * ScreeningRecordSize, ScreeningRecordSize));
    ScreeningRecord record;
    record.Code = in.u16("code");
    record.Start = in.i32("start");
    record.End = in.i32("end");
    return record;
}

} // namespace

std::int16_t ScreeningEventType(std::uint16_t code)
{
    using namespace formats;
    switch (code) {
    case 0:
        return ViolateVentricularExtrasystole;
    case 1:
        return ViolateVentricularCouplet;
    case 2:
        return ViolateVentricularRun;
    case 3:
        return ViolateEscape;
    case 4:
        return ViolateSupraventricularExtrasystole;
    case 5:
        return ViolateSupraventricularCouplet;
    case 6:
        return ViolateSupraventricularRun;
    case 7:
        return ViolatePause;
    case 9:
        return ViolateVentricularBigeminy;
    case 10:
        return ViolateVentricularTrigeminy;
    case 11:
        return ViolateSupraventricularBigeminy;
    case 12:
        return ViolateSupraventricularTrigeminy;
    case 13:
        return ViolateVentricularRun;
    case 14:
        return ViolateSupraventricularRun;
    case 15:
        return ViolateBradycardia;
    case 16:
        return ViolateTachycardia;
    case 17:
        return ViolateEctopicRhythm;
    default:
        return 0;
    }
}

char ScreeningBeatClass(std::uint16_t code)
{
    switch (code) {
    case 25:
    case 27:
        return 'N';
    case 26:
        return 'V';
    case 28:
        return 'U';
    default:
        return 0;
    }
}

void ReadScreening(TResearch& study, const std::string& fileName)
{
    if (study.Screening != 0)
        return;
    core::MappedFile map;
    if (map.Open(fileName) != 0)
        return;
    const std::span<const std::uint8_t> data = map.Data();
    const std::size_t count
        = data.size() < ScreeningHeaderSize ? 0 : (data.size() - ScreeningHeaderSize) / ScreeningRecordSize;
    if (count == 0)
        return;

    TRecognize& results = *study.Results;
    const TEcgSource& signal = *study.Signal;
    const std::int64_t length = signal.SampleCount;
    TComplex beat {};
    TViolate event {};
    for (std::size_t i = 0; i < count; ++i) {
        const ScreeningRecord record = recordAt(data, i);
        const std::int64_t start = signal.FromSourceRate(record.Start);
        const std::int64_t end = signal.FromSourceRate(record.End);
        if (const char beatClass = ScreeningBeatClass(record.Code); beatClass != 0) {
            // A record ending before it starts cannot be a beat: skipped like one before the signal.
            if (start < 0 || end < start)
                continue;
            if (end >= length)
                break;
            const std::int64_t position = (start + end) / 2;
            beat.Position = static_cast<std::int32_t>(position);
            beat.QrsOnset = clampToInt16(start - position);
            beat.QrsEnd = clampToInt16(end - position);
            beat.POffset = 0;
            beat.Class = beatClass;
            TComplex* last = results.Complexes.Last();
            const std::int64_t rr = last != nullptr ? position - last->Position : 200;
            beat.Rr = clampToInt16(rr);
            // A T wave never ends before its QRS (a record out of order gives a negative RR).
            const auto tEnd = static_cast<std::int64_t>(0.4 * static_cast<double>(rr) + beat.QrsEnd);
            beat.TEnd = clampToInt16(std::max<std::int64_t>(std::min<std::int64_t>(tEnd, 120), beat.QrsEnd));
            if (last != nullptr && formats::ComplexStart(beat) <= formats::ComplexEnd(*last))
                last->TEnd = last->QrsEnd;
            if (formats::ComplexEnd(beat) >= length)
                beat.TEnd = clampToInt16(length - 1 - position);
            results.AppendComplex(beat);
        } else if (const std::int16_t type = ScreeningEventType(record.Code); type != 0) {
            if (start < 0 || end >= length || end < start)
                continue;
            event.Start = static_cast<std::int32_t>(start);
            event.End = static_cast<std::int32_t>(end);
            event.Type = type;
            results.Violates.SetViolate(event);
        }
    }
    results.RecalcRR();
    results.Journal.MergeUndoIntoStored();
    results.Journal.ClearEditJournal();
    if (!results.Complexes.Empty()) {
        study.Thresholds[0] |= 0x04;
        study.Screening = 1;
        study.DerivedStale = true;
    }
}

bool ReadScreeningHeader(const std::string& fileName, TdvxScreening& screening)
{
    static_assert(sizeof(TdvxScreening) == ScreeningHeaderSize);
    std::array<std::uint8_t, ScreeningHeaderSize> head {};
    core::RegularFile file(fileName);
    const bool opened = file.IsOpen();
    if (opened)
        file.Read(head);
    core::ByteReader in(head);
    std::array<std::int32_t, ScreeningHeaderSize / 4> words {};
    for (std::int32_t& word : words)
        word = in.i32("screening summary");
    std::memcpy(&screening, words.data(), sizeof screening);
    return opened;
}
