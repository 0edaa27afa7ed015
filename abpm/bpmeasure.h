#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abpm/bpdevicerecord.h"
#include "core/bytes.h"
#include "core/datetime.h"

// One blood-pressure measurement of an ABPM study: what the recorder measured with both methods,
// where its raw cuff signal lies in the BP signal file, when it was taken, the doctor's decisions,
// the values selected for statistics, and the results of the BP post-processing library.
//
// The first 1444 bytes (the stored block) go into the study file as they are; ReadBlock and
// WriteBlock are the only ways to and from those bytes. Layout (little-endian):
//    0 5 x u16 oscillometric SBP, MAP, DBP, pulse rate, result code; 10 the same, auscultatory
//   20 i32 minutes from midnight of the study's first day (1440 and above: later days)
//   24 i32 signal offset in the BP signal file, in 8-byte samples; 28 i32 signal length (0: none)
//   32 i32 position in the ECG recording at the ECG source's rate (0 or less: none)
//   36 i32 index in the study's list
//   40 f64 date-time of the measurement
//   48 u8 flags (Flag* below); 49 u8 method 1..3; 50 u8 chosen by the doctor; 51 u8 start kind 0..5
//   52 i32 selected SBP, MAP, DBP, pulse pressure, HR, double product; 76 u32 selected result code
//   80 u8 status 0..4; 81 u8 excluded by the doctor
//   82 char[21] comment, CP1251, NUL-terminated (at most 20 characters); 103 padding
//  104 f32 recorder value (stored in hundredths by the recorder, kept divided by 100)
//  108 i32 reference SBP; 112 i32 reference DBP; 116 u8 reference in force; 117 3 bytes padding
//  120 i32 number of pulse-wave points 0..66; 124 66 x 5 x i32 points

// BP rounding: truncation toward zero, plus one when the cut-off part is 0.5 or more (so negative
// values are only truncated). Out-of-range and non-finite values saturate at the int32 range (NaN
// gives 0).
int32_t BpRound(double value);

// One step of the cuff deflation: pressure level, the two amplitudes (kept normalised to 0..100 of
// their maxima over the measurement) and a second value of each method.
struct TBpPoint
{
    int32_t Pressure = 0;
    int32_t OscAmplitude = 0;
    int32_t AuscAmplitude = 0;
    int32_t OscSecond = 0;
    int32_t AuscSecond = 0;

    bool operator==(const TBpPoint&) const = default;
};

// The result record of the BP post-processing library, as far as this program reads it: the four
// values, six arrays (kept opaque: each element is raw bytes of the library's element size) and a
// diagnostic text. `Opaque` holds the record's remaining bytes, copied as they are.
struct Responce
{
    static constexpr size_t Size = 634; // the library's record size
    static constexpr int MaxArrayCount = 66; // longer arrays are not copied

    int32_t Sbp = 0;
    int32_t Dbp = 0;
    int32_t Map = 0;
    int32_t Hr = 0;
    std::vector<uint8_t> First; // count x 6 bytes
    std::string Text; // diagnostic text, raw bytes of the library
    bool SecondPresent = false;
    std::vector<uint8_t> Second; // count x 6 bytes
    bool ThirdFourthPresent = false;
    std::vector<uint8_t> Third; // count x 2 bytes
    std::vector<uint8_t> Fourth; // count x 2 bytes
    bool FifthPresent = false;
    std::vector<uint8_t> Fifth; // count x 8 bytes
    bool SixthPresent = false;
    std::vector<uint8_t> Sixth; // count x 8 bytes
    bool ErrorKept = false; // error information kept when the oscillometric calculation failed
    uint32_t ErrorInfo1 = 0;
    uint32_t ErrorInfo2 = 0;
    std::vector<uint8_t> Opaque;

    bool operator==(const Responce&) const = default;
};

// A post-processed result of one method: the library's record and whether the library produced it.
struct TPostProcessData
{
    Responce Result;
    bool Valid = false;

    // Empties the arrays and the text and zeroes every field.
    void Clear();
    // Copies the source's values, its opaque bytes and each array within the 66-entry limit; an
    // array longer than that is left empty in the copy.
    void Assign(const TPostProcessData& source);

    bool operator==(const TPostProcessData&) const = default;
};

// The auto-correction result: a record like TPostProcessData plus the source chosen for each of SBP,
// MAP, DBP and HR. Sources: 0 oscillometric value, 1 oscillometric post-processed, 2 auscultatory,
// 3 auscultatory post-processed, 4 the value in Result, 5 zero, 6 weighted combination of both
// methods; -1 excluded by the auto-correction.
struct TAutoCorrectData : TPostProcessData
{
    enum Source : int32_t
    {
        Excluded = -1,
        OscValue = 0,
        OscPostProcessed = 1,
        AuscValue = 2,
        AuscPostProcessed = 3,
        Corrected = 4,
        Zero = 5,
        Weighted = 6,
    };

    std::array<int32_t, 4> Sources = { -1, -1, -1, -1 }; // SBP, MAP, DBP, HR

    void Assign(const TAutoCorrectData& source);
    bool AnyExcluded() const;

    bool operator==(const TAutoCorrectData&) const = default;
};

class TBpMeasure
{
public:
    static constexpr size_t BlockSize = 1444;
    static constexpr int MaxPoints = 66;
    static constexpr size_t CommentChars = 20;

    // Flag bits (byte 48).
    static constexpr uint8_t FlagBothMethods = 0x01;
    static constexpr uint8_t FlagAutoCorrect = 0x20; // values come from the auto-correction sources
    static constexpr uint8_t FlagPreferPostProcessed = 0x40; // honoured when stored; never set here
    bool PrefersPostProcessed() const { return (Flags & FlagPreferPostProcessed) != 0; }
    static constexpr uint8_t FlagRecorderBit6 = 0x80;

