#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "dvxlink/links/bthemulator.h"
#include "dvxlink/links/h12emulator.h"

// The later-generation recorder behind the emulator's Bluetooth backend: the Bluetooth-only
// commands (option set A of the blood-pressure recorders, the sensor states, the smart cable's
// placements, the memory header and the plain memory reads of the blood-pressure, motion and voice
// memories, the end of a voice read) beside TH12Recorder's, and a backend whose connections hand out
// the bytes the recorder sends on its own when they are due on the counted clock, keep the
// keep-alive bytes apart, and let the link's keep-alive thread run without moving that clock.
namespace DVXTEST {

class TBthH12Recorder
{
public:
    using Bytes = std::vector<std::uint8_t>;

    TBthH12Recorder(TRecorderEmulator& emulator, TH12Recorder& h12);

    // The auscultatory sensor: 0x183A byte 0 on the blood-pressure recorders of generation 4,
    // 0x413A on the C0 series.
    std::uint8_t SensorState = 0;
    std::uint8_t C0SensorState = 0;
    std::uint16_t CablePlacements = 0; // 0x35A5
    bool FailOptionsB = false; // 0x933A is not answered

    // The memory header (0x6353): the marker, the u16 at 2 (voice notes: 0xFFFF none) and 4, the u32 at 6
    // (the motion memory: blank none) and the u32 at 16 (the blood-pressure memory's size).
    std::uint16_t HeaderMarker = 0x63AC;
    std::uint16_t VoiceWord = 0xFFFF; // also the study word every voice block carries at 1018
    std::uint16_t VoiceBlocks = 0; // the u16 at 4
    std::uint32_t MotionWord = 0xFFFFFFFF;
    Bytes BpMemory; // from address 0; its size goes into the header unless BpSize says otherwise
    std::int64_t BpSize = -1;
    Bytes MotionMemory; // from 0x1000100
    Bytes VoiceMemory; // from 0x800000
    // Pieces (by start address) that fail this many more times before they are answered; -1 never.
    std::map<std::uint32_t, int> FailingPieces;

    // What the recorder was asked: each memory read's address and length.
    struct Piece
    {
        std::uint32_t Address;
        std::uint16_t Length;
    };
    std::vector<Piece> Pieces;
    int VoiceEnds = 0; // 0x0136 seen

private:
    std::optional<Bytes> read(const Bytes& params);
    TH12Recorder& m_h12;
};

// A connection of the backend below: the recorder's scheduled bytes arrive when due, the writes of
// the caller and of the keep-alive thread reach the recorder one at a time, and the keep-alive
// thread's pauses sleep for real instead of counting.
class TBthScheduledPort final : public DVX::TBthPort
{
public:
    TBthScheduledPort(std::unique_ptr<DVX::TBthPort> inner, TEmulatorBthPort* emulated, TRecorderEmulator& recorder,
        std::atomic<int>& clock);

    int Send(const void* data, int size) override;
    int Receive(void* buffer, int size) override;
    int Pending() override;
    void Pause(int ms) override;
    std::int64_t NowMs() override { return m_clock; }

    // Bytes the recorder sends on its own `delayMs` from now (safe while the keep-alive thread runs).
    void SendLater(int delayMs, const std::vector<std::uint8_t>& bytes);
    // The single bytes the recorder received (keep-alive and control bytes), in order.
    std::vector<std::uint8_t> LoneBytes();

private:
    void deliver();
    std::unique_ptr<DVX::TBthPort> m_inner;
    TEmulatorBthPort* m_emulated;
    TRecorderEmulator& m_recorder;
    std::atomic<int>& m_clock;
    std::thread::id m_owner;
    std::mutex m_lock;
};

// The emulator's BlueZ (TEmulatorBthBackend) with its connections wrapped as above.
class TBthScheduledBackend final : public DVX::TBthBackend
{
public:
    TBthScheduledBackend(TEmulatorBthBackend& inner, TRecorderEmulator& recorder)
        : m_inner(inner)
        , m_recorder(recorder)
    {
        recorder.Clock = &inner.PausedMs;
    }

    TBthScheduledPort* LastPort = nullptr; // owned by the link

    bool ApiAvailable() override { return m_inner.ApiAvailable(); }
    bool SocketsAvailable() override { return m_inner.SocketsAvailable(); }
    std::vector<DVX::TBthDeviceEntry> Devices() override { return m_inner.Devices(); }
    std::unique_ptr<DVX::TBthDiscovery> StartDiscovery(InRangeReport report) override
    {
        return m_inner.StartDiscovery(std::move(report));
    }
    std::unique_ptr<DVX::TBthAgent> RegisterAgent(PinSource pinFor) override
    {
        return m_inner.RegisterAgent(std::move(pinFor));
    }
    std::unique_ptr<DVX::TBthPort> ConnectRfcomm(std::uint64_t address, int* error) override;
    std::vector<DVX::TRfcommBinding> RfcommBindings() override { return m_inner.RfcommBindings(); }
    void Pause(int ms) override { m_inner.Pause(ms); }
    std::int64_t NowMs() override { return m_inner.NowMs(); }

private:
    TEmulatorBthBackend& m_inner;
    TRecorderEmulator& m_recorder;
};

} // namespace DVXTEST
