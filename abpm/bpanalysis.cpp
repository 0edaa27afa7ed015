/*
 * Keeps a study's blood-pressure measurements: converts recorder records into them, gives them
 * times, ties them to sample ranges of a memory-mapped signal file, and reads and writes the study
 * section. An import runs Reset, then AddDeviceMeasurement per record, then CompleteImport, which
 * maps the file, checks the ranges and sets the window. Each new measurement takes its signal
 * offset and, if needed, its time from the one before it, so records must arrive in recording
 * order. The callbacks in m_link supply the time base, profile and post-processing, and
 * Recalculate runs last, once the list and signal are settled.
 */
#include "abpm/bpanalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/fileio.h"
#include "abpm/bptables.h"

namespace {

constexpr double kDayMilliseconds = 86400000.0;
constexpr int32_t kMinutesPerDay = 1440;
constexpr int32_t kSamplesPerDay = 21600000; // one day at 250 samples per second
constexpr size_t kInfoBlockOffset = TBpAnalysis::PrefixSize;

// The largest time of day, just under 1.0 as a fraction of a day. It serves both as a clock time
// (Clear) and as a length added to a moment (CompleteImport).
TDateTime endOfDay()
{
    return core::EncodeTime(23, 59, 59, 999);
}

// Saturates instead of wrapping, so an oversized 64-bit sum stays at the int32 limit and does not
// change sign.
int32_t clampToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Drops the time of day: 45000.75 becomes 45000. A bare time of day gives 0, which
// AddDeviceMeasurement takes as "no date".
TDateTime dateOf(TDateTime t)
{
    return std::trunc(t);
}

// Whole minutes of a time of day, the seconds rounded half up to a minute.
int32_t roundedMinuteOfDay(TDateTime t)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (!core::DecodeTime(t, h, m, s, ms))
        return 0;
    // 10:15:29 gives 615 and 10:15:30 gives 616. The result is not wrapped at midnight: 23:59:30
    // gives 1440.
    return (h * 3600 + m * 60 + s + 30) / 60;
}

// Streams one file into a new one that replaces `to` atomically.
bool copyFile(const std::string& from, const std::string& to)
{
    core::RegularFile in(from);
    if (!in.IsOpen())
        return false;
    core::PartFile out(to);
    const int fd = out.Create();
    if (fd < 0)
        return false;
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t copied = 0;
    for (;;) {
        const size_t n = in.Read(buffer);
        if (n == 0)
            break;
        if (!core::WriteAll(fd, std::span<const uint8_t>(buffer.data(), n)))
            return false;
        copied += n;
    }
    // The loop ends on any read of zero bytes, so the total is compared with the file size. On a
    // short copy the function returns before Commit, and the target is not replaced.
    if (copied != in.Size())
        return false;
    return out.Commit(true);
}

// The rate of the prefix text: the decimal number that starts at the first digit of bytes 17..20.
double prefixRate(std::span<const uint8_t> file)
{
    // Byte 20 is the last one looked at, so 21 bytes must be present.
    if (file.size() < 21)
        return 0;
    size_t i = 17;
    while (i <= 20 && (file[i] < '0' || file[i] > '9'))
        ++i;
    double v = 0;
    // Stops at the first non-digit, so "62.5" yields 62. snapRate then brings that back to 62.5.
    for (; i <= 20 && file[i] >= '0' && file[i] <= '9'; ++i)
        v = v * 10 + (file[i] - '0');
    return v;
}

// The BP signal rates a recorder records at; anything else is taken as the slowest.
double snapRate(double rate)
{
    // The tolerance of less than 1 lets whole-number forms of 62.5 match: 62 and 63 are both 0.5
    // away. A rate of 0, meaning none was found, matches nothing and gives the default, so m_rate
    // stays non-zero for the divisions in EnsureAfterPrevious.
    constexpr std::array<double, 5> rates = { 62.5, 500, 1000, 2000, 4000 };
    for (double r : rates)
        if (std::fabs(rate - r) < 1)
            return r;
    return TBpAnalysis::DefaultRate;
}

} // namespace

TBpAnalysis::TBpAnalysis(TBpStudyLink link, TBpOptions options)
    : m_link(std::move(link))
    , m_options(options)
{
    // Needs m_options already set, because Clear takes the night and day boundaries from it.
    Clear();
}

TBpAnalysis::~TBpAnalysis() = default;

