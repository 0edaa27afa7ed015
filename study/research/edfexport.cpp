#include "study/research/edfexport.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/pacedprogress.h"
#include "foundation/progress.h"
#include "foundation/textutils.h"
#include "outside/edf/edflib.h"
#include "outside/edf/edfread.h"
#include "core/fileio.h"
#include "study/research/edfannotations.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/recognize/recognize.h"
#include "formats/signalview.h"
#include "formats/violate.h"

namespace {

constexpr double ExportPhysicalLimit = 5120.0;
constexpr int AnnotationSignals = 8;

// The beat's label as EDF+ and WFDB readers share them (WFDB's annotation mnemonics): our 'A' is
// an artefact, which they would read as an atrial premature beat, and a normal-shaped beat that a
// supraventricular event covers (formats::SupraventricularBeats) is a supraventricular premature
// one to them.
std::string beatLabel(char beatClass, bool supraventricular)
{
    switch (beatClass) {
    case 'N':
    case 'n':
        return supraventricular ? "S" : "N";
    case 'V':
    case 'v':
        return "V";
    case 'F':
    case 'f':
        return "F";
    case 'P':
    case 'p':
        return "/";
    case 'A':
    case 'a':
        return "|";
    default:
        return "Q";
    }
}

std::vector<TEdfBeat> edfBeats(const TRecognize& results)
{
    const TComplexList& complexes = results.Complexes;
    const std::vector<bool> supraventricular
        = formats::SupraventricularBeats(complexes.View(), results.Violates.Single);
    std::vector<TEdfBeat> beats;
    beats.reserve(static_cast<std::size_t>(complexes.Count()));
    for (std::int32_t i = 0; i < complexes.Count(); ++i) {
        const TComplex& beat = *complexes[i];
        beats.push_back({ beat.Position, beatLabel(beat.Class, supraventricular[static_cast<std::size_t>(i)]) });
    }
    return beats;
}

void setHeader(EDF::TEDFLib& lib, int handle, const TResearch& study, int digitalLimit)
{
    const TEcgSource& signal = *study.Signal;
    const int leads = signal.Channels - signal.AuxChannels;
    for (int i = 0; i < signal.Channels; ++i) {
        lib.edf_set_samplefrequency(handle, i, kSamplesPerSecond);
        lib.edf_set_physical_maximum(handle, i, ExportPhysicalLimit);
        lib.edf_set_physical_minimum(handle, i, -ExportPhysicalLimit);
        lib.edf_set_digital_maximum(handle, i, digitalLimit);
        lib.edf_set_digital_minimum(handle, i, -digitalLimit);
        lib.edf_set_label(handle, i, i < leads ? "ECG" + std::to_string(i + 1) : std::string("Pace"));
        lib.edf_set_physical_dimension(handle, i, "uV");
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (core::DecodeDateTime(study.StartTime, year, month, day, hour, minute, second, msec))
        lib.edf_set_startdatetime(handle, year, month, day, hour, minute, second);
    // EDF+ header fields hold printable ASCII only: every text goes out transliterated.
    lib.edf_set_patientname(handle, CyrillicToLatin(study.Patient->Name));
    lib.edf_set_patientcode(handle, CyrillicToLatin(study.Journal->Identifier));
    if (study.Patient->Sex != 0)
        lib.edf_set_gender(handle, study.Patient->Sex == 1 ? 1 : 0);
    if (study.Patient->BirthDate != 0 && core::DecodeDate(study.Patient->BirthDate, year, month, day))
        lib.edf_set_birthdate(handle, year, month, day);
    if (!study.Patient->Note.empty()) {
        // One subfield: EDFlib writes the additional text as given, so its blanks are ours to mend.
        std::string note = CyrillicToLatin(study.Patient->Note);
        std::replace_if(
            note.begin(), note.end(), [](char c) { return c == ' ' || (c >= 0 && c < 32); }, '_');
        lib.edf_set_patient_additional(handle, note);
    }
    lib.edf_set_equipment(handle, CyrillicToLatin(study.Journal->GetDeviceName()));
    if (!study.Results->Complexes.Empty())
        lib.edf_set_number_of_annotation_signals(handle, AnnotationSignals);
}

// The data records; 0, -4 or -99. Once the first interval has passed, every record reports.
// `error` gets the system's reason of a failed write, taken at the failing call.
std::int32_t writeRecords(
    EDF::TEDFLib& lib, int handle, const TResearch& study, int digitalLimit, TPacedProgress& progress, int& error)
{
    const TEcgSource& signal = *study.Signal;
    const auto channels = static_cast<std::size_t>(signal.Channels);
    const std::int64_t whole = signal.SampleCount / kSamplesPerSecond * kSamplesPerSecond;
    // A 16-bit offset-binary signal holds unsigned codes.
    const bool unsignedCodes = signal.AdcBits >= 16;
    std::vector<std::int16_t> block(channels * kSamplesPerSecond);
    for (std::int64_t first = 0; first < whole; first += kSamplesPerSecond) {
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t l = 0; l < static_cast<std::size_t>(kSamplesPerSecond); ++l) {
                const std::int16_t raw = signal.Data[(static_cast<std::size_t>(first) + l) * channels + c];
                const std::int32_t stored = unsignedCodes ? static_cast<std::uint16_t>(raw) : raw;
                block[c * kSamplesPerSecond + l]
                    = static_cast<std::int16_t>(std::clamp(digitalLimit - stored, -digitalLimit, digitalLimit));
            }
        errno = 0;
        if (lib.edf_blockwrite_digital_short_samples(handle, block.data()) < 0) {
            error = errno;
            return -4;
        }
        if (progress.Step(first, whole))
            return StudyCancelled;
    }
    return 0;
}

// Whether the file system can say no to more room: one that cannot reserve says nothing.
bool refusedRoom(int result)
{
    return result != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL;
}

// Room for the signal's samples, asked of the file EDFlib writes (open as `fd`) before it writes
// anything: EDFlib loses the system's reason of a failed write, so a disk without that room is
// found here, with its reason. -4 with `error` set, or 0.
std::int32_t reserveRoom(int fd, const TEcgSource& signal, int& error)
{
    const off_t samples = static_cast<off_t>(signal.SampleCount / kSamplesPerSecond * kSamplesPerSecond)
        * signal.Channels * static_cast<off_t>(sizeof(std::int16_t));
    if (samples > 0 && refusedRoom(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, samples))) {
        error = errno;
        return -4;
    }
    return 0;
}

