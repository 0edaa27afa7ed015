/*
 * Holds the exchanges and conversions that recorder drivers share. TUsbRecorderLink puts a
 * TUsbSupport behind the TRecorderLink interface, and the free functions use that interface to
 * read and write programmes, wait for progress bytes and send calibration words. The probe polls
 * run in a fixed order: pollBegins checks and pumps, takeRecord hands out what came, and without a
 * fresh record the last one is repeated. m_lastCall ties the polls together, since pollSerie
 * measures from it how many repeats are due.
 */
#include "dvxlink/drivers/transfer/recorderlink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/links/usb/usbsupport.h"
#include "core/bytes.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;

namespace {

// The 0x163A parameter block that asks for the number of the active programme instead of writing
// a set-up: the first byte one past the last programme query (0x80 + 7). The recorders take it;
// the value is ours.
constexpr std::uint8_t ActiveProfileQuery = 0x88;

// A block whose first byte is 0x80 + n asks for programme n instead of writing it.
constexpr std::uint8_t profileQuery(int index)
{
    // Programme 3 gives 0x83; without the top bit the same block would be a write.
    return static_cast<std::uint8_t>(0x80 + index);
}

} // namespace

bool TUsbRecorderLink::Command(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    return m_usb.SendCommand(cmd, params, paramSize, answer, answerSize, flags);
}

std::vector<std::uint8_t> TUsbRecorderLink::ReadPending()
{
    return m_usb.ReadPending();
}

void TUsbRecorderLink::SetLinkActive(bool on)
{
    m_usb.SetLinkActive(on);
}

void TUsbRecorderLink::SetLatency(std::uint8_t ms)
{
    m_usb.SetLatency(ms);
}

void TUsbRecorderLink::Purge()
{
    m_usb.Purge();
}

