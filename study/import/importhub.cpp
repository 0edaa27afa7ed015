#include "study/import/importhub.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "abpm/pcpprotocol.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/initglobals.h"
#include "foundation/progress.h"
#include "platform/core/datetime.h"
#include "platform/core/fileio.h"
#include "platform/core/format.h"
#include "platform/core/tempfolder.h"
#include "study/import/ahaimport.h"
#include "study/import/altonikaimport.h"
#include "study/import/atsfimport.h"
#include "study/import/edfimport.h"
#include "study/import/screening.h"
#include "study/import/studyprefixdata.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"
#include "study/research/ziplibrary.h"

namespace {

constexpr std::int32_t kStatusNoResults = -7;
constexpr std::int32_t kStatusNoStudyInArchive = -11;
constexpr std::size_t kBpInfoBlockOffset = 1024;
constexpr std::size_t kBpInfoBlockSize = 1024;
constexpr std::size_t kBpSlotOffset = 2048;
constexpr std::size_t kBpSlotStride = 1024;
constexpr std::size_t kBpSlotUsed = 836;
constexpr std::size_t kBpSlotOwnerOffset = 828;
// More items than any study archive holds: a crafted archive cannot keep the enumeration going.
constexpr std::int32_t kMaxArchiveItems = 4096;

std::string lowerExtension(std::string_view path)
{
    std::string ext = ExtractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return ext;
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// A regular file that this process may read.
bool isReadableFile(const std::string& path)
{
    return isRegularFile(path) && core::RegularFile(path).IsOpen();
}

double timeOfDay(TDateTime value)
{
    return value - std::trunc(value);
}

void setNightWindow(TResearch& study)
{
    study.Pressure->SetNightStart(timeOfDay(study.SleepStart));
    study.Pressure->SetNightEnd(timeOfDay(study.SleepEnd));
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)) : 0;
}

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16At(bytes, at)) | (static_cast<std::uint32_t>(u16At(bytes, at + 2)) << 16);
}

// An archive item name that can only name a file inside the folder it is extracted to.
bool isPlainItemName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
        [](char c) { return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20; });
}

// A folder of its own in the private temporary folder; empty when it cannot be made.
std::string makePrivateFolder()
{
    const std::string parent = GetTempFolder();
    if (parent.empty())
        return {};
    std::string pattern = parent + "zip-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void importFromZip(TResearch& study, const std::string& archive, std::int32_t progressCode, const TImportRoutes& routes)
{
    TZipLibrary zip;
    if (zip.Module() == nullptr || zip.EnumerateZipItems == nullptr || zip.ExtractZip == nullptr) {
        study.LastError = StudyErrorOpen;
        return;
    }
    std::string chosen;
    std::vector<std::string> items;
    for (std::int32_t index = 0;; ++index) {
        if (index >= kMaxArchiveItems) {
            study.LastError = StudyErrorFormat;
            return;
        }
        std::array<char, PackoraNameBufferSize> buffer {};
        if (!zip.EnumerateZipItems(archive.c_str(), index, buffer.data()))
            break;
        buffer.back() = 0;
        const std::string name(buffer.data());
        // An item that could land outside our folder makes the whole archive suspect: nothing is
        // extracted from it.
        if (!isPlainItemName(name)) {
            study.LastError = StudyErrorSection;
            return;
        }
        items.push_back(name);
        const std::string ext = lowerExtension(name);
        if (ext == ".rsh") {
            chosen = name;
            break;
        }
        if (ext == ".ecg" || ext == ".edf" || ext == ".bdf")
            chosen = name;
        else if (ext == ".ad" && chosen.empty())
            chosen = name;
    }
    if (chosen.empty()) {
        study.LastError = kStatusNoStudyInArchive;
        return;
    }
    const std::string folder = makePrivateFolder();
    if (folder.empty()) {
        study.LastError = StudyErrorSection;
        return;
    }
    const TZipProgress bound(study.Progress());
    const TPackoraParameters parameters
        = ZipParameters(bound.Routine(), FileOperationUnpack, static_cast<std::uint32_t>(AppSettings().ZipCompression));
    const std::int32_t result = zip.ExtractZip(archive.c_str(), folder.c_str(), &parameters);
    if (result != PackoraOk) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        study.LastError = result == PackoraCancelled ? StudyCancelled : StudyErrorSection;
        return;
    }
    for (const std::string& item : items) {
        const std::string path = folder + "/" + item;
        if (isRegularFile(path))
            RegisterTempFile(path);
    }
    OpenFile(study, folder + "/" + chosen, progressCode, routes);
}

