#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dvxlink/drivers/bth/bthrecorderlink.h"
#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/links/bluetooth/bthsupport.h"
#include "dvxlink/unpack/pakfile.h"
#include "formats/studyfileprefix.h"

// The driver of the maker's later-generation recorders reached over Bluetooth. They speak the same
// command set as over USB, so the driver is the later-generation driver running over the Bluetooth
// link (TBthRecorderLink): every operation that the two links share is that driver's. What differs
// is the connection (the device's name, the pairing PIN, a reconnect after a failed write), the
// identification, the description's bit map, a few set-up fields, the waits of a memory clear,
// the figures of the blood-pressure recorders, the patient-cable test, the live probe paced by the
// recorder's own rate with a keep-alive byte, and the downloads: only the blood-pressure recorders
// outside the card family give their memory over Bluetooth, by plain memory reads.
//
// Every wait runs on the link's clock. No operation pumps messages.
namespace DVX {

class TBthDriver final : public TH12Driver
{
public:
    TBthDriver();
    ~TBthDriver() override;

    // The maker's recorders call themselves "QOR..." on Bluetooth.
    static bool IsOwnDeviceName(const std::string& name);

    // Connects to `device` (null: an empty record of stack 4) with the recorder PIN of the
    // settings and identifies the recorder: only the later-generation hardware that has Bluetooth
    // is taken. A name that fails IsOwnDeviceName is refused before any connection. On failure the
    // link is disconnected again.
    bool OpenDevice(const TBthDevice* device);
    // Disconnects, waits 3600 ms and opens the kept device again; the last error of the operation
    // it serves is kept. Only while open.
    bool Reconnect();

    bool Open() override; // the first paired recorder in range that opens
    void Close() override;
    void Freeze() override; // nothing to freeze on Bluetooth: the base answer
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    // The clock as over USB, sent a second time when the first attempt failed.
    void SetTime(SYSTEMTIME* time) override;
    // Clears the memory. The clear callback follows the recorder's progress bytes (from 0; 100 at
    // the end). -2 when a recording is still there afterwards.
    void ClearMemory() override;
    // The converter figures; on the blood-pressure recorders also their calibration words.
    void GetDacParams(double* bp, double* ecg, double* third) override;
    bool AusMethodLocked() override;
    // The auscultatory sensor's code (0; 2 = present; plus 4 for the second kind) as the border's
    // flag; AusSensorCode gives the code itself.
    bool ConnectedAusSensor() override;
    int AusSensorCode();
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // Only the blood-pressure recorders outside the card family: ".ad", voice notes and ".acc".
    // Every part runs; the last error is the first failure of any part (0 when all went well), so
    // a file that could not be written whole fails the download. Every other recorder answers -6
    // without a command.
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // The voice notes of a blood-pressure recorder: ".wav" (and the voice container while
    // AudioSections is set).
    void LoadAudioNote(const char* path, TdvxProgressCallback progress) override;
    void GetEventTable(TdvxEvent* events) override; // the base answer
    int ResearchCode() override; // ECG recorders only
    int ConnectedCable() override;

    // The live probe as over USB, with a keep-alive byte instead of the link switch, samples handed
    // out at the recorder's own rate, and on the recorders with options A bit 20 the measurement
    // commanded through the keep-alive byte with its results inside the ECG records.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void PressMeasure(TdvxMeasureCallback callback) override;
    void BreakMeasure() override;
    void StopProbe() override;
    int NoDataTime() const { return m_noDataTime; }
    int Delivered() const { return m_delivered; }
    // A result of three measurement words: the five values, or only the fifth (an error code) when
    // the first word's low 12 bits are all set.
    static TdvxMsrResult ParseMeasureResult(const std::uint16_t (&words)[3]);

    // The download's steps (public for the tests).
    void LoadBpMemory(const std::string& path, const formats::TStudyFilePrefix& prefix);
    void LoadAcc(const std::string& path, const formats::TStudyFilePrefix& prefix, TdvxProgressCallback progress);
    const TBadBlockTable& BadTable() const { return m_badTable; }

    TBthSupport& Bth() { return m_bth; }
    const TBthDevice& Device() const { return m_device; }

private:
    void closeLink() override; // the connection, not the USB link of the base

    // PutDesktop writes as over USB, each block written again once after a reconnect when its write
    // failed: -2 when the repeat fails too.
    bool writeSetupBlocks(const TH12SetupBlocks& blocks) override;
    // A set-up write that failed, sent once more after a reconnect (answered with its own size).
    bool writeAfterReconnect(std::uint16_t cmd, const std::uint8_t* data, int size);
    // A command sent with the link's read limit raised to `readTimeoutMs` for it.
    bool commandWithTimeout(
        std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int readTimeoutMs);
    // A memory piece (0x0035) of `size` bytes at `address`, up to 8 attempts.
    bool readPiece(std::uint32_t address, std::uint8_t* out, int size);
    bool progress(int kind, int percent); // true without a callback

    bool StartEcgProbe(bool restart);
    bool StartBpProbe(int type); // 0 start, 1 with a measurement, 2 restart
    void ReadMeasureResult();
    void restartProbe(); // the stream again after a measurement
    bool pollProbe(); // -6 without a probe; else what came, into the store
    void onSilence() override; // after the recorder's own no-data time; a measurement's end stops the keep-alive
    void startKeepAlive(std::uint8_t byte, int waitBytes);
    void endStream() override; // the recorder's stream stopped and the keep-alive with it
    bool startBpProbe(int mode) override { return StartBpProbe(mode); }
    void takeMeasureResult() override { ReadMeasureResult(); }
    void restartAfterMeasure() override { restartProbe(); }
    void measurementWords(const std::int16_t* words, TdvxFuncProbe& record) override;
    void bpFrameDecoded(const std::uint8_t* frame, TdvxFuncProbe& record) override;
    int periodMs() const { return m_probeRate > 0 ? 1000 / m_probeRate : 1; }

    TBthSupport m_bth;
    TBthRecorderLink m_bthLink { m_bth };
    TBthDevice m_device;
    TdvxProgressCallback m_progress = nullptr;
    TdvxDesktopInfo m_desktopCopy {};
    TBadBlockTable m_badTable;
    bool m_audioSections = false;

    // Live probe.
    bool m_bpIdle = false; // a BP probe of an ECG recorder outside a measurement reads nothing
    bool m_inBlock = false; // the in-record measurement of the options A bit 20 recorders
    bool m_haveFirst = false;
    bool m_haveSecond = false;
    TdvxMsrResult m_results[2] {};
    int m_delivered = 0;
    std::int64_t m_probeStart = 0;
    std::int64_t m_nextDue = 0;
    int m_noDataTime = 2000;
    std::uint64_t m_optionsC = 0;
};

} // namespace DVX
