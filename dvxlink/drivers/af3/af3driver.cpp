/*
 * Drives a recorder through a plug-in library whose functions are called by name, and turns its
 * raw blocks into the library's records and study files. Open obtains the handle that the other
 * methods pass on, and most methods leave their outcome in LastError. LoadData fills m_events,
 * from which GetEventTable later answers, so a download has to come first. GetDesktop and the
 * probe also receive events but cut the list back afterwards. Probing runs from StartProbe through
 * GetProbe or GetProbeSerie, which share the ring buffer and the last block, to StopProbe.
 */
#include "dvxlink/drivers/af3/af3driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "core/bytes.h"
#include "core/fileio.h"

namespace DVX {

namespace {

constexpr std::uint8_t Af3ModelCode = 8;
constexpr int Rate = 250;
constexpr std::int32_t DataSize = 65536;
// Room for 2400 entries of 24 bytes in one call.
constexpr std::int32_t EventSize = 57600;
// Four bytes of kind, four of position and sixteen of time; pollEvents steps through the buffer by
// this size.
constexpr int EventEntry = 24;
constexpr int PrefixSize = 1024;
constexpr int StateFinished = 2;
constexpr int StateFailed = 3;
constexpr std::int64_t NsPerMinute = 60'000'000'000;
constexpr int NoDataMs = 10000;
constexpr int ProbePollMs = 100;

// Takes 16 bytes in the field order of SYSTEMTIME, where the weekday comes before the day. Nothing
// is validated here; callers test the result before they use it as a date.
SYSTEMTIME readTime(core::ByteReader& r)
{
    SYSTEMTIME t {};
    t.wYear = r.u16("year");
    t.wMonth = r.u16("month");
    t.wDayOfWeek = r.u16("weekday");
    t.wDay = r.u16("day");
    t.wHour = r.u16("hour");
    t.wMinute = r.u16("minute");
    t.wSecond = r.u16("second");
    t.wMilliseconds = r.u16("ms");
    return t;
}

struct TRecordParam
{
    SYSTEMTIME Start {};
    std::uint32_t Samples = 0;
    int Channels = 0;
    // Nanoseconds per frame: 4,000,000 means 250 frames a second.
    std::uint32_t Period = 0;
};

// The block must hold 40 bytes: the start time in bytes 0 to 15, the sample count in 16 to 19, the
// channel count in byte 24 and the period in 36 to 39.
TRecordParam parseRecordParam(const std::uint8_t* block)
{
    core::ByteReader r({ block, 40 });
    TRecordParam p;
    p.Start = readTime(r);
    p.Samples = r.u32("samples");
    r.seek(24, "channels");
    p.Channels = r.u8("channels");
    r.seek(36, "period");
    p.Period = r.u32("period");
    return p;
}

// Rounds down to whole minutes: 21,600,000 frames of 4,000,000 ns give 1440. The product is formed
// in 64 bits, as it would not fit in 32.
std::uint16_t minutesOf(std::int64_t frames, std::uint32_t period)
{
    return static_cast<std::uint16_t>(frames * period / NsPerMinute);
}

} // namespace

TAf3Driver::TAf3Driver(const std::string& folder, TAf3Clock clock)
    : m_clock(std::move(clock))
{
    if (!folder.empty())
        m_lib.Open(folder + "/" + PluginName);
}

// A zero handle means that no recorder is open, so nothing is sent to the plug-in.
TAf3Driver::~TAf3Driver()
{
    if (m_handle != 0)
        Close();
}

bool TAf3Driver::Open()
{
    // The open is tried only when at least one device is counted, and it asks for device number 1.
    if (call<decltype(&Af3GetDeviceCount)>("Af3GetDeviceCount") >= 1
        && call<decltype(&Af3DeviceOpen)>("Af3DeviceOpen", 1, &m_handle) == 0) {
        LastError = DvxOk;
        LinkKind = LinkUsb;
        return true;
    }
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    // The failed open was given the address of m_handle, so it is zeroed to keep the destructor
    // from closing a device that was not opened.
    m_handle = 0;
    return false;
}

// Switching off needs the handle and therefore precedes the close. Dropping the events makes
// GetEventTable answer "not supported" until the next download.
void TAf3Driver::Close()
{
    if (!Config().DebugMode())
        call<decltype(&Af3DeviceOff)>("Af3DeviceOff", m_handle);
    call<decltype(&Af3DeviceClose)>("Af3DeviceClose", &m_handle);
    m_handle = 0;
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    m_events.clear();
}

void TAf3Driver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    *info = TdvxDeviceInfo {};
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    info->DeviceType = Af3ModelCode;
    std::snprintf(info->ModelName, sizeof info->ModelName, "%s", DeviceModelName(Af3ModelCode));
    info->EcgFlags = 7;
    info->AdcBits = 12;
    std::uint8_t block[64] {};
    // The error is set in advance and cleared at the end, so the early return reports no answer.
    // The constant facts filled in above stay in the record even then.
    LastError = DvxNoAnswer;
    if (call<decltype(&Af3GetDeviceParam)>("Af3GetDeviceParam", m_handle, block) != 0)
        return;
    core::ByteReader r(block);
    r.seek(4, "serial");
    std::snprintf(info->SerialNumber, sizeof info->SerialNumber, "%u", r.u32("serial"));
    // Copies eight 16-bit values in one go, so the sixteen bytes of the record from DateYear on
    // must keep the order of the block.
    std::memcpy(&info->DateYear, block + 8, 16);
    r.seek(48, "firmware");
    std::snprintf(info->Firmware, sizeof info->Firmware, "%s", r.text(16, "firmware").c_str());
    info->AutoLeadSelection = 1;
    info->Flag89 = 1;
    LastError = DvxOk;
}

