/*
 * Finds an electrocardiograph on a serial port and turns its live stream into 12-lead probe
 * blocks. OpenCom accepts a port once the device has answered, and StartProbe then requests the
 * stream and sets the time marks. From there the caller's polling drives the work: GetProbe and
 * GetProbeSerie move waiting bytes into m_store, cut frames from it, convert them and send the
 * keep-alive when it is due. Both share m_last, the block repeated when no new frame is delivered,
 * and m_lastCallEnd, so the calls affect each other's timing.
 */
#include "dvxlink/drivers/at104/at104driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/signal/leads.h"

namespace DVX {

namespace {

constexpr int Baud = 115200;
constexpr std::uint8_t At104ModelCode = 242;
constexpr int PeriodMs = 1000 / TAt104Driver::Rate;
constexpr int At104KeepAliveMs = 1000;
constexpr int At104SilenceMs = 2000;
constexpr int AnswerMs = 1000;
constexpr int AnswerBufferSize = 65535;

constexpr std::uint8_t KeepAlive[] = { 0x26, 0x78, 0x00 };
constexpr std::uint8_t ProbeStart[]
    = { 0x26, 0x18, 0x09, 0x26, 0x46, 0x32, 0x26, 0x49, 0x00, 0x26, 0x01, 0x02, 0x26, 0x09, 0x00 };
constexpr std::uint8_t ShortAnswer[] = { 0x26, 0x09 };
constexpr std::uint8_t FrameHeader[] = { 0x26, 0xFF, 0x01, 0x80 };

template <std::size_t N> const std::uint8_t* find(std::span<const std::uint8_t> bytes, const std::uint8_t (&what)[N])
{
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(what), std::end(what));
    return at == bytes.end() ? nullptr : &*at;
}

// Derived leads can leave the 16-bit range: a device value of -32768 negates to 32768 and is
// stored as 32767.
std::int16_t clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

bool TAt104Probe::NextFrame(std::array<std::int16_t, 8>& values)
{
    if (m_expected == 0) {
        const auto data = Data();
        const std::uint8_t* header = find(data, FrameHeader);
        // Nothing is consumed here, so a header of which only part has arrived is found once the
        // rest comes in.
        if (!header)
            return false;
        Consume(static_cast<int>(header - data.data()) + static_cast<int>(std::size(FrameHeader)));
        m_expected = FramesPerHeader;
    }
    // m_expected keeps its value, so the next call resumes at this frame without looking for a
    // header.
    if (Length() < FrameSize)
        return false;
    const auto* p = Data().data();
    // Low byte first, signed: the bytes FE FF give -2.
    for (int i = 0; i < 8; ++i)
        values[i] = static_cast<std::int16_t>(p[2 * i] | p[2 * i + 1] << 8);
    Consume(FrameSize);
    --m_expected;
    return true;
}

TAt104Driver::~TAt104Driver()
{
    m_com.Close();
}

// Searches all the bytes gathered so far after each new one, so an answer arriving in pieces is
// still found. These bytes never reach m_store: after a header seen here, NextFrame waits for the
// next one.
bool TAt104Driver::waitAnswer(int ms)
{
    std::vector<std::uint8_t> got;
    const std::int64_t end = m_com.NowMs() + ms;
    while (m_com.NowMs() < end && static_cast<int>(got.size()) < AnswerBufferSize) {
        std::uint8_t byte = 0;
        if (!m_com.ReadByte(&byte))
            continue;
        got.push_back(byte);
        if (find(std::span<const std::uint8_t>(got), ShortAnswer)
            || find(std::span<const std::uint8_t>(got), FrameHeader))
            return true;
    }
    return false;
}

bool TAt104Driver::Open()
{
    return m_com.OpenFirstPort([this](const TComInfo& port) { return OpenCom(port); });
}

bool TAt104Driver::OpenCom(const TComInfo& port)
{
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    if (port.Kind == 2 || port.Kind == 3 || !m_com.Open(port.Path, Baud))
        return false;
    if (m_com.Write(KeepAlive, sizeof KeepAlive) != sizeof KeepAlive || !waitAnswer(AnswerMs)) {
        // The same m_com serves the next port tried, so a port that gave no answer is released
        // first.
        m_com.Close();
        return false;
    }
    return openedOn(LinkSerial);
}

void TAt104Driver::Close()
{
    closeAround(m_probeOn, [this] { m_com.Close(); });
}

void TAt104Driver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!m_com.IsOpen()) {
        LastError = DvxNoDevice;
        return;
    }
    *info = TdvxDeviceInfo {};
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    info->DeviceType = At104ModelCode;
    // The structure was zeroed above, so copying one byte less than the field leaves the name
    // terminated.
    std::strncpy(info->ModelName, DeviceModelName(At104ModelCode), sizeof info->ModelName - 1);
    info->SerialNumber[0] = info->SerialNumber[1] = static_cast<char>(0x97); // CP1251 dashes
    std::strcpy(info->Firmware, "(C) Schiller");
    info->NoInitialisation = 1;
    info->NoClock = 1;
    info->EcgFlags = 16;
    info->AdcBits = 11;
    LastError = DvxOk;
}

