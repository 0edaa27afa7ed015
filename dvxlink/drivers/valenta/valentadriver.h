#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dvxlink/drivers/valenta/valentaplugin.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/driverclock.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/drivers/transfer/probestore.h"
#include "core/dynlib.h"

// The driver of the other firm's Valenta recorder (model code 243). Its formats and its radio stay
// inside the firm's plug-in (valentaplugin.h), "libqorvalenta8.so" opened by absolute path from a
// folder (the program's library folder by default); without it the driver finds nothing.
//
// Two ways to the recorder:
// - its storage, a removable drive holding the recording file "HOLTER8.mh" (link kind 16): device
//   and set-up records, clearing, and the download, in which the plug-in copies the recording
//   into the study's ".mh8" and hands out its signal, which the driver filters into the ".ecg";
// - Bluetooth at an address from the settings that the plug-in's signal check answers on (link
//   kind 11): device and set-up records and the live probe, whose samples the plug-in delivers
//   from a thread of the driver.
//
// Every wait goes through the clock the driver is given.
namespace DVX {

// The probe's store, filled from the plug-in's thread: 16-byte frames that the driver writes
// itself, the u32 marker 0xAA55AA55 and three i32 samples.
class TValProbe : public TProbeStore
{
public:
    static constexpr std::uint32_t Marker = 0xAA55AA55;
    static constexpr int FrameSize = 16;

    static std::array<std::uint8_t, FrameSize> Frame(const std::array<std::int32_t, 3>& sample);
    // The oldest frame: everything through it is consumed. Without a marker the bytes scanned go
    // but the last 15, which may begin a frame still being written. False when none was found.
    bool NextFrame(std::array<std::int32_t, 3>& sample);
};

class TValDriver final : public TBaseDriver
{
public:
    static constexpr const char* PluginName = "libqorvalenta8.so";
    static constexpr const char* RecordFileName = "HOLTER8.mh";
    static constexpr std::uint8_t ModelCode = 243;
    static constexpr int SignalRate = 250; // of the recording, per channel
    static constexpr int BlockSeconds = 30; // the most the plug-in hands out at once
    static constexpr int ProbeRate = 500;
    static constexpr int NoDataMs = 5000;
    static constexpr std::uint64_t ClearedFileBytes = 0x6000000;
    static constexpr std::size_t ClearWriteBytes = 0x18000;

    // `mountTable` is where the mounted drives are looked up (the process's mount table).
    explicit TValDriver(const std::string& folder = LibraryFolder(), TDriverClock clock = TDriverClock::Monotonic(),
        std::string mountTable = "/proc/self/mountinfo");
    ~TValDriver() override;

    // The first mounted removable volume, in the order of the block devices' names, that passes
    // the memory-card probe and holds the recording file or whose label begins with "HOLTER".
    // Needs the plug-in.
    bool FindDrive();
    // Bluetooth: the addresses of the settings (ReadAddresses) in order, until the plug-in's signal
    // check at one of them brings data. Needs the plug-in's "_CheckSignal".
    bool Open() override;
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void GetRamParams(int* kind, int* size) override;
    // From the drive: the recording file is overwritten with zeros (96 MiB, written through) and
    // deleted. On Bluetooth -6.
    void ClearMemory() override;
    void GetDacParams(double* bp, double* ecg, double* third) override;
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // From the drive only (-6 on Bluetooth; -1 without the plug-in's five recording functions).
    // The plug-in's copy ("<study>.mh8", progress kind 8) and the ".ecg" (kind 2) are written under
    // temporary names and renamed over the study's files when complete; the files replaced keep
    // their backups, and no other file of the study's name is touched. A file that cannot be
    // written ends the download with -3 and progress (2, 0), the study's files as they were; a
    // stop asked by the progress callback keeps what was read, with 0.
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // The probe thread runs the plug-in's signal check until StopProbe; the samples it delivers
    // are handed out at ProbeRate, the held one repeated while none came, -2 after NoDataMs
    // without data.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    // Tells the signal check to end, and waits for it.
    void StopProbe() override;

    // The addresses to try: only where BlueZ answers, every value of the library's settings key
    // whose name begins with "ValBthAddress", read as 8 raw bytes (others are passed over).
    void ReadAddresses();
    std::vector<std::uint64_t> Addresses() const;

    bool PluginLoaded() const { return m_lib.IsOpen(); }
    const std::string& RecordPath() const { return m_recordPath; }
    std::uint32_t Serial() const { return m_serial; }
    bool Probing() const { return m_probing; }

private:
    static int openCallback(const void* record, void* context);
    static int probeCallback(const void* record, void* context);
    static int copyCallback(int percent, void* context);
    bool report(int kind, int percent) const { return !m_progress || m_progress(kind, percent); }
    bool copyRecord(const std::string& study);
    void writeSignal(const std::string& study, std::intptr_t handle);
    bool takeFrame(TdvxFuncProbe* block, std::int64_t now);

    core::DynLib m_lib;
    TDriverClock m_clock;
    std::string m_mountTable;
    std::string m_recordPath;
    std::string m_label; // the drive's volume label
    mutable std::mutex m_addressLock;
    std::vector<std::uint64_t> m_addresses; // guarded by m_addressLock
    TdvxFuncProbe m_held {};
    std::int64_t m_lastData = 0;
    std::int64_t m_lastCall = 0;
    std::int64_t m_nextDue = -1;
    std::int64_t m_msPerSample = 1000 / ProbeRate;
    std::thread m_probeThread;
    TdvxProgressCallback m_progress = nullptr;
    bool m_copyStopped = false;
    std::uint32_t m_serial = 0;
    std::uint64_t m_address = 0;
    int m_calls = 0;
    bool m_found = false;
    bool m_probing = false;
    std::mutex m_probeLock; // the plug-in's thread appends while the caller takes frames
    TValProbe m_probe; // guarded by m_probeLock
    std::atomic<bool> m_stopSignal { false };
};

} // namespace DVX