// The protocol routes that fill a protocol from a monitor's file and build a BP-only study.
void importThroughProtocol(
    TResearch& study, const std::string& fileName, bool (TPcpProtocol::*reader)(const std::string&))
{
    study.LastError = StudyErrorFormat;
    TPcpProtocol protocol;
    if ((protocol.*reader)(fileName))
        BuildFromPcpProtocol(study, protocol);
}

} // namespace

void TImportRoutes::Set(TForeignFormat format, TImportRoute route)
{
    m_routes.at(static_cast<std::size_t>(format)) = std::move(route);
}

void TImportRoutes::SetMessage(TForeignFormat format, TImportMessage message)
{
    m_messages.at(static_cast<std::size_t>(format)) = std::move(message);
}

std::string TImportRoutes::Message(TForeignFormat format, std::int32_t status, const std::string& fileName) const
{
    const TImportMessage& message = m_messages.at(static_cast<std::size_t>(format));
    return message ? message(status, fileName) : std::string();
}

bool TImportRoutes::Has(TForeignFormat format) const
{
    return static_cast<bool>(m_routes.at(static_cast<std::size_t>(format)));
}

void TImportRoutes::Run(TForeignFormat format, TResearch& study, const std::string& fileName, std::int32_t progressCode,
    std::string_view extension) const
{
    const TImportRoute& route = m_routes.at(static_cast<std::size_t>(format));
    if (!route) {
        study.LastError = StudyErrorFormat;
        return;
    }
    route(study, fileName, progressCode, extension);
}

TImportRoutes& ImportRoutes()
{
    static TImportRoutes routes = [] {
        TImportRoutes table;
        RegisterAltonikaImport(table);
        RegisterEdfImport(table);
        RegisterAtsfImport(table);
        RegisterAhaImport(table);
        RegisterWfdbImport(table);
        return table;
    }();
    return routes;
}

bool ForeignFormatOf(std::string_view extension, TForeignFormat& format)
{
    const std::string ext = lowerExtension(std::string("x") + std::string(extension));
    if (ext == ".bin")
        format = TForeignFormat::Altonika;
    else if (ext == ".edf" || ext == ".bdf")
        format = TForeignFormat::Edf;
    else if (ext == ".ats")
        format = TForeignFormat::Atsf;
    else if (ext == ".ano")
        format = TForeignFormat::AhaAnnotations;
    else if (ext == ".hea" || ext == ".dat" || ext == ".atr")
        format = TForeignFormat::Wfdb;
    else
        return false;
    return true;
}

bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode, const TImportRoutes& routes)
{
    bool importedBeats = false;
    if (!isReadableFile(fileName)) {
        study.LastError = UnreadableFileStatus(fileName);
    } else {
        const std::string ext = lowerExtension(fileName);
        TForeignFormat format {};
        if (ext == ".rsh")
            ImportStudyFile(study, fileName);
        else if (ext == ".zip")
            importFromZip(study, fileName, progressCode, routes);
        else if (ext == ".pcp")
            ImportPcpProtocol(study, fileName);
        else if (ext == ".ecg")
            ImportEcgSet(study, fileName, nullptr);
        else if (ext == ".ad" || ext == ".sig")
            ImportBpDataFile(study, fileName, nullptr);
        else if (ext == ".bpm" || ext == ".bpa")
            ImportBpMonitorDump(study, fileName);
        else if (ext == ".rpt")
            ImportBpReportText(study, fileName);
        else if (ext == ".xla")
            ImportBpTableText(study, fileName);
        else if (ForeignFormatOf(ext, format)) {
            routes.Run(format, study, fileName, progressCode, ext);
            if (format == TForeignFormat::AhaAnnotations || format == TForeignFormat::Wfdb)
                importedBeats = study.LastError == StudyOk;
        } else
            study.LastError = StudyErrorFormat;
    }
    if (!study.Loaded && study.LastError != StudyOk)
        study.Clear();
    return importedBeats;
}

bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    return OpenFile(study, fileName, progressCode, ImportRoutes());
}

void ImportStudyFile(TResearch& study, const std::string& fileName)
{
    LoadFromFile(study, fileName);
    study.FileName.clear();
}

