/*
 * Imports an Altonika recording by running a separate converter program and turning its output
 * files into a new study signal. ReadAltonika checks the converter, starts it in a fresh temporary
 * folder and waits in steps that report progress and watch for cancelling and the time limit.
 * After exit code 0 readConverted takes the signal, pacemaker pulses and marks from the folder,
 * and writeSignal stores the signal through TEcgCreator. The folder is removed whatever the
 * outcome, and ImportAltonika passes the record to AdoptImport. One Progress object spans waiting
 * and writing, so the writing continues from the percentage that the waiting reached.
 */
#include "study/import/altonikaimport.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

#include <unistd.h>

#include "foundation/appsettings.h"
#include "foundation/progress.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "core/bytes.h"
#include "core/dynlib.h"
#include "core/fileio.h"
#include "core/process.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"
#include "study/import/ecgset.h"
#include "study/import/importrecord.h"
#include "study/import/importroutes.h"
#include "study/research/research.h"
#include "study/signal/ecgcreator.h"
#include "study/signal/ecgsource.h"
#include "formats/signalview.h"

namespace {

constexpr std::string_view kPreferenceSection = "Preference";
// The order counts: readConverted takes the signal, the pulses and the marks by index 0, 1 and 2.
constexpr std::array<std::string_view, 3> kConverterFiles = { "ecg.dta", "iwr.dta", "marks.dta" };
constexpr std::size_t kHeaderSize = 256;
constexpr std::string_view kSignature = "ALTONIKA DATA FILE";
constexpr std::size_t kChannelDigitOffset = 30;
constexpr std::int32_t kSourceBits = 12;
constexpr std::int32_t kRecorderTypeAltonika = 241;
constexpr std::int64_t kBlockFrames = 65536;
constexpr std::size_t kPulseRecordSize = 5;
constexpr std::size_t kPulseRecordsPerRead = 4096;
constexpr std::size_t kMaxMarks = 64;
constexpr std::int32_t kPacemakerIdle = 4095;
constexpr std::int32_t kPacemakerPulse = 2048;
constexpr std::int32_t kEcgShift = 6144;
constexpr std::int32_t kRestLevel = 1 << (kSourceBits - 1);
constexpr std::int32_t kStatusNoSamples = -11;

enum class Outcome
{
    Done,
    Failed,
    Cancelled
};

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string folderFile(const std::string& folder, std::string_view name)
{
    return (std::filesystem::path(folder) / name).string();
}

void removeWorkFolder(const std::string& folder)
{
    DeleteAltonikaTempFiles(folder);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The progress under the import's progress code; a count of its reports.
class Progress
{
public:
    Progress(IProgress* progress, std::int32_t progressCode, int calls = 0)
        : m_progress(progress)
        , m_step(progressCode)
        , m_calls(calls)
    {
    }

    bool Present() const { return m_progress != nullptr; }
    int Calls() const { return m_calls; }

    // `done` of 100; false when the user cancelled.
    bool Report(std::int64_t done)
    {
        // The sink is used without a test, so callers ask Present() first. Its answer is turned
        // round: the sink answers true to cancel.
        ++m_calls;
        return !m_progress->Report(m_step, done, 100);
    }

private:
    IProgress* m_progress;
    std::int32_t m_step;
    int m_calls;
};

enum class WaitOutcome
{
    Finished,
    TimedOut,
    Cancelled
};

// The limit is tested before each wait and counts the steps, not the clock. With TimeoutMs 1000
// and StepMs 300 the tests see 0, 300, 600, 900 and then 1200, so the converter gets four waits.
// Each wait is preceded by a report of the number of reports so far: 0, 1, 2 and on.
WaitOutcome waitForConverter(core::Process& converter, const TAltonikaOptions& options, Progress& progress)
{
    // A step of 0 or less would never bring `waited` to the limit.
    const int step = std::max(options.StepMs, 1);
    for (int waited = 0;; waited += step) {
        if (waited > options.TimeoutMs)
            return WaitOutcome::TimedOut;
        if (progress.Present() && !progress.Report(progress.Calls()))
            return WaitOutcome::Cancelled;
        if (converter.Wait(step))
            return WaitOutcome::Finished;
    }
}

// The import status of the signal store's open result.
std::int32_t rawOpenStatus(std::uint32_t status)
{
    switch (status) {
    case 0:
        return StudyOk;
    case 3:
        return kStatusNoSamples;
    case 4:
        return StudyErrorFormat;
    case 5:
        return StudyErrorMapping;
    default:
        return StudyErrorSection;
    }
}

struct Pulses
{
    bool Any = false; // a pulse was named, inside the signal or not
    std::vector<bool> At; // per frame of the signal
};

// Each record is 5 bytes, with a 32-bit frame number from its second byte; number 0 names no
// pulse. A file that cannot be opened gives no pulses, and the signal then has no pacemaker
// channel.
Pulses readPulses(const std::string& path, std::int64_t frames)
{
    Pulses pulses;
    core::RegularFile file(path);
    if (!file.IsOpen())
        return pulses;
    // A whole number of records (5 x 4096 = 20480 bytes), so no record is split between two full
    // reads.
    std::vector<std::uint8_t> buffer(kPulseRecordSize * kPulseRecordsPerRead);
    for (;;) {
        const std::size_t got = file.Read(buffer);
        for (std::size_t at = 0; at + kPulseRecordSize <= got; at += kPulseRecordSize) {
            const auto index = static_cast<std::uint32_t>(core::GetI32(buffer, at + 1));
            if (index == 0)
                continue;
            pulses.Any = true;
            // A pulse past the signal's end sets Any but no frame, so the channel is still
            // written, idle throughout when no other pulse falls inside.
            if (index < static_cast<std::uint64_t>(frames)) {
                // Sized at the first pulse inside the signal; writeSignal therefore tests for an
                // empty vector before indexing.
                if (pulses.At.empty())
                    pulses.At.resize(static_cast<std::size_t>(frames));
                pulses.At[index] = true;
            }
        }
        if (got < buffer.size())
            break;
    }
    return pulses;
}

// The new signal file. The values are worked out here and handed to the creator as 32-bit
// numbers. The ECG values (2 x source - 6144) are signed around the baseline, so the creator
// stores them as it stores every importer's: offset binary around the rest level 2048 of the
// 12-bit file, upright values inverted; the codes reach past 4095 where the source does, never
// clamped. The pacemaker channel keeps its codes 4095 and 2048: it is handed over less the rest
// level that the creator adds and is not negated.
Outcome writeSignal(const TEcgSource& source, const Pulses& pulses, const std::string& target, Progress& progress)
{
    const std::int32_t ecg = source.Channels;
    // With 3 ECG channels and pulses there are 4 channels, 1 of them auxiliary, and the inversion
    // mask is 1 << 3 = 8, the bit of the last channel.
    const std::int32_t total = ecg + (pulses.Any ? 1 : 0);
    TEcgCreatorParams p;
    p.Channels = total;
    p.AuxChannels = total - ecg;
    p.SourceRate = kSamplesPerSecond;
    p.OutputRate = kSamplesPerSecond;
    p.SourceBits = kSourceBits;
    p.OutputBits = kSourceBits;
    p.SampleFormat = EcgFormatInt32;
    p.InversionMask = 1 << ecg; // the pacemaker channel is not negated
    p.RecorderType = kRecorderTypeAltonika;
    p.SerialNumber = "—";
    TEcgCreator creator(target, p);
    if (!creator.IsOpen())
        return Outcome::Failed;

    const std::int64_t frames = source.SampleCount;
    // The waiting has used up this many percent. After 20 reports, half the frames written gives
    // 20 + 80 / 2 = 60; the cap at 100 keeps the remaining share from going negative.
    const int waitCalls = std::min(progress.Calls(), 100);
    std::vector<std::uint8_t> block;
    block.reserve(static_cast<std::size_t>(std::min(frames, kBlockFrames) * total * 4));
    // Nothing is reported in the conversion's first interval, then every block.
    core::ProgressPacer holdOff(core::ProgressPacer::Start::HoldsOff);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min(kBlockFrames, frames - done);
        block.clear();
        core::ByteWriter out(block);
        for (std::int64_t f = done; f < done + n; ++f) {
            const std::int16_t* in = source.Data + f * ecg;
            // Source 3072 is the baseline: 2 x 3072 - 6144 = 0, and 2048 gives -2048.
            for (std::int32_t c = 0; c < ecg; ++c)
                out.i32(2 * in[c] - kEcgShift);
            if (pulses.Any)
                out.i32(
                    (!pulses.At.empty() && pulses.At[static_cast<std::size_t>(f)] ? kPacemakerPulse : kPacemakerIdle)
                    - kRestLevel);
        }
        creator.AppendSamples(block);
        if (!creator.IsOpen())
            return Outcome::Failed;
        done += n;
        if (progress.Present() && holdOff.Due()) {
            const std::int64_t percent = waitCalls + (100 - waitCalls) * done / frames;
            if (!progress.Report(percent))
                return Outcome::Cancelled;
        }
    }
    return Outcome::Done;
}

// The marks: at most the first 64 positions; those outside the signal are dropped when the record
// is adopted.
void readMarks(TImportRecord& record, const std::string& path)
{
    core::RegularFile file(path);
    if (!file.IsOpen() || file.Size() < 4)
        return;
    // Cut to 64 marks of 4 bytes and then down to a multiple of 4: a file of 10 bytes gives 8,
    // that is two marks.
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kMaxMarks * 4)) / 4 * 4);
    // A short read drops all the marks, as the unread rest of the buffer would pass for marks at
    // position 0.
    if (file.Read(bytes) != bytes.size())
        return;
    for (std::size_t at = 0; at < bytes.size(); at += 4)
        record.Labels.push_back(TPatientLabel { {}, core::GetI32(bytes, at) });
}

