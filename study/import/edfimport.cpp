/*
 * Converts EDF and BDF recordings into a signal file of the program, joining fragments of one
 * patient from the same folder. ReadEdf checks the given file, gathers matching ones, lets the
 * caller choose, and streams the choice in blocks into an ECG file and, where such signals exist,
 * Resp and Accel files of the same base name. The plan's first item sets the columns, patient data
 * and time origin for the whole join. Beats and labels are read in a second pass, after the new
 * signal was read back. The study changes only when the finished record is adopted.
 */
#include "study/import/edfimport.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "foundation/fileutils.h"
#include "foundation/pacedprogress.h"
#include "foundation/textutils.h"
#include "outside/edf/edfread.h"
#include "core/codepage.h"
#include "core/format.h"
#include "study/import/ecgconversion.h"
#include "study/import/ecgset.h"
#include "study/import/importrecord.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"
#include "study/signal/ecgcreator.h"
#include "formats/signalview.h"

namespace {

// TJoinOutput::Append hands its 32-bit buffer to the creator as plain bytes, without swapping
// them.
static_assert(std::endian::native == std::endian::little, "the creator takes 32-bit little-endian values");

constexpr std::int32_t StatusNoResults = -11;
constexpr std::int32_t StatusWriteFailed = -5;
constexpr std::int32_t StatusReadError = -4;
constexpr std::int64_t MillisecondsPerSample = 4; // at 250 per second

// The text cut to `count` characters, never inside one.
std::string cutCharacters(std::string_view text, int count)
{
    if (count <= 0)
        return {};
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so only the other bytes are
        // counted. Cutting "Жук" to 1 stops at byte 2, where the second character begins, and
        // keeps both bytes of "Ж".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::vector<std::string> splitAt(std::string_view text, char separator, bool skipEmpty)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The comparison includes the end of the text, so a closing separator yields a last empty
    // part: "a_" gives "a" and "". An empty text gives one empty part, or none with `skipEmpty`.
    while (from <= text.size()) {
        std::size_t to = text.find(separator, from);
        if (to == std::string_view::npos)
            to = text.size();
        if (!skipEmpty || to > from)
            parts.emplace_back(text.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

// "02 aug 1951", "02-AUG-1951" (EDF+ as EDFlib reports it or as written) or the program's
// "02.08.1951".
bool readBirthDate(std::string_view text, TDateTime& out)
{
    const std::string value = TrimText(text);
    if (value.empty())
        return false;
    if (core::TryStrToDate(value, out))
        return true;
    std::string spaced = value;
    // Dashes become blanks so that both spellings go through one split: "02-AUG-1951" gives "02",
    // "AUG", "1951", and then day 2, month 8, year 1951.
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    const std::vector<std::string> parts = splitAt(spaced, ' ', true);
    if (parts.size() != 3)
        return false;
    static constexpr std::string_view months[]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    const std::string month = core::ToLowerUtf8(parts[1]);
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (month == months[i])
            m = i + 1;
    // Digits only and at most four of them, which keeps std::stoi from throwing on signs, letters
    // or a number too large.
    auto number = [](const std::string& s, int& v) {
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = std::stoi(s);
        return true;
    };
    int day = 0;
    int year = 0;
    // The year must be written with four digits; "51" is refused rather than placed in a century.
    if (m == 0 || !number(parts[0], day) || !number(parts[2], year) || parts[2].size() != 4)
        return false;
    return core::TryEncodeDate(year, m, day, out);
}

std::string cyrillicName(std::string_view latin, int bufferSize)
{
    // `bufferSize` counts a closing zero, so 21 allows 20 characters. The cut is repeated after
    // the transliteration because the limit holds for its result too.
    return cutCharacters(LatinToCyrillic(cutCharacters(latin, bufferSize - 1)), bufferSize - 1);
}

bool isPlusFile(const EDF::TEdfHeader& header)
{
    // Every type other than plain EDF and plain BDF counts as a plus file, so callers must have
    // opened the header successfully first.
    return header.FileType != EDF::FileTypeEdf && header.FileType != EDF::FileTypeBdf;
}

// The signal whose rate and scale the joined signal takes: the first ECG signal.
int referenceSignal(const EDF::TEdfRoles& roles)
{
    // Without an ECG signal the answer is 0, which is no ECG signal; code that needs a real
    // reference must check the Ecg list itself, as ReadEdf does.
    return roles.Ecg.empty() ? 0 : roles.Ecg.front();
}

// The header as the ECG block reader sees it: its gain and pacemaker levels come from signal 0,
// which here carries the reference signal's scale. Only an ECG signal 0 has its midpoint read by
// that reader, and then it is the reference itself.
EDF::TEdfHeader ecgReadingView(const EDF::TEdfHeader& header, int reference)
{
    // Works on a copy, so the header keeps signal 0's own scale for other readers. With reference
    // 0 the copy is already right.
    EDF::TEdfHeader view = header;
    if (reference > 0 && static_cast<std::size_t>(reference) < view.Signal.size()) {
        const EDF::TEdfSignal& ref = header.Signal[static_cast<std::size_t>(reference)];
        view.Signal[0].PhysicalMax = ref.PhysicalMax;
        view.Signal[0].DigitalMax = ref.DigitalMax;
        view.Signal[0].PhysicalDimension = ref.PhysicalDimension;
    }
    return view;
}

double referenceRate(const EDF::TEdfHeader& header)
{
    return EDF::EdfSignalRate(header, referenceSignal(EDF::EdfSignalRoles(header)));
}

// How many signals of each role a file has. Two files can be joined when these counts agree, even
// if the signals stand at other places in their lists; the event signal is not part of the
// comparison.
struct TRoleShape
{
    std::size_t Ecg = 0, Pace = 0, Resp = 0, Accel = 0;
    bool operator==(const TRoleShape&) const = default;
};

TRoleShape shapeOf(const EDF::TEdfHeader& header)
{
    const EDF::TEdfRoles roles = EDF::EdfSignalRoles(header);
    return { roles.Ecg.size(), roles.Pace.size(), roles.Resp.size(), roles.Accel.size() };
}

// One output file of the join with the buffer of one minute of its frames.
struct TJoinOutput
{
    std::unique_ptr<TEcgCreator> Creator;
    std::vector<std::int32_t> Buffer;

    // An output without a creator counts as closed. That is how a missing auxiliary signal passes
    // through the join without special cases.
    bool Open() const { return Creator != nullptr && Creator->IsOpen(); }
    void Append(int rows, int columns, double rate)
    {
        // The buffer must already hold rows x columns values: 15000 rows of 3 columns are 45000
        // values, or 180000 bytes.
        const auto bytes = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * sizeof(std::int32_t);
        Creator->AppendSamples({ reinterpret_cast<const std::uint8_t*>(Buffer.data()), bytes }, rate);
    }
    // The rows of `columns` signals that `read` gives of the fragment's next block, when the output
    // is open; an auxiliary signal keeps its own rate.
    void AppendRead(int (*read)(EDF::TEDFLib&, const EDF::TEdfHeader&, std::int32_t*, int), EDF::TEDFLib& lib,
        const EDF::TEdfHeader& header, std::size_t columns)
    {
        if (!Open())
            return;
        const int rows = read(lib, header, Buffer.data(), static_cast<int>(Buffer.size()));
        if (rows > 0)
            Append(rows, static_cast<int>(columns), 0);
    }
};

// The number of values in one minute of frames: 250 per second with 3 columns gives 15000 x 3 =
// 45000. The rate is clamped while still a double, so a huge one cannot overflow the conversion to
// an integer.
std::size_t minuteOfValues(double rate, std::size_t columns)
{
    // At least one row per column, at most what a 32-bit capacity can say.
    const auto rows = static_cast<std::int64_t>(std::clamp(std::ceil(rate * 60), 1.0, double { 1 << 24 }));
    const std::int64_t values = rows * static_cast<std::int64_t>(columns);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(values, static_cast<std::int64_t>(columns), 1 << 24));
}

// The beat class of an annotation's letter, 0 for none: the program's own letters, and the
// WFDB/EDF+ ones its export writes and other programs write: a supraventricular premature beat is
// a normal-shaped beat here (its rhythm events tell it), "/" paced, "|" an artefact, "F" a fusion.
// "A" stays the artefact of the files this program wrote before.
char beatClassOf(char letter)
{
    constexpr std::string_view own = "NVAPUF";
    constexpr std::pair<char, char> foreign[]
        = { { 'S', formats::ComplexClassNormal }, { '/', formats::ComplexClassPaced },
              { '|', formats::ComplexClassArtefact }, { 'Q', formats::ComplexClassUndefined } };
    // The program's own letters are looked up first and returned unchanged; the foreign table is
    // reached only by letters outside that set.
    if (own.find(letter) != std::string_view::npos)
        return letter;
    for (const auto& [from, to] : foreign)
        if (from == letter)
            return to;
    return 0;
}

// Opens `out` on `file` for the auxiliary signals `signals` of the first fragment (none: it stays
// closed): the ECG's parameters with one plain column per signal at the first one's rate, read as
// 14-bit values, and what `adjust` sets for the kind of signal.
template <typename Adjust>
void openAuxOutput(TJoinOutput& out, const TEcgCreatorParams& ecg, const EDF::TEdfHeader& first,
    const std::vector<int>& signals, const std::string& file, Adjust adjust)
{
    if (signals.empty())
        return;
    // The copy carries over the patient, the start time and the 32-bit sample format, so the
    // auxiliary file agrees with the ECG file in all that is not replaced below.
    TEcgCreatorParams p = ecg;
    p.Channels = static_cast<std::int32_t>(signals.size());
    p.AuxChannels = 0;
    p.LeadSystem = 0;
    p.SourceRate = EDF::EdfSignalRate(first, signals.front());
    p.SourceBits = 14;
    // Must run before the creator is made, which takes the finished parameters.
    adjust(p);
    out.Creator = std::make_unique<TEcgCreator>(file, p);
    out.Buffer.resize(minuteOfValues(p.SourceRate, signals.size()));
}

void appendPause(TJoinOutput& out, std::int64_t ms)
{
    // An hour at a time keeps every call inside 32 bits, however long the pause.
    constexpr std::int64_t hour = 3600 * 1000;
    // A zero or negative pause, as between overlapping fragments, adds nothing. A pause of 2.5
    // hours goes in as 3600000, 3600000 and 1800000 ms. The output is tested at each step, so one
    // that has closed ends the loop.
    while (ms > 0 && out.Open()) {
        const std::int64_t step = std::min(ms, hour);
        out.Creator->AppendSilence(static_cast<std::uint32_t>(step));
        ms -= step;
    }
}

// What is to be joined and in what form. The folder is put before each file name as it stands, so
// it must keep its closing separator. Ecg, Roles and FirstStartMs all describe the first item.
struct TJoinPlan
{
    std::string Folder;
    std::vector<TImportPickItem> Items;
    TEcgCreatorParams Ecg;
    EDF::TEdfRoles Roles;
    std::int64_t FirstStartMs = 0;
};

// The seconds of recording that the joined files hold, and those their headers count.
struct TRecordedLength
{
    double Present = 0;
    double Declared = 0;
};

// Converts the items into the open outputs; the status (0, -4 read or -5 write error, -99).
std::int32_t joinFragments(IProgress* sink, EDF::TEDFLib& lib, const TJoinPlan& plan, TJoinOutput& ecg,
    TJoinOutput& resp, TJoinOutput& accel, std::int32_t progressCode, TRecordedLength& length)
{
    // Once the first interval has passed, every block reports.
    TPacedProgress progress(sink, progressCode, core::ProgressPacer::Start::HoldsOff);
    const auto count = static_cast<std::int64_t>(plan.Items.size());
    // The part of the progress bar one file gets: 34 for three files, and 100 for a single one,
    // where the formula alone would give 101. The list must not be empty, which ReadEdf makes sure
    // of.
    const std::int64_t share = std::min<std::int64_t>(100, 100 / count + 1);
    const auto ecgColumns = static_cast<int>(plan.Roles.Ecg.size() + plan.Roles.Pace.size());
    std::int64_t previousEnd = 0;
    bool joinedOne = false;
    for (std::size_t index = 0; index < plan.Items.size(); ++index) {
        EDF::TEdfHeader header;
        // A file that no longer opens is passed over. The previous end stays as it was, so the
        // next pause also covers the time of the file left out.
        if (lib.edfopen_file_readonly(plan.Folder + plan.Items[index].FileName, header, EDF::DoNotReadAnnotations) < 0)
            continue;
        // Every frame of the new file has the first fragment's columns; a file whose signals
        // changed since the search, or whose rate no ECG has, cannot be joined into it.
        if (shapeOf(header)
            != TRoleShape {
                plan.Roles.Ecg.size(), plan.Roles.Pace.size(), plan.Roles.Resp.size(), plan.Roles.Accel.size() }
            || !IsImportableRate(referenceRate(header))) {
            lib.edfclose_file(header.Handle);
            continue;
        }
        const std::int64_t startMs = EDF::EdfStartToMilliseconds(header);
        // The pause is measured from the last fragment that was joined, never from none.
        if (joinedOne) {
            // The same pause goes into all three outputs, which keeps them aligned in time.
            const std::int64_t gap = startMs - previousEnd;
            for (TJoinOutput* out : { &ecg, &resp, &accel })
                appendPause(*out, gap);
        }
        // The duration counts units of 100 ns, 10000 to the millisecond: 600000000 units are 60000
        // ms.
        previousEnd = startMs + header.FileDuration / 10000;
        joinedOne = true;
        const double seconds = static_cast<double>(header.FileDuration) / EDF::TimeUnitsPerSecond;
        length.Present += seconds;
        // Records the header promises but the file lacks count only as declared. With records of
        // one second, ten missing ones make the two sums differ by 10 seconds, and ReadEdf then
        // writes a note.
        length.Declared += seconds
            + static_cast<double>(header.MissingDataRecords * header.DataRecordDuration) / EDF::TimeUnitsPerSecond;

        // Each fragment is read by its own first ECG signal: the same roles may sit at other
        // places in another file, and signal numbers of the first one could point past its list.
        const EDF::TEdfRoles roles = EDF::EdfSignalRoles(header);
        const int reference = referenceSignal(roles);
        const EDF::TEdfHeader view = ecgReadingView(header, reference);
        const double rate = EDF::EdfSignalRate(header, reference);
        const std::int64_t referenceSamples = header.Signal[static_cast<std::size_t>(reference)].SamplesInFile;
        std::int32_t status = 0;
        for (;;) {
            // The buffer was sized for the first fragment's rate, so it limits the rows here.
            // Sized at 250 per second, it holds at most half a minute of a fragment at 500; the
            // fragment's own rate goes to the creator with the samples.
            const int rows = EDF::EdfReadEcgBlock(lib, view, ecg.Buffer.data(), static_cast<int>(ecg.Buffer.size()));
            if (rows < 0) {
                status = StatusReadError;
                break;
            }
            if (rows == 0)
                break;
            ecg.Append(rows, ecgColumns, rate);
            // Appending returns no result; a failed write shows in the creator being closed
            // afterwards.
            if (!ecg.Open()) {
                status = StatusWriteFailed;
                break;
            }
            resp.AppendRead(EDF::EdfReadRespBlock, lib, header, roles.Resp.size());
            accel.AppendRead(EDF::EdfReadAccelBlock, lib, header, roles.Accel.size());
            if (progress.Due()) {
                // The reference signal's read position stands for the whole file. It is held at 0
                // or above below, in case the library answers with a negative error value.
                const std::int64_t position = lib.edftell(header.Handle, reference);
                const std::int64_t part
                    = referenceSamples > 0 ? share * std::max<std::int64_t>(position, 0) / referenceSamples : share;
                // Halfway through the second of three files the part is 17, and 17 + 34 gives 51.
                // The end of the third would give 34 + 68 = 102, which the report cuts to 100.
                const std::int64_t percent = part < 100 ? part + share * static_cast<std::int64_t>(index) : part;
                if (progress.Report(std::min<std::int64_t>(percent, 100), 100)) {
                    status = StudyCancelled;
                    break;
                }
            }
        }
        // Reached from every way out of the read loop, so the file is closed before an error or a
        // cancellation is returned.
        lib.edfclose_file(header.Handle);
        if (status != 0)
            return status;
    }
    return 0;
}

// Beats from the annotations and diary labels from the event signal of every item; those past the
// joined signal are dropped when the record is adopted.
void readBeatsAndLabels(TImportRecord& record, EDF::TEDFLib& lib, const TJoinPlan& plan)
{
    for (const TImportPickItem& item : plan.Items) {
        const std::string path = plan.Folder + item.FileName;
        EDF::TEdfHeader header;
        if (lib.edfopen_file_readonly(path, header, EDF::ReadAnnotations) < 0)
            continue;
        // How many samples after the first item this file starts: 60000 ms later is 15000 samples.
        // The pauses written by joinFragments give the signal the same shift.
        const std::int64_t offset = (EDF::EdfStartToMilliseconds(header) - plan.FirstStartMs) / MillisecondsPerSample;
        for (std::int64_t n = 0; n < header.Annotations; ++n) {
            EDF::TEdfAnnotation annotation;
            if (lib.edf_get_annotation(header.Handle, static_cast<int>(n), annotation) < 0)
                break;
            // A beat is an annotation of one letter, or the text "QRS". The latter goes on with
            // its first letter, Q, which becomes the undefined class; longer texts are no beats.
            if (annotation.Text.size() != 1 && annotation.Text != "QRS")
                continue;
            const char cls = beatClassOf(annotation.Text[0]);
            // The onset is in units of 100 ns: 12340000 is 1234 ms, which the whole division by 4
            // turns into sample 308 before the offset is added.
            const std::int64_t position = annotation.Onset / 10000 / MillisecondsPerSample + offset;
            if (cls != 0 && position > 0)
                record.Beats.push_back({ position, cls });
        }
        lib.edfclose_file(header.Handle);

        const int event = EDF::EdfSignalRoles(header).Event;
        // The role is taken from the header before the file is opened again, since the second
        // opening fills the same header anew, with a new handle.
        if (event < 0 || lib.edfopen_file_readonly(path, header, EDF::DoNotReadAnnotations) < 0)
            continue;
        const double rate = EDF::EdfSignalRate(header, event);
        const std::int64_t samples = header.Signal[static_cast<std::size_t>(event)].SamplesInFile;
        if (samples > 0 && rate > 0) {
            std::vector<std::int32_t> chunk(65536);
            std::int64_t j = 0;
            for (;;) {
                const int got
                    = lib.edfread_digital_samples(header.Handle, event, static_cast<int>(chunk.size()), chunk.data());
                if (got <= 0)
                    break;
                // `j` runs on across the chunks and is the sample's number within the whole event
                // signal; `k` is its place in the current chunk.
                for (int k = 0; k < got; ++k, ++j) {
                    if (chunk[static_cast<std::size_t>(k)] == 0)
                        continue;
                    // In doubles until it is known to fit: a marker channel's own rate is unbounded.
                    const double at
                        = std::floor(static_cast<double>(j) * kSamplesPerSecond / rate) + static_cast<double>(offset);
                    if (at >= 0 && at <= INT32_MAX)
                        record.Labels.push_back({ std::string(), static_cast<std::int32_t>(at) });
                }
            }
        }
        lib.edfclose_file(header.Handle);
    }
    // Set even when no beat was found; without it adoptBeats would return at once and skip
    // completing the results.
    record.AnnotationsRead = true;
    // A beat on the signal's last sample has no room for its bounds.
    record.BeatsEndMargin = 1;
    record.ClusterBeats = true;
}

TEcgCreatorParams ecgParams(const EDF::TEdfHeader& header)
{
    const EDF::TEdfRoles roles = EDF::EdfSignalRoles(header);
    const int reference = referenceSignal(roles);
    // The limit of 21 leaves up to 20 characters for each name.
    const TEdfPatientNames names = EdfReadPatientNames(header, 21);
    TEcgCreatorParams p;
    p.Surname = names.Surname;
    p.FirstName = names.FirstName;
    p.Patronymic = names.Patronymic;
    if (names.Sex == 'M')
        p.SexLetter = "М";
    else if (names.Sex == 'F')
        p.SexLetter = "Ж";
    // If the date cannot be converted, the field is emptied, so no partly written date goes into
    // the new file.
    if (names.BirthDate != 0 && !core::DateTimeToSystemTime(names.BirthDate, p.BirthDate))
        p.BirthDate = {};
    p.StartTime = EDF::EdfStartToSystemTime(header);
    p.Channels = static_cast<std::int32_t>(roles.Ecg.size() + roles.Pace.size());
    p.AuxChannels = static_cast<std::int32_t>(roles.Pace.size());
    // The ECG signals alone decide this, not the pacemaker columns: 2 ECG signals and 1 pacemaker
    // signal give 3 channels, 1 of them auxiliary, and still 'C'.
    p.LeadSystem = roles.Ecg.size() == 2 || roles.Ecg.size() == 3 ? 'C' : 0;
    p.SourceRate = EDF::EdfSignalRate(header, reference);
    p.SourceBits = 12;
    // Must match TJoinOutput's buffers, which hold 32-bit integers.
    p.SampleFormat = EcgFormatInt32;
    // Uses the same view as the block reader, so the gain in the file belongs to the samples
    // written under it.
    p.Gain = EDF::EdfEcgGain(ecgReadingView(header, reference));
    p.RecorderType = RecorderTypeByName(LatinToCyrillic(header.Equipment));
    p.SerialNumber = "—";
    return p;
}

} // namespace

TEdfPatientNames EdfReadPatientNames(const EDF::TEdfHeader& header, int bufferSize)
{
    TEdfPatientNames out;
    std::vector<std::string> names;
    std::string sex;
    std::string birth;
    // Plus files give the sex and birth date in fields of their own and the names in one text
    // parted by blanks. Plain files are read as one text parted by "_", in the order surname,
    // first name, patronymic, sex, birth date.
    if (isPlusFile(header)) {
        names = splitAt(cutCharacters(TrimText(header.PatientName), 80), ' ', true);
        sex = header.Gender;
        birth = header.BirthDate;
    } else {
        // Empty pieces are kept here, so a missing patronymic, as in "A_B__F", leaves the sex in
        // fourth place. Blanks in a plus file's name are skipped instead, since a doubled one
        // means nothing.
        const std::vector<std::string> pieces = splitAt(TrimText(header.Patient), '_', false);
        for (std::size_t i = 0; i < pieces.size() && i < 3; ++i)
            names.push_back(pieces[i]);
        if (pieces.size() > 3)
            sex = pieces[3];
        if (pieces.size() > 4)
            birth = pieces[4];
    }
    // Guarantees the three entries read below, empty where the file gives fewer; names after the
    // third are not used.
    names.resize(std::max<std::size_t>(names.size(), 3));
    out.Surname = cyrillicName(names[0], bufferSize);
    out.FirstName = cyrillicName(names[1], bufferSize);
    out.Patronymic = cyrillicName(names[2], bufferSize);
    const std::string s = TrimText(sex);
    // Looks at the first byte only and takes it when it is ASCII, so "male" becomes 'M'. Otherwise
    // the sex keeps its default.
    if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80)
        out.Sex = static_cast<char>(core::ToUpperChar(static_cast<unsigned char>(s[0])));
    TDateTime date = 0;
    if (readBirthDate(birth, date))
        out.BirthDate = date;
    return out;
}

std::string EdfPatientDisplayName(const TEdfPatientNames& names)
{
    std::string text = names.Surname;
    // Gives "Surname F. P."; an empty name is left out together with its dot.
    for (const std::string* name : { &names.FirstName, &names.Patronymic })
        if (!name->empty())
            text += " " + cutCharacters(*name, 1) + ".";
    return text;
}

std::vector<TImportPickItem> FindEdfFragments(EDF::TEDFLib& lib, const std::string& fileName,
    const EDF::TEdfHeader& header, std::string_view extension, std::int32_t& picked)
{
    picked = -1;
    std::vector<TImportPickItem> items;
    const std::string folder = ExtractFilePath(fileName);
    const TRoleShape shape = shapeOf(header);
    std::error_code ec;
    // Errors go into `ec` instead of being thrown. A folder that cannot be listed gives an empty
    // list, and ReadEdf then goes on with the given file alone.
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !core::EqualsNoCase(ExtractFileExt(name), extension))
            continue;
        EDF::TEdfHeader other;
        if (lib.edfopen_file_readonly(folder + name, other, EDF::DoNotReadAnnotations) < 0)
            continue;
        lib.edfclose_file(other.Handle);
        // Matches by patient, file type, number of signals and roles. The rate is not compared
        // here but stored in the item, where the choice of fragments can see it.
        if (other.FileDuration <= 0 || other.Signals != header.Signals || other.FileType != header.FileType
            || other.Patient != header.Patient || other.PatientName != header.PatientName || shapeOf(other) != shape)
            continue;
        TImportPickItem item;
        item.Selected = true;
        item.FileName = name;
        item.Patient = EdfPatientDisplayName(EdfReadPatientNames(other, 21));
        item.Start = EDF::EdfStartToDateTime(other);
        item.Length = static_cast<std::int32_t>(
            std::min<std::int64_t>(other.FileDuration / EDF::TimeUnitsPerSecond, INT32_MAX));
        // Clamped before the conversion, because turning a double outside the 32-bit range into an
        // integer is undefined.
        item.Rate = static_cast<std::int32_t>(std::clamp(std::round(referenceRate(other)), 0.0, double { INT32_MAX }));
        items.push_back(std::move(item));
    }
    // The join follows this order. The index of the chosen file is looked up afterwards, as
    // sorting would have made it point at another item.
    std::stable_sort(items.begin(), items.end(), CompareImportPickItemStart);
    const std::string chosen = ExtractFileName(fileName);
    // The exact spelling is tried over the whole list first. Where "a.edf" and "A.edf" are two
    // files, a comparison without case could settle on the wrong one.
    for (std::size_t i = 0; i < items.size() && picked < 0; ++i)
        if (items[i].FileName == chosen)
            picked = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < items.size() && picked < 0; ++i)
        if (core::EqualsNoCase(items[i].FileName, chosen))
            picked = static_cast<std::int32_t>(i);
    return items;
}