void TUsbRecorderLink::Pause(int ms)
{
    // The transport's own clock is used for waiting and in NowMs, so that deadlines and pauses
    // agree; the thread sleeps only when no transport is there.
    if (m_usb.Transport())
        m_usb.Transport()->Pause(ms);
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t TUsbRecorderLink::NowMs() const
{
    return m_usb.Transport() ? m_usb.Transport()->NowMs() : SteadyNowMs();
}

int WaitProgressBytes(
    TRecorderLink& link, int expected, int firstMs, int nextMs, const std::function<void(int)>& onByte)
{
    int got = 0;
    std::int64_t deadline = link.NowMs() + firstMs;
    // firstMs bounds the wait for the first byte; each batch that comes then restarts the deadline
    // at nextMs, so a slow but steady recorder is waited for until expected is reached.
    while (got < expected && link.NowMs() < deadline) {
        const auto bytes = link.ReadPending();
        if (bytes.empty()) {
            PumpMessages();
            link.Pause(5);
            continue;
        }
        for (std::size_t i = 0; i < bytes.size() && got < expected; ++i) {
            ++got;
            if (onByte)
                onByte(got);
        }
        deadline = link.NowMs() + nextMs;
    }
    return got;
}

int QueryActiveProfile(TRecorderLink& link)
{
    TSetupBlock query {};
    query[0] = ActiveProfileQuery;
    std::uint8_t active = 0xFF;
    // Programme numbers run from 0 to 7; the preset 0xFF fails the test too, so an answer that
    // left the byte alone gives -1.
    if (link.Command(CmdWriteSetup, query.data(), static_cast<int>(query.size()), &active, 1) && active < 8)
        return active;
    return -1;
}

bool ReadProfileFirstPart(TRecorderLink& link, int index, TSetupBlock& block)
{
    TSetupBlock ask {};
    ask[0] = profileQuery(index);
    std::uint8_t part[18] = {};
    if (!link.Command(CmdWriteSetup, ask.data(), static_cast<int>(ask.size()), part, sizeof part))
        return false;
    std::memcpy(&block[2], part, sizeof part);
    return true;
}

bool ReadSecondBlock(TRecorderLink& link, int index, TSecondSetupBlock& block)
{
    if (index < 0)
        return link.Command(CmdReadSetup2, nullptr, 0, block.data(), static_cast<int>(block.size()));
    std::uint8_t ask[ProfileBlockYSize] = {};
    ask[0] = profileQuery(index);
    if (!link.Command(CmdWriteSetup2, ask, sizeof ask, block.data(), static_cast<int>(block.size())))
        return false;
    block[0] = SecondSetupMarker;
    return true;
}

std::int32_t ReadCustomProfile(TRecorderLink& link, int index, TdvxCustomProfile* profile)
{
    if (index < 0 || index > 7 || !profile)
        return DvxNotSupported;
    std::array<std::uint8_t, ProfileBlockXSize> x {};
    std::array<std::uint8_t, ProfileBlockYSize> y {};
    x[0] = profileQuery(index);
    std::uint8_t first[18] = {};
    if (!link.Command(CmdWriteSetup, x.data(), static_cast<int>(x.size()), first, 18))
        return DvxNoAnswer;
    y[0] = profileQuery(index);
    std::uint8_t second[40] = {};
    if (!link.Command(CmdWriteSetup2, y.data(), static_cast<int>(y.size()), second, 40))
        return DvxNoAnswer;
    // Both arrays served as queries, so they are cleared to keep the query byte out of the
    // conversion. The first answer lies two bytes into its block, the second at the start.
    x.fill(0);
    y.fill(0);
    std::memcpy(x.data() + 2, first, sizeof first);
    std::memcpy(y.data(), second, sizeof second);
    CustomProfileFromDevice(x, y, *profile);
    return DvxOk;
}

std::int32_t WriteCustomProfile(TRecorderLink& link, int index, const TdvxCustomProfile* profile, int firstAnswerSize)
{
    if (index < 0 || index > 7 || !profile)
        return DvxNotSupported;
    std::array<std::uint8_t, ProfileBlockXSize> x {};
    std::array<std::uint8_t, ProfileBlockYSize> y {};
    CustomProfileToDevice(*profile, x, y);
    // A plain number without 0x80 makes this a write. It is set after the conversion so that it
    // stands whatever that put in the first byte.
    x[0] = y[0] = static_cast<std::uint8_t>(index);
    // firstAnswerSize must fit these 96 bytes.
    std::uint8_t answer[96] = {};
    if (!link.Command(CmdWriteSetup, x.data(), static_cast<int>(x.size()), answer, firstAnswerSize))
        return DvxNoAnswer;
    link.Pause(50);
    return link.Command(CmdWriteSetup2, y.data(), static_cast<int>(y.size()), answer, 40) ? DvxOk : DvxNoAnswer;
}

bool BorderCommand(TRecorderLink& link, std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer,
    std::uint32_t answerSize)
{
    // Checked while still unsigned: a size above 0x7FFFFFFF would turn negative in the casts
    // below.
    if (paramSize > 0xFFF0 || answerSize > 0xFFF0)
        return false;
    return link.Command(cmd, params, static_cast<int>(paramSize), answer, static_cast<int>(answerSize));
}

int ReadUsbPiece(TMemoryPieces& pieces, TUsbSupport& usb, int fd)
{
    return pieces.ReadPiece([&usb](std::uint8_t* buffer, int size,
                                std::uint16_t word) { return usb.ReadMemoryBlock(buffer, size, word, true); },
        [&usb](std::uint8_t* buffer, int size) {
            if (usb.Adapter().Kind == AdapterUsbToSpi) {
                usb.ReadRaw(buffer, size);
                usb.Reset();
            }
        },
        fd);
}

bool OpenListedAdapter(const std::function<bool(const TAdapterInfo&)>& open)
{
    TUsbSupport listing;
    listing.EnumerateDevices();
    TAdapterInfo adapter {};
    bool opened = false;
    // opened is tested first, so no further adapter is fetched after a success. The one local is
    // refilled for each candidate; open must copy what it wants to keep.
    while (!opened && listing.NextDevice(&adapter))
        opened = open(adapter);
    listing.ClearDevices();
    return opened;
}

void PutFirmwareText(TdvxDeviceInfo& info, std::uint8_t firmware, std::uint8_t firmware2, bool dualModule)
{
    const int f1 = firmware;
    const int f2 = firmware2;
    // A zero byte gives an empty text, also for a dual module. Otherwise each half byte is one hex
    // digit: 0x2A reads 2.A.
    if (f1 == 0)
        info.Firmware[0] = 0;
    else if (dualModule)
        std::snprintf(info.Firmware, sizeof info.Firmware, "%X.%X / %X.%X", f1 >> 4, f1 & 15, f2 >> 4, f2 & 15);
    else
        std::snprintf(info.Firmware, sizeof info.Firmware, "%X.%X", f1 >> 4, f1 & 15);
}

bool UnlockAusMethod(TRecorderLink& link, const std::uint16_t (&defaults)[4])
{
    std::uint16_t words[4] = { defaults[0], defaults[1], defaults[2], defaults[3] };
    std::uint8_t current[8] = {};
    if (link.Command(CmdCalibration, nullptr, 0, current, 8)) {
        core::ByteReader r(current);
        for (std::uint16_t& w : words)
            w = r.u16("calibration word");
    }
    std::uint8_t opened[2] = {};
    if (!link.Command(CmdCalibrationOpen, nullptr, 0, opened, 2))
        return false;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t value[2] = { static_cast<std::uint8_t>(words[i]), static_cast<std::uint8_t>(words[i] >> 8) };
        // Each word goes out low byte first and is repeated until the echo matches, three times at
        // most. The result reports only that the opening command was answered, not the echoes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::uint8_t echo[2] = {};
            if (link.Command(CmdCalibrationWord[i], value, 2, echo, 2) && echo[0] == value[0] && echo[1] == value[1])
                break;
        }
    }
    return true;
}

