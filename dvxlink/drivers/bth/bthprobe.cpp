// The live probe of TBthDriver: the later-generation probe over a link that needs a steady
// keep-alive byte. Each probe start starts the link's keep-alive thread, every restart stops it
// first; samples are handed out at the recorder's own rate, counted from the probe's start.
#include <algorithm>
#include <cstring>

#include "dvxlink/drivers/bth/bthdriver.h"
#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/setupblock.h"
#include "formats/tdvxmsrresult.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;

namespace {

constexpr int BthKeepAliveMs = 1000;
// The ordinary byte, for every probe except the ECG probe of recorders with options A bit 20.
constexpr std::uint8_t KeepAliveByte = 0x55;
// The keep-alive bytes of the in-record measurement: idle, measure, and the two commands the
// driver writes itself during it.
constexpr std::uint8_t InRecordIdle = 0x05;
constexpr std::uint8_t InRecordMeasure = 0x10;
constexpr std::uint8_t InRecordFirstTaken = 0x80;
constexpr std::uint8_t InRecordBreak = 0x20;

constexpr int StopPauseMs = 300;
constexpr int FirstDataWaitMs = 300;
constexpr int BpFrameBurst = 352; // what a BP stream sends first
constexpr int SlowStartReadMs = 5000; // the first C0 recorders answer a probe start late

} // namespace

// Only the low 12 bits count; the top bits, by which measurementWords sorts the records, are
// masked off. A first word of 0x4078 gives 120 in Values[0], while 0x4FFF marks an error whose
// code is taken from the second word.
TdvxMsrResult TBthDriver::ParseMeasureResult(const std::uint16_t (&w)[3])
{
    TdvxMsrResult result {};
    if ((w[0] & 0xFFF) == 0xFFF) {
        result.Values[4] = static_cast<std::int16_t>(w[1] & 0xFFF);
    } else {
        result.Values[0] = static_cast<std::int16_t>(w[0] & 0xFFF);
        result.Values[2] = static_cast<std::int16_t>(w[1] & 0xFFF);
        result.Values[3] = static_cast<std::int16_t>(w[2] & 0xFFF);
    }
    return result;
}

void TBthDriver::StartProbe()
{
    // An earlier blood-pressure probe may have left this set, and pollProbe would then read
    // nothing.
    m_bpIdle = false;
    if (!readProbeMode())
        return;
    const std::uint8_t hw = m_id.HwCode;
    if (!(m_probeMode & (ModeEcg | ModeBp | ModeAus))) {
        LastError = DvxNotSupported;
        return;
    }
    // The silence that onSilence allows. The narrower test for the early C0 recorders has to come
    // before the one for the whole series.
    m_noDataTime = HwIsC0To3(hw) ? 8000 : HwIsC0Series(hw) ? 4000 : 2000;
    // A mode with both ECG and blood pressure starts the ECG stream.
    if (m_probeMode & ModeEcg)
        StartEcgProbe(false);
    else
        StartBpProbe(0);
}