// Reads the converter's files in `folder` into a new signal file and its record.
TImportRecord readConverted(const std::string& folder, Progress& progress)
{
    TImportRecord failed;
    const std::string ecgFile = folderFile(folder, kConverterFiles[0]);
    std::array<std::uint8_t, kHeaderSize> header {};
    {
        // The inner scope ends this file object before OpenRaw opens the same file by name.
        core::RegularFile file(ecgFile);
        if (!file.IsOpen()) {
            failed.Status = StudyErrorSection;
            return failed;
        }
        if (file.Read(header) < kHeaderSize) {
            failed.Status = kStatusNoSamples;
            return failed;
        }
    }
    if (std::memcmp(header.data(), kSignature.data(), kSignature.size()) != 0) {
        failed.Status = StudyErrorFormat;
        return failed;
    }
    const std::uint8_t digit = header[kChannelDigitOffset];
    const std::int32_t channels = digit >= '0' && digit <= '9' ? digit - '0' : 0;

    TEcgSource source;
    source.OpenRaw(ecgFile, channels, false, static_cast<std::int32_t>(kHeaderSize), kSourceBits);
    failed.Status = rawOpenStatus(source.Status);
    if (failed.Status != StudyOk)
        return failed;
    const Pulses pulses = readPulses(folderFile(folder, kConverterFiles[1]), source.SampleCount);

    // Made only now, so the failures above leave no temporary signal file behind.
    const std::string target = MakeTempStudyFile(".ecg");
    if (target.empty()) {
        failed.Status = StudyErrorSection;
        return failed;
    }
    const Outcome outcome = writeSignal(source, pulses, target, progress);
    source.Close();
    // A failed or cancelled conversion passes through here too, with its status; marks and journal
    // are filled in for StudyOk only.
    TImportRecord record = ReadConvertedSignal(target,
        outcome == Outcome::Done            ? StudyOk
            : outcome == Outcome::Cancelled ? StudyCancelled
                                            : StudyErrorSection);
    if (record.Status != StudyOk)
        return record;
    readMarks(record, folderFile(folder, kConverterFiles[2]));
    // Only the low 16 bits are replaced: 0x00020005 becomes 0x000200F1, 241 being 0xF1.
    record.Journal.RecorderWord = (record.Journal.RecorderWord & 0xFFFF0000u) | kRecorderTypeAltonika;
    record.Journal.SerialNumber = "—";
    return record;
}

} // namespace