void TBpAnalysis::Clear()
{
    m_list.clear();
    m_recordMeasures.clear();
    UnmapSignal();
    m_signalName.clear();
    m_method = 0;
    m_reserved41 = 0;
    m_autoSwitch = 0;
    m_reserved43 = 0;
    m_oscWeight = 0.5f;
    m_auscWeight = 0.5f;
    m_meanSbpDiff = 0;
    m_meanDbpDiff = 0;
    m_correction = 0;
    m_start = 0;
    m_windowBegin = 0;
    m_windowEnd = endOfDay();
    m_nightStart = m_options.BegSleep;
    m_dayStart = m_options.EndSleep;
}

void TBpAnalysis::Reset(TDateTime start)
{
    Clear();
    // With a start of 0, m_start keeps the 0 from Clear, and AddDeviceMeasurement then falls back
    // to the date of the study's time base.
    if (start != 0)
        m_start = start;
}

TBpMeasure* TBpAnalysis::Measure(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_list[static_cast<size_t>(index)].get();
}

const TBpMeasure* TBpAnalysis::Measure(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_list[static_cast<size_t>(index)].get();
}

double TBpAnalysis::LastMeasurementTime() const
{
    return m_list.empty() ? 0.0 : m_list.back()->Time;
}

bool TBpAnalysis::HasOscillometric() const
{
    return std::any_of(m_list.begin(), m_list.end(), [](const auto& m) { return m->HasOscillometricData(); });
}

bool TBpAnalysis::HasAuscultatory() const
{
    return std::any_of(m_list.begin(), m_list.end(), [](const auto& m) { return m->HasAuscultatoryData(); });
}

bool TBpAnalysis::IsPatientMeasurement(int index) const
{
    const TBpMeasure* m = Measure(index);
    return m && m->StartKind == 3 && m->RefInForce == 0;
}

void TBpAnalysis::SetWindow(TDateTime begin, TDateTime end)
{
    m_windowBegin = begin;
    m_windowEnd = end;
}

void TBpAnalysis::StoreOscWeight(float w)
{
    // NaN compares false with both limits and would pass through the clamp, so it is tested by
    // name. The two weights add up to 1, which is why only this one is stored in the study
    // section.
    if (std::isnan(w) || w < 0)
        w = 0;
    else if (w > 1)
        w = 1;
    m_oscWeight = w;
    m_auscWeight = 1 - w;
}

void TBpAnalysis::PostProcessAll()
{
    // Calling an empty std::function throws, so each link member is tested before use.
    if (m_link.PostProcessAll)
        m_link.PostProcessAll(*this);
}

bool TBpAnalysis::CanPostProcess() const
{
    return m_link.CanPostProcess && m_link.CanPostProcess();
}

// Asks the link again on each call, so a profile change takes effect at the next Recalculate. The
// result refers to the link's own object and must not be kept beyond it.
const TProfileV27& TBpAnalysis::CurrentProfile() const
{
    const TProfileV27* profile = m_link.Profile ? m_link.Profile() : nullptr;
    return profile ? *profile : BuiltInProfile();
}

// ---- Study ------------------------------------------------------------------------------------

TTimeBase TBpAnalysis::StudyTimeBase() const
{
    return m_link.TimeBase ? m_link.TimeBase() : TTimeBase {};
}

bool TBpAnalysis::StudyHasEcg() const
{
    return StudyTimeBase().HasEcg();
}

TDateTime TBpAnalysis::EcgPositionTime(int32_t position) const
{
    const int64_t samples = m_link.FromSourceRate ? m_link.FromSourceRate(position) : position;
    return SampleToDateTime(StudyTimeBase(), clampToInt32(samples));
}

TDateTime TBpAnalysis::MinutesTime(TDateTime baseDate, int32_t minutes) const
{
    // Minutes may run over several days: 1500 splits into day 1 and 60 minutes, that is 01:00 on
    // the day after baseDate. Callers pass no negative value; the import rejects it and
    // SetStartTime limits it to 0.
    const int32_t ofDay = minutes % kMinutesPerDay;
    const int32_t days = minutes / kMinutesPerDay;
    return baseDate + days + core::EncodeTime(ofDay / 60, ofDay % 60, 0, 0);
}