// A fresh start reads the third option set, settles the cable and configures the decoder. A
// restart skips all that and relies on what the fresh start left, so it must never come first.
bool TBthDriver::StartEcgProbe(bool restart)
{
    const std::uint64_t A = m_id.OptionsA;
    const std::uint64_t B = m_id.OptionsB;
    const std::uint8_t hw = m_id.HwCode;
    if (!restart) {
        std::uint8_t c[8] = {};
        // No answer counts as no options.
        m_optionsC = command(CmdReadOptionsC, nullptr, 0, c, 8) ? core::GetU64(c, 0) : 0;
        // Settled before the stream starts, as the respiration choice below reads m_probeChannels.
        if (!probeCableKnown())
            return false;
    }
    std::uint8_t cable = 0;
    // The parameter is a single byte, so the size given back must not exceed 1.
    const int paramSize = prepareEcgProbe(cable);
    const bool started = HwIsC0To3(hw)
        ? commandWithTimeout(CmdProbeEcgOnly, &cable, paramSize, nullptr, 0, SlowStartReadMs)
        : command(CmdProbeEcgOnly, &cable, paramSize, nullptr, 0);
    if (!started)
        return false;
    // Cleared only once the start has succeeded. Any measurement under way is forgotten, its
    // callback included.
    m_measuring = m_inBlock = m_haveFirst = m_haveSecond = false;
    m_measureCallback = nullptr;
    m_probeKind = 1;

    if (!restart) {
        const bool forced = OptionBit(A, 11) || (HwInList9(hw) && HwDualModule(hw));
        const bool c0Plain = HwIsC0Series(hw) && !(m_id.DeviceFlags & 0x40);
        TH12ProbeConfig config = probeConfigBase();
        // Two for the C0 series and with options B bit 7. Otherwise three or one by options A bit
        // 0, but no more than the ECG channels: three wanted on a two-channel cable give two.
        if ((m_probeMode & ModePace) || forced)
            config.PaceChannels = (HwIsC0Series(hw) || OptionBit(B, 7))
                ? 2
                : std::min(OptionBit(A, 0) ? 3 : 1, static_cast<int>(config.EcgChannels));
        // Asked for by the mode or forced, yet still left out in three cases: a two-channel cable
        // with options A bit 18, a C0 recorder without flag 0x40, and the recorders that measure
        // inside their records.
        config.Respiration = ((m_probeMode & ModeRespiration) || forced) && !(OptionBit(A, 18) && m_probeChannels == 2)
            && !c0Plain && !OptionBit(A, 20);
        config.SecondExtra = OptionBit(B, 58) && OptionBit(B, 59) && (OptionBit(m_optionsC, 15) || forced) && !c0Plain;
        config.BigEndian = HwInList9(hw) && !OptionBit(A, 13);
        configureProbe(config);
    }
    // A fresh start waits for one full record, whose length is known only after configureProbe.
    startKeepAlive(OptionBit(A, 20) ? InRecordIdle : KeepAliveByte, restart ? 0 : m_probe.FullLength());
    return true;
}

bool TBthDriver::StartBpProbe(int type)
{
    const std::uint8_t hw = m_id.HwCode;
    m_cached = {};
    // Gives a period of 1 ms; startKeepAlive reads it for the first due time, so it must be set
    // before.
    m_probeRate = 1000;
    // An ECG recorder gets a start command only for a measurement (type 1). For types 0 and 2
    // nothing is sent and the probe just counts as running.
    m_bpIdle = HwHasEcg(hw) && (type == 0 || type == 2);
    const std::uint16_t cmd = HwHasEcg(hw) ? CmdProbeBpOnly : type == 1 ? CmdProbeMeasure : CmdProbeBp;
    if (!m_bpIdle) {
        std::uint8_t answer = 0;
        const bool started = HwIsC0To3(hw) ? commandWithTimeout(cmd, nullptr, 0, &answer, 1, SlowStartReadMs)
                                           : command(cmd, nullptr, 0, nullptr, 0);
        if (!started) {
            LastError = DvxNoAnswer;
            m_probeKind = 0;
            return false;
        }
    }
    m_measuring = false;
    m_measureCallback = nullptr;
    LastError = DvxOk;
    m_probeKind = 2;
    if (HwIsC0To3(hw))
        pause(1000);
    // A measurement or a restart goes on with m_probe as it is.
    if (type == 0)
        m_probe.Reset();
    startKeepAlive(KeepAliveByte, type == 0 ? BpFrameBurst : 0);
    return true;
}

