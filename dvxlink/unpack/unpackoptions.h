#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "dvxlink/api/callbacks.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxevent.h"

namespace DVX {

class TBaseDriver;

// An event the memory-card unpacker reports on its walk (a recording-segment gap, an event mark);
// `context` is the caller's EventContext, `driver` the options' Driver (may be null).
using TUnpackEventCallback = void (*)(void* context, const TdvxEvent* event, TBaseDriver* driver);

// Reads memory block `block` from the recorder again into `bytes` (PakBlockSize bytes, the block's
// place in the mapped container).
using TBlockReRead = std::function<void(std::uint32_t block, std::uint8_t* bytes)>;

// What the caller of an unpacker chooses; all zero unless set.
struct TUnpackOptions
{
    std::uint8_t InvertAll = 0; // invert every signal channel
    std::uint8_t MergePace = 0; // the auxiliary channels become one channel holding their maximum
    std::uint8_t FilterStage1 = 0; // real-time filter: the 50-Hz notch
    std::uint8_t FilterStage2 = 0; // real-time filter: the smoothing low-pass
    TdvxProgressCallback Progress = nullptr; // kind 5; false stops the walk (a success)
    std::uint32_t InvertMask = 0; // bit c: invert channel c (a merged pacemaker channel: bit C - A)
    TBlockReRead ReRead; // re-reads bad blocks; empty = no re-reads
    // The recorder's description for the ".log" (its ExtraChannels the recorder's first RAM
    // parameter); without it the ".log" holds a zeroed record.
    std::optional<TdvxDeviceInfo> DeviceFacts;
    // The open driver whose device record and set-up the memory-card unpacker writes into the
    // prefixes of its files; null = none (not owned).
    TBaseDriver* Driver = nullptr;
    int AdcOverride = 0; // output bits when not 0
    std::uint8_t UnsignedOutput = 0; // samples offset into the unsigned range
    int PauseCount = 0; // entries used below, at most 16
    int PauseAt[16] = {}; // frames
    int PauseLength[16] = {}; // filler frames to insert
    double Gain = 0; // of the high-pass stage (0 = 1.0)
    double Scale = 0; // used by the memory-card unpacker
    double HighpassCutoff = 0; // Hz; 0 = no high-pass
    std::uint8_t NoFilter = 0; // used by the memory-card unpacker
    TUnpackEventCallback EventCallback = nullptr; // used by the memory-card unpacker
    void* EventContext = nullptr;
};

} // namespace DVX
