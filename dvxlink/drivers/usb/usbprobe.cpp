// The live probe of TUsbDriver: the recorder streams short frames while the program polls.
#include <algorithm>
#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/kit/commandframe.h"

namespace DVX {
using namespace RecorderCmd;

namespace {

constexpr std::uint16_t CmdProbeEcg = 0x5141; // older regime, ECG
constexpr std::uint16_t CmdProbeEcgBp = 0x5341;
constexpr std::uint16_t CmdProbeEcgBpMeasure = 0x5441;
constexpr std::uint16_t CmdProbeEcg2000 = 0x5741;
constexpr std::uint16_t CmdProbeBpMeasure = 0x5641;
// The comparison in silenceCheck is strict: a gap of exactly 2000 ms still passes, 2001 ms counts
// as silence.
constexpr int UsbSilenceMs = 2000;

std::int16_t i16(int v)
{
    return static_cast<std::int16_t>(v);
}

} // namespace

bool TUsbDriver::BreakSupported()
{
    return HwFastCommands(m_hardwareCode) && HwHasEcg(m_hardwareCode);
}

// With fresh set, the setup is read again and the channel flags, ECG midpoint and last record are
// renewed; without it, a restart around a measurement reuses them. Measurement state is cleared
// first either way, so a caller that wants a callback must set it after a successful return.
bool TUsbDriver::startStream(bool fresh, bool measure)
{
    LastError = DvxNoAnswer;
    m_measuring = false;
    m_measureCallback = nullptr;
    if (fresh) {
        if (!command(CmdReadSetup, nullptr, 0, m_probeSetup.data(), static_cast<int>(m_probeSetup.size())))
            return false;
        // Bit 7 of this byte turns the ECG on and the two low bits select the pressure channels:
        // 0x81 gives ECG plus the first pressure channel.
        m_ecgOn = (m_probeSetup[1] & 0x80) != 0;
        m_bpOn = m_probeSetup[1] & 0x03;
        if (!m_ecgOn && !m_bpOn) {
            LastError = DvxNotSupported;
            return false;
        }
        // The middle of the ADC range, which takeRecord subtracts to centre the ECG on zero: 12
        // bits give 1 << 11 = 2048.
        m_ecgOffset = 1 << (AdcBitsOfOptions(m_deviceFlags, m_capabilities) - 1);
        pause(50);
        m_lastRecord = {};
    }
    std::uint16_t cmd = 0;
    if (m_ecgOn && m_bpOn) {
        cmd = measure ? CmdProbeEcgBpMeasure : CmdProbeEcgBp;
        m_probeRate = 1250;
    } else if (m_ecgOn) {
        const bool fast = Config().Probe2000Hz();
        cmd = fast ? CmdProbeEcg2000 : CmdProbeEcgOnly;
        m_probeRate = fast ? 2000 : 250;
    } else {
        cmd = measure ? CmdProbeBpMeasure : CmdProbeBpOnly;
        m_probeRate = 1000;
    }
    return beginStream(cmd);
}

bool TUsbDriver::beginStream(std::uint16_t cmd)
{
    if (!command(cmd, nullptr, 0, nullptr, 0, UsbFlagSendOnly))
        return false;
    m_probe.Reset();
    m_link.SetLatency(2);
    // The purge comes after the pause so that bytes arriving meanwhile are dropped too. The clocks
    // start only then, so the start-up time does not count as silence.
    pause(50);
    m_link.Purge();
    m_streamOn = true;
    m_lastData = m_lastCall = nowMs();
    LastError = DvxOk;
    return true;
}

void TUsbDriver::StartProbe()
{
    const std::uint8_t hw = m_hardwareCode;
    // This choice holds for the whole probe: decoding, measuring, silence handling and stopping
    // all branch on it.
    m_fastProbe = hw == 100 || (HwFastCommands(hw) && HwHasEcg(hw));
    if (m_fastProbe) {
        startStream(true, false);
        return;
    }
    LastError = DvxNoAnswer;
    if (!command(CmdReadSetup, nullptr, 0, m_probeSetup.data(), static_cast<int>(m_probeSetup.size())))
        return;
    pause(50);
    m_lastRecord = {};
    m_ecgProbe = (m_probeSetup[1] & 0x80) != 0;
    m_bpProbe = false;
    std::uint16_t cmd = CmdProbeEcg;
    m_probeRate = 500;
    // The ECG has precedence here. Only without it does the probe stream pressure, and a
    // dual-module recorder must first be switched to pressure mode, which StopProbe undoes through
    // m_bpProbe.
    if (!m_ecgProbe) {
        if (HwDualModule(hw)) {
            bpMode(true);
            m_bpProbe = true;
        }
        cmd = CmdProbeBp;
        m_probeRate = 1000;
    }
    m_measuring = false;
    m_measureCallback = nullptr;
    beginStream(cmd);
}

void TUsbDriver::pumpProbe()
{
    if (m_probe.AppendPending(m_link.ReadPending()))
        m_lastData = nowMs();
}

bool TUsbDriver::takeRecord(TdvxFuncProbe& out)
{
    std::int16_t v[TProbeStore::MaxFrameValues] = {};
    std::uint8_t kind = 0;
    if (!m_probe.TakeAnyFrame(v, &kind))
        return false;
    // Starting from the last record keeps the fields that this kind of frame does not carry: a
    // pressure frame leaves the ECG channels at their previous values.
    TdvxFuncProbe r = m_lastRecord;
    if (!m_fastProbe) {
        FirstGenerationProbeRecord(v, m_ecgProbe, HwDualModule(m_hardwareCode), r);
    } else {
        switch (kind) {
        case 0:
        case 1:
            for (int c = 0; c < 3; ++c)
                r.Channels[c] = i16(v[c] - m_ecgOffset);
            r.Pace = v[3];
            if (kind == 0) {
                r.Scale = i16(v[4] / 2);
            } else {
                for (int k = 0; k < 3; ++k)
                    r.PaceValues[k] = v[3 + k];
                r.Scale = i16(v[6] / 2);
            }
            break;
        case 2:
            r.CuffPressure = CuffPressure(v[0]);
            r.BpStatus = v[1];
            r.BpValue = i16(v[2] - 2048);
            // A value of 0x4000 or more is not taken as a scale, and the previous one stays; 3000
            // is stored as 1500.
            if (v[3] < 0x4000)
                r.Scale = i16(v[3] / 2);
            break;
        default:
            for (int k = 0; k < 3; ++k)
                r.Motion[k] = i16(v[k] - 2048);
            r.Respiration = i16(v[3] - 2048);
            break;
        }
    }
    r.Repeated = 0;
    // What is still in the store after this frame, capped so that the cast to 16 bits cannot turn
    // negative.
    r.Waiting = i16(std::min(m_probe.Length(), 32767));
    m_lastRecord = r;
    out = r;
    return true;
}

void TUsbDriver::fetchResult()
{
    std::uint8_t answer[20] = {};
    if (!command(CmdBpResult, nullptr, 0, answer, 20))
        return;
    TdvxMsrResult results[2] {};
    // The answer is taken byte for byte as two results lying back to back, so their combined size
    // must stay within the 20 bytes read.
    std::memcpy(results, answer, sizeof results);
    // A pressure channel that was not selected is marked as off: with m_bpOn equal to 1, only the
    // second result is.
    if (m_fastProbe) {
        if (!(m_bpOn & 1))
            results[0].Values[4] = TdvxMethodOff;
        if (!(m_bpOn & 2))
            results[1].Values[4] = TdvxMethodOff;
    }
    if (m_measureCallback)
        m_measureCallback(&results[0], &results[1]);
}

void TUsbDriver::resetProbeLink()
{
    if ((m_probeSetup[1] & 0x80) || HwBpOnly(m_hardwareCode)) {
        m_link.RestartLink();
        m_link.Purge();
    } else {
        m_link.Purge();
        const std::uint8_t wake[2] = { 0xFF, 0xFF };
        m_link.WriteRaw(wake, 2);
    }
}

void TUsbDriver::stopStream()
{
    m_link.RestartLink();
    m_link.SetLatency(16);
    m_link.Purge();
    m_streamOn = false;
    m_probe.Reset();
}

void TUsbDriver::silenceCheck()
{
    if (nowMs() - m_lastData <= UsbSilenceMs)
        return;
    // Outside a measurement, silence only sets the error. The stream stays on, so data arriving
    // later are still taken.
    if (!m_measuring) {
        LastError = DvxNoAnswer;
        return;
    }
    // The recorder falls silent while it measures: the measurement has ended.
    if (m_fastProbe) {
        // The result must be fetched before the restart, because startStream clears the callback
        // that fetchResult calls.
        stopStream();
        fetchResult();
        startStream(false, false);
    } else {
        // The same order holds here: StartProbe forgets the callback, so the result has to be
        // delivered first.
        fetchResult();
        resetProbeLink();
        StartProbe();
    }
}

void TUsbDriver::GetProbe(TdvxFuncProbe* block)
{
    pollOne(block, m_streamOn, LastError);
}

void TUsbDriver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    pollSerie(blocks, max, count, more, m_streamOn, m_probeRate, LastError);
}