void TBthDriver::startKeepAlive(std::uint8_t byte, int waitBytes)
{
    // Old bytes have to go first, or they would count toward waitBytes below.
    m_bth.DiscardInput();
    const TKeepAliveState state { byte, BthKeepAliveMs };
    m_bth.StartKeepAlive(&state);
    // The wait is bounded at 300 ms, and running out is no error.
    const std::int64_t until = nowMs() + FirstDataWaitMs;
    while (waitBytes > 0 && m_bth.PendingInput() < waitBytes && nowMs() < until)
        pause(1);
    m_delivered = 0;
    // All clocks start from one instant after the wait, so the time spent waiting does not count
    // as samples due.
    m_probeStart = m_lastCall = m_lastData = nowMs();
    m_nextDue = m_probeStart + periodMs();
    LastError = DvxOk;
}

// The zero byte goes out before the keep-alive is stopped, and the pause leaves the recorder 300
// ms before the next command.
void TBthDriver::endStream()
{
    m_bth.WriteByte(0);
    m_bth.DiscardInput();
    m_bth.StopKeepAlive();
    pause(StopPauseMs);
}

bool TBthDriver::pollProbe()
{
    if (m_probeKind == 0) {
        LastError = DvxNotSupported;
        return false;
    }
    LastError = DvxOk;
    if (m_bpIdle)
        m_lastData = nowMs(); // nothing to read while the recorder streams nothing
    else
        pumpProbe();
    return true;
}

void TBthDriver::onSilence()
{
    if (nowMs() - m_lastData < m_noDataTime)
        return;
    // Here the silence is the normal end and not a lost link. The result must be read before
    // restartProbe, which clears m_measuring and the callback.
    if (m_probeKind == 2 && m_measuring) {
        // The measurement's frames stopped: its result is ready.
        m_bth.StopKeepAlive();
        pause(StopPauseMs);
        ReadMeasureResult();
        restartProbe();
        return;
    }
    LastError = DvxNoAnswer;
}

// In a blood-pressure mode an ECG recorder is sent no command here and goes back to idle.
void TBthDriver::restartProbe()
{
    if (m_probeMode & ModeEcg)
        StartEcgProbe(true);
    else
        StartBpProbe(2);
}

void TBthDriver::GetProbe(TdvxFuncProbe* block)
{
    if (!block || !pollProbe())
        return;
    const std::int64_t now = nowMs();
    TdvxFuncProbe r {};
    if (probeRecord(r, now >= m_nextDue)) {
        m_nextDue = m_lastCall + periodMs();
        if (m_probeKind == 2 && HwIs200Or208(m_id.HwCode))
            r.Scale = static_cast<std::int16_t>(r.Scale * 8);
    }
    // The block is handed over even when no record was ready, so the caller still sees how much is
    // waiting.
    r.Waiting = static_cast<std::int16_t>(m_probe.Length() & 0xFFFF);
    *block = r;
    m_lastCall = now;
}

void TBthDriver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    if (!SerieHasRoom(blocks, max, count, more) || !pollProbe())
        return;
    const std::int64_t now = nowMs();
    // The samples due since the start, not since the last call: a late call catches up, and the
    // sweep keeps the recorder's own pace.
    const std::int64_t due = (now - m_probeStart) / periodMs() - m_delivered;
    // With a period of 4 ms, 25 samples are due 100 ms after the start; if 20 have been delivered,
    // 5 may go out now.
    if (due < 1)
        return;
    const int limit = static_cast<int>(std::min<std::int64_t>(due, max));
    // Counts what was really handed out, so a shortfall stays due for the next call.
    m_delivered += probeSerie(blocks, limit, max, now, count, more);
    m_lastCall = now;
}

