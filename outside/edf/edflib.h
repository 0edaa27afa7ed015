#pragma once

// EDF::TEDFLib: the program's calls into EDFlib, the reader and writer of the European Data
// Format (EDF, EDF+ and the 24-bit BDF, BDF+). The library is Debian's EDFlib, linked directly;
// this header is its whole interface to the program, so none of EDFlib's own types leaks out.
//
// Contract:
// - The member functions carry EDFlib's entry names and keep their arguments, results and units:
//   0 or a count on success, a negative value on failure; times in units of 100 ns unless a call
//   says otherwise. Files are named by UTF-8 paths.
// - A wrapper is made for each import or export and freed at its end. Files it opened and did not
//   close are closed by its destructor, so an early return never leaves a file open (EDFlib
//   keeps at most 64 open files per process and refuses to open a file twice).
// - EDFlib keeps process-wide state and is not thread-safe: every call goes through one lock.
//   Nothing throws; bad arguments (unknown handle or signal, null buffer, negative count) give -1.
// - Buffers: a read of n samples needs room for n values. A block write takes one data record of
//   every signal, signal after signal (the sum of all signals' samples per record). EDFlib cannot
//   check a buffer's size, so the caller must.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace EDF {

inline constexpr int FileTypeEdf = 0;
inline constexpr int FileTypeEdfPlus = 1;
inline constexpr int FileTypeBdf = 2;
inline constexpr int FileTypeBdfPlus = 3;

inline constexpr int DoNotReadAnnotations = 0; // open mode
inline constexpr int ReadAnnotations = 1;

// 100 ns units per second, the time unit of the header and annotation records.
inline constexpr std::int64_t TimeUnitsPerSecond = 10000000;

// One signal of an open file (annotation signals are not listed).
struct TEdfSignal
{
    std::string Label; // up to 16 characters
    std::int64_t SamplesInFile = 0;
    double PhysicalMax = 0;
    double PhysicalMin = 0;
    std::int32_t DigitalMax = 0;
    std::int32_t DigitalMin = 0;
    std::int32_t SamplesPerRecord = 0; // samples of this signal in one data record
    std::string PhysicalDimension; // up to 8 characters ("uV", "mV")
    std::string Prefilter;
    std::string Transducer;
};

// The header of an open file. Texts are the file's bytes (ASCII by the format) without the blanks
// that pad them; the EDF+ fields are empty in EDF and BDF files, Patient and Recording empty in
// EDF+ and BDF+ files.
struct TEdfHeader
{
    std::int32_t Handle = -1;
    // 0 EDF, 1 EDF+, 2 BDF, 3 BDF+; after a failed open EDFlib's negative error code:
    // -1 out of memory, -2 no such file, -3 format errors, -4 too many open files, -5 read error,
    // -6 already open, -7 file type error, -9 signal count invalid, -10 discontinuous file,
    // -11 bad open mode, -12 architecture error.
    std::int32_t FileType = 0;
    std::int32_t Signals = 0; // Signal.size()
    std::int64_t FileDuration = 0; // 100 ns
    std::int32_t StartDay = 0;
    std::int32_t StartMonth = 0;
    std::int32_t StartYear = 0;
    std::int64_t StartSubSecond = 0; // 100 ns, below one second; EDF+ and BDF+ only
    std::int32_t StartSecond = 0;
    std::int32_t StartMinute = 0;
    std::int32_t StartHour = 0;
    std::string Patient;
    std::string Recording;
    std::string PatientCode;
    std::string Gender;
    std::string BirthDate; // as written ("02 aug 1951")
    std::string PatientName;
    std::string PatientAdditional;
    std::string AdminCode;
    std::string Technician;
    std::string Equipment;
    std::string RecordingAdditional;
    std::int64_t DataRecordDuration = 0; // 100 ns
    std::int64_t DataRecords = 0;
    // Data records the file's header counts beyond those it holds: a file cut short is read, to
    // its last whole record, from a private copy that counts only those (DataRecords).
    std::int64_t MissingDataRecords = 0;
    std::int64_t Annotations = 0; // annotations read at open (mode 1)
    std::vector<TEdfSignal> Signal;
};

