// The live probe of TH12Driver: the recorder streams ECG records or blood-pressure frames into the
// probe store while the program polls; a measurement runs inside the probe and ends with its
// result.
#include <algorithm>
#include <array>
#include <cstring>

#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/kit/commandframe.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/signal/leads.h"
#include "formats/tdvxmsrresult.h"
#include "core/bytes.h"

namespace DVX {
using namespace RecorderCmd;
using namespace H12Cmd;

namespace {

// No data for this long is a lost stream (or the end of a measurement).
constexpr int H12SilenceMs = 2000;
// The link is switched off this long before a stream is started again.
constexpr int RestartPauseMs = 500;

// Keeps the low 16 bits, so values out of range wrap: 40000 becomes -25536.
std::int16_t i16(int v)
{
    return static_cast<std::int16_t>(v);
}

} // namespace

bool TH12Driver::BreakSupported()
{
    return HwHasEcg(m_id.HwCode);
}

// ECG takes precedence: a set-up with both ECG and blood pressure starts the ECG stream, and the
// pressure part runs only when a measurement is pressed.
void TH12Driver::StartProbe()
{
    if (OptionBit(m_id.OptionsA, 20)) {
        LastError = DvxNotSupported;
        return;
    }
    if (!readProbeMode())
        return;
    if (m_probeMode & ModeEcg)
        startEcgProbe(false);
    else if (m_probeMode & (ModeBp | ModeAus))
        startBpProbe(0);
    else
        LastError = DvxNotSupported;
}

bool TH12Driver::readProbeMode()
{
    LastError = DvxNoAnswer;
    if (!readSetupBlock(m_probeSetup))
        return false;
    const std::uint8_t hw = m_id.HwCode;
    // An empty set-up is acceptable only with options A bit 21. The mode flags are then built from
    // what the model can do and written into byte 1, so the block and m_probeMode agree; the other
    // bytes stay as read.
    if (H12SetupEmpty(m_probeSetup)) {
        if (!OptionBit(m_id.OptionsA, 21)) {
            LastError = DvxNotSupported;
            return false;
        }
        m_probeSetup[1] = static_cast<std::uint8_t>((HwHasEcg(hw) ? ModeEcg : 0) | (HwInList21(hw) ? ModePace : 0)
            | (HwHasBp(hw) ? ModeBp : 0) | (HwHasAusMethod(hw) ? ModeAus : 0));
    }
    m_probeMode = m_probeSetup[1];
    return true;
}

bool TH12Driver::probeCableKnown()
{
    // A count left by ConnectedCable or OverrideCable is used as it is, which spares the
    // two-second detection.
    if (m_probeChannels != 0)
        return true;
    ConnectedCable();
    if (LastError != DvxOk)
        return false;
    if (m_probeChannels == 0) {
        LastError = DvxNoCable;
        return false;
    }
    return true;
}

int TH12Driver::probeCableParam(std::uint8_t& cable) const
{
    cable = 0;
    if (!(m_id.DeviceFlags & 4))
        return 0;
    // Two channels give 1, three give 2 (4 with the 8000-Hz cable) and other counts 3; pace adds
    // 8, so three channels with pace send 10. A return of 0 means the start command goes without a
    // parameter.
    cable = m_probeChannels == 2 ? 1 : m_probeChannels == 3 ? (m_probe8000 ? 4 : 2) : 3;
    if (m_probeMode & ModePace)
        cable = static_cast<std::uint8_t>(cable + 8);
    return 1;
}

// A restart after a measurement keeps the cable and the decoder configuration of the first start;
// only the command, the cached record, the rate and the supply scale are renewed.
bool TH12Driver::startEcgProbe(bool restart)
{
    const std::uint64_t A = m_id.OptionsA;
    const std::uint64_t B = m_id.OptionsB;
    if (!restart && !probeCableKnown())
        return false;
    std::uint8_t cable = 0;
    // This must precede the start command: it reads the supply over the same link, and once the
    // stream runs an answer would be mixed with records.
    const int paramSize = prepareEcgProbe(cable);
    if (!command(CmdProbeEcgOnly, &cable, paramSize, nullptr, 0, UsbFlagSendOnly))
        return false;
    m_probeKind = 1;
    m_measuring = false;
    m_measureCallback = nullptr;

    if (!restart) {
        TH12ProbeConfig config = probeConfigBase();
        // Options B bit 7 fixes two pace channels. Otherwise it is three or one by options A bit
        // 0, but no more than the ECG channels: a two-channel stream with bit 0 set gets two.
        if (m_probeMode & ModePace)
            config.PaceChannels
                = OptionBit(B, 7) ? 2 : std::min(OptionBit(A, 0) ? 3 : 1, static_cast<int>(config.EcgChannels));
        config.Respiration = (m_probeMode & ModeRespiration) && !(OptionBit(A, 18) && m_probeChannels == 2);
        config.BigEndian = HwInList9(m_id.HwCode);
        configureProbe(config);
    }
    streamStarted();
    return true;
}

int TH12Driver::prepareEcgProbe(std::uint8_t& cable)
{
    m_cached = {};
    m_probeRate = SetupRate(m_probeSetup[2]);
    // GetPower divided by four, so this returns to the raw scale less the lost remainder: raw 1203
    // becomes 300, then 1200. It also changes LastError, hence the preset after it.
    m_probeScale = GetPower() * 4;
    LastError = DvxNoAnswer;
    return probeCableParam(cable);
}

TH12ProbeConfig TH12Driver::probeConfigBase() const
{
    const std::uint64_t A = m_id.OptionsA;
    const std::uint64_t B = m_id.OptionsB;
    TH12ProbeConfig config;
    config.Rate = m_probeRate;
    config.LeadScale = OptionBit(B, 4) ? 1.207 : OptionBit(A, 9) ? 0.9057971014492753 : 1.62625;
    config.SecondScale = (OptionBit(B, 4) && OptionBit(B, 8) && !OptionBit(B, 9)) ? 2.5 : 1.0;
    // Only the stream's count is changed here. m_probeChannels stays 12, and the decoders test it
    // to know that leads must be derived.
    int ecg = m_probeChannels;
    if (ecg == 12)
        ecg = 8; // two limb and six chest values; the driver derives the twelve leads
    else if (ecg == 2 && OptionBit(A, 22))
        ecg = 3;
    config.EcgChannels = ecg;
    config.LayoutOption = OptionBit(A, 13);
    config.StatusByte = OptionBit(A, 3);
    config.Hardware = m_id.HwCode;
    config.OptionsA = A;
    config.OptionsB = B;
    return config;
}

void TH12Driver::configureProbe(const TH12ProbeConfig& config)
{
    m_probe.Configure(config);
    // The copy must match what m_probe was given, because decodeEcg uses it to find each optional
    // value in a decoded record. An unknown layout leaves both counts at 0.
    m_probeConfig = config;
    const TBlockLayout* layout = FindBlockLayout(config.EcgChannels, config.PaceChannels, config.LayoutOption);
    m_layoutEcg = layout ? layout->EcgChannelCount() : 0;
    m_layoutPace = layout ? layout->PaceChannelCount() : 0;
}

void TH12Driver::measurementWords(const std::int16_t*, TdvxFuncProbe&) { }

void TH12Driver::bpFrameDecoded(const std::uint8_t*, TdvxFuncProbe&) { }

// Mode 0 is a first start, 1 a measurement and 2 the return to the plain probe after one. Only
// mode 0 empties the store.
bool TH12Driver::startBpProbe(int mode)
{
    m_cached = {};
    m_probeRate = 1000;
    switchModule(true);
    // Set after switchModule, whose result is not used, so that LastError reflects the start
    // command alone.
    LastError = DvxNoAnswer;
    if (!command(mode == 1 ? CmdProbeMeasure : CmdProbeBp, nullptr, 0, nullptr, 0, UsbFlagSendOnly))
        return false;
    m_probeKind = 2;
    m_measuring = false;
    // The callback is cleared on every start, so PressMeasure must store its own after this call.
    m_measureCallback = nullptr;
    if (mode == 0)
        m_probe.Reset();
    streamStarted();
    return true;
}

void TH12Driver::relink()
{
    m_link.SetLinkActive(false);
    pause(RestartPauseMs);
    m_link.SetLinkActive(true);
}

void TH12Driver::streamStarted()
{
    m_link.SetLatency(2);
    pause(50);
    // Input that arrived before or during the pause is thrown away, so decoding begins with the
    // new stream. The stamps then start the silence time-out and the repeat pacing from now.
    m_link.Purge();
    m_lastData = m_lastCall = nowMs();
    LastError = DvxOk;
}

bool TH12Driver::beginPoll()
{
    if (m_probeKind == 0) {
        LastError = DvxNotSupported;
        return false;
    }
    LastError = DvxOk;
    pumpProbe();
    return true;
}

void TH12Driver::pumpProbe()
{
    // The stamp moves only when the store reports new input; silent() measures from it.
    if (m_probe.AppendPending(m_link.ReadPending()))
        m_lastData = nowMs();
}

bool TH12Driver::decodeEcg(TdvxFuncProbe& r)
{
    std::array<std::int16_t, TH12Probe::OutputSize> v {};
    if (!m_probe.DecodeRecord(v.data()))
        return false;
    const std::uint64_t A = m_id.OptionsA;
    const bool twelve = m_probeChannels == 12;
    // The values lie one after another, and "at" must step over each part the stream carries. With
    // 8 ECG values, one pace value, respiration and a status byte, pace is at 8, respiration at 9,
    // status at 10 and the lead-off words at 11 and 12.
    std::size_t at = 0;
    if (twelve) {
        std::array<std::int16_t, 8> measured {};
        std::copy_n(v.begin(), 8, measured.begin());
        const auto leads = LeadsFromTwoLimbs16(measured, OptionBit(A, 6), OptionBit(A, 13));
        std::copy(leads.begin(), leads.end(), r.Leads);
        std::copy_n(leads.begin(), 3, r.Channels);
    } else {
        // The recorder measures the second and third channels reversed.
        const bool b4 = OptionBit(m_id.OptionsB, 4);
        const int n = std::min(m_layoutEcg, 3);
        for (int c = 0; c < n; ++c) {
            // The first channel is never negated; the other two are, unless options B bit 4 is
            // set, and the second also keeps its sign with the 8000-Hz cable.
            const bool keep = c == 0 || b4 || (c == 1 && m_probe8000);
            r.Channels[c] = keep ? v[static_cast<std::size_t>(c)] : i16(-v[static_cast<std::size_t>(c)]);
        }
    }
    at = static_cast<std::size_t>(m_layoutEcg);
    // "at" advances for every pace value, though only three are stored, so the fields behind them
    // stay aligned.
    for (int p = 0; p < m_layoutPace; ++p, ++at)
        if (p < 3)
            r.PaceValues[p] = v[at];
    r.Pace = r.PaceValues[0];
    if (m_probeConfig.Respiration)
        r.Respiration = v[at++];
    if (m_probeConfig.SecondExtra)
        r.ExtraSample = v[at++];
    if (OptionBit(A, 20)) {
        measurementWords(&v[at], r);
        at += 3;
    }
    if (m_probeConfig.StatusByte)
        r.Status = v[at++];
    // Two words, low one first: 1 and 2 give 0x00020001. The unsigned casts keep a negative low
    // word from filling the upper half with ones.
    r.LeadOff
        = static_cast<std::uint16_t>(v[at]) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(v[at + 1])) << 16;
    if (twelve) {
        if (OptionBit(A, 19) && (m_probeMode & ModeRespiration))
            r.Leads[7] = MeanOfLeadPair(r.Leads);
        r.LeadOff = ElectrodeStatusExpand(r.LeadOff, OptionBit(A, 6));
    }
    r.Repeated = 0;
    return true;
}