// A measurement taken no later than the one before it is moved after it: by the previous
// measurement's signal duration when that is plausible (under three minutes), at least one second.
void TBpAnalysis::EnsureAfterPrevious(size_t index)
{
    if (index == 0 || index >= m_list.size())
        return;
    TBpMeasure& m = *m_list[index];
    const TBpMeasure& prev = *m_list[index - 1];
    // Equal times are moved too, so neighbours end up strictly increasing. The previous time must
    // already be final, hence the calls in list order.
    if (m.Time > prev.Time)
        return;
    // m_rate is DefaultRate until a signal file with samples has been mapped.
    const double r = m_rate;
    const int64_t length = prev.SignalLength;
    int64_t ms = 1000;
    if (length != 0 && static_cast<double>(length) < std::trunc(180 * r)) {
        // Whole seconds first, then the remainder in milliseconds. At 500 samples per second,
        // 22750 samples give 45 s and 250 left over, which is 500 ms, so the step is 45500 ms. The
        // plausibility limit at that rate is 90000 samples.
        const int64_t s = static_cast<int64_t>(std::trunc(static_cast<double>(length) / r));
        const int64_t rest = static_cast<int64_t>(std::trunc((static_cast<double>(length) - s * r) * 1000 / r));
        ms = std::max<int64_t>(s * 1000 + rest, 1000);
    }
    m.Time = prev.Time + static_cast<double>(ms) / kDayMilliseconds;
    if (m_options.DebugMode && prev.Osc.Code < TBpMeasure::CodeServiceRecord)
        m.AppendNote("E:Time ");
}

void TBpAnalysis::NormalisePoints(TBpMeasure& m)
{
    // The stored count may lie outside the point array, so it is clamped before indexing.
    const int count = std::clamp(m.PointCount, 0, TBpMeasure::MaxPoints);
    int32_t maxOsc = 0;
    int32_t maxAusc = 0;
    for (int i = 0; i < count; ++i) {
        maxOsc = std::max(maxOsc, m.Points[static_cast<size_t>(i)].OscAmplitude);
        maxAusc = std::max(maxAusc, m.Points[static_cast<size_t>(i)].AuscAmplitude);
    }
    for (int i = 0; i < count; ++i) {
        TBpPoint& p = m.Points[static_cast<size_t>(i)];
        // Each method is scaled to its own largest amplitude: 40, 80, 20 become 50, 100, 25.
        // Without a positive amplitude all become 0, which also avoids dividing by zero. Values
        // already scaled have a maximum of 100 and stay as they are, so ReadSection can apply this
        // again to stored points.
        p.OscAmplitude = maxOsc > 0 ? BpRound(p.OscAmplitude * 100.0 / maxOsc) : 0;
        p.AuscAmplitude = maxAusc > 0 ? BpRound(p.AuscAmplitude * 100.0 / maxAusc) : 0;
    }
}

// ---- Import -----------------------------------------------------------------------------------

int TBpAnalysis::MeasureOfRecord(int record) const
{
    if (record < 0 || static_cast<size_t>(record) >= m_recordMeasures.size())
        return -1;
    return m_recordMeasures[static_cast<size_t>(record)];
}