void TAf3Driver::SetTime(SYSTEMTIME* time)
{
    LastError = call<decltype(&Af3SetTime)>("Af3SetTime", m_handle, time) == 0 ? DvxOk : DvxNoAnswer;
}

// Leaves LastError alone, so each caller decides what a failure means; ClearMemory, for one,
// carries on with a default.
bool TAf3Driver::readRecordParam(std::uint8_t* block) const
{
    return call<decltype(&Af3GetRecordParam)>("Af3GetRecordParam", m_handle, block) == 0;
}

bool TAf3Driver::MemoryFull()
{
    std::uint8_t block[40] {};
    LastError = DvxNoAnswer;
    if (!readRecordParam(block))
        return false;
    LastError = DvxOk;
    const auto p = parseRecordParam(block);
    // The memory counts as full once one whole minute is recorded: at 4,000,000 ns per frame,
    // 15000 frames are enough and 14999 are not.
    return minutesOf(p.Samples, p.Period) >= 1;
}

// The memory is cleared by starting a new record, stamped with the present local time. The channel
// count of the old record is carried over, or 3 is used when it cannot be read. LastError comes
// from PutDesktop.
void TAf3Driver::ClearMemory()
{
    TdvxDesktopInfo d {};
    SYSTEMTIME now {};
    core::GetLocalTime(now);
    d.NameStamp = now;
    std::uint8_t block[40] {};
    d.ChannelCount = readRecordParam(block) ? static_cast<std::uint8_t>(parseRecordParam(block).Channels) : 3;
    PutDesktop(&d);
}

int TAf3Driver::GetPower()
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    LastError = DvxNoAnswer;
    if (call<decltype(&Af3GetTestParam)>("Af3GetTestParam", m_handle, &first, &second) != 0)
        return 0;
    LastError = DvxOk;
    return first / 10;
}

bool TAf3Driver::PowerLow()
{
    const int power = GetPower();
    // The error is tested too, because a failed reading returns 0 and would pass for an empty
    // battery. A raw value of 899 becomes 89 and counts as low, 900 does not.
    return LastError == DvxOk && power <= 89;
}

void TAf3Driver::GetDacParams(double*, double* b, double* c)
{
    if (b)
        *b = 10.0;
    if (c)
        *c = 0.001;
    LastError = DvxOk;
}

// A failed call counts as no data. The plug-in gets the buffer size and writes back the size used,
// which is clamped so that a negative or oversized answer cannot upset the resize.
int TAf3Driver::pollData(std::vector<std::uint8_t>& data)
{
    data.resize(DataSize);
    std::int32_t size = DataSize;
    if (call<decltype(&Af3GetData)>("Af3GetData", m_handle, data.data(), &size) != 0)
        size = 0;
    data.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(size, 0, DataSize)));
    return static_cast<int>(data.size());
}

