/*
 * Implements a blood-pressure measurement: rounding, copying, reading and writing the stored
 * block, derived values, comment and display texts, and also looks up two fields of the signal
 * file's information block. ReadBlock and WriteBlock walk the same fields in the same order, so a
 * change to one needs its twin in the other. Post-processing results are not part of the block;
 * ReadBlock carries the present ones over, and copying passes them through their own Assign
 * methods. The comment is held as UTF-8 and converted to or from CP1251 only at the block.
 */
#include "abpm/bpmeasure.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/codepage.h"
#include "core/format.h"

// Examples: 2.4 gives 2, 2.5 gives 3, and -2.7 gives -2, because the cut-off part of a negative
// value is never 0.5 or more.
int32_t BpRound(double value)
{
    // NaN fails every comparison below and would reach the integer conversion, which is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Both limits are tested before the conversion; infinities end here too.
    if (value <= lo)
        return std::numeric_limits<int32_t>::min();
    if (value >= hi)
        return std::numeric_limits<int32_t>::max();
    const double whole = std::trunc(value);
    int64_t result = static_cast<int64_t>(whole);
    if (value - whole >= 0.5)
        ++result;
    return static_cast<int32_t>(std::min<int64_t>(result, std::numeric_limits<int32_t>::max()));
}

// ---- Post-processing results ------------------------------------------------------------------

void TPostProcessData::Clear()
{
    Result = Responce {};
    Valid = false;
}

namespace {

// An array of the library's result is copied only when its element count lies in 1..limit.
void copyArray(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, size_t elementSize, size_t limit)
{
    // The division drops an incomplete last element: 20 bytes of 6-byte elements give a count of
    // 3, and 18 bytes are copied. A count above the limit copies nothing rather than a shortened
    // array.
    const size_t count = from.size() / elementSize;
    if (count >= 1 && count <= limit)
        to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count * elementSize));
}

} // namespace

void TPostProcessData::Assign(const TPostProcessData& source)
{
    // Needed for correctness, not just speed: Clear below would wipe the source when both are the
    // same object.
    if (&source == this)
        return;
    const Responce& s = source.Result;
    Clear();
    Responce& d = Result;
    d.Sbp = s.Sbp;
    d.Dbp = s.Dbp;
    d.Map = s.Map;
    d.Hr = s.Hr;
    d.ErrorKept = s.ErrorKept;
    d.ErrorInfo1 = s.ErrorInfo1;
    d.ErrorInfo2 = s.ErrorInfo2;
    d.Opaque = s.Opaque;
    // The copy starts with every array marked present and empty; the arrays the source has follow.
    d.SecondPresent = d.ThirdFourthPresent = d.FifthPresent = d.SixthPresent = true;
    // Only First and Second are held to MaxArrayCount; Third to Sixth are copied at any length. As
    // the presence flags are forced on, a copy can compare unequal to a source that lacks an
    // array.
    constexpr size_t unlimited = std::numeric_limits<size_t>::max();
    copyArray(s.First, d.First, 6, Responce::MaxArrayCount);
    if (s.SecondPresent)
        copyArray(s.Second, d.Second, 6, Responce::MaxArrayCount);
    if (s.ThirdFourthPresent) {
        copyArray(s.Third, d.Third, 2, unlimited);
        copyArray(s.Fourth, d.Fourth, 2, unlimited);
    }
    if (s.FifthPresent)
        copyArray(s.Fifth, d.Fifth, 8, unlimited);
    if (s.SixthPresent)
        copyArray(s.Sixth, d.Sixth, 8, unlimited);
    d.Text = s.Text;
    Valid = source.Valid;
}

void TAutoCorrectData::Assign(const TAutoCorrectData& source)
{
    if (&source == this)
        return;
    // The base copy clears and refills the inherited part but does not touch Sources, which
    // therefore need their own line.
    TPostProcessData::Assign(source);
    Sources = source.Sources;
}

bool TAutoCorrectData::AnyExcluded() const
{
    // Sources start out as -1, so a newly made object answers true until all four have been set.
    for (int32_t s : Sources)
        if (s == Excluded)
            return true;
    return false;
}

// ---- Measurement ------------------------------------------------------------------------------

void TBpMeasure::Assign(const TBpMeasure& source)
{
    if (&source == this)
        return;
    // Members are copied one by one, so a new field has to be added here too; ReadBlock also hands
    // over its result through this method. The three results use their own Assign for the sake of
    // its array limits.
    OscPost.Assign(source.OscPost);
    AuscPost.Assign(source.AuscPost);
    AutoCorr.Assign(source.AutoCorr);
    Osc = source.Osc;
    Ausc = source.Ausc;
    Minutes = source.Minutes;
    SignalOffset = source.SignalOffset;
    SignalLength = source.SignalLength;
    EcgPosition = source.EcgPosition;
    Index = source.Index;
    Time = source.Time;
    Flags = source.Flags;
    Method = source.Method;
    DoctorChoice = source.DoctorChoice;
    StartKind = source.StartKind;
    Sbp = source.Sbp;
    Map = source.Map;
    Dbp = source.Dbp;
    PulsePressure = source.PulsePressure;
    Hr = source.Hr;
    DoubleProduct = source.DoubleProduct;
    Code = source.Code;
    Status = source.Status;
    Excluded = source.Excluded;
    RecorderValue = source.RecorderValue;
    RefSbp = source.RefSbp;
    RefDbp = source.RefDbp;
    RefInForce = source.RefInForce;
    PointCount = source.PointCount;
    Points = source.Points;
    m_comment = source.m_comment;
}