void ImportPcpProtocol(TResearch& study, const std::string& fileName)
{
    study.LastError = StudyErrorFormat;
    TPcpProtocol protocol;
    if (!protocol.LoadFromFile(fileName))
        return;
    const std::string ecg = FindStudyCompanion(fileName, ".ecg");
    const std::string sig = FindStudyCompanion(fileName, ".sig");
    if (!ecg.empty()) {
        ImportEcgSet(study, ecg, &protocol);
    } else if (sig.empty()) {
        if (protocol.U8(TPcpProtocol::MeasurementsPresentOffset) != 0
            || protocol.U8(TPcpProtocol::MeasurementsPresent2Offset) != 0)
            BuildFromPcpProtocol(study, protocol);
    } else {
        ImportBpDataFile(study, sig, &protocol);
    }
    if (study.LastError == StudyOk)
        ApplyPcpChoices(study, protocol);
}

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
        const bool signed55AA = u16At(info, 2) == 0x55AA;
        const std::uint16_t owner = u16At(info, 0);
        const bool checkOwner = signed55AA && owner != 0 && owner != 0xFFFF;
        const int capacity = BpRecordCapacity(info);
        std::vector<std::uint8_t> slot(kBpSlotUsed);
        for (int i = 0; i < capacity; ++i) {
            if (file.ReadAt(kBpSlotOffset + kBpSlotStride * static_cast<std::uint64_t>(i), slot) != kBpSlotUsed)
                break;
            const std::uint32_t first = u32At(slot, 0);
            if (first == 0 || first == 0xFFFFFFFFu)
                break;
            if (checkOwner && u16At(slot, kBpSlotOwnerOffset) != owner)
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

void ImportEcgSet(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol)
{
    std::vector<std::uint8_t> head(1024);
    core::RegularFile file(fileName);
    if (!file.IsOpen()) {
        study.LastError = UnreadableFileStatus(fileName);
        return;
    }
    head.resize(file.Read(head));
    file.Close();
    if (study.Loaded)
        study.Clear();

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

void ImportBpDataFile(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol)
{
    if (const std::string ecg = FindStudyCompanion(fileName, ".ecg"); !ecg.empty()) {
        ImportEcgSet(study, ecg, nullptr);
        return;
    }
    std::vector<std::uint8_t> head(1024);
    {
        core::RegularFile file(fileName);
        if (!file.IsOpen()) {
            study.LastError = UnreadableFileStatus(fileName);
            return;
        }
        head.resize(file.Read(head));
    }
    if (study.Loaded)
        study.Clear();
    if (head.size() < 1024 || !ApplyPrefix(study, head)) {
        study.LastError = StudyErrorFormat;
        return;
    }
    if (protocol != nullptr)
        ApplyPcpProtocol(study, *protocol);
    if (!ReadBpDataFile(study, fileName)) {
        study.LastError = StudyErrorOpen;
        return;
    }
    if ((study.Kind & StudyKindBp) == 0) {
        study.LastError = kStatusNoResults;
        return;
    }
    study.LastError = StudyOk;
    study.Loaded = true;
    if (!FindStudyCompanion(fileName, ".acc").empty())
        study.Kind |= StudyKindMotion;
}

void ImportBpMonitorDump(TResearch& study, const std::string& fileName)
{
    importThroughProtocol(study, fileName, &TPcpProtocol::ImportMonitorDump);
}

void ImportBpReportText(TResearch& study, const std::string& fileName)
{
    importThroughProtocol(study, fileName, &TPcpProtocol::ImportReportText);
}

void ImportBpTableText(TResearch& study, const std::string& fileName)
{
    importThroughProtocol(study, fileName, &TPcpProtocol::ImportTableText);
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

std::string ImportStatusText(std::int32_t status, const std::string& name)
{
    switch (status) {
    case -1:
        return "Недостаточно памяти для импорта файла " + name;
    case -2:
        return "Файл " + name + " имеет неизвестный или несовместимый формат";
    case -3:
        return "Файл " + name + " не найден";
    case -4:
        return "Ошибка при чтении файла " + name;
    case -5:
        return "Ошибка записи данных, полученных из файла " + name;
    case -6:
        return "Неверная контрольная сумма файла " + name;
    case -7:
    case -11:
        return "Файл " + name + " не содержит результатов исследования";
    default:
        return {};
    }
}

std::string ImportStatusMessage(std::int32_t status, const std::string& fileName, const TImportRoutes& routes)
{
    const std::string name = ExtractFileName(fileName);
    TForeignFormat foreign {};
    if (status != StudyOk && ForeignFormatOf(ExtractFileExt(fileName), foreign)) {
        std::string own = routes.Message(foreign, status, fileName);
        if (!own.empty())
            return own;
        if (status == StudyErrorFormat && !routes.Has(foreign))
            return "Импорт файлов " + lowerExtension(fileName) + " недоступен в этой версии программы: " + name;
    }
    return ImportStatusText(status, name);
}

std::string ImportStatusMessage(std::int32_t status, const std::string& fileName)
{
    return ImportStatusMessage(status, fileName, ImportRoutes());
}