// Returns the number of entries received, including those of kinds that are not kept, so callers
// can tell that something arrived. Kind 1 starts a stretch of recording, and kind 3 goes into the
// event table.
int TAf3Driver::pollEvents()
{
    std::vector<std::uint8_t> buffer(EventSize);
    std::int32_t size = EventSize;
    if (call<decltype(&Af3GetEvent)>("Af3GetEvent", m_handle, buffer.data(), &size) != 0)
        return 0;
    const int count = std::clamp<std::int32_t>(size, 0, EventSize) / EventEntry;
    for (int i = 0; i < count; ++i) {
        core::ByteReader r({ buffer.data() + i * EventEntry, EventEntry });
        TEvent e;
        e.Kind = r.u32("kind");
        e.Position = r.u32("position");
        e.Start = readTime(r);
        if (e.Kind == 1 || e.Kind == 3)
            m_events.push_back(e);
    }
    return count;
}

// Combines the record's parameters with a short trial read, which is needed only to learn when the
// first stretch really began. If that read cannot be started, the time from the parameters stands.
void TAf3Driver::GetDesktop(TdvxDesktopInfo* d)
{
    *d = TdvxDesktopInfo {};
    LastError = DvxNoAnswer;
    std::uint8_t block[40] {};
    if (!readRecordParam(block))
        return;
    const auto p = parseRecordParam(block);
    const bool stamped = core::IsValidSystemTime(p.Start);
    if (stamped) {
        d->NameStamp = p.Start;
        d->Valid = 1;
    }
    SYSTEMTIME start = p.Start;
    if (call<decltype(&Af3ReadStart)>("Af3ReadStart", m_handle, Rate) == 0) {
        // The first stretch's start comes with the first round that brings anything.
        const auto kept = m_events.size();
        std::vector<std::uint8_t> data;
        const std::int64_t since = m_clock.NowMs();
        bool done = false;
        while (!done) {
            const int bytes = pollData(data);
            const bool any = pollEvents() > 0 || bytes > 0;
            std::int32_t status[2] {};
            const int state
                = call<decltype(&Af3GetStatus)>("Af3GetStatus", m_handle, status) == 0 ? status[0] : StateFailed;
            const auto first = std::find_if(m_events.begin() + static_cast<std::ptrdiff_t>(kept), m_events.end(),
                [](const TEvent& e) { return e.Kind == 1; });
            // The event's time is taken only if it is valid and not earlier than a valid record
            // stamp: with a stamp of 10:00, an event at 10:02 replaces it and one at 09:58 does
            // not. The search ends in both cases.
            if (first != m_events.end()) {
                if (core::IsValidSystemTime(first->Start)
                    && (!stamped || core::SystemTimeToDateTime(first->Start) >= core::SystemTimeToDateTime(p.Start)))
                    start = first->Start;
                done = true;
            }
            // A plug-in that brings nothing and never finishes is given up like a silent probe.
            done = done || any || state == StateFinished || state == StateFailed || m_clock.NowMs() - since > NoDataMs;
            if (!done)
                m_clock.Pause(10);
        }
        // Removes what the trial read added, so the events of an earlier download stay available
        // to GetEventTable.
        m_events.resize(kept);
        call<decltype(&Af3Stop)>("Af3Stop", m_handle);
    }
    d->StudyStart = start;
    // LoadData needs the period again when it computes the length of the longest stretch.
    m_period = p.Period;
    d->DurationMinutes = minutesOf(p.Samples, p.Period);
    d->ChannelCount = static_cast<std::uint8_t>(p.Channels);
    d->EcgRecorded = 1;
    LastError = DvxOk;
}

// Picks a sampling choice, sets the recorder's clock and starts a new record with the requested
// channel count. The error reported at the end is that of the last step.
void TAf3Driver::PutDesktop(TdvxDesktopInfo* d)
{
    m_clock.Pause(500);
    int choice = 3;
    std::uint8_t block[204] {};
    if (call<decltype(&Af3GetDeviceParamEx)>("Af3GetDeviceParamEx", m_handle, block) == 0) {
        core::ByteReader r(block);
        r.seek(68, "count");
        // The count is at offset 68 and the periods follow from 72, so at most (204 - 72) / 4 = 33
        // of them fit in the block, whatever the recorder claims.
        const int count = static_cast<int>(std::min<std::uint32_t>(r.u32("count"), (sizeof block - 72) / 4));
        int best = -1;
        std::int64_t bestDistance = 0;
        for (int i = 0; i < count; ++i) {
            // Looks for the period nearest to 4,000,000 ns, the first one winning a tie. A list of
            // 8,000,000, 4,000,000 and 2,000,000 gives best = 1 and so choice 2, as choices count
            // from 1.
            const std::int64_t distance = std::llabs(static_cast<std::int64_t>(r.u32("period")) - 4'000'000);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best >= 0 && best < 16)
            choice = best + 1;
    }
    // SetTime takes a pointer to changeable data, so it gets a copy and the caller's set-up stays
    // as it was.
    SYSTEMTIME stamp = d->NameStamp;
    SetTime(&stamp);
    LastError = call<decltype(&Af3InitNewRecordEx)>(
                    "Af3InitNewRecordEx", m_handle, static_cast<int>(d->ChannelCount), choice, 18, 0, 0, 4)
            == 0
        ? DvxOk
        : DvxNoAnswer;
}