namespace {

// The 20 characters plus the terminating NUL.
constexpr size_t kCommentField = TBpMeasure::CommentChars + 1;

} // namespace

// Parses into a temporary measurement and takes it over only after the last field has been read,
// so a failure leaves this object as it was.
bool TBpMeasure::ReadBlock(core::ByteReader& in)
{
    if (!in.ok() || in.remaining() < BlockSize) {
        in.skip(BlockSize, "measurement block"); // records the fault
        return false;
    }
    TBpMeasure m;
    readBpMethodValues(in, m.Osc);
    readBpMethodValues(in, m.Ausc);
    m.Minutes = in.i32("minutes");
    m.SignalOffset = in.i32("signal offset");
    m.SignalLength = in.i32("signal length");
    m.EcgPosition = in.i32("ECG position");
    m.Index = in.i32("index");
    m.Time = in.f64("time");
    m.Flags = in.u8("flags");
    m.Method = in.u8("method");
    m.DoctorChoice = in.u8("doctor's choice");
    m.StartKind = in.u8("start kind");
    m.Sbp = in.i32("SBP");
    m.Map = in.i32("MAP");
    m.Dbp = in.i32("DBP");
    m.PulsePressure = in.i32("pulse pressure");
    m.Hr = in.i32("HR");
    m.DoubleProduct = in.i32("double product");
    m.Code = in.u32("result code");
    m.Status = in.u8("status");
    m.Excluded = in.u8("excluded");
    m.m_comment = core::Cp1251ToUtf8(in.text(kCommentField, "comment"));
    // The comment ends at 82 + 21 = 103, and this byte brings the next float to offset 104.
    in.skip(1, "padding");
    m.RecorderValue = in.f32("recorder value");
    m.RefSbp = in.i32("reference SBP");
    m.RefDbp = in.i32("reference DBP");
    m.RefInForce = in.u8("reference in force");
    in.skip(3, "padding");
    m.PointCount = in.i32("point count");
    // All 66 points are read whatever the point count says, because the block has a fixed size:
    // 124 + 66 x 20 = 1444.
    for (TBpPoint& p : m.Points) {
        p.Pressure = in.i32("point pressure");
        p.OscAmplitude = in.i32("point oscillometric amplitude");
        p.AuscAmplitude = in.i32("point auscultatory amplitude");
        p.OscSecond = in.i32("point oscillometric second value");
        p.AuscSecond = in.i32("point auscultatory second value");
    }
    if (!in.ok())
        return false;
    if (m.PointCount < 0 || m.PointCount > MaxPoints)
        m.PointCount = 0;
    // The post-processing results and the sources are not stored: they stay as they are.
    m.OscPost.Assign(OscPost);
    m.AuscPost.Assign(AuscPost);
    m.AutoCorr.Assign(AutoCorr);
    // Assign copies the results as well; without handing them to m first, its empty ones would
    // overwrite those of this object.
    Assign(m);
    return true;
}

void TBpMeasure::WriteBlock(core::ByteWriter& out) const
{
    writeBpMethodValues(out, Osc);
    writeBpMethodValues(out, Ausc);
    out.i32(Minutes);
    out.i32(SignalOffset);
    out.i32(SignalLength);
    out.i32(EcgPosition);
    out.i32(Index);
    out.f64(Time);
    out.u8(Flags);
    out.u8(Method);
    out.u8(DoctorChoice);
    out.u8(StartKind);
    out.i32(Sbp);
    out.i32(Map);
    out.i32(Dbp);
    // The derived values are computed for the output only; the members keep their old values until
    // RefreshDerived is called.
    out.i32(PulsePressureOf());
    out.i32(Hr);
    out.i32(DoubleProductOf());
    out.u32(Code);
    out.u8(Status);
    out.u8(Excluded);
    // At most 20 bytes and always a terminator.
    out.text(core::Utf8ToCp1251(core::CutToCp1251Bytes(m_comment, CommentChars)), kCommentField);
    out.zeros(1);
    out.f32(RecorderValue);
    out.i32(RefSbp);
    out.i32(RefDbp);
    out.u8(RefInForce);
    out.zeros(3);
    out.i32(PointCount);
    // Points beyond PointCount are written too, which keeps the block at its full length.
    for (const TBpPoint& p : Points) {
        out.i32(p.Pressure);
        out.i32(p.OscAmplitude);
        out.i32(p.AuscAmplitude);
        out.i32(p.OscSecond);
        out.i32(p.AuscSecond);
    }
}

