/*
 * Finds and connects the recorder, then turns its unrequested stream into live samples. Opening
 * waits for a sync word and counts the channels of the frame behind it; StartProbe needs that
 * count to measure the sample rate between two sync words. The two probe calls then take frames
 * from the shared buffer in m_probe, or repeat the sample in m_held when none is there. They share
 * the times of the last input and the last sample, which StartProbe sets, so it must succeed
 * before either is called.
 */
#include "dvxlink/drivers/cm3/cm3driver.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dvxlink/drivers/transfer/otherfirms.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/fileutils.h"

namespace DVX {

namespace {

constexpr int PollMs = 1;
// The part of the set-up record the driver clears.
constexpr std::size_t DesktopClearedBytes = 151;

} // namespace

TCm3Driver::TCm3Driver(TBthBackend& backend)
    : m_link(backend)
{
}

TCm3Driver::~TCm3Driver()
{
    if (m_link.IsConnected())
        Close();
}

bool TCm3Driver::IsAltonikaName(const std::string& name)
{
    if (name.empty() || std::toupper(static_cast<unsigned char>(name[0])) != 'H')
        return false;
    int number = 0;
    // Holding the value at 1000 keeps a long number out of range: "H12345" runs 1, 12, 123, 1000,
    // 1000 and is refused, while "H007" gives 7 and passes.
    for (std::size_t i = 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        number = std::min(number * 10 + (name[i] - '0'), 1000); // held past the range, never overflowing
    return number >= 1 && number <= 999;
}

// Looks before it waits, so bytes already there return true at once even with a limit of zero.
// Messages are pumped between the looks.
bool TCm3Driver::waitPending(int bytes, int ms)
{
    const std::int64_t deadline = m_link.NowMs() + ms;
    while (m_link.PendingInput() < bytes) {
        if (m_link.NowMs() >= deadline)
            return false;
        PumpMessages();
        m_link.Pause(PollMs);
    }
    return true;
}

bool TCm3Driver::waitSync()
{
    // Without a connection no read waits, and the limit would never come on a counted clock.
    if (!m_link.IsConnected())
        return false;
    const std::int64_t deadline = m_link.NowMs() + WaitMs;
    std::uint8_t word[2];
    // Words arrive low byte first. The sync word is consumed when found, so the next read starts
    // with the first sample word of a frame, as OpenDevice and StartProbe expect.
    while (m_link.NowMs() < deadline) {
        PumpMessages();
        const int got = m_link.Read(word, 2);
        if (got == 2 && (word[0] | word[1] << 8) == TCm3Probe::SyncWord)
            return true;
        if (got < 2)
            m_link.Pause(PollMs); // a failed link answers at once
    }
    return false;
}

bool TCm3Driver::OpenDevice(const TBthDevice& device)
{
    LastError = DvxNoDevice;
    m_deviceName.clear();
    LinkKind = LinkNone;
    m_channels = 0;
    if (!IsAltonikaName(device.Name))
        return false;
    TBthLinkOptions options;
    options.UseSockets = Config().UseBthSockets();
    options.SkipPorts = "Remote Neg";
    options.PortReadTimeout = 16;
    options.PortWriteTimeout = 16;
    m_link.SetLinkOptions(&options);
    if (!m_link.Connect(device, AltonikaPin().c_str()))
        return false;
    if (waitPending(2, WaitMs) && waitSync()) {
        // Gives the rest of the frame one more millisecond. The result is not needed, since the
        // read below checks that all six bytes came.
        waitPending(6, 1);
        std::uint8_t first[6] {};
        if (m_link.Read(first, 6) == 6) {
            // Counts the words whose tag equals their position: tags 0, 1, 2 give three channels,
            // and 0, 1 followed by another tag give two.
            for (int j = 0; j < 3; ++j)
                m_channels += TCm3Probe::Tag(static_cast<std::uint16_t>(first[2 * j] | first[2 * j + 1] << 8)) == j;
        }
    }
    // Silence, a missing sync word, a short read and untagged words all end here with a count of
    // zero, and the link is released.
    if (m_channels == 0) {
        m_link.Disconnect();
        return false;
    }
    LinkKind = LinkBluetooth;
    m_deviceName = device.Name;
    LastError = DvxOk;
    return true;
}

bool TCm3Driver::Open()
{
    LastError = DvxNoDevice;
    m_deviceName.clear();
    LinkKind = LinkNone;
    m_link.FindDevices(RecorderClasses);
    TBthDevice device;
    while (m_link.NextDevice(&device)) {
        if (OpenDevice(device))
            break;
        PumpMessages();
    }
    m_link.ClearDevices();
    // Each attempt sets LastError and the loop ends at the first success, so the last attempt
    // decides; with no device found, the value set at the start remains.
    return LastError == DvxOk;
}

void TCm3Driver::Close()
{
    closeAround(m_probing, [this] {
        m_link.Disconnect();
        m_deviceName.clear();
        m_channels = 0;
    });
}

void TCm3Driver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    *info = TdvxDeviceInfo {};
    LastError = DvxNoDevice;
    if (!m_link.IsConnected())
        return;
    // The first four characters of the name hold the letter and up to three digits, as in "H123".
    DescribeOtherFirmRecorder(*info, LinkKind, ModelCode, "(C) Альтоника", m_deviceName.substr(0, 4), 7);
    LastError = DvxOk;
}

void TCm3Driver::GetDacParams(double*, double* b, double*)
{
    if (b)
        *b = 5.0;
}

void TCm3Driver::GetDesktop(TdvxDesktopInfo* setup)
{
    // Only the first 151 bytes are the driver's to clear; the rest stays as the caller gave it.
    std::memset(setup, 0, DesktopClearedBytes);
    LastError = DvxNoDevice;
    if (!m_link.IsConnected())
        return;
    setup->EcgRecorded = 1;
    // One more than the tagged channels of the stream, so three are reported as four, with the
    // pacemaker channel set below.
    setup->ChannelCount = static_cast<std::uint8_t>(m_channels + 1);
    setup->PacemakerChannel = 1;
    LastError = DvxOk;
}

void TCm3Driver::StartProbe()
{
    LastError = DvxNoAnswer;
    if (m_channels < 1 || !waitSync())
        return;
    const std::int64_t deadline = m_link.NowMs() + WaitMs;
    std::int64_t words = 0;
    bool second = false;
    std::uint8_t word[2];
    while (!second && m_link.NowMs() < deadline) {
        if (m_link.Read(word, 2) != 2) {
            m_link.Pause(PollMs);
            continue;
        }
        second = (word[0] | word[1] << 8) == TCm3Probe::SyncWord;
        words += second ? 0 : 1;
    }
    // Fewer words than channels would make the rate zero and the division below impossible.
    if (!second || words < m_channels)
        return;
    m_probe.Reset();
    m_held = TdvxFuncProbe {};
    // With three channels, 750 words between the sync words give a rate of 250 and a period of
    // 4000 microseconds. The upper limit is what the 16-bit Rate field can hold.
    const std::int64_t rate = std::min<std::int64_t>(words / m_channels, 32767);
    m_held.Rate = static_cast<std::int16_t>(rate);
    m_usPerSample = std::max<std::int64_t>(1'000'000 / rate, 1);
    LastError = DvxOk;
    m_probing = true;
    // A negative due time lets the first GetProbe take a frame at once, with neither a wait nor
    // dropped frames.
    m_nextDue = -1;
    m_lastInput = m_lastSample = nowUs();
}

void TCm3Driver::receive()
{
    m_probe.ReadWaiting(m_link, [this] { m_lastInput = nowUs(); });
}

// Writes the caller's block only when a whole frame is there. The sample is also kept in m_held
// for repeating, and the measured rate is carried over from there because each block starts out
// zeroed.
bool TCm3Driver::takeFrame(TdvxFuncProbe* block)
{
    TCm3Probe::TFrame frame;
    if (!m_probe.NextFrame(frame, m_channels))
        return false;
    TdvxFuncProbe b {};
    for (int j = 0; j < 3; ++j)
        b.Channels[j] = static_cast<std::int16_t>(2 * frame.Values[static_cast<std::size_t>(j)]);
    b.Pace = frame.Flag;
    b.Rate = m_held.Rate;
    m_held = *block = b;
    return true;
}

// Only the caller's copy is marked as repeated; the held sample stays unmarked.
void TCm3Driver::handRepeated(TdvxFuncProbe* block)
{
    *block = m_held;
    block->Repeated = 1;
}

void TCm3Driver::GetProbe(TdvxFuncProbe* block)
{
    LastError = DvxOk;
    receive();
    if (m_nextDue > 0) {
        const std::int64_t now = nowUs();
        if (now > m_nextDue) {
            // Of the periods since the last call, all but the current one were missed: their
            // frames go, and the current one is handed out.
            TCm3Probe::TFrame dropped;
            // With a period of 4000 microseconds and 13000 passed since the last sample, 13000 /
            // 4000 - 1 = 2 frames are dropped. The loop ends sooner when the buffer runs out.
            for (std::int64_t n = (now - m_lastSample) / m_usPerSample - 1;
                 n > 0 && m_probe.NextFrame(dropped, m_channels);)
                --n;
        } else {
            while (nowUs() < m_nextDue)
                m_link.Pause(PollMs);
            receive(); // what came during the wait
        }
    }
    // Counted from now and not from the previous due time, so one late call does not make the
    // following ones late as well.
    m_nextDue = nowUs() + m_usPerSample;
    if (!takeFrame(block)) {
        handRepeated(block);
        if (nowUs() - m_lastInput > std::int64_t { WaitMs } * 1000)
            LastError = DvxNoAnswer;
    }
    m_lastSample = nowUs();
}

void TCm3Driver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    LastError = DvxOk;
    receive();
    int n = 0;
    while (n < max && takeFrame(&blocks[n]))
        ++n;
    // A frame takes two bytes per channel, so with three channels six bytes left over mean more to
    // fetch.
    bool left = m_probe.Length() >= 2 * m_channels;
    if (n == 0) {
        const std::int64_t now = nowUs();
        const std::int64_t periods = (now - m_lastSample) / m_usPerSample;
        // With 50000 microseconds passed at 4000 each, 12 periods are due; a max of 10 gives ten
        // repeated samples and sets the flag for more. The inner limit of zero keeps the clamp's
        // bounds in order for a negative max.
        n = static_cast<int>(std::clamp<std::int64_t>(periods, 0, std::max(max, 0)));
        left = left || periods > max;
        for (int i = 0; i < n; ++i)
            handRepeated(&blocks[i]);
        if (now - m_lastInput > std::int64_t { WaitMs } * 1000)
            LastError = DvxNoAnswer;
    }
    if (count)
        *count = n;
    if (more)
        *more = left;
    m_lastSample = nowUs();
}

// Drops the buffered stream but leaves the link connected, so StartProbe can measure the rate
// afresh.
void TCm3Driver::StopProbe()
{
    m_probing = false;
    m_probe.Reset();
}

} // namespace DVX
