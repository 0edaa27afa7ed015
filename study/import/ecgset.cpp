#include "study/import/ecgset.h"

#include <cerrno>
#include <cmath>
#include <vector>

#include <sys/stat.h>

#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "abpm/pcpprotocol.h"
#include "foundation/fileutils.h"
#include "platform/core/datetime.h"
#include "platform/core/fileio.h"
#include "platform/core/format.h"
#include "platform/core/recordfields.h"
#include "platform/core/tempfolder.h"
#include "study/import/screening.h"
#include "study/import/studyprefixdata.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"

namespace {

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
    pressure.Reset(study.StartTime);
    std::vector<std::uint8_t> info(kBpInfoBlockSize);
    if (file.ReadAt(kBpInfoBlockOffset, info) == kBpInfoBlockSize) {
        ApplyBpInfoBlock(study, info);
        const bool signed55AA = core::GetU16(info, 2) == 0x55AA;
        const std::uint16_t owner = core::GetU16(info, 0);
        const bool checkOwner = signed55AA && owner != 0 && owner != 0xFFFF;
        const int capacity = BpRecordCapacity(info);
        std::vector<std::uint8_t> slot(kBpSlotUsed);
        for (int i = 0; i < capacity; ++i) {
            if (file.ReadAt(kBpSlotOffset + kBpSlotStride * static_cast<std::uint64_t>(i), slot) != kBpSlotUsed)
                break;
            const std::uint32_t first = core::GetU32(slot, 0);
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

bool ReadImportHead(TResearch& study, const std::string& fileName, std::vector<std::uint8_t>& head)
{
    head.assign(1024, 0);
    {
        core::RegularFile file(fileName);
        if (!file.IsOpen()) {
            study.LastError = UnreadableFileStatus(fileName);
            return false;
        }
        head.resize(file.Read(head));
    }
    if (study.Loaded)
        study.Clear();
    return true;
}

void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol)
{
    std::vector<std::uint8_t> head;
    if (!ReadImportHead(study, fileName, head))
        return;

    bool raw = false;
    if (!(head.size() == 1024 && ApplyPrefix(study, head))) {
        if (!ApplyRawFileName(study, fileName, head)) {
            study.LastError = StudyErrorFormat;
            return;
        }
        raw = true;
    }
    if (protocol != nullptr)
        ApplyPcpProtocol(study, *protocol);

    TEcgSource& signal = *study.Signal;
    if (raw)
        signal.OpenRaw(fileName, 2, false, TEcgSource::DataOffsetPrefixed, 10);
    else
        signal.Open(fileName);
    study.LastError = SignalOpenError(signal.Status);
    if (study.LastError != StudyOk)
        return;

    study.SetStartTime(study.StartTime);
    study.Loaded = true;
    study.Kind = StudyKindUnnamedLeads;
    study.PacingType = signal.AuxChannels > 0 ? -1 : 0;
    const std::int32_t leads = signal.Channels - signal.AuxChannels;
    study.SetLead1Used(true);
    study.SetLead2Used(leads >= 2);
    study.SetLead3Used(leads >= 3);

    if (const std::string scr = FindStudyCompanion(fileName, ".scr"); !scr.empty())
        ReadScreening(study, scr);
    std::string bp = FindStudyCompanion(fileName, ".sig");
    if (bp.empty())
        bp = FindStudyCompanion(fileName, ".ad");
    if (!bp.empty())
        ReadBpDataFile(study, bp);

    if (!FindStudyCompanion(fileName, ".acc").empty())
        study.Kind |= StudyKindMotion;
    if (!FindStudyCompanion(fileName, ".reo").empty())
        study.Kind |= StudyKindRheogram;
    if (!FindStudyCompanion(fileName, ".rsp").empty())
        study.Kind |= StudyKindRespiration;
    if (!FindStudyCompanion(fileName, ".oxi").empty())
        study.Kind |= StudyKindSpO2;
}

bool AdoptConvertedSignal(TResearch& study, const std::string& signalFile, std::int32_t status)
{
    if (status == StudyOk)
        ImportEcgSet(study, signalFile, nullptr);
    else
        study.LastError = status;
    if (study.LastError == StudyOk) {
        // Marked only now: ImportEcgSet clears a study that was loaded, and with it the marks.
        study.MarkTemporaryFile(signalFile);
        return true;
    }
    if (!signalFile.empty())
        DeleteFilesByMask(ChangeFileExt(signalFile, ""), "");
    return false;
}

std::int32_t UnreadableFileStatus(const std::string& fileName)
{
    struct stat info
    {
    };
    if (fileName.empty() || (::stat(fileName.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return StudyErrorOpen;
    return StudyErrorSection;
}

std::string MakeTempStudyName()
{
    SYSTEMTIME now {};
    core::GetLocalTime(now);
    return core::Format("_%s_%04d%02d%02d%02d%02d%02d", std::string(TResearch::TemporaryMarker).c_str(), now.wYear,
        now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

std::string MakeTempStudyFile(std::string_view extension)
{
    return core::ProcessTempFolder().CreateFile(MakeTempStudyName() + "_", std::string(extension));
}
