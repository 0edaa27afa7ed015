#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvxlink/drivers/h12/h12commands.h"
#include "dvxlink/drivers/transfer/eventcollector.h"
#include "dvxlink/drivers/h12/h12setup.h"
#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/drivers/transfer/recorderdriver.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/usb/usbsupport.h"
#include "dvxlink/drivers/h12/h12probe.h"
#include "formats/studyfileprefix.h"

// The driver of the maker's later-generation recorders (the 12-lead ECG recorders and the newer
// combined and blood-pressure models) attached over a USB adapter. It identifies the recorder when
// it opens an adapter (hardware code, firmware of one or two modules, flags byte, option sets A and
// B) and serves the device exports: the description, clock, memory, supply, converter figures,
// auscultatory lock, set-up and stored programmes, screening, patient cable and the live probe
// with the measurements started during it, and the downloads (study, voice note, event marks).
//
// Every exchange after the open goes through a TRecorderLink (the command call, the recorder's own
// bytes and the link's clock), so another link can carry the same recorder protocol; the USB link
// is the driver's own.
namespace DVX {

class TH12Driver : public TRecorderDriver
{
public:
    TH12Driver();
    ~TH12Driver() override;

    // Opens the link on the adapter and identifies the recorder behind it: only later-generation
    // hardware is taken. On failure the link is closed again.
    bool OpenAdapter(const TAdapterInfo& adapter);

    bool Open() override; // the first listed adapter whose recorder identifies
    // Memory chip kind and size: 5 and 1024 for the chip these recorders carry; the card recorders
    // answer 255 and 0.
    void GetRamParams(int* kind, int* size) override;
    // The clock: on the recorders with the October fault an October date is sent as January 2099
    // (the recorder's own workaround, which GetDesktop repairs).
    void SetTime(SYSTEMTIME* time) override;
    // Clears the recording; the clear callback follows the recorder's progress bytes. -2 when a
    // recording is still there afterwards.
    void ClearMemory() override;
    int GetPower() override; // hundredths of a volt
    bool PowerLow() override;
    void GetDacParams(double* bp, double* ecg, double* third) override;
    void LockAusMethod(bool lock) override;
    bool AusMethodLocked() override;
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // Writes the set-up block, the second block and (card recorders) options C, each checked, then
    // sets the clock to the set-up stamp. -2 when any write failed.
    void PutDesktop(TdvxDesktopInfo* setup) override;
    // The study: the ECG memory (".pak", or the memory image ".img" of the card-type models)
    // unpacked into ".ecg", the accelerometer memory (".acc") and the voice note.
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    void LoadAudioNote(const char* path, TdvxProgressCallback progress) override;
    void GetEventTable(TdvxEvent* events) override;
    int ResearchCode() override;
    void GetScreening(TdvxScreening* screening) override;
    void GetCustomProfile(int index, TdvxCustomProfile* profile) override;
    void PutCustomProfile(int index, TdvxCustomProfile* profile) override;
    // The patient cable's mode (1 two channels, 2 three, 3 twelve, 4 the 8000-Hz cable, 0 none);
    // the recorders without cable detection answer their fixed mode.
    int ConnectedCable() override;
    // Takes a cable mode as connected (recorders with cable detection only).
    void OverrideCable(int cable) override;

    // The live probe: the recorder streams records (ECG probe) or frames (BP probe) that each poll
    // decodes; a measurement runs inside either and ends with its result.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void GetSteady(TdvxSteadyComponent* steady) override;
    void PressMeasure(TdvxMeasureCallback callback) override;
    void BreakMeasure() override;
    bool BreakSupported() override;
    void StopProbe() override;

    const TH12Identity& Identity() const { return m_id; }
    TUsbSupport& Usb() { return m_usb; }
    int ProbeKind() const { return m_probeKind; } // 0 none, 1 ECG, 2 BP
    int ProbeChannels() const { return m_probeChannels; }
    bool Probe8000() const { return m_probe8000; }
    bool Measuring() const { return m_measuring; }

protected:
    // A driver of the same recorders on another link: every exchange goes through `link`.
    explicit TH12Driver(TRecorderLink& link);

    // The skeleton's parts: the probe that Close stops, the description from the identity
    // (FillH12Capabilities) and from the parameter block (TakeH12IdentityBlock).
    bool probeActive() const override { return m_probeKind != 0; }
    void closeLink() override { m_usb.Close(); }
    void describeRecorder(TdvxDeviceInfo& info) override;
    void takeParamsBlock(std::span<const std::uint8_t, 16> params, TdvxDeviceInfo& info) override;

    bool switchModule(bool second); // dual-module recorders, with the 50 ms settling pause
    bool readSetupBlock(TSetupBlock& block);
    int profileIndex(const TSetupBlock& block);
    void repairStart(TdvxDesktopInfo& setup);
    // PutDesktop's writes of the set-up block and the second block, each followed by 50 ms; false
    // when either went unanswered. The Bluetooth link writes a failed block again after a
    // reconnect.
    virtual bool writeSetupBlocks(const TH12SetupBlocks& blocks);

    // Downloads.
    // The accelerometer memory into ".acc" after `prefix`; `kind` is the motion sensor's (device
    // description byte 82).
    void LoadAcc(
        const std::string& path, const formats::TStudyFilePrefix& prefix, int kind, TdvxProgressCallback progress);
    // The accelerometer memory's read: its size asked and the read started; false (-2) when the
    // recorder's answer is wrong.
    bool BeginAccRead();
    // Chunk `index` (at most 8192 bytes) into `chunk`, read until every whole 1024-byte unit in it
    // is good; false (-2) when it stayed bad.
    bool ReadAccChunk(std::uint32_t index, std::vector<std::uint8_t>& chunk);
    void EndAccRead();
    std::uint32_t m_accBytes = 0; // the accelerometer memory's size, and its chunks
    std::uint32_t m_accChunks = 0;