bool TH12Driver::decodeBp(TdvxFuncProbe& r)
{
    std::uint8_t frame[11] = {};
    if (!m_probe.TakeBpFrame(frame))
        return false;
    core::ByteReader f(frame);
    f.seek(2, "pressure");
    r.CuffPressure = CuffPressure(f.i16("pressure"));
    r.BpStatus = f.i16("status");
    // Moves the 12-bit midpoint to zero: 2048 becomes 0, and 4095 becomes 2047.
    r.BpValue = i16(f.u16("value") - 2048);
    const std::int16_t fourth = f.i16("fourth value");
    // The fourth value serves as the scale only while its second byte is below 64; otherwise the
    // supply scale taken at the last ECG probe start is used.
    r.Scale = frame[9] < 64 ? fourth : i16(m_probeScale);
    r.Rate = i16(m_probeRate);
    r.Status = 0;
    r.Repeated = 0;
    bpFrameDecoded(frame, r);
    return true;
}

bool TH12Driver::decodeOne(TdvxFuncProbe& r)
{
    // Decoding starts from the last record, so fields that this one does not carry keep their
    // values. On failure the cache stays unchanged.
    r = m_cached;
    const bool ok = m_probeKind == 1 ? decodeEcg(r) : decodeBp(r);
    if (ok)
        m_cached = r;
    return ok;
}