void TBpMeasure::RefreshDerived()
{
    PulsePressure = PulsePressureOf();
    DoubleProduct = DoubleProductOf();
}

int32_t TBpMeasure::PulsePressureOf() const
{
    if (Sbp <= Dbp)
        return 0;
    // Worked out in 64 bits, because a negative DBP can push the difference past the int32 range.
    const int64_t d = static_cast<int64_t>(Sbp) - Dbp;
    return static_cast<int32_t>(std::min<int64_t>(d, std::numeric_limits<int32_t>::max()));
}

int32_t TBpMeasure::DoubleProductOf() const
{
    // The product is formed in 64 bits before dividing: 119 x 75 = 8925 gives 89.
    const int64_t p = static_cast<int64_t>(Sbp) * Hr / 100; // C++ division truncates toward zero
    if (p > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (p < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}

void TBpMeasure::SetComment(std::string_view utf8)
{
    m_comment = core::CutToCp1251Bytes(utf8, CommentChars);
}

void TBpMeasure::AppendNote(std::string_view utf8)
{
    // The joined text is cut as a whole, so the existing comment is kept and the note loses its
    // tail: after 18 characters a note of 5 keeps 2.
    std::string joined = m_comment;
    joined.append(utf8);
    m_comment = core::CutToCp1251Bytes(joined, CommentChars);
}

std::string TBpMeasure::GetNote(bool debugMode) const
{
    if (debugMode && (Flags & FlagPreferPostProcessed) != 0) {
        // A valid result with an empty text is passed over, so the next result or the comment is
        // shown instead. The library's text is raw CP1251 and is converted on the way out.
        if (OscPost.Valid && !OscPost.Result.Text.empty())
            return core::Cp1251ToUtf8(OscPost.Result.Text);
        if (AuscPost.Valid && !AuscPost.Result.Text.empty())
            return core::Cp1251ToUtf8(AuscPost.Result.Text);
    }
    return m_comment;
}

bool TBpMeasure::HasOscillometricData() const
{
    // Other codes below 150 count as data even if they are not success: 80 passes here but is
    // refused by the auscultatory test.
    return Osc.Code < CodeServiceRecord && Osc.Code != CodeNotPerformed;
}

bool TBpMeasure::HasAuscultatoryData() const
{
    return Ausc.Code < CodeServiceRecord && Ausc.Code != CodeNotPerformed && Ausc.Code != CodeCancelled;
}

std::string FormatBpMark(const TBpMeasure& m, int heartRate)
{
    // Held in a local so that the pointer from c_str() stays valid while the text is formatted.
    const std::string time = core::TimeToStr(m.Time);
    if (heartRate != 0)
        return core::Format("ЧСС: %d уд/мин, АД: %d/%d мм рт.ст (%s)", heartRate, m.Sbp, m.Dbp, time.c_str());
    return core::Format("АД: %d/%d мм рт.ст, Пульс: %d уд/мин (%s)", m.Sbp, m.Dbp, m.Hr, time.c_str());
}

// ---- Information block of the BP signal file --------------------------------------------------

namespace {

bool hasSignature(std::span<const uint8_t> block)
{
    core::ByteReader r(block);
    r.skip(2, "");
    // The reader's state is checked as well, so a block too short to hold the signature counts as
    // unsigned.
    return r.u16("signature") == kBpInfoSignature && r.ok();
}

// The unsigned field at `offset` of a signed block; none where the block has no signature, the
// field is cut short, or it holds 0 or all ones (never written).
template <typename T> std::optional<T> infoField(std::span<const uint8_t> block, size_t offset, std::string_view field)
{
    if (!hasSignature(block))
        return std::nullopt;
    core::ByteReader r(block);
    r.seek(offset, "");
    T v = 0;
    // The width of T selects the read: two bytes as u16, anything else as u32, so T should be one
    // of these two types.
    if constexpr (sizeof(T) == 2)
        v = r.u16(field);
    else
        v = r.u32(field);
    if (!r.ok() || v == 0 || v == std::numeric_limits<T>::max())
        return std::nullopt;
    return v;
}

} // namespace

int BpRecordCapacity(std::span<const uint8_t> infoBlock)
{
    // value_or converts the default to uint16_t, so the default has to stay below 65536.
    return infoField<uint16_t>(infoBlock, 34, "record capacity").value_or(kDefaultBpRecordCapacity);
}

uint32_t BpDataRegionSize(std::span<const uint8_t> infoBlock)
{
    // The field occupies bytes 512 to 515, so a block shorter than 516 bytes gives the default.
    return infoField<uint32_t>(infoBlock, 512, "region size").value_or(kDefaultBpDataRegionSize);
}
