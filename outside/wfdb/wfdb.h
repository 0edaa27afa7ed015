#pragma once

// Reading and writing of records in the WFDB (PhysioNet) format: the header ".hea", the signal
// files and the MIT-format annotation files, the annotation code tables, and the check of the
// records the program's importer can take over. Written from the published format descriptions.
// The run-time library libwfdb.so built from this folder exports the classic C entries declared
// at the end of this header.
//
// Contract common to the functions of namespace wfdb:
// - Nothing throws; results are a Status with a code, the 1-based line (headers) or byte offset
//   (annotations, signals) where reading stopped, and a short English text for logs.
// - Counts and lengths in the files are never trusted: every read is bounded by the bytes that
//   remain and by the sane maxima below; a damaged file gives an error, never a crash.
// - Times are in samples of the record's frame rate (WFDB "sample intervals").
// - Thread-safe in the sense that the functions keep no state; each call works on its arguments.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wfdb {

// Sane maxima for reading outside files.
inline constexpr int MaxSignals = 4096;
inline constexpr int MaxSamplesPerFrame = 1024;
inline constexpr int MaxSegments = 100000;
inline constexpr std::size_t MaxHeaderBytes = 16u << 20;
inline constexpr std::size_t MaxAuxBytes = 255;

enum class StatusCode
{
    Ok = 0,
    CannotOpen, // the file could not be opened or read
    Empty, // no record line
    BadRecordLine, // record line malformed
    BadSignalLine, // signal specification malformed
    BadSegmentLine, // segment specification malformed
    TooLarge, // a count or size beyond the sane maxima
    UnsupportedFormat, // a signal format this reader does not decode
    Truncated, // a file ends inside a record
    BadAnnotation, // an annotation stream that is not MIT format
    WriteFailed, // a file could not be written
};

struct Status
{
    StatusCode Code = StatusCode::Ok;
    std::int64_t Where = 0; // header line (1-based) or byte offset
    std::string Text;

    bool Ok() const { return Code == StatusCode::Ok; }
    static Status Fail(StatusCode code, std::int64_t where, std::string text)
    {
        return Status { code, where, std::move(text) };
    }
};

// ---------------------------------------------------------------------------------------------
// Header

struct SignalInfo
{
    std::string FileName; // signal file, relative to the header's folder; "~" = none
    int Format = 0; // 8, 16, 24, 32, 61, 80, 160, 212, 310, 311, ...
    int SamplesPerFrame = 1; // "x" suffix
    int Skew = 0; // ":" suffix, in frames
    std::int64_t ByteOffset = 0; // "+" suffix
    double Gain = 200.0; // ADC units per physical unit; 200 when the header gives 0 or none
    bool GainGiven = false; // the header gave a non-zero gain
    int Baseline = 0; // ADC value of physical zero; defaults to AdcZero
    std::string Units; // empty when not given (then millivolts by convention)
    int AdcResolution = 0; // bits; 0 when not given
    int AdcZero = 0;
    int InitialValue = 0; // defaults to AdcZero
    bool HasInitialValue = false;
    int Checksum = 0; // 16-bit sum of the samples, as written
    bool HasChecksum = false;
    int BlockSize = 0;
    std::string Description;
};

struct SegmentInfo
{
    std::string Name; // record name of the segment; "~" = a gap
    std::int64_t Samples = 0;
};

struct Header
{
    std::string RecordName;
    int SegmentCount = 0; // 0: a single-segment record
    int SignalCount = 0;
    double SamplingFrequency = 250.0; // frames per second; 250 when the header gives none
    double CounterFrequency = 0.0;
    double BaseCounter = 0.0;
    std::int64_t SamplesPerSignal = -1; // frames; -1 when the header gives none
    std::string BaseTime; // as written, empty when absent
    std::string BaseDate;
    std::vector<SignalInfo> Signals;
    std::vector<SegmentInfo> Segments;
    std::vector<std::string> Info; // comment lines without "#" and leading blanks
};

