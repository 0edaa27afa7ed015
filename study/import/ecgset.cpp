/*
 * Builds a study from a signal file and its companions in two stages. The first fills an import
 * record from the file's head and from the companion files found beside it, leaving the study
 * alone; the second, AdoptImport, clears the old study, opens the signal and lays the record's
 * data over it. A converted recording takes the same path through ReadConvertedSignal, marked as
 * temporary so that a failure deletes it. Order matters in the second stage: the times must be in
 * place before the BP data is read, and the signal must be open before beats and labels are
 * checked against its length.
 */
#include "study/import/ecgset.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <cmath>
#include <vector>

#include <sys/stat.h>

#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "abpm/pcpprotocol.h"
#include "foundation/fileutils.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/recordfields.h"
#include "core/tempfolder.h"
#include "study/import/importrecord.h"
#include "study/import/screening.h"
#include "study/import/studyprefixdata.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"

namespace {

// The information block fills bytes 1024 to 2047 and the slots follow from 2048, one every 1024
// bytes. Just the first 836 bytes of a slot are read; the owner word at 828 lies inside them.
constexpr std::size_t kBpInfoBlockOffset = 1024;
constexpr std::size_t kBpInfoBlockSize = 1024;
constexpr std::size_t kBpSlotOffset = 2048;
constexpr std::size_t kBpSlotStride = 1024;
constexpr std::size_t kBpSlotUsed = 836;
constexpr std::size_t kBpSlotOwnerOffset = 828;

double timeOfDay(TDateTime value)
{
    return value - std::trunc(value);
}

// Takes the sleep times from the study, so they must be set before a BP data file is read;
// AdoptImport applies the record's fields first for this reason.
void setNightWindow(TResearch& study)
{
    study.Pressure->SetNightStart(timeOfDay(study.SleepStart));
    study.Pressure->SetNightEnd(timeOfDay(study.SleepEnd));
}

} // namespace

bool ReadBpDataFile(TResearch& study, const std::string& fileName)
{
    core::RegularFile file(fileName);
    if (!file.IsOpen())
        return false;
    TBpAnalysis& pressure = *study.Pressure;
    // The old measurements go as soon as the file opens. A file too short for its information
    // block therefore ends with an empty set that is still completed below.
    pressure.Reset(study.StartTime);
    std::vector<std::uint8_t> info(kBpInfoBlockSize);
    if (file.ReadAt(kBpInfoBlockOffset, info) == kBpInfoBlockSize) {
        ApplyBpInfoBlock(study, info);
        const bool signed55AA = core::GetU16(info, 2) == 0x55AA;
        const std::uint16_t owner = core::GetU16(info, 0);
        // Slots are compared with the block's owner only when the block carries the 0x55AA mark
        // and an owner other than 0 and 0xFFFF; otherwise they are taken without that comparison.
        const bool checkOwner = signed55AA && owner != 0 && owner != 0xFFFF;
        const int capacity = BpRecordCapacity(info);
        std::vector<std::uint8_t> slot(kBpSlotUsed);
        for (int i = 0; i < capacity; ++i) {
            // Slot 2, for example, is read at 2048 + 2 x 1024 = 4096. A slot cut short by the end
            // of the file ends the list.
            if (file.ReadAt(kBpSlotOffset + kBpSlotStride * static_cast<std::uint64_t>(i), slot) != kBpSlotUsed)
                break;
            const std::uint32_t first = core::GetU32(slot, 0);
            // A first word of all zeros or all ones marks an unused slot. It ends the reading
            // instead of being skipped, so measurements must stand without gaps.
            if (first == 0 || first == 0xFFFFFFFFu)
                break;
            if (checkOwner && core::GetU16(slot, kBpSlotOwnerOffset) != owner)
                break;
            TBpDeviceRecord record;
            if (!TBpDeviceRecord::Decode(slot, record))
                break;
            pressure.AddDeviceMeasurement(record, info);
        }
    }
    file.Close();
    pressure.CompleteImport(fileName);
    if (pressure.HasOscillometric())
        study.Kind |= StudyKindOscillometric;
    if (pressure.HasAuscultatory())
        study.Kind |= StudyKindAuscultatory;
    if ((study.Kind & StudyKindBp) != 0)
        setNightWindow(study);
    return true;
}

