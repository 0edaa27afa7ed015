#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dvxlink/links/bluetooth/bthport.h"
#include "dvxlink/links/serialemulator.h"
#include "dvxlink/links/usbemulator.h"

// The emulator's Bluetooth side: BlueZ with its paired devices, in-range reports and PIN
// requests, and connections whose recorder is the USB emulator's TRecorderEmulator, so that every
// command handler of the recorder serves Bluetooth too. Bluetooth has no link byte and no adapter
// header: the recorder's link is on from the start and takes the bare frames.
namespace DVXTEST {

// The recorder's end of a Bluetooth connection: one write is one frame, answered at once; a write
// of one byte is a wake or keep-alive byte, which the recorder notes and does not answer.
class TBthRecorderLink
{
public:
    explicit TBthRecorderLink(TRecorderEmulator& recorder)
        : m_recorder(recorder)
    {
        recorder.LinkOn = true;
    }
    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes);

    std::vector<std::uint8_t> LoneBytes;

private:
    TRecorderEmulator& m_recorder;
};

// A bound /dev/rfcommN of the serial emulator with the recorder behind it.
class TBthSerialPeer final : public TSerialPeer
{
public:
    explicit TBthSerialPeer(TRecorderEmulator& recorder)
        : Link(recorder)
    {
    }
    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override { return Link.Take(bytes); }

    TBthRecorderLink Link;
};

// A connected socket of the emulator; its waits are counted on the backend's clock.
class TEmulatorBthPort final : public DVX::TBthPort
{
public:
    TEmulatorBthPort(TRecorderEmulator& recorder, std::atomic<int>* clock)
        : Link(recorder)
        , m_clock(clock)
    {
    }

    int Send(const void* data, int size) override;
    int Receive(void* buffer, int size) override;
    int Pending() override;
    void Pause(int ms) override { *m_clock += ms; }
    std::int64_t NowMs() override { return *m_clock; }

    // Bytes the recorder sends on its own.
    void Inject(const std::vector<std::uint8_t>& bytes);

    TBthRecorderLink Link; // use it while no keep-alive thread runs
    bool PendingFails = false;

private:
    std::mutex m_lock;
    std::atomic<int>* m_clock;
    std::deque<std::uint8_t> m_rx;
};

// BlueZ of the emulator.
class TEmulatorBthBackend final : public DVX::TBthBackend
{
public:
    explicit TEmulatorBthBackend(TRecorderEmulator& recorder)
        : m_recorder(recorder)
    {
    }

    bool Api = true;
    bool Sockets = true;
    std::vector<DVX::TBthDeviceEntry> Known;
    // A device that reports in range `AtMs` after the discovery started.
    struct Report
    {
        int AtMs = 0;
        DVX::TBthDeviceEntry Device;
    };
    std::vector<Report> Reports;
    bool DiscoveryFails = false;
    int Discoveries = 0;
    int DiscoveryEndedAt = -1; // the clock when the last discovery ended
    std::vector<DVX::TRfcommBinding> Bindings;
    int ConnectError = 0; // not 0: every socket connection fails with it
    int SocketFd = -1; // not -1: the next connection is this real socket (taken over)
    std::vector<std::uint64_t> Connected; // addresses, in order
    TEmulatorBthPort* LastPort = nullptr; // owned by the link
    std::atomic<int> PausedMs { 0 };
    std::function<void(int nowMs)> OnPause; // called after each pause of the discovery clock

    // The stack asks the registered agent for the PIN of `address`; nullopt: refused or no agent.
    std::optional<std::string> RequestPin(std::uint64_t address);
    bool AgentRegistered() const { return static_cast<bool>(m_pinFor); }

    bool ApiAvailable() override { return Api; }
    bool SocketsAvailable() override { return Sockets; }
    std::vector<DVX::TBthDeviceEntry> Devices() override { return Known; }
    std::unique_ptr<DVX::TBthDiscovery> StartDiscovery(InRangeReport report) override;
    std::unique_ptr<DVX::TBthAgent> RegisterAgent(PinSource pinFor) override;
    std::unique_ptr<DVX::TBthPort> ConnectRfcomm(std::uint64_t address, int* error) override;
    std::vector<DVX::TRfcommBinding> RfcommBindings() override { return Bindings; }
    // A pause is when the due in-range reports arrive.
    void Pause(int ms) override;
    std::int64_t NowMs() override { return PausedMs; }

private:
    class Discovery;
    class Agent;

    TRecorderEmulator& m_recorder;
    InRangeReport m_report;
    int m_discoveryStart = 0;
    std::size_t m_reported = 0;
    PinSource m_pinFor;
};

// The host's device-change record of the radio's in-range event (class 0x0918), as the program
// forwards it to the dispatch export: its pointer is the message's lParam.
std::vector<std::uint8_t> InRangeRecord(std::uint64_t address, std::uint32_t flags, const char* name);

// Installs a Bluetooth backend for the lifetime of the object.
class TBthBackendScope
{
public:
    explicit TBthBackendScope(DVX::TBthBackend& backend) { DVX::SetBthBackend(&backend); }
    ~TBthBackendScope() { DVX::SetBthBackend(nullptr); }
    TBthBackendScope(const TBthBackendScope&) = delete;
    TBthBackendScope& operator=(const TBthBackendScope&) = delete;
};

} // namespace DVXTEST