// Parses header text (CRLF or LF line ends).
Status ParseHeader(std::string_view text, Header& out);
// Reads "<path>"; the path names the ".hea" file itself.
Status ReadHeaderFile(const std::string& path, Header& out);

// Bits per sample of a format for size computations; 0 for an unknown format.
int FormatBits(int format);

// ---------------------------------------------------------------------------------------------
// Signals

// Samples of one record at the frame rate, one vector per signal, as the WFDB library's ordinary
// (not high-resolution) reading gives them. A signal with several samples per frame gives the
// mean of its samples in each frame, rounded to the nearest whole value (halves away from zero),
// or InvalidSample when one of them is the format's invalid code. A skewed signal's frame n is
// the stored frame n + skew, and the record ends where its most skewed signal runs out of stored
// frames, never padded. A signal without a file ("~") is InvalidSample throughout.
inline constexpr std::int32_t InvalidSample = -32768;

// The decoded value that marks a sample as invalid (a gap) in a format: its lowest expressible value
// (-32768 in formats 16, 61 and 160, -2048 in 212, -128 in 80, -512 in 310 and 311, -2^23 in 24,
// -2^31 in 32); 0 for format 8, whose differences have no such value, and unknown formats.
std::int32_t InvalidCode(int format);

struct RecordSamples
{
    std::vector<std::vector<std::int32_t>> Signals;
    std::int64_t Frames = 0;
};

// Decodes the frames of one signal file. `fileSignals` are the header's signals stored in that
// file, in header order; `frameLimit` (< 0 = no limit) caps the frames decoded.
Status DecodeSignalFile(std::span<const std::uint8_t> bytes, std::span<const SignalInfo> fileSignals,
    std::int64_t frameLimit, RecordSamples& out);

// Reads every signal of a single-segment record. `headerPath` names the ".hea"; signal files
// are looked up beside it. Frames = the header's length when given, else what the files hold.
Status ReadRecordSamples(const std::string& headerPath, const Header& header, RecordSamples& out);

// ---------------------------------------------------------------------------------------------
// Annotations (MIT format)

// Annotation codes used by the readers and writers of this project.
enum AnnotationCode : int
{
    NotQrs = 0,
    Normal = 1,
    Lbbb = 2,
    Rbbb = 3,
    Aberr = 4,
    Pvc = 5,
    Fusion = 6,
    Npc = 7,
    Apc = 8,
    Svpb = 9,
    Vesc = 10,
    Nesc = 11,
    Pace = 12,
    Unknown = 13,
    Noise = 14,
    Arfct = 16,
    Stch = 18,
    Tch = 19,
    Systole = 20,
    Diastole = 21,
    Note = 22,
    Measure = 23,
    PWave = 24,
    Bbb = 25,
    PaceSpike = 26,
    TWave = 27,
    Rhythm = 28,
    UWave = 29,
    Learn = 30,
    Flwav = 31,
    VfOn = 32,
    VfOff = 33,
    Aesc = 34,
    Svesc = 35,
    Link = 36,
    Napc = 37,
    Pfus = 38,
    WfOn = 39,
    WfOff = 40,
    Ront = 41,
};
inline constexpr int MaxAnnotationCode = 49;

struct Annotation
{
    std::int64_t Time = 0; // sample
    int Type = 0; // 1..49
    int Subtype = 0; // -128..127
    int Channel = 0; // 0..255
    int Number = 0; // -128..127
    std::string Aux; // bytes of the auxiliary text (up to 255), without length byte
};

// Decodes an MIT-format annotation stream. Stops at the end marker or at the end of the bytes;
// a stream cut inside a pseudo-annotation gives Truncated with the annotations read so far. As
// WFDB's getann does, a NOTE at time 0 whose text begins "## time resolution: " (written by the
// WFDB package's writers to record the annotations' time base) is not listed.
Status ParseAnnotations(std::span<const std::uint8_t> bytes, std::vector<Annotation>& out);
Status ReadAnnotationFile(const std::string& path, std::vector<Annotation>& out);

