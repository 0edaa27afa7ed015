#pragma once

// Reading and writing of records in the WFDB (PhysioNet) format: the header ".hea", the signal
// files and the MIT-format annotation files. Written from the published format descriptions.
//
// Contract common to every entry:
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

// Samples of one record at the frame rate, one vector per signal. A signal with several samples
// per frame gives the mean of its samples in each frame (rounded toward minus infinity), as the
// WFDB library's ordinary (not high-resolution) reading does. Samples past the end of a file
// (skew, short files) are InvalidSample.
inline constexpr std::int32_t InvalidSample = -32768;

struct RecordSamples
{
    std::vector<std::vector<std::int32_t>> Signals;
    std::int64_t Frames = 0;
};

// Decodes the frames of one signal file. `signals` are the header's signals stored in that file,
// in header order; `frameLimit` (< 0 = no limit) caps the frames decoded.
Status DecodeSignalFile(std::span<const std::uint8_t> bytes, std::span<const SignalInfo> signals,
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
// a stream cut inside a pseudo-annotation gives Truncated with the annotations read so far.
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

} // namespace wfdb