bool TBpAnalysis::AddDeviceMeasurement(
    const TBpDeviceRecord& record, std::span<const uint8_t> infoBlock, TDateTime firstDay)
{
    // Entered before any test can reject the record, so that rejected records still take a number
    // and MeasureOfRecord stays in step with the importer's own count. The -1 is replaced once the
    // measurement is accepted.
    m_recordMeasures.push_back(-1);
    if (!m_options.DebugMode
        && (record.Osc.Code >= TBpMeasure::CodeServiceRecord || record.Ausc.Code >= TBpMeasure::CodeServiceRecord))
        return false;
    if (Count() >= MaxMeasurements)
        return false;

    auto m = std::make_unique<TBpMeasure>();
    uint16_t flags = record.Flags;
    m->Osc = record.Osc;
    m->Ausc = record.Ausc;
    if ((flags & TBpDeviceRecord::FlagOscillometric) == 0)
        m->Osc.Code = TBpMeasure::CodeNotPerformed;
    if ((flags & TBpDeviceRecord::FlagsAuscultatory) == 0)
        m->Ausc.Code = TBpMeasure::CodeNotPerformed;
    // The recorder may set the auscultatory flags yet report the method as not performed. Clearing
    // them here keeps FlagBothMethods off further down.
    if (m->Ausc.Code == TBpMeasure::CodeNotPerformed)
        flags &= static_cast<uint16_t>(~TBpDeviceRecord::FlagsAuscultatory);

    m->Minutes = record.Minutes;
    m->EcgPosition = record.EcgPosition;
    m->Index = Count();

    // The raw record gives where its samples end; they start where the previous ones ended. A
    // record ending before that has no signal.
    const int64_t offset = m_list.empty() ? 0 : int64_t { m_list.back()->SignalOffset } + m_list.back()->SignalLength;
    const int64_t region = BpDataRegionSize(infoBlock);
    // SignalEnd is a byte position that includes the data region, and a sample takes 8 bytes. With
    // region R, 1000 samples before this one and SignalEnd = R + 12000, the length is (12000 -
    // 8000) / 8 = 500 samples.
    const int64_t length = (int64_t { record.SignalEnd } - (region + offset * 8)) / 8;
    m->SignalOffset = clampToInt32(offset);
    m->SignalLength = clampToInt32(std::max<int64_t>(length, 0));

    // An ECG position takes precedence over the recorder's minutes, so unknown (negative) minutes
    // reject a record only when no ECG time is available.
    if (m->EcgPosition > 0 && StudyHasEcg()) {
        m->Time = EcgPositionTime(m->EcgPosition);
    } else {
        if (m->Minutes < 0)
            return false;
        // The first source that has a date wins: the caller's day, this part's start, then the
        // study's start. If none has one, the time is counted from day 0.
        TDateTime base = dateOf(firstDay);
        if (base == 0)
            base = dateOf(m_start);
        if (base == 0)
            base = dateOf(StudyTimeBase().Start);
        m->Time = MinutesTime(base, m->Minutes);
    }

    if ((flags & TBpDeviceRecord::FlagOscillometric) != 0 && (flags & TBpDeviceRecord::FlagsAuscultatory) != 0)
        m->Flags |= TBpMeasure::FlagBothMethods;
    if ((flags & 0x40) != 0)
        m->Flags |= TBpMeasure::FlagRecorderBit6;

    // Codes 1 to 4 are kept, 8 and 10 share kind 5, and the rest, 9 for example, become 0. Kind 3
    // is the one IsPatientMeasurement looks for.
    switch (record.StartCode()) {
    case 1:
    case 2:
    case 3:
    case 4:
        m->StartKind = static_cast<uint8_t>(record.StartCode());
        break;
    case 8:
    case 10:
        m->StartKind = 5;
        break;
    default:
        m->StartKind = 0;
        break;
    }

    m->RecorderValue = static_cast<float>(record.Value / 100.0);

    const int steps = record.PresentSteps();
    for (int i = 0; i < steps; ++i) {
        const TBpDeviceStep& o = record.OscSteps[static_cast<size_t>(i)];
        const TBpDeviceStep& a = record.AuscSteps[static_cast<size_t>(i)];
        TBpPoint& p = m->Points[static_cast<size_t>(i)];
        // Both methods share one pressure per step; the auscultatory one is used only where the
        // oscillometric one is 0.
        p.Pressure = o.Pressure != 0 ? o.Pressure : a.Pressure;
        p.OscAmplitude = o.Amplitude;
        p.AuscAmplitude = a.Amplitude;
        p.OscSecond = o.Second;
        p.AuscSecond = a.Second;
    }
    m->PointCount = steps;
    NormalisePoints(*m);

    const bool ecgTimed = m->EcgPosition > 0 && StudyHasEcg();
    const bool service = m->Osc.Code >= TBpMeasure::CodeServiceRecord || m->Ausc.Code >= TBpMeasure::CodeServiceRecord;
    // The move below empties m but leaves the object where it is on the heap, so this reference
    // stays valid. Whatever is needed from m itself is worked out before that.
    TBpMeasure& added = *m;
    m_recordMeasures.back() = Count();
    m_list.push_back(std::move(m));
    // Two records in the same minute get equal times, and the later one is moved on. ECG-timed
    // measurements keep their exact place. The call follows push_back because it looks both
    // neighbours up in m_list.
    if (!ecgTimed)
        EnsureAfterPrevious(m_list.size() - 1);
    // A service record kept for debugging says what it is, after any timing note.
    if (m_options.DebugMode && service) {
        const std::string text = BpResultCodeText(added.Osc.Code);
        // Keeps the part before the first '|'; without one, find returns npos and the whole text
        // is used.
        added.AppendNote(std::string_view(text).substr(0, text.find('|')));
    }
    return true;
}