void TH12Driver::markNoData(TdvxFuncProbe& r) const
{
    r.Repeated = 1;
    if (OptionBit(m_id.OptionsA, 3))
        r.Status = -1;
}

bool TH12Driver::silent() const
{
    return nowMs() - m_lastData >= H12SilenceMs;
}

void TH12Driver::onSilence()
{
    if (!silent())
        return;
    if (m_probeKind == 2 && m_measuring) {
        // The measurement's frames stopped: its result is ready.
        readMeasureResult();
        // The result has to be taken first, because the restart clears the measurement callback.
        // Both run inside the program's poll, so this poll lasts as long as the exchanges and
        // pauses take.
        restartAfterMeasure();
        return;
    }
    LastError = DvxNoAnswer;
}

bool TH12Driver::probeRecord(TdvxFuncProbe& r, bool due)
{
    if (due && decodeOne(r))
        return true;
    r = m_cached;
    markNoData(r);
    onSilence();
    return false;
}

int TH12Driver::probeSerie(TdvxFuncProbe* blocks, int limit, int max, std::int64_t now, int* count, bool* more)
{
    int n = 0;
    TdvxFuncProbe r {};
    while (n < limit && decodeOne(r)) {
        r.Waiting = i16(m_probe.Length() & 0xFFFF);
        blocks[n++] = r;
    }
    const int decoded = n;
    // A blood-pressure frame has 11 bytes, so more than 10 held means another can be taken.
    bool waiting = m_probeKind == 1 ? m_probe.HasDifferenceRecord() : m_probe.Length() > 10;
    if (n == 0) {
        // Nothing new: the last block repeated once per sample period since the last call, so
        // that the program's sweep keeps its pace.
        const std::int64_t periods = (now - m_lastCall) * m_probeRate / 1000;
        // Example: at 500 records a second, 40 ms without data ask for 20 repeats; with max 10,
        // ten are filled and "more" becomes true.
        n = static_cast<int>(std::min<std::int64_t>(periods, max));
        waiting = periods > max;
        r = m_cached;
        markNoData(r);
        r.Waiting = i16(m_probe.Length() & 0xFFFF);
        std::fill_n(blocks, n, r);
        onSilence();
    }
    if (count)
        *count = n;
    if (more)
        *more = waiting;
    return decoded;
}

