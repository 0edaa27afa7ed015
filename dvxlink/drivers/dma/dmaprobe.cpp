// The live probe of TDmaDriver: the recorder streams 11-byte frames while the program polls.
#include <algorithm>
#include <cstring>

#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/setupblock.h"

namespace DVX {
using namespace RecorderCmd;

namespace {

constexpr std::uint16_t EcgProbeStart = 0x5041; // 'A', 'P'
constexpr std::uint16_t BpProbeStart = 0x013A;
constexpr std::uint16_t BpProbeStop = 0x023A;
// Every command code here keeps its low byte first on the line, as the 'A', 'P' of EcgProbeStart
// shows: 0x083A stands for the bytes 3A 08.
constexpr std::uint16_t ProbeMeasure = 0x083A;
constexpr std::uint16_t MeasureResults = 0x1A3A;
constexpr int NoEcho = 2;
constexpr std::uint8_t EcgProbeStop = 'R';
constexpr std::uint8_t EndOfStream = 0x33;
constexpr int FrameBytes = 11;
constexpr int DmaSilenceMs = 2000;

} // namespace

// Runs only once the recorder has taken the start command. Old frames are dropped and the silence
// clock starts now, so the time before the probe does not count as silence.
void TDmaDriver::beginProbe(int rate)
{
    m_probeRate = rate;
    m_probe.Reset();
    m_link.SetLatency(2);
    m_probeOn = true;
    m_lastData = m_lastCall = m_link.NowMs();
    LastError = DvxOk;
}

// LastError stays DvxNoAnswer on every early return; only beginProbe turns it into DvxOk. The
// probe kind is decided anew from the set-up at each start, which also undoes the switch
// PressMeasure makes.
void TDmaDriver::StartProbe()
{
    LastError = DvxNoAnswer;
    TSetupBlock setup {};
    if (!command(CmdReadSetup, nullptr, 0, setup.data(), static_cast<int>(setup.size())))
        return;
    m_ecgProbe = (setup[1] & 0x80) || HwEcgOnly(m_hwCode);
    if (m_ecgProbe) {
        if (m_link.SendByteCommand(EcgProbeStart, 'A', 0, 0, nullptr))
            beginProbe(500);
        return;
    }
    bpModule(true);
    if (command(BpProbeStart, nullptr, 0, nullptr, 0, NoEcho))
        beginProbe(1000);
}

void TDmaDriver::pumpProbe()
{
    if (m_probe.Refill(FrameBytes, [this](std::vector<std::uint8_t>& bytes) { return m_link.ReadPending(bytes); }))
        m_lastData = m_link.NowMs();
}

bool TDmaDriver::takeRecord(TdvxFuncProbe& out)
{
    std::int16_t v[4] = {};
    if (!m_probe.TakeFrame(v))
        return false;
    // Starting from the last record lets fields that the new frame does not fill keep their
    // previous values.
    TdvxFuncProbe r = m_lastRecord;
    FirstGenerationProbeRecord(v, m_ecgProbe, HwDualModule(m_hwCode), r);
    r.Repeated = 0;
    r.Waiting = static_cast<std::int16_t>(std::min(m_probe.Length(), 32767));
    m_lastRecord = r;
    out = r;
    return true;
}

void TDmaDriver::silenceCheck()
{
    // Exactly 2000 ms still passes; 2001 ms counts as silence.
    if (m_link.NowMs() - m_lastData <= DmaSilenceMs)
        return;
    if (!m_measuring) {
        LastError = DvxNoAnswer;
        return;
    }
    // The recorder falls silent while it measures: the measurement has ended.
    std::uint8_t answer[20] = {};
    if (command(MeasureResults, nullptr, 0, answer, 20) && m_measureCallback) {
        TdvxMsrResult results[2] {};
        std::memcpy(results, answer, sizeof results);
        m_measureCallback(&results[0], &results[1]);
    }
    // Cleared only after the callback, so a PressMeasure made from inside it returns without
    // starting a second measurement.
    m_measuring = false;
    m_measureCallback = nullptr;
    // PressMeasure has left m_ecgProbe false, so this takes the blood-pressure branch and switches
    // that module off before the restart.
    StopProbe();
    m_link.Pause(50);
    StartProbe();
}

void TDmaDriver::GetProbe(TdvxFuncProbe* block)
{
    pollOne(block, m_probeOn, LastError);
}

void TDmaDriver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    pollSerie(blocks, max, count, more, m_probeOn, m_probeRate, LastError);
}

void TDmaDriver::stopEcgStream()
{
    for (int round = 0; round < 2; ++round) {
        m_link.WriteByte(EcgProbeStop);
        m_link.WriteByte(EcgProbeStop);
        if (round == 0)
            m_link.Pause(100);
    }
}

void TDmaDriver::PressMeasure(TdvxMeasureCallback callback)
{
    if (!m_probeOn) {
        LastError = DvxNotSupported;
        return;
    }
    // Both cases return with LastError unchanged: a measurement already running, or an ECG probe
    // on hardware without the second module.
    if (m_measuring || (m_ecgProbe && !HwDualModule(m_hwCode)))
        return;
    if (m_ecgProbe) {
        stopEcgStream();
        bpModule(true);
        m_ecgProbe = false;
        m_probeRate = 1000;
    }
    command(ProbeMeasure, nullptr, 0, nullptr, 0, NoEcho);
    m_measuring = true;
    m_measureCallback = callback;
    // The silence limit is counted from the key press, as silence now means a finished
    // measurement.
    m_lastData = m_link.NowMs();
    LastError = DvxOk;
}

void TDmaDriver::StopProbe()
{
    // On the FTDI adapter the maker's driver brackets this with two calls of the adapter's library
    // that libftdi1 has no counterpart for; nothing stands in their place.
    if (m_link.Mode() == 1) {
        m_link.SetLatency(16);
        m_link.WriteByte(EndOfStream);
        m_link.Purge();
    }
    if (m_ecgProbe) {
        stopEcgStream();
    } else {
        command(BpProbeStop, nullptr, 0, nullptr, 0);
        m_link.Pause(100);
        command(BpProbeStop, nullptr, 0, nullptr, 0);
        m_link.Pause(100);
        bpModule(false);
    }
    // Frames that arrived during the stop are thrown away in the link first and then in m_probe,
    // so the next probe starts on a frame boundary.
    m_link.Purge();
    m_probe.Reset();
    m_probeOn = false;
    LastError = DvxOk;
}

} // namespace DVX
