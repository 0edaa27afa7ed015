// A zip archive of a study imported as the import command brings it in: the archive's items
// enumerated through the zip library, the chosen study's own files extracted into a private folder
// and the chosen file opened from there. Whatever the archive holds, nothing is written beside it,
// only plain files of one study (its name byte for byte, the kinds of files a study has) land in
// the extraction folder, no more bytes than the archive's size makes plausible and no signal
// longer than the study's header says, and the folder goes after each input (the program leaves
// it to the end of its run).
#include <algorithm>
#include <filesystem>
#include <limits>

#include "formats/studyfileprefix.h"
#include "foundation/fileutils.h"
#include "fuzz/fuzztarget.h"
#include "fuzz/importstudy.h"
#include "study/import/archivebounds.h"
#include "core/datetime.h"
#include "core/fileio.h"
#include "study/import/importhub.h"
#include "study/research/studynames.h"
#include "study/research/ziplibrary.h"

namespace {

namespace fs = std::filesystem;

const std::string& archiveFolder()
{
    static const std::string folder = fuzz::ScratchSubfolder("zipimport");
    return folder;
}

// The folders the import extracted archives into.
std::vector<fs::path> extractionFolders()
{
    std::vector<fs::path> folders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GetTempFolder(), error))
        if (entry.path().filename().string().rfind("zip-", 0) == 0)
            folders.push_back(entry.path());
    return folders;
}

// A signal file of three leads at 250 per second, as the recorders' downloads hold them.
fuzz::Bytes signalBytes(std::int64_t frames)
{
    formats::StudyPrefixContent c;
    c.Rate = 250;
    c.Channels = 3;
    c.AuxChannels = 0;
    c.LeadsTextCount = 3;
    c.AdcBits = 10;
    c.Surname = "Петров";
    c.FirstName = "Пётр";
    c.SexLetter = "М";
    c.Start = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);
    const formats::TStudyFilePrefix prefix = formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
    fuzz::Bytes bytes(prefix.Bytes().begin(), prefix.Bytes().end());
    for (std::int64_t f = 0; f < frames; ++f)
        for (int ch = 0; ch < 3; ++ch) {
            const int v = 512 + static_cast<int>(f % 60) - 30 + (f % 250 < 6 ? 150 : 0) + 10 * ch;
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return bytes;
}

// An archive of `files` written by the zip library as the study export writes it.
fuzz::Bytes archiveOf(const std::vector<std::string>& files, std::uint32_t compression)
{
    const std::string archive = fuzz::ScratchFolder() + "/seed.zip";
    TZipLibrary zip;
    if (zip.Module() == nullptr)
        return {};
    const TPackoraParameters parameters = ZipParameters(nullptr, FileOperationCompress, compression);
    if (zip.CreateZip(archive.c_str(), ZipFileListText(files).c_str(), &parameters) != PackoraOk)
        return {};
    std::vector<std::uint8_t> bytes;
    core::ReadWholeFile(archive, 1u << 20, bytes);
    fs::remove(archive);
    return bytes;
}

} // namespace

HOLTER_FUZZ_TARGET(zipimport)
{
    archiveFolder();
    TResearch& study = fuzzimport::ImportInput("zipimport/study.zip", input);
    fuzzimport::CheckImport(
        study, { StudyErrorMapping, StudyErrorFormat, StudyErrorOpen, StudyErrorSection, -5, -7, -11, -12 }, true);
    if (study.LastError == StudyOk && study.Signal->SampleCount > 0)
        FUZZ_CHECK(study.Signal->FileName.rfind(GetTempFolder() + "zip-", 0) == 0);
    fuzzimport::EndImport(study);

    // Nothing beside the archive; only plain files of one study in the extraction folder.
    for (const auto& entry : fs::directory_iterator(archiveFolder()))
        FUZZ_CHECK(entry.path().filename() == "study.zip");
    const std::vector<fs::path> folders = extractionFolders();
    FUZZ_CHECK(folders.size() <= 1);
    for (const fs::path& folder : folders) {
        std::vector<std::string> names;
        std::vector<TArchiveItem> written;
        for (const auto& entry : fs::directory_iterator(folder)) {
            FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
            const std::string name = entry.path().filename().string();
            names.push_back(name);
            TArchiveItem item { name, static_cast<std::int64_t>(entry.file_size()), 0, fuzz::Bytes(1024) };
            item.Head.resize(core::ReadFileHead(entry.path().string(), item.Head));
            written.push_back(std::move(item));
        }
        // One study's own files, each of a kind a study has but for the chosen item itself (an
        // EDF recording for instance).
        const auto ownFiles = [&names](const std::string& base) {
            const auto own = [&base](const std::string& n) { return IsStudyOwnFileName(base, n); };
            const auto studyKind = [](const std::string& n) { return IsStudyFileExtension(ExtractFileExt(n)); };
            return std::all_of(names.begin(), names.end(), own)
                && std::count_if(names.begin(), names.end(), studyKind) + 1 >= static_cast<long>(names.size());
        };
        FUZZ_CHECK(names.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return ownFiles(ChangeFileExt(n, ""));
        }));
        // As much as the archive's own size makes plausible, the signal within its study's length.
        for (TArchiveItem& item : written)
            item.Packed = item.Size;
        std::int64_t total = 0;
        for (const TArchiveItem& item : written)
            total += item.Size;
        FUZZ_CHECK(total
            <= std::max<std::int64_t>(kArchiveFloorBytes, kArchiveRatio * static_cast<std::int64_t>(input.size())));
        FUZZ_CHECK(ArchiveItemsPlausible(written, std::numeric_limits<std::int64_t>::max()));
        fs::remove_all(folder);
    }
}

HOLTER_FUZZ_SEEDS(zipimport)
{
    const std::string folder = fuzz::ScratchSubfolder("zipseed");
    const std::string ecg = fuzz::ScratchFile("zipseed/Петров.ecg", signalBytes(250 * 8));
    const std::string rsh = folder + "/Петров.rsh";
    const std::string note = fuzz::ScratchFile("zipseed/readme.txt", fuzz::Bytes { 'h', 'i' });
    TResearch& study = fuzzimport::Study();
    OpenFile(study, ecg, fuzzimport::ProgressImport);
    if (study.LastError == StudyOk)
        study.SaveStudyFile(rsh, false);
    study.Clear();
    std::vector<fuzz::Bytes> seeds {
        archiveOf({ rsh, ecg }, 0),
        archiveOf({ note, ecg, rsh }, 6),
        archiveOf({ ecg }, 1),
    };
    fs::remove_all(folder);
    return seeds;
}
