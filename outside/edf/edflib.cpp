/*
 * Opens, reads and writes EDF and BDF files through EDFlib, whose handles are shared by the whole
 * process. One mutex serialises the calls into the library, and each wrapper object records the
 * handles it opened and refuses others. A read-only open that fails on format errors is tried
 * again on a mended temporary copy: repairOf works out the new header and how much data to keep,
 * repairedCopy writes the file, and the wrapper holds its path until the handle is closed. Handles
 * still recorded when the wrapper is destroyed are closed then.
 */
#include "outside/edf/edflib.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <edflib.h>

#include "core/fileio.h"
#include "core/mappedfile.h"
#include "core/tempfolder.h"

namespace EDF {
namespace {

// EDFlib's files, handles and buffers are process-wide.
std::mutex& libraryLock()
{
    // A function-local static is created on the first call, whichever thread makes it, and is the
    // same mutex for all wrappers. It is not recursive, so owns and forget take no lock themselves
    // and rely on their caller holding it.
    static std::mutex lock;
    return lock;
}

// A text field up to its terminator, without the blanks that pad EDF header fields.
std::string text(const char* field, std::size_t size)
{
    // Searching at most size bytes keeps a field without a terminator from being read past its
    // end. Only trailing blanks go: " X  " becomes " X", and a field of blanks becomes empty.
    const char* end = std::find(field, field + size, '\0');
    while (end > field && end[-1] == ' ')
        --end;
    return std::string(field, end);
}

// The array reference supplies the size, so a caller cannot pass a wrong one; a plain pointer does
// not match this overload.
template <std::size_t N> std::string text(const char (&field)[N])
{
    return text(field, N);
}

void convert(const edf_hdr_struct& in, TEdfHeader& out)
{
    // A fresh header drops whatever an earlier open left in out. It also sets MissingDataRecords
    // to 0, so the caller must fill that in after this call.
    out = TEdfHeader {};
    out.Handle = in.handle;
    out.FileType = in.filetype;
    out.FileDuration = in.file_duration;
    out.StartDay = in.startdate_day;
    out.StartMonth = in.startdate_month;
    out.StartYear = in.startdate_year;
    out.StartSubSecond = in.starttime_subsecond;
    out.StartSecond = in.starttime_second;
    out.StartMinute = in.starttime_minute;
    out.StartHour = in.starttime_hour;
    out.Patient = text(in.patient);
    out.Recording = text(in.recording);
    out.PatientCode = text(in.patientcode);
    out.Gender = text(in.gender);
    out.BirthDate = text(in.birthdate);
    out.PatientName = text(in.patient_name);
    out.PatientAdditional = text(in.patient_additional);
    out.AdminCode = text(in.admincode);
    out.Technician = text(in.technician);
    out.Equipment = text(in.equipment);
    out.RecordingAdditional = text(in.recording_additional);
    out.DataRecordDuration = in.datarecord_duration;
    out.DataRecords = in.datarecords_in_file;
    out.Annotations = in.annotations_in_file;
    // The clamp keeps the index below inside signalparam and makes Signals equal to Signal.size().
    const int signals = std::clamp(in.edfsignals, 0, EDFLIB_MAXSIGNALS);
    out.Signals = signals;
    out.Signal.resize(static_cast<std::size_t>(signals));
    for (int i = 0; i < signals; ++i) {
        const edf_param_struct& p = in.signalparam[i];
        TEdfSignal& s = out.Signal[static_cast<std::size_t>(i)];
        s.Label = text(p.label);
        s.SamplesInFile = p.smp_in_file;
        s.PhysicalMax = p.phys_max;
        s.PhysicalMin = p.phys_min;
        s.DigitalMax = p.dig_max;
        s.DigitalMin = p.dig_min;
        s.SamplesPerRecord = p.smp_in_datarecord;
        s.PhysicalDimension = text(p.physdimension);
        s.Prefilter = text(p.prefilter);
        s.Transducer = text(p.transducer);
    }
}

// A whole decimal number of an ASCII header field padded with blanks; -1 when it is none.
std::int64_t fieldNumber(std::span<const std::uint8_t> field)
{
    // The two flags allow blanks before and after the number but not inside it: " 12 " gives 12,
    // while "1 2", "-1" and a blank field give -1.
    std::int64_t value = 0;
    bool digits = false;
    bool ended = false;
    for (const std::uint8_t c : field) {
        // The bound is tested before multiplying, so value stays far below the 64-bit limit; a
        // digit beyond it falls through to the -1 branch.
        if (c >= '0' && c <= '9' && !ended && value < (std::int64_t { 1 } << 40)) {
            value = value * 10 + (c - '0');
            digits = true;
        } else if (c == ' ' && digits) {
            ended = true;
        } else if (c != ' ') {
            return -1;
        }
    }
    return digits ? value : -1;
}

// What a private copy must mend for EDFlib to read a file it refuses.
struct TRepair
{
    std::vector<std::uint8_t> Header; // the header as the copy holds it
    std::size_t DataBytes = 0; // bytes of data records the copy holds
    std::int64_t MissingRecords = 0;
    bool Needed = false;
};

// EDFlib refuses two kinds of file that hold a readable recording:
// - a header with bytes outside printable ASCII, though other writers put such bytes into
//   free-text fields (a "°" in a unit): the copy has them replaced by '?' (a number holding such
//   a byte stays a number that EDFlib refuses, so nothing damaged otherwise is accepted);
// - a file shorter than its record count says (a recording cut short, a copy broken off): the copy
//   holds the whole records that are there and counts only them, so the recording opens with what
//   it has. At least one whole record must be there.
TRepair repairOf(std::span<const std::uint8_t> data)
{
    // Needed stays false until something to mend is found. An early return before that tells
    // repairedCopy to make no copy, and EDFlib's refusal stands.
    TRepair repair;
    constexpr std::size_t Block = 256;
    if (data.size() < Block)
        return repair;
    const std::int64_t signals = fieldNumber(data.subspan(252, 4));
    if (signals < 1 || signals > EDFLIB_MAXSIGNALS)
        return repair;
    // The header is one fixed block plus one block per signal, so 2 signals give 768 bytes.
    const std::size_t headerSize = Block * static_cast<std::size_t>(signals + 1);
    if (headerSize > data.size())
        return repair;
    repair.Header.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(headerSize));
    std::vector<std::uint8_t>& header = repair.Header;
    // Byte 0 is 0xFF in a BDF file.
    const bool bdf = header[0] == 0xFF;
    for (std::size_t i = bdf ? 1 : 0; i < headerSize; ++i)
        if (header[i] < 32 || header[i] > 126) {
            header[i] = '?';
            repair.Needed = true;
        }
    // For now this is everything after the header; it stays so when the record size cannot be
    // worked out or no records are missing.
    repair.DataBytes = data.size() - headerSize;