TImportRecord ReadEdf(
    const TCallbacks& callbacks, const std::string& fileName, std::int32_t progressCode, std::string_view extension)
{
    TImportRecord failed;
    EDF::TEDFLib lib;
    if (!lib.Loaded()) {
        failed.Status = StudyCancelled;
        return failed;
    }
    // The file keeps its own letter case: on Linux "X.EDF" and "X.edf" are two files.
    const std::string path
        = core::EqualsNoCase(ExtractFileExt(fileName), extension) ? fileName : ChangeFileExt(fileName, extension);
    EDF::TEdfHeader header;
    if (lib.edfopen_file_readonly(path, header, EDF::DoNotReadAnnotations) < 0) {
        // After a failed opening the library leaves its error code in the file type field.
        failed.Status = EDF::EdfErrorToStatus(header.FileType);
        return failed;
    }
    // The header's values stay usable after closing; only the handle is gone. Files are opened
    // again wherever their samples are needed.
    lib.edfclose_file(header.Handle);
    if (EDF::EdfSignalRoles(header).Ecg.empty() || header.FileDuration <= 0) {
        failed.Status = StatusNoResults;
        return failed;
    }
    if (!IsImportableRate(referenceRate(header))) {
        failed.Status = StudyErrorFormat;
        return failed;
    }

    TJoinPlan plan;
    plan.Folder = ExtractFilePath(path);
    std::int32_t picked = -1;
    plan.Items = FindEdfFragments(lib, path, header, extension, picked);
    if (plan.Items.size() > 1) {
        // Runs before the question to the user, so that the list is shown with the proposal
        // already marked.
        if (picked >= 0)
            SelectJoinableFragments(plan.Items, picked);
        if (callbacks.PickFragments == nullptr) {
            // Nobody to ask: only the proposal is joined, never an overlapping or foreign-rate file.
            std::erase_if(plan.Items, [](const TImportPickItem& item) { return !item.Selected; });
        } else if (!callbacks.PickFragments(plan.Items, picked)) {
            failed.Status = StudyCancelled;
            return failed;
        }
    }
    // The list can be empty when the folder could not be read or the given file did not match
    // itself in the search, for instance by a changed header. The given file is then imported
    // alone.
    if (plan.Items.empty()) {
        TImportPickItem item;
        item.Selected = true;
        item.FileName = ExtractFileName(path);
        plan.Items.push_back(std::move(item));
    }

    EDF::TEdfHeader first;
    // After sorting, the first item may be another file than the one given: if the user picks the
    // second of two recordings, the patient data and start time still come from the earlier one.
    if (lib.edfopen_file_readonly(plan.Folder + plan.Items.front().FileName, first, EDF::DoNotReadAnnotations) < 0) {
        failed.Status = EDF::EdfErrorToStatus(first.FileType);
        return failed;
    }
    lib.edfclose_file(first.Handle);
    plan.Roles = EDF::EdfSignalRoles(first);
    if (plan.Roles.Ecg.empty()) {
        failed.Status = StatusNoResults;
        return failed;
    }
    plan.Ecg = ecgParams(first);
    plan.FirstStartMs = EDF::EdfStartToMilliseconds(first);

    // The companions below take this name with another extension. That is how ReadEcgSet finds
    // them and how a failed import removes them.
    const std::string target = MakeTempStudyFile(".ecg");
    if (target.empty()) {
        failed.Status = StatusWriteFailed;
        return failed;
    }
    std::int32_t status = 0;
    TRecordedLength length;
    {
        TJoinOutput ecg;
        TJoinOutput resp;
        TJoinOutput accel;
        ecg.Creator = std::make_unique<TEcgCreator>(target, plan.Ecg);
        if (!ecg.Open()) {
            status = StatusWriteFailed;
        } else {
            ecg.Buffer.resize(minuteOfValues(plan.Ecg.SourceRate, plan.Roles.Ecg.size() + plan.Roles.Pace.size()));
            openAuxOutput(
                resp, plan.Ecg, first, plan.Roles.Resp, ChangeFileExt(target, ".reo"), [&](TEcgCreatorParams& p) {
                    const EDF::TEdfSignal& s = first.Signal[static_cast<std::size_t>(plan.Roles.Resp.front())];
                    p.Offset = s.DigitalMin;
                    // Physical units per digital step, divided by 10000: a physical maximum of
                    // 1024 at a digital maximum of 2048 gives 0.00005. A digital maximum below 1
                    // takes 1.0 instead, which also avoids a division by zero.
                    p.Gain = s.DigitalMax < 1 ? 1.0 : s.PhysicalMax / (static_cast<double>(s.DigitalMax) * 10000.0);
                });
            openAuxOutput(
                accel, plan.Ecg, first, plan.Roles.Accel, ChangeFileExt(target, ".acc"), [](TEcgCreatorParams& p) {
                    p.OutputRate = 15.625;
                    p.OutputBits = 10;
                    p.Offset = 0;
                    p.Gain = 1.0;
                });
            status = joinFragments(callbacks.Progress, lib, plan, ecg, resp, accel, progressCode, length);
        }
        // The creators close and name their files here.
    }

    // Must stay after the block above: the new file is complete only once its creator is
    // destroyed. A failed status passes through as well, so that the record names the file to
    // delete.
    TImportRecord record = ReadConvertedSignal(target, status);
    if (record.Status != StudyOk)
        return record;
    // Opens the source files once more with the same library object. It is left until the signal
    // is known to be good, so a failed conversion spends no time on annotations.
    readBeatsAndLabels(record, lib, plan);
    if (length.Declared > length.Present)
        record.Note = ShortRecordingNote(length.Present, length.Declared);
    return record;
}

