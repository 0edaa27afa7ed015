#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/serialemulator.h"
#include "dvxlink/links/serial/serialport.h"
#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/usb/usbport.h"

// A recorder emulator for the tests, sitting below the USB transports at byte level: it takes the
// place of the USB backend (adapter listing and open ports) and speaks the recorder's side of the
// frame protocol on each of the three adapter kinds, with faults that a test injects.
//
// Each Write is one USB transfer and is answered at once: the reply bytes wait in the port's
// receive queue. Reads never wait; the emulator knows that nothing more will come.
namespace DVXTEST {

// The recorder behind the adapters.
class TRecorderEmulator
{
public:
    // A command handler: the parameters in, the answer out (its size is the command's answer
    // size; empty for an echo-only reply). No value: the recorder does not answer.
    using Handler = std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>& params)>;
    void On(std::uint16_t cmd, Handler handler) { m_handlers[cmd] = std::move(handler); }
    // A fixed answer to a command.
    void Answer(std::uint16_t cmd, std::vector<std::uint8_t> answer);

    // The bytes of a memory read: `word` 0 for the next transfer, anything else for a repeat; the
    // emulator sends exactly what the function returns.
    std::function<std::vector<std::uint8_t>(std::uint16_t word, int index)> Memory;

    // ---- Faults, each for the next command only ----
    bool CorruptEcho = false;
    bool CorruptAnswerCrc = false;
    bool Stall = false; // no reply at all
    int TruncateReply = -1; // send only this many reply bytes
    // Every write fails and nothing comes back until reconnected.
    bool Disconnected = false;

    // ---- What the recorder saw ----
    struct Frame
    {
        std::uint16_t Cmd = 0;
        std::vector<std::uint8_t> Params;
        std::uint16_t FtdiWord = 0; // the FTDI reply word, 0 on the other kinds
        bool CrcGood = true;
    };
    std::vector<Frame> Frames;
    std::vector<std::uint8_t> Controls;
    std::vector<std::uint8_t> Raw; // FTDI raw writes without their prefix
    std::vector<std::uint16_t> MemoryWords;
    std::vector<bool> LinkBytes; // true = on
    bool LinkOn = false;
    int Transfers = 0; // writes received

    // Raw bytes the recorder sends on its own, `delayMs` after now on the backend's counted clock
    // (progress of a memory clear).
    void SendLater(int delayMs, std::uint8_t byte) { Scheduled.push_back({ (Clock ? Clock->load() : 0) + delayMs, byte }); }
    std::deque<std::pair<int, std::uint8_t>> Scheduled; // ordered by time
    std::atomic<int>* Clock = nullptr; // set by the backend
    int MsPerTransfer = 0; // counted-clock time each write takes
    int ProtocolErrors = 0; // malformed packets

    // The recorder's reply to one inner frame (empty when it does not answer).
    std::vector<std::uint8_t> HandleFrame(const std::vector<std::uint8_t>& frame, std::uint16_t ftdiWord, bool ftdi);
    std::vector<std::uint8_t> HandleMemory(std::uint16_t word);
    void HandleControl(std::uint8_t value) { Controls.push_back(value); }
    void HandleLink(bool on)
    {
        LinkBytes.push_back(on);
        LinkOn = on;
    }

private:
    std::map<std::uint16_t, Handler> m_handlers;
    int m_memoryIndex = 0;
};

// A port on one adapter of the emulator.
class TEmulatorPort final : public DVX::TUsbPort
{
public:
    TEmulatorPort(TRecorderEmulator& recorder, std::uint8_t kind, bool monitor, std::uint8_t initCode, std::atomic<int>* pausedMs)
        : m_recorder(recorder)
        , m_kind(kind)
        , m_monitor(monitor)
        , m_initCode(initCode)
        , m_pausedMs(pausedMs)
    {
    }