    std::int64_t samplesPerRecord = 0;
    // Signal headers are stored field by field, not signal by signal: 216 bytes per signal come
    // before the samples-per-record numbers. With 2 signals these start at 256 + 432 = 688, and
    // the second one is at 696.
    const std::size_t samplesField = Block + static_cast<std::size_t>(signals) * 216;
    for (std::int64_t i = 0; i < signals; ++i) {
        const std::int64_t n
            = fieldNumber(std::span(header).subspan(samplesField + static_cast<std::size_t>(i) * 8, 8));
        // A number in which a byte has just become '?' ends here too. Replacements already made
        // still count as a repair; only the record count is left alone. Past this loop every
        // signal has at least one sample, so recordBytes cannot be zero in the division below.
        if (n < 1)
            return repair;
        samplesPerRecord += n;
    }
    // A sample takes 3 bytes in BDF and 2 in EDF. For example, 2 EDF signals of 256 samples make
    // records of 1024 bytes, and 10500 data bytes hold 10 whole ones. If the header declares 60,
    // the copy counts 10, keeps 10240 bytes and reports 50 missing.
    const std::int64_t recordBytes = samplesPerRecord * (bdf ? 3 : 2);
    const std::int64_t declared = fieldNumber(std::span(header).subspan(236, 8));
    const auto present = static_cast<std::int64_t>(repair.DataBytes) / recordBytes;
    // A count of -1, which EDF allows while a recording is still running, reads as -1 and never
    // exceeds present, so it is left as it stands.
    if (declared > present && present >= 1) {
        std::string count = std::to_string(present);
        // present is smaller than declared, which came from 8 characters, so its digits fit and
        // resize only pads with blanks.
        count.resize(8, ' ');
        std::copy(count.begin(), count.end(), header.begin() + 236);
        repair.DataBytes = static_cast<std::size_t>(present * recordBytes);
        repair.MissingRecords = declared - present;
        repair.Needed = true;
    }
    return repair;
}

// A private copy of the file as `repairOf` mends it; its path, or "" when the file needs no
// mending or no copy could be made. `missingRecords` gets the records the header counts that the
// file does not hold.
std::string repairedCopy(const std::string& path, std::int64_t& missingRecords)
{
    missingRecords = 0;
    core::MappedFile file;
    if (file.Open(path) != 0)
        return {};
    const std::span<const std::uint8_t> data = file.Data();
    const TRepair repair = repairOf(data);
    if (!repair.Needed)
        return {};

    // Searching for either character finds the dot only when it belongs to the file name:
    // "/d/x.edf" gives ".edf", "/d.1/x" gives no extension.
    const std::size_t dot = path.find_last_of("./");
    const std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
    const std::string copy = core::ProcessTempFolder().CreateFile("edf", extension);
    if (copy.empty())
        return {};
    // Without O_CREAT this opens only a file that CreateFile has already made.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool ok = fd >= 0 && core::WriteAll(fd, repair.Header)
        && core::WriteAll(fd, data.subspan(repair.Header.size(), repair.DataBytes));
    // close is tested before ok so that the descriptor is released even after a failed write. Its
    // own result counts as well, because a write error may show up only at close.
    if (fd < 0 || ::close(fd) != 0 || !ok) {
        ::unlink(copy.c_str());
        return {};
    }
    missingRecords = repair.MissingRecords;
    return copy;
}

} // namespace