std::int32_t ReadFileHead(const std::string& fileName, std::vector<std::uint8_t>& head)
{
    head.assign(1024, 0);
    core::RegularFile file(fileName);
    if (!file.IsOpen())
        return UnreadableFileStatus(fileName);
    // The size left here is what tells callers a short file: ReadEcgSet looks for a prefix only
    // when all 1024 bytes came.
    head.resize(file.Read(head));
    return StudyOk;
}

bool ReadImportHead(TResearch& study, const std::string& fileName, std::vector<std::uint8_t>& head)
{
    if (const std::int32_t status = ReadFileHead(fileName, head); status != StudyOk) {
        study.LastError = status;
        return false;
    }
    if (study.Loaded)
        study.Clear();
    return true;
}

void ReadEcgSet(TImportRecord& record, const std::string& fileName, const TPcpProtocol* protocol)
{
    record.SignalFile = fileName;
    std::vector<std::uint8_t> head;
    record.Status = ReadFileHead(fileName, head);
    if (record.Status != StudyOk)
        return;
    // From here on even a failure clears a loaded study, because failImport goes by this flag. An
    // unreadable file returned earlier and leaves the study standing.
    record.ReplacesStudy = true;
    if (!(head.size() == 1024 && ReadPrefix(record, head))) {
        if (!ReadRawFileName(record, fileName, head)) {
            record.Status = StudyErrorFormat;
            record.Fault = PrefixFault(head); // neither a signal file's prefix nor a raw signal's mark
            return;
        }
        record.RawSignal = true;
    }
    record.Protocol = protocol;

    record.ScreeningFile = FindStudyCompanion(fileName, ".scr");
    record.BpDataFile = FindStudyCompanion(fileName, ".sig");
    if (record.BpDataFile.empty())
        record.BpDataFile = FindStudyCompanion(fileName, ".ad");
    const std::pair<const char*, std::uint32_t> companions[] = { { ".acc", StudyKindMotion },
        { ".reo", StudyKindRheogram }, { ".rsp", StudyKindRespiration }, { ".oxi", StudyKindSpO2 } };
    // Finding the file is enough to set its bit; the contents of these companions are not read
    // here.
    for (const auto& [extension, kind] : companions)
        if (!FindStudyCompanion(fileName, extension).empty())
            record.Kind |= kind;
}

TImportRecord ReadConvertedSignal(const std::string& signalFile, std::int32_t status)
{
    TImportRecord record;
    record.SignalFile = signalFile;
    record.Status = status;
    if (status == StudyOk)
        ReadEcgSet(record, signalFile, nullptr);
    // Set whatever the status, since failImport deletes the converted file only when it sees this
    // mark.
    record.TemporarySignal = true;
    return record;
}

void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol)
{
    TImportRecord record;
    ReadEcgSet(record, fileName, protocol);
    AdoptImport(study, record);
}

namespace {

// The failure of an import: the study as clearing leaves it (a loaded study the import had not
// yet replaced stays), the import's status, and no file the import wrote.
bool failImport(TResearch& study, const TImportRecord& record, std::int32_t status)
{
    if (record.ReplacesStudy || !study.Loaded)
        study.Clear();
    // Written after the clearing, so that the import's status is what the caller finds.
    study.LastError = status;
    study.LastFault = record.Fault;
    // The extension is taken off first, so the deletion goes by the base name and reaches
    // companions such as ".reo" and ".acc" as well.
    if (record.TemporarySignal && !record.SignalFile.empty())
        DeleteFilesByMask(ChangeFileExt(record.SignalFile, ""), "");
    return false;
}

void adoptBeats(TResearch& study, const TImportRecord& record)
{
    if (!record.AnnotationsRead)
        return;
    // The last position a beat may have: 1000 samples with a margin of 1 give 998. The 32-bit
    // bound comes first because a beat's position is stored in 32 bits.
    const std::int64_t last = std::min<std::int64_t>(study.Signal->SampleCount, INT32_MAX) - 1 - record.BeatsEndMargin;
    std::vector<const TImportedBeat*> inside;
    for (const TImportedBeat& imported : record.Beats)
        if (imported.Position >= 0 && imported.Position <= last)
            inside.push_back(&imported);
    // One beat a sample: annotations that name a sample again (a beat marked on several
    // channels, a file that repeats itself) would only add beats without an extent of their own,
    // as many as the file has bytes for. The first in the file's order stays.
    const auto earlier = [](const TImportedBeat* a, const TImportedBeat* b) { return a->Position < b->Position; };
    // The sort must be stable, or the beat kept for a repeated sample would no longer be the first
    // one of the file.
    if (!std::is_sorted(inside.begin(), inside.end(), earlier))
        std::stable_sort(inside.begin(), inside.end(), earlier);
    TComplex beat {};
    // Accepted positions start at 0, so -1 matches none of them. Positions 5, 5, 9 append two
    // beats.
    std::int64_t taken = -1;
    for (const TImportedBeat* imported : inside) {
        if (imported->Position == taken)
            continue;
        taken = imported->Position;
        beat.Position = static_cast<std::int32_t>(imported->Position);
        beat.Class = imported->Class;
        study.Results->AppendComplex(beat);
        if (imported->Paced)
            study.PacingType = -1;
    }
    // Runs even when no beat fell inside the signal, as long as the annotations were read.
    FinishImportedBeats(study);
    if (record.ClusterBeats)
        study.Results->BuildClusters();
}

} // namespace

