#pragma once

// Shared by the targets of the blood-pressure files (".ad", ".pcp", ".rpt", ".xla", ".bpm"): the
// study object the program imports into, and what the pages, the reports and the saving rely on in
// the blood-pressure part once an import or an opening is over.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "abpm/bpanalysis.h"
#include "abpm/bpmeasure.h"
#include "abpm/pcpprotocol.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "formats/studyfileprefix.h"
#include "fuzz/fuzztarget.h"
#include "tests/abpm/pcpbuilders.h"
#include "fuzz/fuzztarget.h"
#include "core/bytes.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "core/recordfields.h"
#include "study/patient/patient.h"
#include "study/import/studyprefixdata.h"
#include "study/research/research.h"

namespace fuzzbp {

// The program keeps one study for its whole run; so do the targets. Made with the built-in profile
// and default settings, as the program has them before the user changes any.
struct Environment
{
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TResearch> Study;
};

inline Environment& Env()
{
    static Environment* made = [] {
        auto* m = new Environment;
        InitBuiltInProfile(m->Defaults);
        m->Study = std::make_unique<TResearch>(m->Defaults, m->Settings, nullptr);
        return m;
    }();
    return *made;
}

inline TResearch& Study()
{
    return *Env().Study;
}

// A folder of the target's own below the scratch folder, so that no target finds another's files
// as companions of its own.
inline std::string Folder(const std::string& name)
{
    const std::string folder = fuzz::ScratchFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

inline bool KnownRate(double rate)
{
    for (const double r : { 62.5, 500.0, 1000.0, 2000.0, 4000.0 })
        if (rate == r)
            return true;
    return false;
}

// The stored data of a measurement, as saving and reopening must bring it back.
inline bool SameStoredData(const TBpMeasure& a, const TBpMeasure& b)
{
    return a.Osc == b.Osc && a.Ausc == b.Ausc && a.Minutes == b.Minutes && a.SignalOffset == b.SignalOffset
        && a.SignalLength == b.SignalLength && a.EcgPosition == b.EcgPosition && a.Time == b.Time
        && a.StartKind == b.StartKind && a.Excluded == b.Excluded && a.RefSbp == b.RefSbp && a.RefDbp == b.RefDbp
        && a.RefInForce == b.RefInForce && a.PointCount == b.PointCount && a.Points == b.Points
        && a.Comment() == b.Comment() && a.DoctorChoice == b.DoctorChoice;
}

// The blood-pressure part of a study the program shows: times in order, values within their
// documented ranges, every sample of the mapped signal readable, and a section that saves and reads
// back to the same measurements. An import also promises every measurement's signal inside the
// samples (`signalsInside`); an opened study keeps the ranges its study file gives.
inline void CheckBpPart(const TBpAnalysis& bp, bool signalsInside)
{
    FUZZ_CHECK(bp.SampleCount() >= 0);
    FUZZ_CHECK(KnownRate(bp.SignalRate()));
    FUZZ_CHECK(bp.SampleCount() == 0 || !bp.SignalFileName().empty());
    if (bp.SampleCount() > 0) {
        // The first and the last sample lie inside the mapping (the sanitizer sees any read past it).
        volatile int16_t sink = bp.Sample(0).Korotkoff;
        sink = bp.Sample(bp.SampleCount() - 1).Korotkoff;
        (void)sink;
    }
    FUZZ_CHECK(bp.StudyMethod() <= 4);
    FUZZ_CHECK(bp.OscWeight() >= 0 && bp.OscWeight() <= 1 && bp.AuscWeight() >= 0 && bp.AuscWeight() <= 1);
    FUZZ_CHECK(std::isfinite(bp.WindowBegin()) && std::isfinite(bp.WindowEnd()));
    FUZZ_CHECK(bp.WindowBegin() <= bp.WindowEnd());
    FUZZ_CHECK(bp.Count() <= TBpAnalysis::MaxMeasurements);
    for (int i = 0; i < bp.Count(); ++i) {
        const TBpMeasure& m = *bp.Measure(i);
        FUZZ_CHECK(std::isfinite(m.Time));
        FUZZ_CHECK(m.SignalOffset >= 0 && m.SignalLength >= 0);
        if (signalsInside)
            FUZZ_CHECK(int64_t { m.SignalOffset } + m.SignalLength <= bp.SampleCount());
        FUZZ_CHECK(m.PointCount >= 0 && m.PointCount <= TBpMeasure::MaxPoints);
        for (int k = 0; k < m.PointCount; ++k) {
            const TBpPoint& p = m.Points[static_cast<size_t>(k)];
            FUZZ_CHECK(p.OscAmplitude >= 0 && p.OscAmplitude <= 100);
            FUZZ_CHECK(p.AuscAmplitude >= 0 && p.AuscAmplitude <= 100);
        }
        FUZZ_CHECK(m.Status <= TBpMeasure::StatusAutoExcluded);
        FUZZ_CHECK(m.Method >= 1 && m.Method <= 3);
        FUZZ_CHECK(m.StartKind <= 5);
        FUZZ_CHECK(core::IsValidUtf8(m.Comment()) && core::Utf8CharCount(m.Comment()) <= TBpMeasure::CommentChars);
        // The lists, the trend and the statistics take the measurements in the order of time.
        if (i > 0 && m.EcgPosition <= 0)
            FUZZ_CHECK(m.Time > bp.Measure(i - 1)->Time);
    }
    // The study file holds the part as its section: saving and opening again loses nothing.
    std::vector<uint8_t> section;
    core::ByteWriter out(section);
    FUZZ_CHECK(bp.WriteSection(out));
    FUZZ_CHECK(section.size() == TBpAnalysis::SectionHeaderSize + size_t(bp.Count()) * TBpMeasure::BlockSize);
    TBpAnalysis back;
    core::ByteReader in(section);
    FUZZ_CHECK(back.ReadSection(in));
    FUZZ_CHECK(back.Count() == bp.Count());
    for (int i = 0; i < bp.Count(); ++i)
        FUZZ_CHECK(SameStoredData(*bp.Measure(i), *back.Measure(i)));
}

// After the program imported a file into the study: a failure leaves no half study behind; a
// success is a BP study whose kind says which methods it holds and whose patient name can become a
// file name.
inline void CheckImportOutcome(const TResearch& study)
{
    if (study.LastError != StudyOk) {
        FUZZ_CHECK(!study.Loaded);
        FUZZ_CHECK(study.Pressure->Count() == 0);
        FUZZ_CHECK((study.Kind & StudyKindBp) == 0);
        return;
    }
    FUZZ_CHECK(study.Loaded);
    FUZZ_CHECK((study.Kind & StudyKindBp) != 0);
    FUZZ_CHECK(study.Pressure->Count() > 0);
    FUZZ_CHECK(((study.Kind & StudyKindOscillometric) != 0) == study.Pressure->HasOscillometric());
    FUZZ_CHECK(((study.Kind & StudyKindAuscultatory) != 0) == study.Pressure->HasAuscultatory());
    FUZZ_CHECK(core::IsValidUtf8(study.Patient->Name));
    FUZZ_CHECK(study.Patient->Name.empty() || TPatient::IsValidName(study.Patient->Name));
    FUZZ_CHECK(std::isfinite(study.StartTime));
    CheckBpPart(*study.Pressure, true);
}

// The import routes of the monitors' files (".rpt", ".xla", ".bpm"): a reader fills a protocol
// image, and a BP-only study is built from it, or the import fails with -2 and leaves no study. The
// program takes a fresh image for each file; a target keeps one for the process and hands it here,
// since taking a megabyte afresh for every input costs more than all the reading.
inline void ImportImage(TResearch& study, const TPcpProtocol& image, bool read)
{
    study.Clear();
    study.LastError = StudyErrorFormat;
    if (read)
        BuildFromPcpProtocol(study, image);
    if (!study.Loaded && study.LastError != StudyOk)
        study.Clear();
}

// The protocol image a monitor reader filled, as the study model takes it: the records and their
// rows agree, and the first measurement's time is the first row's.
inline void CheckFilledImage(const TPcpProtocol& image)
{
    const int count = image.RecordCount();
    FUZZ_CHECK(count >= 0 && count <= TPcpMeasureBlock::Capacity);
    FUZZ_CHECK(image.U8(TPcpProtocol::MeasurementsPresentOffset) == 1);
    FUZZ_CHECK(image.Row(0).Time == image.U16(TPcpProtocol::FirstMeasurementOffset));
    for (int i = 0; i < count; ++i) {
        const TBpDeviceRecord r = image.Record(i);
        const TPcpMeasureRow row = image.Row(i);
        FUZZ_CHECK(row.Index == i);
        FUZZ_CHECK(row.Time == static_cast<uint16_t>(r.Minutes));
        FUZZ_CHECK(row.Steps == r.PresentSteps());
        FUZZ_CHECK(r.HasOscillometric());
        FUZZ_CHECK(r.StartCode() <= 3);
        // A method the monitor did not perform has no result.
        FUZZ_CHECK(r.HasAuscultatory() || r.Ausc.Code == TBpMeasure::CodeNotPerformed);
    }
}

// Whether every byte of [first, last) of the image is zero.
inline bool ZeroBetween(const TPcpProtocol& image, size_t first, size_t last)
{
    const auto bytes = image.Bytes();
    for (size_t i = first; i < last; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// A BP data file (".ad", ".sig") as the recorder library leaves it: the recorder's prefix, the
// information block (signature, one slot per record, the rate, the region size), the record slots,
// the cuff signal of each record (`samples[i]` samples, a deflation with its oscillations), and the
// closing table.
// A monitor's text file (`fileName` in the scratch folder `folder`) read into a protocol image by
// `reader`, then made into the program's study as the file opening's import route does; both
// results checked.
inline void FuzzTextProtocol(fuzz::Input input, const std::string& folder, const std::string& fileName,
    bool (TPcpProtocol::*reader)(const std::string&))
{
    const std::string path = Folder(folder) + "/" + fileName;
    fuzz::ScratchFile(folder + "/" + fileName, input);
    static TPcpProtocol image; // every reading zero-fills it first
    image.SetClock(pcptest::TestNow);
    const bool read = (image.*reader)(path);
    if (!read)
        FUZZ_CHECK(ZeroBetween(image, 0, TPcpProtocol::Size));
    else
        CheckFilledImage(image);
    TResearch& study = Study();
    ImportImage(study, image, read);
    CheckImportOutcome(study);
}

inline fuzz::Bytes BpDataFileBytes(std::vector<TBpDeviceRecord> records, const std::vector<int>& samples, uint16_t rate)
{
    constexpr size_t slotSize = 1024;
    formats::StudyPrefixContent content;
    content.Rate = rate;
    content.Surname = "Сидоров";
    content.FirstName = "Олег";
    content.SexLetter = "М";
    content.Start = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);
    const formats::TStudyFilePrefix prefix = formats::WriteStudyPrefix(content, formats::RecorderPrefixOptions());
    fuzz::Bytes bytes(prefix.Bytes().begin(), prefix.Bytes().end());

    const uint32_t region = uint32_t(slotSize * (1 + records.size()));
    fuzz::Bytes info(slotSize, 0);
    core::PutU16(info, 2, 0x55AA);
    core::PutU16(info, 34, uint16_t(records.size()));
    core::PutU16(info, 36, rate);
    core::PutU32(info, 512, region);
    bytes.insert(bytes.end(), info.begin(), info.end());

    uint32_t end = region;
    for (size_t i = 0; i < records.size(); ++i) {
        end += uint32_t(8 * samples[i]);
        records[i].SignalEnd = end;
        fuzz::Bytes slot;
        records[i].Encode(slot);
        slot.resize(slotSize, 0);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    for (size_t i = 0; i < records.size(); ++i) {
        for (int k = 0; k < samples[i]; ++k) {
            const auto pressure = int16_t(1800 - 1200 * k / samples[i]);
            const auto oscillation = int16_t((k % 16) * 20 - 150);
            for (const int16_t v : { int16_t(0), pressure, oscillation, int16_t(k % 7) }) {
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(uint16_t(v) >> 8));
            }
        }
    }
    bytes.insert(bytes.end(), TBpAnalysis::ClosingTableSize, 0xEE);
    return bytes;
}

// A successful measurement of one or both methods, `minutes` after midnight of the first day, with
// the pulse-wave steps of its deflation.
inline TBpDeviceRecord BpRecord(int32_t minutes, bool auscultatory, uint16_t sbp, uint16_t dbp)
{
    TBpDeviceRecord r;
    r.Minutes = minutes;
    r.Flags = TBpDeviceRecord::FlagOscillometric | (auscultatory ? 0x0002 : 0);
    r.Osc = { sbp, uint16_t((sbp + 2 * dbp) / 3), dbp, 72, 0 };
    r.Ausc = auscultatory ? TBpMethodValues { uint16_t(sbp + 3), uint16_t((sbp + 2 * dbp) / 3), uint16_t(dbp - 2), 71, 0 }
                          : TBpMethodValues { 0, 0, 0, 0, TBpMeasure::CodeNotPerformed };
    for (uint16_t k = 0; k < 12; ++k) {
        r.OscSteps[k] = { uint16_t(40 + 30 * (k < 6 ? k : 11 - k)), uint16_t(180 - 10 * k), uint16_t(k) };
        if (auscultatory)
            r.AuscSteps[k] = { uint16_t(k > 3 && k < 9 ? 90 : 5), uint16_t(180 - 10 * k), 0 };
    }
    r.Value = 1234;
    return r;
}

} // namespace fuzzbp