void TAt104Driver::GetDacParams(double*, double* b, double*)
{
    if (b)
        *b = 5.0;
}

void TAt104Driver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!m_com.IsOpen()) {
        LastError = DvxNoDevice;
        return;
    }
    // Only these two fields are written; the others keep what the caller had in them.
    setup->EcgRecorded = 1;
    setup->ChannelCount = 12;
    LastError = DvxOk;
}

void TAt104Driver::StartProbe()
{
    LastError = DvxNoAnswer;
    if (m_com.Write(ProbeStart, sizeof ProbeStart) != sizeof ProbeStart || !waitAnswer(AnswerMs))
        return;
    // Also drops the count of frames still expected, so old bytes or an old count cannot shift the
    // new stream's frame boundaries.
    m_store.Clear();
    m_last = TdvxFuncProbe {};
    LastError = DvxOk;
    m_probeOn = true;
    const std::int64_t now = m_com.NowMs();
    // Taken before the pause below, so a first GetProbeSerie right after it may already ask for
    // 100 / 4 = 25 frames.
    m_lastCallEnd = m_dataTime = m_serieTime = now;
    m_nextFrame = now + PeriodMs;
    m_nextKeepAlive = now + At104KeepAliveMs;
    m_com.Pause(100);
}

TdvxFuncProbe TAt104Driver::BlockFromFrame(const TdvxFuncProbe& last, const std::array<std::int16_t, 8>& x)
{
    // The device's values are the negated leads; negating in 32 bits keeps -32768 whole.
    std::array<std::int32_t, 8> in;
    std::transform(x.begin(), x.end(), in.begin(), [](std::int16_t v) { return -static_cast<std::int32_t>(v); });
    const auto leads = LeadsFromTwoLimbs32(in, false, false);
    // Starting from the previous block carries over the fields that a frame does not supply.
    TdvxFuncProbe block = last;
    std::transform(leads.begin(), leads.end(), block.Leads, clamp16);
    std::copy_n(block.Leads, 3, block.Channels);
    block.Repeated = 0;
    return block;
}

void TAt104Driver::receive()
{
    m_store.ReadWaiting(m_com, [this] { m_dataTime = m_com.NowMs(); });
}

void TAt104Driver::keepAlive()
{
    const std::int64_t now = m_com.NowMs();
    if (now < m_nextKeepAlive)
        return;
    m_com.Write(KeepAlive, sizeof KeepAlive);
    // Counted from now, not from the missed moment: after a gap of 3500 ms one request goes out,
    // not three.
    m_nextKeepAlive = now + At104KeepAliveMs;
}

// Call after receive(), which renews m_dataTime. Exactly 2000 ms is still accepted, and the error
// lasts only until a later probe call resets LastError.
void TAt104Driver::silence()
{
    if (m_com.NowMs() - m_dataTime > At104SilenceMs)
        LastError = DvxNoAnswer;
}

void TAt104Driver::GetProbe(TdvxFuncProbe* block)
{
    LastError = DvxOk;
    receive();
    *block = m_last;
    std::array<std::int16_t, 8> x;
    // The time is tested first, so a frame that is not yet due stays in the store.
    if (m_com.NowMs() >= m_nextFrame && m_store.NextFrame(x)) {
        m_last = *block = BlockFromFrame(m_last, x);
        // Counted from the end of the previous call, so a late caller catches up: with that end at
        // 1000 and this call at 1010, the next frame is due from 1004, that is at once.
        m_nextFrame = m_lastCallEnd + PeriodMs;
    } else {
        block->Repeated = 1;
        silence();
    }
    keepAlive();
    m_lastCallEnd = m_com.NowMs();
}

void TAt104Driver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    LastError = DvxOk;
    receive();
    const std::int64_t now = m_com.NowMs();
    // The elapsed time limits the frames: 50 ms allow 12, cut to 10 when max is 10. A negative max
    // counts as 0.
    const int n = static_cast<int>(std::clamp<std::int64_t>((now - m_serieTime) / PeriodMs, 0, std::max(max, 0)));
    int delivered = 0;
    std::array<std::int16_t, 8> x;
    while (delivered < n && m_store.NextFrame(x))
        m_last = blocks[delivered++] = BlockFromFrame(m_last, x);
    // At least 16 bytes, the size of one frame, are still waiting.
    bool left = m_store.Length() > 15;
    if (delivered > 0) {
        // Moved only on delivery, so time without frames adds up and a delayed burst can be
        // fetched in one call.
        m_serieTime = now;
    } else {
        bool cut = false;
        delivered = RepeatLastRecord(m_last, now - m_lastCallEnd, Rate, blocks, max, cut);
        left = left || cut;
        silence();
    }
    if (count)
        *count = delivered;
    if (more)
        *more = left;
    keepAlive();
    m_lastCallEnd = m_com.NowMs();
}

// Sends the device nothing and leaves the port open; only the driver's own state is reset.
void TAt104Driver::StopProbe()
{
    m_probeOn = false;
    m_store.Clear();
}

} // namespace DVX