    // Methods (byte 49).
    static constexpr uint8_t MethodOscillometric = 1;
    static constexpr uint8_t MethodAuscultatory = 2;
    static constexpr uint8_t MethodCombined = 3;

    // Statuses (byte 80); only StatusValid enters statistics.
    static constexpr uint8_t StatusValid = 0;
    static constexpr uint8_t StatusOutsideLimits = 1;
    static constexpr uint8_t StatusExcluded = 2;
    static constexpr uint8_t StatusFailed = 3;
    static constexpr uint8_t StatusAutoExcluded = 4;

    // Result codes of the two methods.
    static constexpr uint16_t CodeSuccess = 0;
    static constexpr uint16_t CodeCancelled = 80; // the patient cancelled the measurement
    static constexpr uint16_t CodeNotPerformed = 100;
    static constexpr uint16_t CodeServiceRecord = 150; // and above: not a measurement

    TBpMeasure() = default;

    // Primary data of the stored block.
    TBpMethodValues Osc;
    TBpMethodValues Ausc;
    int32_t Minutes = 0;
    int32_t SignalOffset = 0;
    int32_t SignalLength = 0;
    int32_t EcgPosition = 0;
    int32_t Index = 0;
    TDateTime Time = 0;
    uint8_t Flags = 0;
    uint8_t Method = 0;
    uint8_t DoctorChoice = 0;
    uint8_t StartKind = 0;
    // Selected values (derived).
    int32_t Sbp = 0;
    int32_t Map = 0;
    int32_t Dbp = 0;
    int32_t PulsePressure = 0; // as stored; the block is written with PulsePressureOf()
    int32_t Hr = 0;
    int32_t DoubleProduct = 0; // as stored; the block is written with DoubleProductOf()
    uint32_t Code = 0;
    uint8_t Status = 0;
    uint8_t Excluded = 0;
    float RecorderValue = 0;
    int32_t RefSbp = 0;
    int32_t RefDbp = 0;
    uint8_t RefInForce = 0;
    int32_t PointCount = 0; // 0..MaxPoints
    std::array<TBpPoint, MaxPoints> Points {};

    // Post-processing results (in memory only).
    TPostProcessData OscPost;
    TPostProcessData AuscPost;
    TAutoCorrectData AutoCorr;

    // Copies everything: the stored block, the three results within their array limits, the sources.
    void Assign(const TBpMeasure& source);

    // Reads exactly BlockSize bytes; false (this measurement unchanged, the reader failed) when fewer
    // remain. A point count outside 0..66 is taken as 0 (its 66 points are still kept) so that
    // nobody walks past the array.
    bool ReadBlock(core::ByteReader& in);
    // Appends exactly BlockSize bytes, with pulse pressure and double product computed from the
    // selected values at the time of writing, the comment in CP1251 and zero padding.
    void WriteBlock(core::ByteWriter& out) const;
    // Sets the stored pulse pressure and double product to what WriteBlock writes.
    void RefreshDerived();

    // SBP - DBP of the selected values, 0 when DBP >= SBP.
    int32_t PulsePressureOf() const;
    // SBP x HR / 100 of the selected values, truncated toward zero (saturating at the int32 range).
    int32_t DoubleProductOf() const;

    // The comment, UTF-8. SetComment keeps the first 20 characters that CP1251 can hold (a character
    // it cannot hold counts as one and is stored as '?').
    const std::string& Comment() const { return m_comment; }
    void SetComment(std::string_view utf8);
    // Appends as much of `utf8` as keeps the comment within 20 characters.
    void AppendNote(std::string_view utf8);

    // The comment, or, with debugMode and flag bit 6, the diagnostic text of the valid post-processed
    // results (the oscillometric one before the auscultatory one).
    std::string GetNote(bool debugMode) const;

    // Start kinds 0, 1, 3 and 4 are attempts; 2 and 5 repeat a failed attempt; 3 was started by the
    // patient.
    bool IsRepeat() const { return StartKind == 2 || StartKind == 5; }

    // Rules of the study-wide method presence: a method has data when its code is below 150 and is
    // not 100 (auscultatory: nor 80).
    bool HasOscillometricData() const;
    bool HasAuscultatoryData() const;

private:
    std::string m_comment;
};

// The one-line text of a measurement shown in the ECG view. With a heart rate:
// "ЧСС: %d уд/мин, АД: %d/%d мм рт.ст (%s)"; without (0): "АД: %d/%d мм рт.ст, Пульс: %d уд/мин (%s)";
// the time is the measurement's time of day as "hh:mm:ss".
std::string FormatBpMark(const TBpMeasure& measurement, int heartRate);

// The information block of a BP signal file (from byte 1024). Signature 0x55AA at byte 2.
// BpRecordCapacity: the uint16 at byte 34, else 300 (no block, other signature, 0 or 0xFFFF).
// BpDataRegionSize: the uint32 at byte 512, else 309,248 (no block, other signature, 0 or
// 0xFFFFFFFF). A block too short for its field counts as missing.
inline constexpr uint16_t kBpInfoSignature = 0x55AA;
inline constexpr int kDefaultBpRecordCapacity = 300;
inline constexpr uint32_t kDefaultBpDataRegionSize = 0x4B800;
int BpRecordCapacity(std::span<const uint8_t> infoBlock);
uint32_t BpDataRegionSize(std::span<const uint8_t> infoBlock);