// Encodes annotations (which must be in time order; out-of-order ones are written with a
// negative SKIP as the format allows) with the end marker.
std::vector<std::uint8_t> EncodeAnnotations(std::span<const Annotation> annotations);
// Writes the encoded stream atomically (temporary file in the same folder, then rename).
Status WriteAnnotationFile(const std::string& path, std::span<const Annotation> annotations);

// The annotation tables of the WFDB library: whether a code is a QRS complex, its mapping to
// {NotQrs, Normal, Pvc, Fusion, Learn} (map1) and to {..., Svpb, ...} (map2), and its
// one-character mnemonic ("N", "V", "/", ...; "" for codes without one).
bool IsQrs(int code);
int Map1(int code);
int Map2(int code);
std::string_view Mnemonic(int code);

// The MIT code of an AHA annotation code (a character of the AHA database's annotation files):
// 'N' normal, 'V' ventricular premature, 'E' ventricular escape, 'R' R-on-T, 'F' fusion,
// 'P' paced, 'Q' unclassifiable, 'U' noise; NotQrs for every other character.
int AhaToMit(int ahaCode);

// ---------------------------------------------------------------------------------------------
// Records the program's importer can take over

// The importer reads the samples of <record>.dat itself and hands them, unchanged, to a decoder
// that knows a fixed set of sample formats and one sample per frame for every signal. A record
// fits when it has one segment, at least one signal, all its signals in the one file
// <record name>.dat, one format shared by every signal and listed in `formats`, one sample per
// frame, no skew and no byte offset. Anything else would be decoded wrongly, so it is refused
// before anything is written. The caller passes the decoder's formats (TEcgCreator's 16, 32, 61,
// 80, 160 and 212), so that the list is kept in one place. Checked in this order: segments,
// signals, files, then per signal samples per frame, skew and byte offset, then the format and
// the file name.
enum class ImportRefusal
{
    None = 0,
    Unreadable, // the header cannot be read
    Malformed, // the header is damaged
    NoSignals,
    Segments, // a multi-segment record
    NoSignalFile, // a signal without a file ("~")
    SeveralFiles,
    OtherFile, // the one signal file is not <record name>.dat
    Format, // a format outside `formats`
    MixedFormats,
    SamplesPerFrame,
    Skew,
    ByteOffset,
};

struct ImportCheck
{
    ImportRefusal Refusal = ImportRefusal::None;
    int Signal = -1; // the signal at fault (0-based), -1 when the fault is the record's
    std::string Message; // Russian text for the user (UTF-8); empty when the record fits

    bool Ok() const { return Refusal == ImportRefusal::None; }
};

// Checks a parsed header; `recordName` is the record's file name without folder and extension.
ImportCheck CheckImportable(const Header& header, std::string_view recordName, std::span<const int> formats);
// Reads "<record>.hea" (`record` is the path without extension) and checks it.
ImportCheck CheckImportableRecord(const std::string& record, std::span<const int> formats);

} // namespace wfdb

