#pragma once

#include <array>
#include <cstdint>

#include <string>

#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/dma/dmasupport.h"
#include "dvxlink/drivers/transfer/probestore.h"

// The driver of the first-generation recorders reached over the bulk link (an FTDI adapter or a
// serial port, with or without bulk reads). It identifies the recorder by the byte 0x5A and
// serves its device description, set-up, clock, supply, converter figures, research code, the
// download of a study and the event table of the last download.
namespace DVX {

class TDmaDriver : public TBaseDriver, protected TProbePolls
{
public:
    TDmaDriver() = default;
    ~TDmaDriver() override;

    // Only an FTDI adapter; true when a first-generation recorder answered (link kind LinkUsb).
    bool OpenFtdi(const TAdapterInfo& adapter);
    // The port with or without bulk reads; without bulk the recorder's leading 0 byte is dropped.
    // Link kind LinkSerialBulk or LinkSerial.
    bool OpenCom(const TComInfo& port, bool bulk);

    bool Open() override; // every adapter, then every port with bulk, then without
    void Close() override;
    // The device export's raw command (two-byte code with its echo); sizes beyond what the
    // recorder's commands carry are refused rather than sent.
    bool SendCommand(
        std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer, std::uint32_t answerSize) override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void SetTime(SYSTEMTIME* time) override;
    int GetPower() override; // hundredths of a volt, mean of four readings
    bool PowerLow() override; // 379 or less
    void GetDacParams(double* a, double* b, double* c) override;
    // The set-up block names a month and a recorded duration above 0.
    bool MemoryFull() override;
    // Erases (through the blood-pressure module on recorders that have one); -2 when the memory
    // still holds a recording afterwards.
    void ClearMemory() override;
    // The 96-byte set-up block S and, when it carries its marker, the 40-byte block T.
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // Writes S and T (dual-module recorders pass them on to their blood-pressure module), then
    // sets the clock to the set-up stamp; -2 when a write went unanswered.
    void PutDesktop(TdvxDesktopInfo* setup) override;
    int ResearchCode() override;
    // The download: the ECG memory into the ".pak" and its unpacking into the ".ecg", then the
    // blood-pressure memory into the ".ad". Each file is written under a temporary name and renamed
    // when complete; the last error is the first failure of either part. The ECG memory comes only
    // in large block reads, which a serial port without them cannot give: the ECG part then ends
    // at once with -4.
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // One 522-byte memory block read again through the byte-wise memory dialogue.
    void ReadBlock(std::uint32_t block, void* buffer) override;
    bool ReadBlockAt(std::uint32_t block, void* buffer); // false when the recorder stopped answering
    // The live probe: an ECG probe (500 Hz) when the set-up records ECG or the recorder records
    // nothing else, else a blood-pressure probe (1000 Hz). The recorder streams 11-byte frames
    // that each poll turns into records; 2000 ms without a frame end a measurement (its results go
    // to the measurement's callback and the probe starts again) or, without one, give -2.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    // A measurement during a blood-pressure probe; a dual-module recorder's ECG probe is turned
    // into one first. Ignored while a measurement runs and during a single-module ECG probe.
    void PressMeasure(TdvxMeasureCallback callback) override;
    void StopProbe() override;
    bool ProbeRunning() const { return m_probeOn; }
    int ProbeRate() const { return m_probeRate; }
    // After a download (tests): the table of pieces that stayed bad.
    const TBadBlockTable& BadTable() const { return m_pieces.BadTable(); }
    // The event marks of the last ECG download; -6 and an empty table before one.
    void GetEventTable(TdvxEvent* events) override;

    std::uint8_t HardwareCode() const { return m_hwCode; }
    std::uint8_t SubVersion() const { return m_subVersion; }
    TDmaSupport& Link() { return m_link; }

private:
    bool identify(TLinkKind kind, bool dropLeadingZero);
    bool command(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags = 0);
    // One byte of a byte-wise dialogue and the recorder's answer to it.
    bool exchange(std::uint8_t byte, std::uint8_t* answer = nullptr);
    // Dual-module recorders switch to their blood-pressure module and back; others do nothing.
    void bpModule(bool enter);
    // The erase command, then its answer bytes until 0xFF or 12000 ms on the link's clock.
    void erase();

    bool progress(int kind, int percent); // true without a callback
    void loadEcg(const std::string& path, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
    void loadBp(const std::string& path, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);
    // One piece of the ECG memory with its tries into the ".pak".
    void readPiece(int fd);

    void beginProbe(int rate);
    void stopEcgStream(); // 'R' twice, 100 ms, 'R' twice
    void pumpProbe() override; // what came, when the store holds less than a frame
    bool takeRecord(TdvxFuncProbe& out) override;
    void silenceCheck() override;
    bool probeOverflow() const override { return m_probe.Overflow(); }
    std::int64_t probeNow() override { return m_link.NowMs(); }

    TDmaSupport m_link;
    std::uint8_t m_hwCode = 0;
    std::uint8_t m_subVersion = 0;
    bool m_downloaded = false;
    TMemoryPieces m_pieces;
    TdvxProgressCallback m_progress = nullptr;

    TUsbProbe m_probe;
    bool m_probeOn = false;
    bool m_ecgProbe = false;
    bool m_measuring = false;
    TdvxMeasureCallback m_measureCallback = nullptr;
    int m_probeRate = 0;
    std::int64_t m_lastData = 0;
};

} // namespace DVX