void TH12Driver::GetProbe(TdvxFuncProbe* block)
{
    if (!block || !beginPoll())
        return;
    TdvxFuncProbe r {};
    probeRecord(r, true);
    r.Waiting = i16(m_probe.Length() & 0xFFFF);
    *block = r;
    m_lastCall = nowMs();
}

void TH12Driver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    if (!SerieHasRoom(blocks, max, count, more) || !beginPoll())
        return;
    // The same instant is used for the pacing and then kept as the last call, so time spent
    // decoding counts towards the next call's periods.
    const std::int64_t now = nowMs();
    probeSerie(blocks, max, max, now, count, more);
    m_lastCall = now;
}

void TH12Driver::GetSteady(TdvxSteadyComponent* steady)
{
    if (!steady)
        return;
    // Without an ECG probe or steady values the block stays zeroed and LastError is DvxOk, so a
    // ChannelCount of 0 is the sign of no data.
    std::memset(steady, 0, sizeof *steady);
    LastError = DvxOk;
    int v[16] = {};
    if (m_probeKind != 1 || !m_probe.GetSteady(v))
        return;
    const std::uint64_t A = m_id.OptionsA;
    int n = m_layoutEcg;
    if (m_probeChannels == 12) {
        std::array<std::int32_t, 8> measured {};
        std::copy_n(v, 8, measured.begin());
        std::copy_n(v, 8, steady->Channels);
        const auto leads = LeadsFromTwoLimbs32(measured, OptionBit(A, 6), OptionBit(A, 13));
        std::copy(leads.begin(), leads.end(), steady->Leads);
        steady->ChannelCount = 8;
        steady->LeadCount = 12;
        n = 8;
    } else {
        std::copy_n(v, n, steady->Channels);
        std::copy_n(v, n, steady->Leads);
        steady->ChannelCount = steady->LeadCount = n;
    }
    // The respiration value follows directly after the n channel values.
    steady->Respiration = v[n];
    if (m_probeChannels == 12 && OptionBit(A, 19) && (m_probeMode & ModeRespiration)) {
        // These recorders carry the respiration in the place of the eighth lead's value: that lead
        // is rebuilt as the mean of its neighbours.
        steady->Respiration = steady->Leads[7];
        steady->Leads[7] = (steady->Leads[6] + steady->Leads[8]) / 2;
    }
}

