#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvxlink/drivers/af3/af3plugin.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/driverclock.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/drivers/transfer/probestore.h"
#include "core/dynlib.h"

// The driver of the AF3 recorders (model code 8). The library never talks to them itself: every
// operation goes through the other firm's plug-in (af3plugin.h), "libtribex.so" opened by absolute
// path from a folder (the program's library folder by default) and looked up function by function
// at each call. Without the plug-in, or without one of its functions, that call fails (-1), so
// every operation fails and Open answers false.
//
// A download writes the plug-in's frames as ".pak" (2 bytes per written channel, at most three,
// after the 1024-byte prefix), then the longest continuous stretch of them as ".ecg"; both are
// written under temporary names and renamed when complete.
namespace DVX {

// The waits of the driver (a 500 ms rest, the probe's 100 ms poll and its 10 s no-data rule).
using TAf3Clock = TDriverClock;

class TAf3Driver final : public TBaseDriver
{
public:
    static constexpr const char* PluginName = "libtribex.so";
    static constexpr int MaxEvents = 64;

    explicit TAf3Driver(const std::string& folder = LibraryFolder(), TAf3Clock clock = TAf3Clock::Monotonic());
    ~TAf3Driver() override;

    bool Open() override;
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void SetTime(SYSTEMTIME* time) override;
    bool MemoryFull() override;
    void ClearMemory() override;
    int GetPower() override;
    bool PowerLow() override;
    void GetDacParams(double* a, double* b, double* c) override;
    void GetDesktop(TdvxDesktopInfo* setup) override;
    void PutDesktop(TdvxDesktopInfo* setup) override;
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // The marks of the last download, the first 64; -6 when it gave no events.
    void GetEventTable(TdvxEvent* events) override;
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void StopProbe() override;

    // A delivered sample as stored: offset by 2047, clamped to 0..4095, then brought to `adcBits`.
    static std::uint16_t StoredSample(std::int16_t sample, int adcBits);
    bool PluginLoaded() const { return m_lib.IsOpen(); }

    struct TEvent
    {
        std::uint32_t Kind = 0; // 1 start of a continuous stretch, 3 a mark
        std::uint32_t Position = 0; // in frames
        SYSTEMTIME Start {}; // kind 1
    };

private:
    template <typename F, typename... A> int call(const char* name, A... args) const
    {
        const auto fn = m_lib.Function<F>(name);
        return fn ? fn(args...) : -1;
    }
    bool readRecordParam(std::uint8_t* block) const;
    int pollEvents(); // the plug-in's new events added to the list; their count
    int pollData(std::vector<std::uint8_t>& data);
    bool probeBlock(TdvxFuncProbe* block);

    core::DynLib m_lib;
    TAf3Clock m_clock;
    std::int32_t m_handle = 0;
    int m_channels = 3;
    int m_frameSize = 10;
    std::uint32_t m_period = 4000000;
    TdvxFuncProbe m_last {};
    std::uint16_t m_probeWord = 0;
    std::uint16_t m_probeRate = 0;
    std::int64_t m_dataTime = 0;
    TProbeStore m_ring;
    std::vector<TEvent> m_events;
};

} // namespace DVX