    int Write(const void* data, int size, int timeoutMs) override;
    int Read(void* buffer, int size, int timeoutMs) override;
    int RxQueue() override
    {
        deliver();
        return static_cast<int>(m_rx.size());
    }
    int TxQueue() override { return TxStuck; }
    void Purge() override { m_rx.clear(); }
    void SetLatency(std::uint8_t ms) override { Latencies.push_back(ms); }
    bool VendorRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t* answer) override;
    void Pause(int ms) override
    {
        if (m_pausedMs)
            *m_pausedMs += ms;
    }
    std::int64_t NowMs() override { return m_pausedMs ? m_pausedMs->load() : 0; }

    int TxStuck = 0; // bridge: bytes that never leave the transmit queue
    std::vector<std::uint8_t> Latencies;
    std::vector<std::uint8_t> BridgeRequests;

private:
    void take(const std::uint8_t* p, int size);
    void deliver(); // the scheduled bytes that are due
    void queue(const std::vector<std::uint8_t>& bytes) { m_rx.insert(m_rx.end(), bytes.begin(), bytes.end()); }

    TRecorderEmulator& m_recorder;
    std::uint8_t m_kind;
    bool m_monitor;
    std::uint8_t m_initCode;
    std::atomic<int>* m_pausedMs;
    std::deque<std::uint8_t> m_rx;
};

// The USB stack with the emulated recorder behind every listed adapter, or a bulk-link recorder
// behind the FTDI locations that have one in `BulkPeers`.
class TEmulatorBackend final : public DVX::TUsbBackend
{
public:
    explicit TEmulatorBackend(TRecorderEmulator& recorder)
        : m_recorder(recorder)
    {
        recorder.Clock = &PausedMs;
    }

    std::vector<std::uint32_t> Ftdi; // locations listed
    std::vector<DVX::TUsbDeviceEntry> MakerUsb; // devices listed (the backend filters nothing)
    std::vector<int> Bridges; // bridge numbers present
    std::uint8_t ExpectedInitCode = 0x83;
    std::map<std::uint32_t, TSerialPeer*> BulkPeers; // FTDI locations with a bulk-link recorder
    // The counted clock; atomic, because the links' worker threads pause on it too.
    std::atomic<int> PausedMs { 0 };
    TEmulatorBulkPort* LastBulkPort = nullptr; // the bulk port opened last (owned by its link)
    TEmulatorPort* LastPort = nullptr; // the port opened last (owned by its transport)
    std::vector<std::string> Opened; // "ftdi:<loc>", "usb:<path>", "spi:<n>"

    // Lists one adapter of the kind only: 1 FTDI, 2 the maker's USB device, 3 the SPI bridge.
    void AttachOnly(int kind);

    std::vector<std::uint32_t> FtdiLocations() override { return Ftdi; }
    std::unique_ptr<DVX::TUsbPort> OpenFtdi(std::uint32_t location) override;
    std::vector<DVX::TUsbDeviceEntry> MakerDevices(const std::string&) override { return MakerUsb; }
    std::unique_ptr<DVX::TUsbPort> OpenMakerDevice(const std::string& path) override;
    std::unique_ptr<DVX::TUsbPort> OpenBridge(int number) override;

private:
    TRecorderEmulator& m_recorder;
};

// Installs a backend for the lifetime of the object.
class TBackendScope
{
public:
    explicit TBackendScope(DVX::TUsbBackend& backend)
        : m_usb(true)
    {
        DVX::SetUsbBackend(&backend);
    }
    explicit TBackendScope(DVX::TSerialBackend& backend)
        : m_serial(true)
    {
        DVX::SetSerialBackend(&backend);
    }
    explicit TBackendScope(DVX::TBlockDevices& devices)
        : m_block(true)
    {
        DVX::SetBlockDevices(&devices);
    }
    ~TBackendScope()
    {
        if (m_block)
            DVX::SetBlockDevices(nullptr);
        if (m_usb)
            DVX::SetUsbBackend(nullptr);
        if (m_serial)
            DVX::SetSerialBackend(nullptr);
    }
    TBackendScope(const TBackendScope&) = delete;
    TBackendScope& operator=(const TBackendScope&) = delete;

private:
    bool m_usb = false;
    bool m_serial = false;
    bool m_block = false;
};

// Lists the adapters and hands the first to `open` (a driver's OpenAdapter); false when none is
// listed or the open failed.
bool OpenFirstAdapter(const std::function<bool(const DVX::TAdapterInfo&)>& open);

// Helpers for building replies and memory blocks.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v);

} // namespace DVXTEST