std::string DefaultAltonikaConverter()
{
    const std::string folder = core::ProgramFolder();
    // An empty path is no absolute path, so AltonikaConverterAvailable then answers false.
    return folder.empty() ? std::string() : folderFile(folder, AltonikaConverterName);
}

TAltonikaOptions ReadAltonikaOptions(TSettingsStore& store, const TAppSettings& settings)
{
    TAltonikaOptions options;
    options.Converter = DefaultAltonikaConverter();
    options.Filter = settings.EcgFilter != 0;
    if (store.openSection(kPreferenceSection, false)) {
        std::string converter;
        // A relative path in the settings is passed over and the default stays, since
        // AltonikaConverterAvailable accepts absolute paths only.
        if (store.readString(AltonikaConverterSetting, converter) && isAbsolute(converter))
            options.Converter = converter;
        store.readInt(AltonikaTimeoutSetting, options.TimeoutMs, AltonikaMinTimeoutMs, AltonikaMaxTimeoutMs);
        store.closeSection();
    }
    return options;
}

TAltonikaOptions ProgramAltonikaOptions()
{
    return ReadAltonikaOptions(ProcessSettingsStore(), AppSettings());
}

// For "/a/b.bin" and "/tmp/x" with the filter on, the list is -f, -d, -i:/a/b.bin and -o:/tmp/x/.
// An option and its path form one argument.
std::vector<std::string> AltonikaConverterArguments(
    const std::string& binFile, const std::string& outputFolder, bool filter)
{
    std::vector<std::string> arguments;
    if (filter)
        arguments.emplace_back("-f");
    arguments.emplace_back("-d");
    arguments.push_back("-i:" + binFile);
    std::string output = outputFolder;
    if (output.empty() || output.back() != '/')
        output += '/';
    arguments.push_back("-o:" + output);
    return arguments;
}