    TUsbSupport m_usb;
    TUsbRecorderLink m_usbLink { m_usb };
    TRecorderLink& m_link;
    TH12Identity m_id;

    // Live probe.
    // The set-up block of the probe and its mode flags (an empty block on the recorders with
    // options A bit 21: the model's own); false with the last error when there is none to run.
    bool readProbeMode();
    // The patient cable of a first start (-9 without one); false with the last error.
    bool probeCableKnown();
    // The cable parameter of the ECG probe command on cable-detecting recorders; its size.
    int probeCableParam(std::uint8_t& cable) const;
    // Before the ECG probe's start command: no record cached, the set-up's rate, the scale from
    // the supply, LastError -2; the cable parameter and its size.
    int prepareEcgProbe(std::uint8_t& cable);
    bool startEcgProbe(bool restart);
    // A measurement started or broken during a probe: the stream ended, the blood-pressure probe
    // started with the measurement (mode 1), or the results taken and the probe started again.
    // The Bluetooth link ends its stream, takes the results and starts its probes its own way.
    virtual void endStream() { relink(); }
    virtual bool startBpProbe(int mode);
    virtual void takeMeasureResult() { readMeasureResult(); }
    virtual void restartAfterMeasure();
    void relink(); // the link off and on again, which ends the recorder's stream
    void streamStarted(); // the short latency, the input purged, the stamps
    void probeStopped(); // no probe, no cable, no measurement; LastError 0
    void readMeasureResult(std::uint16_t cmd = H12Cmd::CmdMeasureResult); // the two results to the callback
    bool beginPoll(); // -6 without a probe; else what the recorder sent, into the store
    void pumpProbe();
    bool decodeEcg(TdvxFuncProbe& out); // one record into `out` (starting from the cached one)
    bool decodeBp(TdvxFuncProbe& out);
    bool decodeOne(TdvxFuncProbe& out);
    // What a driver of the same recorders on another link adds to a decoded record (nothing
    // here): the three measurement words that the recorders with options A bit 20 carry in every
    // ECG record, and the 11-byte frame a blood-pressure record was decoded from.
    virtual void measurementWords(const std::int16_t* words, TdvxFuncProbe& record);
    virtual void bpFrameDecoded(const std::uint8_t* frame, TdvxFuncProbe& record);
    // The probe configuration of the ECG stream that every link shares (rate, scales, channel
    // counts, layout mode, status byte, hardware and option words), and its installation.
    TH12ProbeConfig probeConfigBase() const;
    void configureProbe(const TH12ProbeConfig& config);
    void markNoData(TdvxFuncProbe& out) const;
    bool silent() const; // no data for the probe's time-out
    virtual void onSilence(); // -2 after the link's no-data time, or the end of a running measurement
    // The poll's record: the next one decoded when it is `due`, else the last one marked as
    // repeated, after which the silence is checked. True for a decoded record.
    bool probeRecord(TdvxFuncProbe& r, bool due);
    // The poll's records at `now`: up to `limit` decoded ones, or, when none was decoded, the last
    // record marked as repeated once per sample period since the last call (at most `max`), after
    // which the silence is checked; `more` when more is held or was due. The count of decoded
    // records (the repeated ones not counted).
    int probeSerie(TdvxFuncProbe* blocks, int limit, int max, std::int64_t now, int* count, bool* more);
    TSetupBlock m_probeSetup {};
    std::uint8_t m_probeMode = 0; // the mode flags (set-up byte 1)
    int m_probeChannels = 0; // the cable's channels (12: the leads are derived)
    TH12ProbeConfig m_probeConfig;
    int m_layoutEcg = 0; // ECG and pace values of a decoded record
    int m_layoutPace = 0;
    bool m_probe8000 = false;
    int m_probeScale = 0;
    int m_probeRate = 0;
    int m_probeKind = 0;
    bool m_measuring = false;
    TdvxMeasureCallback m_measureCallback = nullptr;
    std::int64_t m_lastData = 0;
    std::int64_t m_lastCall = 0;
    TdvxFuncProbe m_cached {};
    TH12Probe m_probe;

    // ECG download.
    // The ECG memory into ".pak" (or the memory image ".img" of the card-type models) after
    // `prefix`, unpacked into ".ecg"; `desktop` is the study's set-up as the download uses it.
    void LoadEcg(const std::string& path, const formats::TStudyFilePrefix& prefix, const TdvxDesktopInfo& desktop);
    // The memory header, the recording segments and the start of the read; false when the recorder
    // did not answer or answered another header.
    bool BeginEcgRead(const TdvxDesktopInfo& desktop);
    // The next piece of the memory into `fd`; LastError tells how it went.
    void ReadEcgChunk(int fd);
    void EndEcgRead();
    // The saved memory unpacked into the ".ecg" beside it; false when the unpacker failed.
    bool unpackEcg(const std::string& source, const TdvxDesktopInfo& desktop);
    bool ecgProgress(int kind, int percent); // true without a callback
    TMemoryPieces m_ecgPieces;
    TEventCollector m_ecgEvents; // what the card unpacker reported during the last download
    bool m_downloadComplete = false;
    TdvxProgressCallback m_ecgProgress = nullptr;
    TdvxDeviceInfo m_loadDevice {}; // what the download's files are prefixed with
};

} // namespace DVX