TEDFLib::TEDFLib() = default;

TEDFLib::~TEDFLib()
{
    // The files are closed first, then the copies behind them are deleted. For a file being
    // written, the close is also the step in which EDFlib completes it.
    std::lock_guard lock(libraryLock());
    for (int handle : m_handles)
        ::edfclose_file(handle);
    for (const auto& [handle, copy] : m_copies)
        ::unlink(copy.c_str());
}

bool TEDFLib::owns(int handle) const
{
    // A handle opened by another wrapper is valid to EDFlib but refused here, so one import cannot
    // read or close the file of another.
    return handle >= 0 && std::find(m_handles.begin(), m_handles.end(), handle) != m_handles.end();
}

int TEDFLib::forget(int handle)
{
    // This drops the bookkeeping and deletes the copy but leaves closing the handle to the caller.
    // In the loop, erase already returns the next element, so the iterator advances only when
    // nothing was removed.
    m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), handle), m_handles.end());
    for (auto it = m_copies.begin(); it != m_copies.end();)
        if (it->first == handle) {
            ::unlink(it->second.c_str());
            it = m_copies.erase(it);
        } else {
            ++it;
        }
    return 0;
}

int TEDFLib::edfopen_file_readonly(const std::string& path, TEdfHeader& hdr, int readAnnotations)
{
    try {
        // The structure holds an entry for every signal EDFlib can handle, which makes it large,
        // so it lives on the heap.
        auto raw = std::make_unique<edf_hdr_struct>();
        std::lock_guard lock(libraryLock());
        // Only the two modes declared in the header get through; any other value is answered with
        // EDFlib's own code for a bad mode, without touching the file.
        if (readAnnotations != DoNotReadAnnotations && readAnnotations != ReadAnnotations) {
            hdr = TEdfHeader {};
            hdr.FileType = EDFLIB_INVALID_READ_ANNOTS_VALUE;
            return -1;
        }
        int result = ::edfopen_file_readonly(path.c_str(), raw.get(), readAnnotations);
        std::string copy;
        std::int64_t missingRecords = 0;
        // Only format errors can be mended, so other failures are reported at once. The second
        // open reuses raw, so if it fails too, the error passed on is that of the copy.
        if (result != 0 && raw->filetype == EDFLIB_FILE_CONTAINS_FORMAT_ERRORS) {
            copy = repairedCopy(path, missingRecords);
            if (!copy.empty()) {
                result = ::edfopen_file_readonly(copy.c_str(), raw.get(), readAnnotations);
                if (result != 0) {
                    ::unlink(copy.c_str());
                    copy.clear();
                }
            }
        }
        if (result != 0) {
            hdr = TEdfHeader {};
            // A failed open must leave a negative FileType, since 0 and above name valid formats.
            hdr.FileType = raw->filetype < 0 ? raw->filetype : EDFLIB_FILE_CONTAINS_FORMAT_ERRORS;
            return -1;
        }
        convert(*raw, hdr);
        hdr.MissingDataRecords = missingRecords;
        // From here on the wrapper owns the handle, and edfclose_file or the destructor closes it
        // and deletes the copy.
        m_handles.push_back(raw->handle);
        if (!copy.empty())
            m_copies.emplace_back(raw->handle, copy);
        return 0;
    } catch (...) {
        // Whatever was thrown is reported as out of memory, so callers only have to check the
        // result and FileType.
        hdr = TEdfHeader {};
        hdr.FileType = EDFLIB_MALLOC_ERROR;
        return -1;
    }
}

