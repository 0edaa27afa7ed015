/*
 * Brings a file the user picked into a study, choosing the reader by the file's lower-cased
 * extension and leaving the outcome in study.LastError. OpenFile is the centre: native study,
 * signal and blood-pressure files go to the functions below, recordings of other systems go
 * through a table of routes, and a zip archive is unpacked into a temporary folder and its chosen
 * file sent through OpenFile again. The blood-pressure readers either fill a TPcpProtocol and
 * build the study from it, or read the data file and apply a protocol along the way. Once a reader
 * has returned, OpenFile decides whether the study is cleared, kept or has its files noted. The
 * last functions turn a status into Russian text, asking the route's own wording first.
 */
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
#include "core/datetime.h"
#include "core/fileio.h"
#include "core/format.h"
#include "core/tempfolder.h"
#include "study/import/ahaimport.h"
#include "study/import/altonikaimport.h"
#include "study/import/archivebounds.h"
#include "study/import/atsfimport.h"
#include "study/import/edfimport.h"
#include "study/import/screening.h"
#include "study/import/studyprefixdata.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"
#include "study/research/studysave.h"
#include "study/research/ziplibrary.h"

namespace {

constexpr std::int32_t kStatusNoResults = -7;
// The same number can come from a route, as when an EDF file has no ECG. The two do not clash in
// the message, because ImportStatusMessage asks a route only for foreign extensions and ".zip" is
// not one.
constexpr std::int32_t kStatusNoStudyInArchive = -11;
constexpr std::int32_t kStatusArchiveImplausible = -12;
// More items than any study archive holds: a crafted archive cannot keep the enumeration going.
constexpr std::int32_t kMaxArchiveItems = 4096;
// Larger than any file of a study (a week of twelve leads is some 4 GB): an item that declares
// more is no study's, and is not written to the disk to find out.
constexpr std::int64_t kMaxStudyItemBytes = std::int64_t { 8 } << 30;
// Enough of an item's head for the signal prefix and the study file's header.
constexpr std::int32_t kItemHeadBytes = 1024;

// Lowers only the letters A to Z, without the locale, so ".RSH" and ".rsh" compare equal and bytes
// of other alphabets pass unchanged.
std::string lowerExtension(std::string_view path)
{
    std::string ext = ExtractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return ext;
}

bool isRegularFile(const std::string& path)
{
    // With the error_code overload a path that cannot be examined gives false instead of an
    // exception.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// A regular file that this process may read.
bool isReadableFile(const std::string& path)
{
    return isRegularFile(path) && core::RegularFile(path).IsOpen();
}

// An archive item name that can only name a file inside the folder it is extracted to.
bool isPlainItemName(const std::string& name)
{
    // "." and ".." contain none of the characters refused below, so they need a test of their own.
    if (name.empty() || name == "." || name == "..")
        return false;
    // The colon is refused along with both slashes because "C:x" names a place on another drive in
    // Windows. The cast to unsigned char matters where char is signed: a byte of a Cyrillic name
    // would otherwise be negative, count as below 0x20 and be refused.
    return std::none_of(name.begin(), name.end(),
        [](char c) { return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20; });
}

// Works in stages: list and check all names, choose the study, judge the declared sizes, and only
// then unpack and open. Each refusal before the unpacking returns with a status and leaves nothing
// on the disk.
void importFromZip(TResearch& study, const std::string& archive, std::int32_t progressCode, const TImportRoutes& routes)
{
    TZipLibrary zip;
    if (zip.Module() == nullptr || zip.EnumerateZipItems == nullptr || zip.ExtractZipItems == nullptr
        || zip.ZipItemHead == nullptr) {
        study.LastError = StudyErrorOpen;
        return;
    }
    std::string chosen;
    bool studyFile = false;
    std::vector<std::string> items;
    for (std::int32_t index = 0;; ++index) {
        // Tested before the library is asked, so index 4096 is refused even if the archive ends
        // exactly there: the longest list that passes has 4095 items.
        if (index >= kMaxArchiveItems) {
            study.LastError = StudyErrorFormat;
            return;
        }
        std::array<char, PackoraNameBufferSize> buffer {};
        if (!zip.EnumerateZipItems(archive.c_str(), index, buffer.data()))
            break;
        // Ends the text inside the buffer whatever the library wrote, so building the string
        // cannot run past it.
        buffer.back() = 0;
        const std::string name(buffer.data());
        // An item that could land outside our folder makes the whole archive suspect: nothing is
        // extracted from it.
        if (!isPlainItemName(name)) {
            study.LastError = StudyErrorSection;
            return;
        }
        // Listed before the choice below, since the files that belong to the chosen study may
        // stand before or after it in the archive.
        items.push_back(name);
        const std::string ext = lowerExtension(name);
        // The first ".rsh" is final. Later items still pass the name check above and are listed,
        // but no longer compete.
        if (studyFile)
            continue;
        // A study file beats everything, a later signal file replaces an earlier one, and ".ad"
        // counts only while nothing is chosen. Items a.ad, b.ecg, c.ecg lead to c.ecg; with d.rsh
        // after them the choice is d.rsh.
        if (ext == ".rsh") {
            chosen = name;
            studyFile = true;
        } else if (ext == ".ecg" || ext == ".edf" || ext == ".bdf") {
            chosen = name;
        } else if (ext == ".ad" && chosen.empty()) {
            chosen = name;
        }
    }
    if (chosen.empty()) {
        study.LastError = kStatusNoStudyInArchive;
        return;
    }
    // Only the chosen study's own files are taken, of the kinds a study has: whatever else the
    // archive holds (another study, a file of another kind, a list of changes of an interrupted
    // save) is never written.
    const std::string base = ChangeFileExt(chosen, "");
    std::vector<std::string> wanted;
    for (const std::string& item : items)
        if (item == chosen || (IsStudyOwnFileName(base, item) && IsStudyFileExtension(ExtractFileExt(item))))
            wanted.push_back(item);
    // What they declare is judged before anything is written.
    std::vector<TArchiveItem> declared;
    for (const std::string& name : wanted) {
        TArchiveItem item { name, 0, 0, std::vector<std::uint8_t>(kItemHeadBytes) };
        std::int32_t got = 0;
        if (zip.ZipItemHead(
                archive.c_str(), name.c_str(), item.Head.data(), kItemHeadBytes, &got, &item.Size, &item.Packed)
            != PackoraOk) {
            study.LastError = StudyErrorSection;
            return;
        }
        // Cuts the buffer to the bytes really delivered, so the zeros that fill up a short item's
        // 1024 bytes are not judged as its contents.
        item.Head.resize(static_cast<std::size_t>(got));
        declared.push_back(std::move(item));
    }
    std::error_code sizeError;
    const auto archiveBytes = std::filesystem::file_size(archive, sizeError);
    // An archive whose own size cannot be read is refused like an implausible one, as there is
    // nothing to compare the declared sizes with.
    if (sizeError || !ArchiveItemsPlausible(declared, static_cast<std::int64_t>(archiveBytes))) {
        study.LastError = kStatusArchiveImplausible;
        return;
    }
    const std::string folder = MakeTempSubfolder("zip-");
    if (folder.empty()) {
        study.LastError = StudyErrorSection;
        return;
    }
    // A named local, so it lives until the function ends and its routine stays valid throughout
    // the extraction that receives it in the parameters.
    const TZipProgress bound(study.Progress());
    const TPackoraParameters parameters
        = ZipParameters(bound.Routine(), FileOperationUnpack, static_cast<std::uint32_t>(AppSettings().ZipCompression));
    const std::int32_t result = zip.ExtractZipItems(
        archive.c_str(), folder.c_str(), ZipFileListText(wanted).c_str(), kMaxStudyItemBytes, &parameters);
    // A cancelled or failed extraction may have written some of the files, so the whole folder
    // goes. The error_code keeps a failed removal from throwing before the status is set.
    if (result != PackoraOk) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        study.LastError = result == PackoraCancelled ? StudyCancelled : StudyErrorSection;
        return;
    }
    for (const std::string& item : wanted) {
        const std::string path = folder + "/" + item;
        // An item that did not arrive as a regular file is passed over here; whether the chosen
        // one can be read is tested by OpenFile.
        if (isRegularFile(path))
            RegisterTempFile(path);
    }
    // The chosen file is never a ".zip", so this goes only one level deep. The result can be
    // dropped: true comes only from the AHA and WFDB formats, whose extensions are not chosen
    // above.
    OpenFile(study, folder + "/" + chosen, progressCode, routes);
}

// The protocol routes that fill a protocol from a monitor's file and build a BP-only study.
void importThroughProtocol(
    TResearch& study, const std::string& fileName, bool (TPcpProtocol::*reader)(const std::string&))
{
    // Set before reading, so a reader that returns false leaves this status in place.
    study.LastError = StudyErrorFormat;
    TPcpProtocol protocol;
    if ((protocol.*reader)(fileName))
        BuildFromPcpProtocol(study, protocol);
}

} // namespace