void TBthDriver::measurementWords(const std::int16_t* words, TdvxFuncProbe& r)
{
    const std::uint16_t w[3] = { static_cast<std::uint16_t>(words[0]), static_cast<std::uint16_t>(words[1]),
        static_cast<std::uint16_t>(words[2]) };
    // The first word's top two bits tell the kind: below 0x4000 a pressure, below 0x8000 the first
    // result, below 0xC000 the second; higher words are passed over. Results count only after a
    // pressure has opened the measurement.
    if (w[0] < 0x4000) {
        // The cuff's pressure during a measurement.
        r.CuffPressure = static_cast<std::int16_t>(w[0] & 0xFFF);
        // Extends the sign of a 13-bit number: 0x1FFF becomes -1 and 0x1000 becomes -4096.
        r.BpStatus = static_cast<std::int16_t>((w[1] & 0x1FFF) | ((w[1] & 0x1000) ? 0xE000 : 0));
        // Centred on 2048, so 0 gives -2048 and 4095 gives 2047.
        r.BpValue = static_cast<std::int16_t>((w[2] & 0xFFF) - 2048);
        m_inBlock = true;
        m_haveFirst = m_haveSecond = false;
        m_results[0] = m_results[1] = {};
        // The measurement is running, so the keep-alive must no longer carry the command that
        // started it.
        m_bth.SetKeepAliveByte(InRecordIdle);
    } else if (w[0] < 0x8000 && m_inBlock) {
        m_results[0] = ParseMeasureResult(w);
        m_haveFirst = true;
        m_bth.WriteByteWhenIdle(InRecordFirstTaken);
    } else if (w[0] >= 0x8000 && w[0] < 0xC000 && m_inBlock) {
        m_results[1] = ParseMeasureResult(w);
        m_haveSecond = true;
    }
    if (m_haveFirst && m_haveSecond) {
        if (m_measureCallback)
            m_measureCallback(&m_results[0], &m_results[1]);
        // With the block closed, repeated result records are ignored until the next pressure, and
        // the callback is called once per measurement.
        m_inBlock = m_haveFirst = m_haveSecond = false;
    }
}

void TBthDriver::bpFrameDecoded(const std::uint8_t* frame, TdvxFuncProbe& r)
{
    if (!HwIsC0Series(m_id.HwCode))
        return;
    // The C0 series sends the pressure on its own scale (980 = 128 units) and the third value in
    // tenths.
    int pressure = static_cast<std::int16_t>(core::GetU16(std::span(frame, 11), 2)) * 128 / 980;
    // Scaled positive values stay below 4280, so this bit is set only in negative ones: 490 gives
    // 64, while -980 gives -128 and is shown as 0.
    if (pressure & 0x2000)
        pressure = 0;
    r.CuffPressure = static_cast<std::int16_t>(pressure);
    r.BpValue = static_cast<std::int16_t>(core::GetU16(std::span(frame, 11), 6) * 10);
}

void TBthDriver::ReadMeasureResult()
{
    // These recorders send their results inside the records, where measurementWords takes them.
    if (OptionBit(m_id.OptionsA, 20))
        return;
    if (!HwHasEcg(m_id.HwCode)) {
        readMeasureResult(CmdBpResult);
        return;
    }
    pause(StopPauseMs);
    readMeasureResult();
}

void TBthDriver::PressMeasure(TdvxMeasureCallback callback)
{
    if (OptionBit(m_id.OptionsA, 20)) {
        m_bth.SetKeepAliveByte(InRecordMeasure);
        // Kept until measurementWords has both results; a restart of the stream drops it.
        m_measureCallback = callback;
        return;
    }
    TH12Driver::PressMeasure(callback);
}

void TBthDriver::BreakMeasure()
{
    if (!BreakSupported()) {
        LastError = DvxNotSupported;
        return;
    }
    if (OptionBit(m_id.OptionsA, 20)) {
        LastError = m_bth.WriteByteWhenIdle(InRecordBreak) ? DvxOk : DvxNoAnswer;
        // The break goes out once. The keep-alive byte returns to idle even if that write failed,
        // so that it does not go on asking for a measurement.
        m_bth.SetKeepAliveByte(InRecordIdle);
        return;
    }
    TH12Driver::BreakMeasure();
}

void TBthDriver::StopProbe()
{
    endStream();
    // A result record decoded later must not complete a measurement of the stopped probe.
    m_inBlock = m_haveFirst = m_haveSecond = false;
    probeStopped();
}

} // namespace DVX