int TEDFLib::edfclose_file(int handle)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle))
        return -1;
    // Forgetting comes first, so even a failed close is not repeated by the destructor, when
    // EDFlib may have given the number to another file. A private copy is unlinked while still
    // open, which Linux allows: its data last until the close.
    forget(handle);
    return ::edfclose_file(handle);
}

int TEDFLib::edfread_digital_samples(int handle, int signal, int n, std::int32_t* buf)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle) || buf == nullptr || n < 0)
        return -1;
    // The cast below is valid only while int has 32 bits; the block write of 32-bit samples relies
    // on the same check.
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return ::edfread_digital_samples(handle, signal, n, reinterpret_cast<int*>(buf));
}

std::int64_t TEDFLib::edfseek(int handle, int signal, std::int64_t offset, int whence)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle))
        return -1;
    // EDFlib keeps a position for each signal, and reading moves it: after a seek to 500 and a
    // read of 100 samples, edftell gives 600 for that signal and the others have not moved.
    return ::edfseek(handle, signal, offset, whence);
}

std::int64_t TEDFLib::edftell(int handle, int signal)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle))
        return -1;
    return ::edftell(handle, signal);
}

void TEDFLib::edfrewind(int handle, int signal)
{
    std::lock_guard lock(libraryLock());
    // With no result to return, a handle that is not ours is silently ignored.
    if (owns(handle))
        ::edfrewind(handle, signal);
}

int TEDFLib::edf_get_annotation(int handle, int n, TEdfAnnotation& annot)
{
    // Clearing first means that a refused call leaves no text from an earlier annotation behind.
    annot = TEdfAnnotation {};
    try {
        edf_annotation_struct raw {};
        std::lock_guard lock(libraryLock());
        if (!owns(handle) || n < 0 || ::edf_get_annotation(handle, n, &raw) != 0)
            return -1;
        // Onset stays in units of 100 ns, so 25000000 is 2.5 seconds.
        annot.Onset = raw.onset;
        annot.Duration = text(raw.duration);
        annot.Text = text(raw.annotation);
        return 0;
    } catch (...) {
        return -1;
    }
}

int TEDFLib::edfopen_file_writeonly(const std::string& path, int filetype, int signals)
{
    try {
        std::lock_guard lock(libraryLock());
        const int handle = ::edfopen_file_writeonly(path.c_str(), filetype, signals);
        // 0 is a valid handle, so success is tested with >= 0; a negative value is an error code
        // and is returned unrecorded.
        if (handle >= 0)
            m_handles.push_back(handle);
        return handle;
    } catch (...) {
        return EDFLIB_MALLOC_ERROR;
    }
}

// The setters and writers: the handle must be one of ours, then EDFlib decides.
#define EDF_FORWARD(call)                                                                                              \
    std::lock_guard lock(libraryLock());                                                                               \
    if (!owns(handle))                                                                                                 \
        return -1;                                                                                                     \
    return call