TImportRoutes& ImportRoutes()
{
    // Built once, on the first call. The caller gets a reference to the one table, so a route
    // changed through it holds for all later imports that use this table.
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

// Leaves `format` untouched when it returns false, so callers may use it only after true.
bool ForeignFormatOf(std::string_view extension, TForeignFormat& format)
{
    // The "x" gives a bare extension a file name to belong to: ".EDF" is looked up as "x.EDF" and
    // comes back as ".edf".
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

// Returns true only when an AHA annotation or WFDB import ended with StudyOk; other kinds give
// false even on success, so success must be read from study.LastError.
bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode, const TImportRoutes& routes)
{
    bool importedBeats = false;
    // Cleared first, so a fault noted for an earlier file is not taken for one of this file.
    study.LastFault = {};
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
            // A copy, not a reference, because the importer may change the name in place and the
            // comparison below needs the old one.
            const std::string signalBefore = study.Signal->FileName;
            routes.Run(format, study, fileName, progressCode, ext);
            if (format == TForeignFormat::AhaAnnotations || format == TForeignFormat::Wfdb)
                importedBeats = study.LastError == StudyOk;
            // An importer that refuses a file leaves a loaded study alone; one that fails after it
            // brought in a signal of its own leaves nothing of it.
            if (study.LastError != StudyOk && study.Signal->FileName != signalBefore)
                study.Clear();
        } else
            study.LastError = StudyErrorFormat;
    }
    // A failure with nothing loaded clears what a reader may have half filled. A failure while a
    // study is still loaded matches neither branch, so that study stays as it is.
    if (!study.Loaded && study.LastError != StudyOk)
        study.Clear();
    else if (study.Loaded && study.LastError == StudyOk)
        NoteStudyFiles(study);
    return importedBeats;
}