std::int16_t CuffPressure(std::int16_t raw)
{
    // Zero and negative values pass unchanged. A positive one keeps its low 13 bits unless
    // SignalColor is set: 8292 (0x2064) becomes 100.
    return (raw > 0 && !Config().SignalColor()) ? static_cast<std::int16_t>(raw & 0x1FFF) : raw;
}

void FirstGenerationProbeRecord(const std::int16_t* v, bool ecg, bool dualModule, TdvxFuncProbe& r)
{
    const auto i16 = [](int value) { return static_cast<std::int16_t>(value); };
    if (ecg) {
        // Samples are offset by 2048, so 2048 becomes 0 and 0 becomes -2048. The cuff and BP
        // fields are not touched here.
        for (int c = 0; c < 3; ++c)
            r.Channels[c] = i16(v[c] - 2048);
        r.Scale = v[3];
        r.Rate = 500;
        return;
    }
    r.CuffPressure = CuffPressure(v[0]);
    r.BpStatus = v[1];
    r.BpValue = i16(v[2] - 2048);
    const auto word = static_cast<std::uint16_t>(v[3]);
    if (dualModule) {
        // The BP module multiplexes four values into one word: the top two bits choose.
        const int value = word & 0x3FFF;
        // For 0x8900 the top bits are 2 and the value is 2304, so Channels[1] becomes 256. One
        // call sets one of the four fields; the others keep what r held.
        switch (word >> 14) {
        case 0:
            r.Scale = i16(value);
            break;
        case 1:
            r.Channels[2] = i16(value - 2048);
            break;
        case 2:
            r.Channels[1] = i16(value - 2048);
            break;
        default:
            r.Channels[0] = i16(value - 2048);
            break;
        }
    } else if ((word >> 8) < 64) {
        r.Scale = v[3];
    }
    r.Rate = 1000;
}

int RepeatLastRecord(
    const TdvxFuncProbe& last, std::int64_t elapsedMs, int rate, TdvxFuncProbe* blocks, int max, bool& cut)
{
    const std::int64_t due = elapsedMs * rate / 1000;
    // At a rate of 500, 250 ms make 125 records due; with max 100 the result is 100 and cut is
    // true. A negative time gives none. The inner max keeps clamp's upper bound from falling below
    // its lower one.
    const int n = static_cast<int>(std::clamp<std::int64_t>(due, 0, std::max(max, 0)));
    cut = due > max;
    for (int i = 0; i < n; ++i) {
        blocks[i] = last;
        blocks[i].Repeated = 1;
    }
    return n;
}

bool TProbePolls::pollBegins(bool running, std::atomic<std::int32_t>& lastError)
{
    if (!running) {
        lastError = DvxNotSupported;
        return false;
    }
    // Cleared before the pump, not after, so that an error set during the pump stands.
    lastError = DvxOk;
    pumpProbe();
    return true;
}

void TProbePolls::pollOne(TdvxFuncProbe* block, bool running, std::atomic<std::int32_t>& lastError)
{
    if (!block || !pollBegins(running, lastError))
        return;
    if (!takeRecord(*block)) {
        *block = m_lastRecord;
        block->Repeated = 1;
    }
    silenceCheck();
    m_lastCall = probeNow();
}

bool SerieHasRoom(const TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    if (count)
        *count = 0;
    if (more)
        *more = false;
    return blocks && max > 0;
}

void TProbePolls::pollSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more, bool running, int rate,
    std::atomic<std::int32_t>& lastError)
{
    // The room test comes first: without a buffer neither lastError nor the pump is touched,
    // though count and more have been zeroed.
    if (!SerieHasRoom(blocks, max, count, more) || !pollBegins(running, lastError))
        return;
    int n = 0;
    while (n < max && takeRecord(blocks[n]))
        ++n;
    bool overflow = probeOverflow();
    if (n == 0) {
        // Only a poll with no fresh record is filled with repeats, and more then tells that the
        // repeats were cut to max instead of the probe's overflow.
        n = RepeatLastRecord(m_lastRecord, probeNow() - m_lastCall, rate, blocks, max, overflow);
        silenceCheck();
    }
    if (count)
        *count = n;
    if (more)
        *more = overflow;
    m_lastCall = probeNow();
}