// The tests stop at the first that fails, and an error while looking at the file counts as no
// regular file.
bool AltonikaConverterAvailable(const TAltonikaOptions& options)
{
    std::error_code error;
    return isAbsolute(options.Converter) && std::filesystem::is_regular_file(options.Converter, error)
        && ::access(options.Converter.c_str(), X_OK) == 0;
}

TImportRecord ReadAltonikaOutput(
    IProgress* progress, const std::string& folder, std::int32_t progressCode, int waitReports)
{
    Progress reports(progress, progressCode, waitReports);
    return readConverted(folder, reports);
}

// StudyErrorSection is the status from the start, so a missing converter, a failed start, a
// timeout and an exit code other than 0 all answer it without setting it again.
TImportRecord ReadAltonika(
    IProgress* sink, const std::string& fileName, std::int32_t progressCode, const TAltonikaOptions& options)
{
    TImportRecord record;
    record.Status = StudyErrorSection;
    if (!AltonikaConverterAvailable(options))
        return record;
    const std::string folder = MakeTempSubfolder("altonika-");
    if (folder.empty())
        return record;

    core::Process converter;
    if (!converter.Start(options.Converter, AltonikaConverterArguments(fileName, folder, options.Filter), folder)) {
        removeWorkFolder(folder);
        return record;
    }

    Progress progress(sink, progressCode);
    const WaitOutcome waited = waitForConverter(converter, options, progress);
    // Stopped before the folder is removed, as a running converter could still write into it.
    if (waited != WaitOutcome::Finished)
        converter.Kill();
    if (waited == WaitOutcome::Cancelled)
        record.Status = StudyCancelled;
    // A converter that failed or was stopped may have left a file cut anywhere: nothing of it is
    // imported.
    else if (waited == WaitOutcome::Finished && converter.ExitCode() == 0)
        record = readConverted(folder, progress);
    // Reached on every path after a successful start. The flag set next has to come after the
    // assignment above, which replaces the whole record.
    removeWorkFolder(folder);
    // Once the converter has started, the loaded study goes whatever comes of it.
    record.ReplacesStudy = true;
    return record;
}

void ImportAltonika(
    TResearch& study, const std::string& fileName, std::int32_t progressCode, const TAltonikaOptions& options)
{
    AdoptImport(study, ReadAltonika(study.Progress(), fileName, progressCode, options));
}

void ImportAltonika(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    ImportAltonika(study, fileName, progressCode, ProgramAltonikaOptions());
}

void DeleteAltonikaTempFiles(const std::string& folder)
{
    for (const std::string_view name : kConverterFiles) {
        std::error_code error;
        std::filesystem::remove(folderFile(folder, name), error);
    }
}

std::string AltonikaConverterMissingText(const std::string& converter)
{
    return "Не найдена программа преобразования записей Altonika: "
        + (converter.empty() ? std::string(AltonikaConverterName) : converter);
}

std::string AltonikaImportMessage(std::int32_t status, const std::string& fileName, const TAltonikaOptions& options)
{
    // StudyErrorSection has several causes, so the converter is looked for again here; the text is
    // given only when it cannot be used at the moment of asking.
    if (status != StudyErrorSection || AltonikaConverterAvailable(options))
        return {};
    return AltonikaConverterMissingText(options.Converter) + ". Файл " + ExtractFileName(fileName)
        + " не может быть импортирован";
}

void RegisterAltonikaImport(TImportRoutes& routes)
{
    // ImportAltonika is overloaded; the route's type picks the form that takes its options from
    // the settings.
    routes.Set(TForeignFormat::Altonika, &ImportAltonika);
    routes.SetMessage(TForeignFormat::Altonika, [](std::int32_t status, const std::string& fileName) {
        return AltonikaImportMessage(status, fileName, ProgramAltonikaOptions());
    });
}