void TBpAnalysis::CompleteImport(const std::string& signalFileName)
{
    if (!signalFileName.empty())
        MapSignalFile(signalFileName);
    // Runs before the window is set, because dropping the ECG positions re-times the measurements
    // the window is taken from.
    ValidateEcgPositions();
    ValidateSignalOffsets();
    PostProcessAll();
    ChooseMethod();
    if (!m_list.empty()) {
        m_windowBegin = m_list.front()->Time;
        // The window spans at most one day from the first measurement and ends earlier if the last
        // one does. From 10:00, a last measurement at 09:30 next day ends it at 09:30; one at
        // 11:00 next day leaves it at 09:59:59.999.
        m_windowEnd = m_windowBegin + endOfDay();
        const TDateTime last = m_list.back()->Time;
        if (m_windowEnd > last) {
            m_windowEnd = last;
            // With a single measurement both ends coincide, so the window is widened to one
            // minute.
            if (m_windowEnd == m_windowBegin)
                m_windowEnd = m_windowBegin + core::EncodeTime(0, 1, 0, 0);
        }
        // The study start may not be later than its first measurement.
        if (m_start > m_windowBegin)
            m_start = m_windowBegin;
    }
    Recalculate();
}

void TBpAnalysis::SetStartTime(double start)
{
    const TDateTime old = m_start;
    // Without an earlier start there is nothing to measure the move from, so the window stays
    // where it is.
    const TDateTime shift = old > 0 ? start - old : 0;
    // Minutes count from midnight of the start date, so only the change in time of day goes into
    // them; the date enters through dateOf(start) below. Moving the start from 10:00 to 11:30
    // gives 90, and a measurement at minute 615 (10:15) goes to 705 (11:45).
    const int32_t dm = roundedMinuteOfDay(start) - roundedMinuteOfDay(old);
    const bool hasEcg = StudyHasEcg();
    for (size_t i = 0; i < m_list.size(); ++i) {
        TBpMeasure& m = *m_list[i];
        if (m.EcgPosition > 0 && hasEcg) {
            m.Time = EcgPositionTime(m.EcgPosition);
            continue;
        }
        m.Minutes = clampToInt32(std::max<int64_t>(int64_t { m.Minutes } + dm, 0));
        m.Time = MinutesTime(dateOf(start), m.Minutes);
        // The previous measurement has been re-timed by now, so this compares new times with new
        // times; the loop has to run forwards.
        if (i > 0)
            EnsureAfterPrevious(i);
        else if (m.Time < start)
            m.Time = start;
    }
    m_start = start;
    m_windowBegin += shift;
    m_windowEnd += shift;
}

void TBpAnalysis::ValidateSignalOffsets()
{
    int64_t previous = 0;
    bool bad = false;
    for (auto& p : m_list) {
        TBpMeasure& m = *p;
        // Once one range fails, the rest are dropped as well, since each offset was built on the
        // one before. With 1000 samples, a range at 400 of length 700 ends at 1100, so it and its
        // followers are zeroed. With no samples mapped, the first measurement of non-zero length
        // triggers this.
        if (!bad
            && (m.SignalLength < 0 || int64_t { m.SignalOffset } + m.SignalLength > m_sampleCount
                || m.SignalOffset < previous))
            bad = true;
        if (bad) {
            m.SignalOffset = 0;
            m.SignalLength = 0;
            if (m_options.DebugMode)
                m.AppendNote("E:Sig ");
        } else {
            previous = m.SignalOffset;
        }
    }
}

void TBpAnalysis::ValidateEcgPositions()
{
    int32_t previous = 0;
    bool ordered = true;
    for (const auto& m : m_list) {
        // Equal positions pass, but a 0 after a positive one does not: 0, 500, 0 discards them
        // all.
        if (m->EcgPosition < previous) {
            ordered = false;
            break;
        }
        previous = m->EcgPosition;
    }
    if (ordered)
        return;
    for (auto& m : m_list) {
        m->EcgPosition = 0;
        if (m_options.DebugMode)
            m->AppendNote("E:Holt ");
    }
    // Passing the unchanged start gives a zero shift. The call is made only to recompute times
    // from the minutes, now that no ECG position is left.
    SetStartTime(m_start);
}