bool AdoptImport(TResearch& study, const TImportRecord& record)
{
    if (record.Status != StudyOk || record.SignalFile.empty())
        return failImport(study, record, record.Status != StudyOk ? record.Status : StudyErrorFormat);
    // A study that is not loaded keeps what its opener set for the new signal (the lead choice of
    // the conversion hook); the record replaces its patient and journal.
    if (study.Loaded)
        study.Clear();
    TEcgSource& signal = *study.Signal;
    if (record.RawSignal)
        signal.OpenRaw(record.SignalFile, 2, false, TEcgSource::DataOffsetPrefixed, 10);
    else
        signal.Open(record.SignalFile);
    if (const std::int32_t status = SignalOpenError(signal.Status); status != StudyOk)
        return failImport(study, record, status);

    study.LastError = StudyOk;
    study.LastFault = {};
    ApplyRecordFields(study, record);
    if (record.Protocol != nullptr)
        ApplyPcpProtocol(study, *record.Protocol);
    study.SetStartTime(study.StartTime);
    study.Loaded = true;
    // Assigned, not added, so it must come before the BP data file and the record's companion
    // bits, which are added to it.
    study.Kind = StudyKindUnnamedLeads;
    study.PacingType = signal.AuxChannels > 0 ? -1 : 0;
    // Three channels of which one is auxiliary leave two leads: leads 1 and 2 are used, lead 3 is
    // not.
    const std::int32_t leads = signal.Channels - signal.AuxChannels;
    study.SetLead1Used(true);
    study.SetLead2Used(leads >= 2);
    study.SetLead3Used(leads >= 3);
    if (!record.ScreeningFile.empty())
        ReadScreening(study, record.ScreeningFile);
    if (!record.BpDataFile.empty())
        ReadBpDataFile(study, record.BpDataFile);
    study.Kind |= record.Kind;
    // Marked only now: clearing the study above took its marks with it.
    if (record.TemporarySignal)
        study.MarkTemporaryFile(record.SignalFile);

    adoptBeats(study, record);
    for (const TPatientLabel& label : record.Labels)
        if (label.Position >= 0 && label.Position < signal.SampleCount)
            study.Journal->AddLabel(label);
    if (!record.Note.empty())
        PrependImportNote(study, record.Note);
    return true;
}

std::int32_t UnreadableFileStatus(const std::string& fileName)
{
    struct stat info
    {
    };
    // The errno test relies on stat having just failed; an empty name is answered before stat is
    // called.
    if (fileName.empty() || (::stat(fileName.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return StudyErrorOpen;
    return StudyErrorSection;
}

std::string MakeTempStudyName()
{
    SYSTEMTIME now {};
    core::GetLocalTime(now);
    // The name is exact to a second, so two calls within one second give the same text;
    // MakeTempStudyFile leaves it to CreateFile to tell such files apart.
    return core::Format("_%s_%04d%02d%02d%02d%02d%02d", std::string(TResearch::TemporaryMarker).c_str(), now.wYear,
        now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

std::string MakeTempStudyFile(std::string_view extension)
{
    return core::ProcessTempFolder().CreateFile(MakeTempStudyName() + "_", std::string(extension));
}