// Why a write into the file open as `fd` failed, asked of that descriptor after EDFlib lost it:
// an error its data met on their way to the disk, else a full disk found by asking room for one
// more block; 0 when neither tells.
int reasonOf(int fd)
{
    if (::fsync(fd) != 0)
        return errno;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return errno;
    if (refusedRoom(::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, 65536)))
        return errno;
    return 0;
}

} // namespace

bool HasEdfSignal(const TResearch& study)
{
    return (study.Kind & StudyKindEcg) != 0 && study.Signal->Data != nullptr && study.Signal->Channels >= 1;
}

void ExportEdf(TResearch& study, const std::string& fileName, std::int32_t progressCode, bool backupCopy)
{
    const TEcgSource& signal = *study.Signal;
    if (!HasEdfSignal(study)) {
        study.LastError = StudyErrorFormatImpossible;
        return;
    }
    EDF::TEDFLib lib;
    if (!lib.Loaded()) {
        study.LastError = StudyCancelled;
        return;
    }
    std::error_code ec;
    if (backupCopy && progressCode == ExportToFile && std::filesystem::exists(fileName, ec))
        MakeBackupCopy(fileName);

    // The part file is created here, exclusively and with a replaced target's permissions. EDFlib
    // opens its file by name: it is given the name of the descriptor created, so that whatever is
    // put at the part file's name, or at its folder's, meanwhile is not written through.
    study.LastWriteFault = {};
    core::PartFile part(fileName);
    if (part.Create() < 0) {
        study.LastWriteFault = { fileName, errno, {} };
        study.LastError = StudyErrorOpen;
        return;
    }
    const int handle = lib.edfopen_file_writeonly(
        "/proc/self/fd/" + std::to_string(part.Descriptor()), EDF::FileTypeEdfPlus, signal.Channels);
    if (handle < 0) {
        study.LastError = EDF::EdfErrorToStatus(handle);
        return;
    }
    const int bits = std::clamp(signal.AdcBits, 8, 16);
    const int digitalLimit = (1 << (bits - 1)) - 1;
    setHeader(lib, handle, study, digitalLimit);

    TPacedProgress progress(study.Progress(), progressCode, core::ProgressPacer::Start::HoldsOff);
    int error = 0;
    std::int32_t status = reserveRoom(part.Descriptor(), signal, error);
    if (status == 0)
        status = writeRecords(lib, handle, study, digitalLimit, progress, error);
    if (status == 0)
        progress.Report(100, 100);
    errno = 0;
    if (lib.edfclose_file(handle) < 0 && status == 0) {
        status = -4;
        error = errno;
    }
    errno = 0;
    if (status == 0 && !study.Results->Complexes.Empty()
        && !WriteEdfBeatAnnotations(part.Descriptor(), edfBeats(*study.Results))) {
        status = -4;
        error = errno;
    }
    errno = 0;
    if (status == 0 && !part.Commit(true)) {
        status = -4;
        error = errno;
    }
    if (status == -4 && error == 0 && part.Descriptor() >= 0)
        error = reasonOf(part.Descriptor());
    if (status == -4)
        study.LastWriteFault = { fileName, error != 0 ? error : FileErrorUnknown, {} };
    study.LastError = status; // the part file of a failed export goes with `part`
}

void TResearch::ExportEdf(const std::string& fileName, std::int32_t progressCode)
{
    ::ExportEdf(*this, fileName, progressCode, m_settings.BackupCopy);
}