// ---- BP signal file ---------------------------------------------------------------------------

void TBpAnalysis::UnmapSignal()
{
    m_signal.Close();
    // This pointer leads into the mapping just closed, so it is reset together with it.
    // m_signalName is left alone, because MapSignalFile may still need it as the source of a copy.
    m_samples = nullptr;
    m_sampleCount = 0;
    m_rate = DefaultRate;
}

bool TBpAnalysis::MapSignalFile(const std::string& name)
{
    UnmapSignal();
    if (name.empty()) {
        m_signalName.clear();
        return false;
    }
    if (m_signal.Open(name) != 0) {
        // Saving under a new name: the new study takes a copy of the current signal file.
        if (m_signalName.empty() || m_signalName == name || !copyFile(m_signalName, name))
            return false;
        if (m_signal.Open(name) != 0)
            return false;
    }

    const std::span<const uint8_t> file = m_signal.Data();
    const std::span<const uint8_t> info
        = file.size() > kInfoBlockOffset ? file.subspan(kInfoBlockOffset) : std::span<const uint8_t> {};
    const int64_t region = BpDataRegionSize(info);
    // What remains after the prefix, the data region and the closing table. A file of 1024 + R +
    // 8000 + 4098 bytes with region R holds 1000 samples; a tail shorter than 8 bytes is ignored.
    // For a file too short the result is not positive, and the name, sample pointer and rate stay
    // unset although the file is open.
    const int64_t n = static_cast<int64_t>(file.size()) - region - int64_t { PrefixSize + ClosingTableSize };
    if (n > 0) {
        m_signalName = name;
        m_samples = file.data() + kInfoBlockOffset + region;
        m_sampleCount = n / 8;
        double rate = 0;
        core::ByteReader r(info);
        r.skip(2, "");
        const uint16_t signature = r.u16("signature");
        r.seek(36, "");
        const uint16_t infoRate = r.u16("rate");
        // The information block's rate is used only if the block was long enough, carries the
        // signature and holds neither 0 nor 0xFFFF; otherwise the text prefix decides.
        if (r.ok() && signature == kBpInfoSignature && infoRate != 0 && infoRate != 0xFFFF)
            rate = infoRate;
        else
            rate = prefixRate(file);
        m_rate = snapRate(rate);
    }
    return m_signal.IsOpen();
}

TBpSignalSample TBpAnalysis::Sample(int64_t i) const
{
    TBpSignalSample s;
    // m_samples is null until a file with samples is mapped, so callers may ask for any index and
    // get zeros outside the data.
    if (!m_samples || i < 0 || i >= m_sampleCount)
        return s;
    core::ByteReader r(std::span<const uint8_t>(m_samples + i * 8, 8));
    s.Unused = r.i16("");
    s.Pressure = r.i16("");
    s.Oscillation = r.i16("");
    s.Korotkoff = r.i16("");
    return s;
}

void TBpAnalysis::SetSignalFile(const std::string& name)
{
    // File names on this system differ by letter case, so only an identical name is the same file.
    if (name == m_signalName)
        return;
    // The result is not needed: if mapping fails the sample count is 0, and the offset check below
    // adjusts the measurements to that.
    MapSignalFile(name);
    ValidateSignalOffsets();
    PostProcessAll();
    Recalculate();
}

// ---- Study file section -----------------------------------------------------------------------

bool TBpAnalysis::ReadSection(core::ByteReader& in, const std::string& signalFileName)
{
    Clear();
    m_start = in.f64("BP study start");
    m_windowBegin = in.f64("BP window begin");
    m_windowEnd = in.f64("BP window end");
    m_nightStart = in.f64("BP night start");
    m_dayStart = in.f64("BP day start");
    m_method = in.u8("BP study method");
    m_reserved41 = in.u8("BP reserved");
    m_autoSwitch = in.u8("BP auto-switch");
    m_reserved43 = in.u8("BP reserved");
    // Held back until the blocks are read, then stored through StoreOscWeight, which clamps it and
    // derives the other weight.
    const float w = in.f32("BP oscillometric weight");
    m_correction = in.u8("BP correction");
    const int32_t n = in.i32("BP measurement count");
    // Checked before reserve, so a damaged count cannot ask for more memory than the data could
    // fill. The sign is tested before the cast to unsigned, and the product is formed in 64 bits.
    if (in.ok() && (n < 0 || n > MaxMeasurements || static_cast<uint64_t>(n) * TBpMeasure::BlockSize > in.remaining()))
        in.fail(n < 0 || n > MaxMeasurements ? core::ByteError::Invalid : core::ByteError::Truncated,
            "BP measurement count");
    if (!in.ok()) {
        Clear();
        return false;
    }
    m_list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto m = std::make_unique<TBpMeasure>();
        if (!m->ReadBlock(in)) {
            Clear();
            return false;
        }
        NormalisePoints(*m);
        m_list.push_back(std::move(m));
    }
    StoreOscWeight(w);
    if (!signalFileName.empty()) {
        MapSignalFile(signalFileName);
        PostProcessAll();
    }
    Recalculate();
    return true;
}