// ---------------------------------------------------------------------------------------------
// Entries of the run-time library libwfdb.so
//
// The program loads libwfdb.so from its own library folder and binds these entries by name:
// "annopen", "getann", "isigopen", "sampfreq", "getinfo", "setwfdb", "wfdbquit". They keep the
// calling conventions of the classic WFDB interface, with native record types (64-bit times and
// sample counts, pointers of the host).
//
// State: the library holds one open record (the one named by the last successful isigopen), its
// info strings and the annotators of the last successful annopen. Every entry locks that state,
// so calls from several threads do not corrupt it, but they do share it. Texts handed out
// (FileName, Description, Units, info strings, Aux) stay valid until the next call that replaces
// them (isigopen, annopen, getinfo with a record, getann on the same annotator) or wfdbquit.
//
// Record names: a record is named by its path without extension ("/data/mitdb/100"); its header
// is "<record>.hea", an annotation file "<record>.<annotator>". A relative name is looked up in
// the folders given to setwfdb, in order, and used as it stands when none holds it.
// Entries never throw.
extern "C" {

// One signal of the open record.
struct WfdbSignalInfo
{
    const char* FileName; // signal file as the header names it; "~" for none
    const char* Description; // "" when none
    const char* Units; // "" when the header gives none (millivolts by convention)
    double Gain; // ADC units per physical unit; 0 when the header gives none (uncalibrated)
    std::int32_t InitialValue;
    std::int32_t Group; // index of the signal's file among the record's files, in header order
    std::int32_t Format;
    std::int32_t SamplesPerFrame;
    std::int32_t BlockSize;
    std::int32_t AdcResolution; // bits; 0 when the header gives none
    std::int32_t AdcZero;
    std::int32_t Baseline; // the ADC zero when the header gives no baseline
    std::int64_t SampleCount; // frames of the record; 0 when the header gives none
    std::int32_t Checksum;
};

inline constexpr std::int32_t WfdbRead = 0;

struct WfdbAnnotatorInfo
{
    const char* Name; // annotator: the extension of the annotation file ("atr")
    std::int32_t State; // WfdbRead; nothing else is supported
};

struct WfdbAnnotation
{
    std::int64_t Time; // sample number from the start of the record
    std::int8_t Type; // annotation code, 1..49
    std::int8_t Subtype;
    std::uint8_t Channel;
    std::int8_t Number;
    // Auxiliary text: a length byte, that many bytes and a terminating zero; null when none.
    const std::uint8_t* Aux;
};

// Opens `count` annotators of `record` for reading, closing those opened before.
// 0: all opened; -3: a file cannot be opened or read (none stays open); -4: a State other than
// WfdbRead or a null or empty name.
int annopen(const char* record, const WfdbAnnotatorInfo* annotators, unsigned count);
typedef int (*WfdbAnnopen)(const char*, const WfdbAnnotatorInfo*, unsigned);

// The next annotation of annotator `number` (its index in the last annopen) into *out.
// 0: read; -1: no more annotations; -3: the file is damaged at this point, the annotator is not
// open or out is null.
int getann(unsigned number, WfdbAnnotation* out);
typedef int (*WfdbGetann)(unsigned, WfdbAnnotation*);

// Reads the header of `record` and makes it the open record. With info null or count < 1 it only
// answers the number of signals; else it fills the first min(count, signals) records and answers
// that number. -1: the header cannot be read; -2: the header is damaged (for a multi-segment
// record also when no segment header describes its signals).
int isigopen(const char* record, WfdbSignalInfo* info, int count);
typedef int (*WfdbIsigopen)(const char*, WfdbSignalInfo*, int);

// Frames per second of `record` (its header is read; the open record is not changed), or of the
// open record when `record` is null: 250 when the header gives none; -1 when the header cannot
// be read or no record is open; -2 when the header is damaged.
double sampfreq(const char* record);
typedef double (*WfdbSampfreq)(const char*);

// With a record: reads its header and answers its first info string (a comment line after the
// record line, without "#" and leading blanks); with null: the next info string of the record
// named last (or opened by isigopen). Null when there is none or the header cannot be read.
const char* getinfo(const char* record);
typedef const char* (*WfdbGetinfo)(const char*);

// Sets the folders searched for relative record names: a list separated by blanks, ":" or ";".
// Null or empty clears it.
void setwfdb(const char* path);
typedef void (*WfdbSetwfdb)(const char*);

// Closes the annotators and the open record and forgets the info strings; the folders of setwfdb
// stay.
void wfdbquit(void);
typedef void (*WfdbWfdbquit)(void);

} // extern "C"