// The value is a count per data record, not a rate in Hz. With EDFlib's default record of one
// second the two agree, so 256 Hz is passed as 256.
int TEDFLib::edf_set_samplefrequency(int handle, int signal, int samplesPerRecord)
{
    // The macro expands to several statements, so it must be the whole body of a method that has a
    // handle parameter. The guard lives to the end of that body and keeps the lock until EDFlib
    // has returned.
    EDF_FORWARD(::edf_set_samplefrequency(handle, signal, samplesPerRecord));
}
int TEDFLib::edf_set_physical_maximum(int handle, int signal, double value)
{
    EDF_FORWARD(::edf_set_physical_maximum(handle, signal, value));
}
int TEDFLib::edf_set_physical_minimum(int handle, int signal, double value)
{
    EDF_FORWARD(::edf_set_physical_minimum(handle, signal, value));
}
int TEDFLib::edf_set_digital_maximum(int handle, int signal, int value)
{
    EDF_FORWARD(::edf_set_digital_maximum(handle, signal, value));
}
int TEDFLib::edf_set_digital_minimum(int handle, int signal, int value)
{
    EDF_FORWARD(::edf_set_digital_minimum(handle, signal, value));
}
int TEDFLib::edf_set_label(int handle, int signal, const std::string& label)
{
    EDF_FORWARD(::edf_set_label(handle, signal, label.c_str()));
}
int TEDFLib::edf_set_physical_dimension(int handle, int signal, const std::string& text)
{
    EDF_FORWARD(::edf_set_physical_dimension(handle, signal, text.c_str()));
}
int TEDFLib::edf_set_startdatetime(int handle, int year, int month, int day, int hour, int minute, int second)
{
    EDF_FORWARD(::edf_set_startdatetime(handle, year, month, day, hour, minute, second));
}
int TEDFLib::edf_set_patientname(int handle, const std::string& text)
{
    EDF_FORWARD(::edf_set_patientname(handle, text.c_str()));
}
int TEDFLib::edf_set_patientcode(int handle, const std::string& text)
{
    EDF_FORWARD(::edf_set_patientcode(handle, text.c_str()));
}
int TEDFLib::edf_set_gender(int handle, int gender)
{
    EDF_FORWARD(::edf_set_gender(handle, gender));
}
int TEDFLib::edf_set_birthdate(int handle, int year, int month, int day)
{
    EDF_FORWARD(::edf_set_birthdate(handle, year, month, day));
}
int TEDFLib::edf_set_patient_additional(int handle, const std::string& text)
{
    EDF_FORWARD(::edf_set_patient_additional(handle, text.c_str()));
}
int TEDFLib::edf_set_equipment(int handle, const std::string& text)
{
    EDF_FORWARD(::edf_set_equipment(handle, text.c_str()));
}
// A count above one makes room for more annotations than the file has data records.
int TEDFLib::edf_set_number_of_annotation_signals(int handle, int count)
{
    EDF_FORWARD(::edf_set_number_of_annotation_signals(handle, count));
}

#undef EDF_FORWARD
// Works like EDF_FORWARD and also refuses a null buffer, so the method needs a parameter named
// buf.
#define EDF_FORWARD_BUFFER(call)                                                                                       \
    std::lock_guard lock(libraryLock());                                                                               \
    if (!owns(handle) || buf == nullptr)                                                                               \
        return -1;                                                                                                     \
    return call

// Each call writes one whole data record. With two signals of 256 and 1 samples per record, buf
// must hold 257 values, the 256 of the first signal leading.
int TEDFLib::edf_blockwrite_digital_short_samples(int handle, std::int16_t* buf)
{
    EDF_FORWARD_BUFFER(::edf_blockwrite_digital_short_samples(handle, buf));
}
int TEDFLib::edf_blockwrite_digital_samples(int handle, std::int32_t* buf)
{
    EDF_FORWARD_BUFFER(::edf_blockwrite_digital_samples(handle, reinterpret_cast<int*>(buf)));
}
#undef EDF_FORWARD_BUFFER

// Times here are 1000 times coarser than those edf_get_annotation returns: 2.5 seconds is written
// as 25000 but read back as 25000000. An onset copied from a read annotation must be divided by
// 1000.
int TEDFLib::edfwrite_annotation_utf8(int handle, std::int64_t onset, std::int64_t duration, const std::string& text)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle))
        return -1;
    return ::edfwrite_annotation_utf8(handle, onset, duration, text.c_str());
}

// Differs from the UTF-8 variant only in the encoding EDFlib assumes for text; passing UTF-8 here
// would garble characters outside ASCII.
int TEDFLib::edfwrite_annotation_latin1(int handle, std::int64_t onset, std::int64_t duration, const std::string& text)
{
    std::lock_guard lock(libraryLock());
    if (!owns(handle))
        return -1;
    return ::edfwrite_annotation_latin1(handle, onset, duration, text.c_str());
}

} // namespace EDF