namespace {

// Lets the whole-study and the fragment writer share one layout. Both fill it by position, so
// reordering members of the same type would swap values without a compile error.
struct SectionHeader
{
    TDateTime start, begin, end, night, day;
    uint8_t method, reserved41, autoSwitch, reserved43;
    float weight;
    uint8_t correction;
};

// The order and widths must match ReadSection: 5 x 8 + 4 + 4 + 1 + 4 = 53 bytes, which is
// SectionHeaderSize.
void writeHeader(core::ByteWriter& out, const SectionHeader& h, int32_t count)
{
    out.f64(h.start);
    out.f64(h.begin);
    out.f64(h.end);
    out.f64(h.night);
    out.f64(h.day);
    out.u8(h.method);
    out.u8(h.reserved41);
    out.u8(h.autoSwitch);
    out.u8(h.reserved43);
    out.f32(h.weight);
    out.u8(h.correction);
    out.i32(count);
}

} // namespace

bool TBpAnalysis::WriteSection(core::ByteWriter& out) const
{
    if (Count() > MaxMeasurements)
        return false;
    writeHeader(out,
        { m_start, m_windowBegin, m_windowEnd, m_nightStart, m_dayStart, m_method, m_reserved41, m_autoSwitch,
            m_reserved43, m_oscWeight, m_correction },
        Count());
    for (const auto& m : m_list)
        m->WriteBlock(out);
    return true;
}

bool TBpAnalysis::WriteSectionRange(core::ByteWriter& out, int32_t first, int32_t last) const
{
    const TTimeBase tb = StudyTimeBase();
    // A measurement is placed by its ECG position only if it also has signal; otherwise its time
    // is converted to a sample number.
    auto byPosition = [](const TBpMeasure& m) { return m.EcgPosition > 0 && m.SignalLength != 0; };
    std::vector<const TBpMeasure*> inside;
    for (const auto& p : m_list) {
        const TBpMeasure& m = *p;
        const int64_t at = byPosition(m) ? m.EcgPosition : DateTimeToSample(tb, m.Time);
        if (first <= at && at <= last)
            inside.push_back(&m);
    }
    // Tested before the first write, so a refusal leaves the output untouched.
    if (inside.size() > static_cast<size_t>(MaxMeasurements))
        return false;

    const TDateTime start = SampleToDateTime(tb, first);
    writeHeader(out,
        { start, start, SampleToDateTime(tb, last), m_nightStart, m_dayStart, m_method, m_reserved41, m_autoSwitch,
            m_reserved43, m_oscWeight, m_correction },
        static_cast<int32_t>(inside.size()));
    // Takes off whole days only, since minutes are counted from a midnight. With first = 30000000
    // the division gives 1 day, or 1440 minutes, and minute 2000 becomes 560.
    const int64_t minutesBack = int64_t { first / kSamplesPerDay } * kMinutesPerDay;
    int32_t index = 0;
    for (const TBpMeasure* source : inside) {
        TBpMeasure copy;
        // The re-basing is done on a copy; the study's own measurement keeps its position, minutes
        // and index.
        copy.Assign(*source);
        if (byPosition(copy))
            copy.EcgPosition = clampToInt32(std::max<int64_t>(int64_t { copy.EcgPosition } - first, 0));
        copy.Minutes = clampToInt32(std::max<int64_t>(copy.Minutes - minutesBack, 0));
        // Numbered afresh from 0, so the index matches the place within the fragment.
        copy.Index = index++;
        copy.WriteBlock(out);
    }
    return true;
}