struct TEdfAnnotation
{
    std::int64_t Onset = 0; // 100 ns from the start of the file
    std::string Duration; // as written, "" when not given
    std::string Text; // UTF-8, up to 512 bytes
};

class TEDFLib
{
public:
    TEDFLib();
    ~TEDFLib();
    TEDFLib(const TEDFLib&) = delete;
    TEDFLib& operator=(const TEDFLib&) = delete;

    // Linked directly, the library is always there; kept for callers written against a library
    // that may be missing.
    bool Loaded() const noexcept { return true; }

    // Reading. Open: 0 and the header, or -1 with EDFlib's error code in hdr.FileType. A file that
    // EDFlib refuses only for bytes outside printable ASCII in its header (a "°" in a unit), or
    // because it holds fewer data records than its header counts (at least one whole), is read
    // from a private copy in the process's temporary folder whose header has those bytes
    // replaced by '?' and counts the whole records that are there (hdr.MissingDataRecords the
    // rest); the copy is deleted when the file is closed.
    int edfopen_file_readonly(const std::string& path, TEdfHeader& hdr, int readAnnotations);
    int edfclose_file(int handle);
    // Up to n samples of one signal from its read position; the count read (0 at the end) or -1.
    int edfread_digital_samples(int handle, int signal, int n, std::int32_t* buf);
    // Read positions in samples of the signal; whence 0 start, 1 current, 2 end.
    std::int64_t edfseek(int handle, int signal, std::int64_t offset, int whence);
    std::int64_t edftell(int handle, int signal);
    void edfrewind(int handle, int signal);
    // Annotation n (0-based, below hdr.Annotations): 0, or -1.
    int edf_get_annotation(int handle, int n, TEdfAnnotation& annot);

    // Writing (EDF+ or BDF+ only). Open: a handle, or EDFlib's negative error code. The setters
    // come before the first sample write; they answer 0 or -1.
    int edfopen_file_writeonly(const std::string& path, int filetype, int signals);
    int edf_set_samplefrequency(int handle, int signal, int samplesPerRecord);
    int edf_set_physical_maximum(int handle, int signal, double value);
    int edf_set_physical_minimum(int handle, int signal, double value);
    int edf_set_digital_maximum(int handle, int signal, int value);
    int edf_set_digital_minimum(int handle, int signal, int value);
    int edf_set_label(int handle, int signal, const std::string& label);
    int edf_set_physical_dimension(int handle, int signal, const std::string& text);
    int edf_set_startdatetime(int handle, int year, int month, int day, int hour, int minute, int second);
    int edf_set_patientname(int handle, const std::string& text);
    int edf_set_patientcode(int handle, const std::string& text);
    int edf_set_gender(int handle, int gender); // 1 male, 0 female
    int edf_set_birthdate(int handle, int year, int month, int day);
    int edf_set_patient_additional(int handle, const std::string& text);
    int edf_set_equipment(int handle, const std::string& text);
    int edf_set_number_of_annotation_signals(int handle, int count);
    int edf_blockwrite_digital_short_samples(int handle, std::int16_t* buf);
    int edf_blockwrite_digital_samples(int handle, std::int32_t* buf);
    // Onset and duration in units of 100 us; a negative duration is written as none.
    int edfwrite_annotation_utf8(int handle, std::int64_t onset, std::int64_t duration, const std::string& text);
    int edfwrite_annotation_latin1(int handle, std::int64_t onset, std::int64_t duration, const std::string& text);

private:
    bool owns(int handle) const;
    int forget(int handle);

    std::vector<int> m_handles; // files this wrapper opened and has not closed
    std::vector<std::pair<int, std::string>> m_copies; // private copies behind open handles
};

} // namespace EDF