void TH12Driver::readMeasureResult(std::uint16_t cmd)
{
    // Cleared before the query, so the measurement is over even when no result comes; the callback
    // is then not called.
    m_measuring = false;
    std::uint8_t answer[2 * sizeof(TdvxMsrResult)] = {};
    if (!command(cmd, nullptr, 0, answer, sizeof answer))
        return;
    TdvxMsrResult results[2] {};
    std::memcpy(results, answer, sizeof answer);
    // A method that the set-up does not include is marked as off in its result, whatever the
    // recorder sent.
    if (!(m_probeMode & ModeBp))
        results[0].Values[4] = TdvxMethodOff;
    if (!(m_probeMode & ModeAus))
        results[1].Values[4] = TdvxMethodOff;
    if (m_measureCallback)
        m_measureCallback(&results[0], &results[1]);
}

void TH12Driver::restartAfterMeasure()
{
    if (m_probeMode & ModeEcg) {
        // The measurement ran on the second module; the ECG stream needs the first one selected
        // again.
        switchModule(false);
        startEcgProbe(true);
    } else {
        startBpProbe(2);
    }
}

void TH12Driver::PressMeasure(TdvxMeasureCallback callback)
{
    // A second press during a measurement is ignored, with LastError left as it was.
    if (m_measuring)
        return;
    endStream();
    if (!startBpProbe(1))
        return;
    m_measuring = true;
    m_measureCallback = callback;
}

void TH12Driver::BreakMeasure()
{
    if (!BreakSupported() || !m_measuring) {
        LastError = DvxNotSupported;
        return;
    }
    // The order matters: the stream is ended before the result is asked for, and the result
    // reaches the callback before the restart clears it.
    endStream();
    takeMeasureResult();
    restartAfterMeasure();
}

void TH12Driver::StopProbe()
{
    relink();
    // Undoes the short latency of 2 that streamStarted set for live data.
    m_link.SetLatency(16);
    m_link.Purge();
    probeStopped();
}

void TH12Driver::probeStopped()
{
    m_probeKind = 0;
    // Forgetting the cable makes the next ECG start detect it again; a mode set by OverrideCable
    // is lost here too.
    m_probeChannels = 0;
    m_measuring = false;
    m_measureCallback = nullptr;
    m_probe.Reset();
    LastError = DvxOk;
}

} // namespace DVX