void ImportEdf(TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view extension)
{
    // Failures are adopted too, since that is what puts the status into the study's LastError.
    AdoptImport(study, ReadEdf(*study.Callbacks, fileName, progressCode, extension));
}

std::string EdfImportMessage(std::int32_t status, const std::string& fileName)
{
    if (status == StudyErrorFormat) {
        EDF::TEDFLib lib;
        EDF::TEdfHeader header;
        // The status alone does not say why the format was refused, so the header is read again. A
        // sentence is given only if there is an ECG signal and its rate is the reason; otherwise
        // the answer is empty.
        if (!lib.Loaded() || lib.edfopen_file_readonly(fileName, header, EDF::DoNotReadAnnotations) < 0)
            return {};
        lib.edfclose_file(header.Handle);
        const double rate = referenceRate(header);
        if (EDF::EdfSignalRoles(header).Ecg.empty() || IsImportableRate(rate))
            return {};
        return "Файл " + ExtractFileName(fileName) + " не импортирован. " + RateRefusalText(rate);
    }
    if (status != StatusNoResults)
        return {};
    return "Файл " + ExtractFileName(fileName) + " не содержит сигнала ЭКГ";
}

void RegisterEdfImport(TImportRoutes& routes)
{
    // Sets both the import and its message for the format, so that a refusal by ReadEdf can be
    // explained by EdfImportMessage.
    routes.Set(TForeignFormat::Edf,
        [](TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view extension) {
            ImportEdf(study, fileName, progressCode, extension);
        });
    routes.SetMessage(TForeignFormat::Edf, EdfImportMessage);
}