void TUsbDriver::PressMeasure(TdvxMeasureCallback callback)
{
    if (!m_streamOn) {
        LastError = DvxNotSupported;
        return;
    }
    if (m_fastProbe) {
        if (m_measuring || !m_bpOn)
            return;
        stopStream();
        // The callback is stored only after startStream returns, since that call clears it.
        if (startStream(false, true)) {
            m_measuring = true;
            m_measureCallback = callback;
        }
        return;
    }
    if (m_measuring || (m_ecgProbe && !HwDualModule(m_hardwareCode)))
        return;
    resetProbeLink();
    if (m_ecgProbe && HwDualModule(m_hardwareCode)) {
        bpMode(true);
        // From here takeRecord decodes the frames as pressure, and StopProbe knows that it has to
        // switch the mode back.
        m_ecgProbe = false;
        m_bpProbe = true;
    }
    command(CmdProbeMeasure, nullptr, 0, nullptr, 0, UsbFlagSendOnly);
    m_link.Purge();
    m_measureCallback = callback;
    m_measuring = true;
    // Restarting the silence clock keeps a gap from before the press from being taken as the end
    // of the measurement.
    m_lastData = nowMs();
    LastError = DvxOk;
}

void TUsbDriver::BreakMeasure()
{
    if (!m_fastProbe || !m_measuring || !m_streamOn) {
        LastError = DvxNotSupported;
        return;
    }
    stopStream();
    fetchResult();
    startStream(false, false);
}

void TUsbDriver::StopProbe()
{
    if (!m_streamOn) {
        LastError = DvxNotSupported;
        return;
    }
    if (m_fastProbe) {
        stopStream();
        LastError = DvxOk;
        return;
    }
    resetProbeLink();
    if (m_bpProbe) {
        bpMode(false);
        m_bpProbe = false;
    }
    m_streamOn = false;
    m_probe.Reset();
    m_link.SetLatency(16);
    LastError = DvxOk;
    if (m_hardwareCode == 25) {
        m_link.RestartLink();
        std::uint8_t id[2] = {};
        command(CmdIdentify, nullptr, 0, id, 2);
    }
}

} // namespace DVX