void MakeClockBlock(const SYSTEMTIME& time, std::uint8_t (&block)[9])
{
    block[0] = block[1] = 0;
    EncodeRecorderTime(time, &block[2]);
}

std::array<std::uint8_t, BpHeaderSize> MakeBpFileHeader(
    std::span<const std::uint8_t> memory, const TBpHeaderFacts& facts, const TdvxDesktopInfo& setup)
{
    const std::uint8_t hw = facts.HwCode;
    std::array<std::uint8_t, BpHeaderSize> h {};
    const std::uint16_t first = memory.size() >= 2 ? core::GetU16(memory, 0) : 0xFFFF;
    core::PutU16(h, 0, HwGeneration(hw) >= 4 ? first : 0xFFFF);
    core::PutU16(h, 2, 0x55AA);
    h[4] = hw;
    h[5] = facts.DeviceFlags;
    for (std::size_t i = 0; i < 8; ++i) {
        h[6 + i] = static_cast<std::uint8_t>(facts.OptionsA >> (8 * i));
        h[14 + i] = static_cast<std::uint8_t>(facts.OptionsB >> (8 * i));
    }
    h[27] = facts.Firmware2;
    const std::uint16_t slots = memory.size() >= 1856 ? core::GetU16(memory, 1854) : 0xFFFF;
    // A slot count of 600 puts the data start at 600 * 1024 + 2048 = 616448. A blank word, a count
    // above 1000 or a memory too short to hold it falls back on the model's capacity and start.
    if (facts.SlotsFromMemory && !IsBlankWord(static_cast<std::int16_t>(slots)) && slots <= 1000) {
        core::PutU16(h, 34, slots);
        core::PutU32(h, 512, slots * 1024u + 2048u);
    } else {
        core::PutU16(h, 34, static_cast<unsigned>(CardIndexCapacity(hw, facts.OptionsA)));
        core::PutU32(h, 512, static_cast<std::uint32_t>(CardDataStart(hw, facts.OptionsA)));
    }
    DesktopFromDeviceV2(setup, h);
    return h;
}

SYSTEMTIME RepairStartYear(SYSTEMTIME start, TDateTime now)
{
    SYSTEMTIME today {};
    core::DateTimeToSystemTime(now, today);
    if (start.wYear < today.wYear) {
        start.wYear = today.wYear;
        TDateTime when = 0;
        // A December start read in January would lie ahead of now in the current year, so it goes
        // into the year before.
        if (core::TrySystemTimeToDateTime(start, when) && when > now)
            start.wYear = static_cast<std::uint16_t>(today.wYear - 1);
    }
    return start;
}

int ReadFirstGenerationSupply(const TSupplyRead& how, std::atomic<std::int32_t>& lastError,
    const std::function<bool(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize)>&
        command,
    const std::function<void(int ms)>& pause)
{
    if (!how.Supported) {
        lastError = DvxNotSupported;
        return 0;
    }
    lastError = DvxNoAnswer;
    if (how.BpModule) {
        command(RecorderCmd::CmdBpSupplyOn, nullptr, 0, nullptr, 0);
        pause(100);
    }
    bool answered = false;
    int sum = 0;
    int count = 0;
    for (int i = 0; i < how.Readings; ++i) {
        std::uint8_t reading[2] = {};
        if (!command(RecorderCmd::CmdBattery, nullptr, 0, reading, 2))
            continue;
        // Set before the zero is skipped: a recorder that answers only zeros gives 0 with DvxOk,
        // not DvxNoAnswer.
        answered = true;
        const int v = core::GetU16(reading, 0);
        if (v == 0 && how.SkipZero)
            continue;
        sum += v;
        ++count;
    }
    // Switched off again whatever the readings brought; no return lies between the two commands.
    if (how.BpModule) {
        command(RecorderCmd::CmdBpSupplyOff, nullptr, 0, nullptr, 0);
        pause(100);
    }
    if (answered)
        lastError = DvxOk;
    if (count == 0)
        return 0;
    // Readings of 1200 and 1204 average 1202 and give 300.5, returned as 300; with EcgDivider
    // 319.87 is returned as 319. The fraction is cut only at the end.
    double volts = static_cast<double>(sum) / count * 1024.0 / 4096.0;
    if (how.EcgDivider)
        volts *= 1.064453125;
    return static_cast<int>(volts);
}

} // namespace DVX