// Shifts the signed sample to an unsigned 12-bit value, clamps it and scales it to the wanted
// depth. A sample of 0 becomes 2047, which is stored as 511 at 10 bits and as 32752 at 16 bits.
std::uint16_t TAf3Driver::StoredSample(std::int16_t sample, int adcBits)
{
    const int value = std::clamp(sample + 2047, 0, 4095);
    return static_cast<std::uint16_t>(adcBits >= 12 ? value << (adcBits - 12) : value >> (12 - adcBits));
}

// Works in two passes: the whole recording is downloaded into the ".pak", then its longest
// unbroken stretch is copied from there into the ".ecg". Progress is reported as kind 2 for the
// first pass and kind 6 for the second, and a false answer within either loop stops the work.
void TAf3Driver::LoadData(const char* path, TdvxProgressCallback progress)
{
    auto report = [progress](int kind, int percent) { return !progress || progress(kind, percent); };
    LastError = DvxOk;
    report(2, 0);
    TdvxDeviceInfo device {};
    TdvxDesktopInfo desktop {};
    GetDeviceInfo(&device);
    if (LastError == DvxOk)
        GetDesktop(&desktop);
    report(2, 0);
    if (LastError != DvxOk)
        return;

    const bool keepOnFailure = Config().DebugMode();
    const int adcBits = Config().AdcDepth() == 0 ? 12 : Config().AdcDepth();
    StudyFiles::StudyFile pak;
    auto prefix = StudyPrefixBuild(device, desktop, adcBits);
    if (!pak.Create(StudyFiles::withExt(path, ".pak"), prefix.Bytes())) {
        LastError = DvxFileError;
        report(2, 0);
        return;
    }
    if (call<decltype(&Af3ReadStart)>("Af3ReadStart", m_handle, Rate) != 0) {
        LastError = DvxNoAnswer;
        report(2, 0);
        pak.Discard();
        return;
    }
    m_events.clear();
    // A start at position 0 is put in first, so frames that come before any reported start still
    // belong to a stretch, even if the plug-in sends no events.
    m_events.push_back({ 1, 0, desktop.StudyStart });

    // The ".pak" holds 2 bytes per written channel (at most three) per frame; the plug-in's frames
    // carry every channel's sample and 4 further bytes.
    const int channels = std::max<int>(desktop.ChannelCount, 1);
    // Three channels give 10 bytes per incoming frame, of which 6 are written.
    const int inFrame = 2 * channels + 4;
    const int written = std::min(channels, 3);
    const int width = 2 * written;
    std::vector<std::uint8_t> data;
    // Rounds need not end on a frame border. With 10-byte frames, 65536 bytes hold 6553 frames,
    // and the 6 bytes left over wait here for the next round.
    std::vector<std::uint8_t> carry;
    std::vector<std::uint8_t> out;
    std::int64_t frames = 0;
    bool stopped = false;
    for (bool done = false; !done;) {
        pollData(data);
        carry.insert(carry.end(), data.begin(), data.end());
        const std::size_t whole = carry.size() / inFrame;
        out.resize(whole * width);
        for (std::size_t f = 0; f < whole; ++f)
            for (int c = 0; c < written; ++c) {
                const auto* s = carry.data() + f * inFrame + 2 * c;
                const auto v = StoredSample(static_cast<std::int16_t>(s[0] | s[1] << 8), adcBits);
                out[f * width + 2 * c] = static_cast<std::uint8_t>(v);
                out[f * width + 2 * c + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(whole * inFrame));
        pollEvents();
        std::int32_t status[2] {};
        const int state
            = call<decltype(&Af3GetStatus)>("Af3GetStatus", m_handle, status) == 0 ? status[0] : StateFailed;
        // The round's frames are written before the state is judged, because the round that
        // reports the finish may still have brought data.
        if (!pak.Write(out)) {
            LastError = DvxFileError;
            report(2, status[1] / 1000);
            break;
        }
        frames += static_cast<std::int64_t>(whole);
        if (state == StateFailed && LastError == DvxOk)
            LastError = DvxNoAnswer;
        stopped = !report(2, status[1] / 1000);
        done = stopped || state == StateFinished || state == StateFailed || LastError != DvxOk;
    }
    // Reached on every way out of the loop, so the recorder is stopped and switched off after a
    // failure or a stop by the caller as well.
    call<decltype(&Af3Stop)>("Af3Stop", m_handle);
    call<decltype(&Af3DeviceOff)>("Af3DeviceOff", m_handle);
    if (LastError != DvxOk || stopped) {
        if (keepOnFailure)
            pak.Commit();
        else
            pak.Discard();
        return;
    }
    report(2, 100);

    // The longest stretch between consecutive starts, the closing one at the end of the frames;
    // the plug-in's positions are kept inside the frames the ".pak" holds.
    m_events.push_back({ 1, static_cast<std::uint32_t>(frames), {} });
    std::int64_t start = 0;
    std::int64_t end = 0;
    SYSTEMTIME stretchStart {};
    const TEvent* previous = nullptr;
    for (const TEvent& e : m_events) {
        if (e.Kind != 1)
            continue;
        if (previous) {
            // With starts at 0 and 5000 and 20000 frames in all, the stretches are 5000 and 15000
            // long, so 5000 to 20000 is chosen. Of equal stretches the earlier one stays.
            const std::int64_t a = std::min<std::int64_t>(previous->Position, frames);
            const std::int64_t b = std::clamp<std::int64_t>(e.Position, a, frames);
            if (b - a > end - start) {
                start = a;
                end = b;
                stretchStart = previous->Start;
            }
        }
        previous = &e;
    }
    // The ".ecg" gets a prefix with the start and length of the chosen stretch, while the ".pak"
    // keeps the one for the whole record. Without a valid time both share the same prefix.
    if (core::IsValidSystemTime(stretchStart)) {
        desktop.StudyStart = stretchStart;
        desktop.DurationMinutes = minutesOf(end - start, m_period);
        prefix = StudyPrefixBuild(device, desktop, adcBits);
    }

    StudyFiles::StudyFile ecg;
    if (!ecg.Create(StudyFiles::withExt(path, ".ecg"), prefix.Bytes())) {
        LastError = DvxFileError;
        report(6, 0);
        if (keepOnFailure)
            pak.Commit();
        else
            pak.Discard();
        return;
    }
    const std::int64_t total = (end - start) * width;
    // The ".pak" is still under its temporary name, written through a descriptor of its own.
    const int source = ::open(pak.part->PartName().c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        LastError = DvxFileError;
    std::vector<std::uint8_t> piece;
    int reads = 0;
    for (std::int64_t done = 0; done < total && LastError == DvxOk && !stopped; ++reads) {
        piece.resize(static_cast<std::size_t>(std::min<std::int64_t>(DataSize, total - done)));
        // The source offset skips the prefix and the frames before the stretch: with start 1000
        // and width 6 the first read is at 1024 + 6000 = 7024.
        if (!core::ReadAllAt(source, piece, PrefixSize + start * width + done) || !ecg.Write(piece)) {
            LastError = DvxFileError;
            break;
        }
        done += static_cast<std::int64_t>(piece.size());
        // Reports once every 256 pieces, about every 16 MiB, beginning with the first.
        if (reads % 256 == 0)
            stopped = !report(6, static_cast<int>(done * 100 / total));
    }
    if (source >= 0)
        ::close(source);
    // The download is complete by now, so the ".pak" is kept even when the copy fails or is
    // stopped; only the ".ecg" is then discarded.
    pak.Commit();
    if (LastError != DvxOk || stopped) {
        ecg.Discard();
        return;
    }
    ecg.Commit();
    report(6, 100);
}

void TAf3Driver::GetEventTable(TdvxEvent* events)
{
    std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
    // A download leaves at least its start events in the list, so an empty list means that none
    // was read since the recorder was opened. A recording without marks gives a zeroed table and
    // success.
    if (m_events.empty()) {
        LastError = DvxNotSupported;
        return;
    }
    std::size_t n = 0;
    for (const TEvent& e : m_events) {
        if (e.Kind != 3)
            continue;
        if (n == TdvxEventTableSize)
            break;
        events[n].Kind = 1;
        events[n].Value = e.Position;
        ++n;
    }
    LastError = DvxOk;
}

void TAf3Driver::StartProbe()
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    call<decltype(&Af3GetTestParam)>("Af3GetTestParam", m_handle, &first, &second);
    // A failed test reading leaves 0 here and does not prevent the probe.
    m_probeWord = static_cast<std::uint16_t>(first);
    LastError = DvxNoAnswer;
    std::uint8_t block[40] {};
    if (!readRecordParam(block) || call<decltype(&Af3MonitorStart)>("Af3MonitorStart", m_handle, Rate) != 0)
        return;
    const auto p = parseRecordParam(block);
    m_last = TdvxFuncProbe {};
    m_period = p.Period;
    // A period of 4,000,000 ns gives 250; a zero period gives 0 and avoids the division.
    m_probeRate = static_cast<std::uint16_t>(p.Period ? 1'000'000'000 / p.Period : 0);
    m_channels = std::max(p.Channels, 1);
    m_frameSize = 2 * m_channels + 4;
    m_ring.Reset();
    m_dataTime = m_clock.NowMs();
    LastError = DvxOk;
}

// Returns true with a new frame, or false with the last block marked as repeated. When the ring
// holds less than one frame, it polls for about 100 ms before giving up.
bool TAf3Driver::probeBlock(TdvxFuncProbe* block)
{
    if (m_ring.Length() < m_frameSize) {
        std::vector<std::uint8_t> data;
        const std::int64_t since = m_clock.NowMs();
        const auto kept = m_events.size(); // the probe's events are drained, not kept
        while (true) {
            const int got = pollData(data);
            pollEvents();
            if (got > 0) {
                m_ring.Append(data.data(), static_cast<unsigned>(got));
                m_dataTime = m_clock.NowMs();
                break;
            }
            if (m_clock.NowMs() - since >= ProbePollMs)
                break;
            m_clock.Pause(10);
        }
        m_events.resize(kept);
    }
    if (m_ring.Length() < m_frameSize) {
        // Silence is measured from the last data received and not from this call, so short calls
        // without data add up to the ten-second limit.
        if (m_clock.NowMs() - m_dataTime > NoDataMs)
            LastError = DvxNoAnswer;
        *block = m_last;
        block->Repeated = 1;
        return false;
    }
    const auto* s = m_ring.Data().data();
    TdvxFuncProbe b = m_last;
    for (int c = 0; c < 3; ++c) {
        // The sign is turned in int, where even -32768 can be negated, and then clamped: 300
        // becomes -300 and -3000 becomes 2047. Channels the recorder does not have read 0.
        const int v = c < m_channels ? -static_cast<std::int16_t>(s[2 * c] | s[2 * c + 1] << 8) : 0;
        b.Channels[c] = static_cast<std::int16_t>(std::clamp(v, -2048, 2047));
    }
    b.Scale = static_cast<std::int16_t>(m_probeWord);
    b.Rate = static_cast<std::int16_t>(m_probeRate);
    b.Repeated = 0;
    // Drops the whole frame, including the 4 bytes after the samples, so the next read begins on a
    // frame border.
    m_ring.Consume(m_frameSize);
    m_last = *block = b;
    return true;
}

void TAf3Driver::GetProbe(TdvxFuncProbe* block)
{
    LastError = DvxOk;
    probeBlock(block);
}

void TAf3Driver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    LastError = DvxOk;
    int n = 0;
    // Stops at max or at the first repeated block. That block is written into blocks[n] but not
    // counted.
    while (n < max && probeBlock(&blocks[n]))
        ++n;
    if (count)
        *count = n;
    if (more)
        *more = m_ring.Length() > m_frameSize;
}

// Frames still in the ring stay there until the next StartProbe resets it.
void TAf3Driver::StopProbe()
{
    LastError = call<decltype(&Af3Stop)>("Af3Stop", m_handle) == 0 ? DvxOk : DvxNoAnswer;
}

} // namespace DVX
