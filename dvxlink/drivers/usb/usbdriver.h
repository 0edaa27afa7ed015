#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/drivers/transfer/recorderdriver.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/links/usb/usbsupport.h"
#include "dvxlink/drivers/transfer/probestore.h"
#include "dvxlink/unpack/pakfile.h"
#include "formats/studyfileprefix.h"
#include "core/progresspacer.h"

// The driver of the maker's first-generation recorders attached over a USB adapter. It identifies
// the recorder when it opens an adapter and serves the device exports over the USB link: the
// set-up, clock, memory, power and converter figures, the auscultatory lock, the stored
// programmes, the download of a study and the live probe. The screening record, the steady
// components and the patient cable are not offered by these recorders (the base answers).
namespace DVX {

class TUsbDriver : public TRecorderDriver, protected TProbePolls
{
public:
    TUsbDriver()
        : TRecorderDriver(m_port)
    {
    }
    ~TUsbDriver() override;

    // Opens the link on the adapter and identifies the recorder behind it: only first-generation
    // hardware is taken. On failure the link is closed again.
    bool OpenAdapter(const TAdapterInfo& adapter);

    bool Open() override; // the first listed adapter whose recorder identifies
    void GetRamParams(int* a, int* b) override;
    void SetTime(SYSTEMTIME* time) override;
    int GetPower() override;
    bool PowerLow() override;
    void GetDacParams(double* bp, double* ecg, double* third) override;
    void LockAusMethod(bool lock) override;
    bool AusMethodLocked() override;
    // The sensor code (0; 2 = sensor present, plus 4 with its second bit) as the border's flag.
    bool ConnectedAusSensor() override;
    int AusSensorCode(); // the code itself
    void GetCustomProfile(int index, TdvxCustomProfile* profile) override;
    void PutCustomProfile(int index, TdvxCustomProfile* profile) override;
    int ResearchCode() override;
    void GetDesktop(TdvxDesktopInfo* setup) override;
    void PutDesktop(TdvxDesktopInfo* setup) override;
    void ClearMemory() override;

    // The download: ".pak" and ".ecg", ".acc"/".reo", ".ad", the voice notes. Every step runs; the
    // last error is the first failure of any step (0 when all went well). Every file is written
    // under a temporary name and renamed when complete, so a failed or cancelled step leaves
    // nothing half-written under a study file's name.
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // One 522-byte memory block read again (nothing on hardware that cannot address blocks).
    void ReadBlock(std::uint32_t block, void* buffer) override;
    bool ReadBlockAt(std::uint32_t block, void* buffer); // false when the recorder did not answer
    void LoadAudioNote(const char* path, TdvxProgressCallback progress) override;
    // The event marks of the last finished ECG download, then the recording pause.
    void GetEventTable(TdvxEvent* events) override;

    void LoadEcg(const std::string& path, const formats::TStudyFilePrefix& prefix, const TdvxDesktopInfo& desktop);
    void LoadBpMemory(const std::string& path, const formats::TStudyFilePrefix& prefix);
    void LoadAccReo(const std::string& path, const formats::TStudyFilePrefix& prefix, bool packed);

    // After an ECG download (tests): the table of blocks that stayed bad, the pause found.
    const TBadBlockTable& BadTable() const { return m_pieces.BadTable(); }
    int PauseAt() const { return m_pauseAt; }
    int PauseLength() const { return m_pauseLength; }

    // The live probe: the recorder streams short frames that each poll turns into records.
    // Recorders with fast commands (and hardware 100) use the newer streaming commands.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void PressMeasure(TdvxMeasureCallback callback) override;
    void BreakMeasure() override;
    bool BreakSupported() override;
    void StopProbe() override;
    bool ProbeRunning() const { return m_streamOn; }
    int ProbeRate() const { return m_probeRate; }

    std::uint8_t HardwareCode() const { return m_hardwareCode; }
    std::uint8_t Firmware1() const { return m_firmware1; }
    std::uint8_t Firmware2() const { return m_firmware2; }
    std::uint8_t DeviceFlags() const { return m_deviceFlags; }
    std::uint64_t Capabilities() const { return m_capabilities; }
    TUsbSupport& Link() { return m_link; }

protected:
    // The skeleton's parts: the probe that Close stops, the description from the identification
    // (hardware code, flags byte, capabilities) and from the parameter block.
    bool probeActive() const override { return m_streamOn; }
    void closeLink() override { m_link.Close(); }
    void describeRecorder(TdvxDeviceInfo& info) override;
    void takeParamsBlock(std::span<const std::uint8_t, 16> params, TdvxDeviceInfo& info) override;

    // The blood-pressure module of dual-module hardware on or off, with its settling pause.
    bool bpMode(bool on);
    // The start command of a memory read: {u32 count, 0, area}.
    bool startRead(std::uint32_t count, std::uint8_t area);
    // GetDesktop's repair of a start date that the recorder's clock got wrong.
    void repairStart(TdvxDesktopInfo& setup);

    TUsbSupport m_link;
    TUsbRecorderLink m_port { m_link }; // the link's clock and waits
    std::uint8_t m_hardwareCode = 0;
    std::uint8_t m_firmware1 = 0;
    std::uint8_t m_firmware2 = 0;
    std::uint8_t m_deviceFlags = 0;
    std::uint64_t m_capabilities = 0;

    // Download state.
    bool progress(int kind, int percent); // true without a callback
    // The pace of a download loop's reports, on the link's clock: none in the first interval.
    core::ProgressPacer progressPace() const;
    // Reports `done` of `count` as a percentage when a callback is set and a report is due; false
    // when the callback stopped the download.
    bool pacedProgress(core::ProgressPacer& pace, int kind, std::uint64_t done, std::uint64_t count);
    void readRequest(int fd);
    TdvxProgressCallback m_progress = nullptr;
    TdvxDesktopInfo m_desktopCopy {};
    TMemoryPieces m_pieces;
    bool m_downloadDone = false; // the event table belongs to a finished download
    int m_pauseAt = 0;
    int m_pauseLength = 0;
    bool m_audioSections = false;

    // Probe state.
    bool startStream(bool fresh, bool measure); // the newer regime's start
    // The stream command sent, the store emptied and the link set for streaming; false (-2) when
    // the command did not go out.
    bool beginStream(std::uint16_t cmd);
    bool takeRecord(TdvxFuncProbe& out) override; // one frame of the store as a record
    void pumpProbe() override; // what came into the store
    void silenceCheck() override;
    bool probeOverflow() const override { return m_probe.Overflow(); }
    std::int64_t probeNow() override { return nowMs(); }
    void fetchResult();
    void resetProbeLink();
    void stopStream();
    TUsbProbe m_probe;
    bool m_streamOn = false;
    bool m_fastProbe = false;
    bool m_measuring = false;
    TdvxMeasureCallback m_measureCallback = nullptr;
    std::array<std::uint8_t, 96> m_probeSetup {};
    bool m_ecgProbe = false; // older regime: the set-up records ECG
    bool m_bpProbe = false; // older regime: a dual-module recorder streams from its BP module
    bool m_ecgOn = false; // newer regime
    std::uint8_t m_bpOn = 0; // newer regime: the BP method bits
    int m_ecgOffset = 0;
    int m_probeRate = 0;
    std::int64_t m_lastData = 0;
};

} // namespace DVX