bool OpenFile(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    return OpenFile(study, fileName, progressCode, ImportRoutes());
}

void ImportStudyFile(TResearch& study, const std::string& fileName)
{
    LoadFromFile(study, fileName);
    // Done whatever the load gave, so study.FileName does not point at the imported file.
    study.FileName.clear();
}

// Looks for the data in a fixed order: a ".ecg" beside the protocol, then a ".sig", then the
// measurements inside the protocol itself.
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
        // Without a signal file one of the two bytes must be non-zero. If both are zero nothing is
        // built and the StudyErrorFormat set at the start stands.
        if (protocol.U8(TPcpProtocol::MeasurementsPresentOffset) != 0
            || protocol.U8(TPcpProtocol::MeasurementsPresent2Offset) != 0)
            BuildFromPcpProtocol(study, protocol);
    } else {
        ImportBpDataFile(study, sig, &protocol);
    }
    // Comes last, on the study that one of the routes above has built, and is skipped if that
    // route failed.
    if (study.LastError == StudyOk)
        ApplyPcpChoices(study, protocol);
}

void ImportBpDataFile(TResearch& study, const std::string& fileName, const TPcpProtocol* protocol)
{
    // A ".ecg" beside the file takes precedence: ImportEcgSet then does the whole import and the
    // steps below are not reached.
    if (const std::string ecg = FindStudyCompanion(fileName, ".ecg"); !ecg.empty()) {
        ImportEcgSet(study, ecg, nullptr);
        return;
    }
    std::vector<std::uint8_t> head;
    if (!ReadImportHead(study, fileName, head))
        return;
    // The length is tested first, so ApplyPrefix never sees a head of 1023 bytes or fewer.
    if (head.size() < 1024 || !ApplyPrefix(study, head)) {
        study.LastError = StudyErrorFormat;
        study.LastFault = PrefixFault(head);
        return;
    }
    // Follows the prefix, so what the protocol sets is not overwritten by it, and precedes the
    // reading of the data.
    if (protocol != nullptr)
        ApplyPcpProtocol(study, *protocol);
    if (!ReadBpDataFile(study, fileName)) {
        study.LastError = StudyErrorOpen;
        return;
    }
    // Tested after the data file is read: a readable file that leaves the study without the
    // blood-pressure kind ends as -7, not as a format error.
    if ((study.Kind & StudyKindBp) == 0) {
        study.LastError = kStatusNoResults;
        return;
    }
    // Reached only after every check has passed, so a refused file does not mark the study as
    // loaded here.
    study.LastError = StudyOk;
    study.Loaded = true;
    // The bit is added to the kinds already there, so a blood-pressure study with a ".acc" file
    // carries both.
    if (!FindStudyCompanion(fileName, ".acc").empty())
        study.Kind |= StudyKindMotion;
}

// This route and the two after it differ only in the TPcpProtocol reader they pass; the status and
// the building are shared.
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

// Gives an empty text for success and for statuses not listed, such as -99 after a cancel, so a
// caller must be ready for no message.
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
    case -12:
        return "Архив " + name + " не открыт: размеры файлов исследования в нём не согласуются с заголовком "
            + "исследования или со сжатым размером архива (архив повреждён или составлен неверно). Из архива "
              "ничего не извлечено; получите архив исследования заново";
    default:
        return {};
    }
}

// Tries the route's own text, then the text for a format without a route, then the common one.
// Status -11 for "a.edf" can thus get the EDF wording, while for "a.zip" it gets the common text.
std::string ImportStatusMessage(std::int32_t status, const std::string& fileName, const TImportRoutes& routes)
{
    const std::string name = ExtractFileName(fileName);
    TForeignFormat foreign {};
    if (status != StudyOk && ForeignFormatOf(ExtractFileExt(fileName), foreign)) {
        std::string own = routes.Message(foreign, status, fileName);
        if (!own.empty())
            return own;
        // Both conditions are needed: with a route present, a format error means the file itself
        // was refused, and the common text says so.
        if (status == StudyErrorFormat && !routes.Has(foreign))
            return "Импорт файлов " + lowerExtension(fileName) + " недоступен в этой версии программы: " + name;
    }
    return ImportStatusText(status, name);
}

std::string ImportStatusMessage(std::int32_t status, const std::string& fileName)
{
    return ImportStatusMessage(status, fileName, ImportRoutes());
}
