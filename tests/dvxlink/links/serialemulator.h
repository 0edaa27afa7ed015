#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dvxlink/links/serial/serialport.h"
#include "dvxlink/links/usb/usbport.h"

// The emulator's serial side and its bulk-link recorder. A serial port of the emulator hands each
// write to a byte-level peer at once and queues the peer's reply, so reads never wait; the time a
// read waits in vain, and every pause, is counted on the backend's clock. The port may be used by
// the caller and a keep-alive worker at once.
namespace DVXTEST {

// The recorder behind one serial line or one FTDI bulk link.
class TSerialPeer
{
public:
    virtual ~TSerialPeer() = default;
    // The bytes the host sent in one write; the recorder's reply.
    virtual std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) = 0;
    // FTDI bulk link: a block request (the request byte, read after a pause); the block sent.
    virtual std::vector<std::uint8_t> Block(std::uint8_t /*request*/, bool /*pause*/) { return {}; }
    // FTDI bulk link: the lone link byte, 0xFF on, 0xFE off.
    virtual void Link(bool /*on*/) { }
};

// The first-generation bulk-link recorder: two-byte commands, low byte first, echoed (the high byte
// alone after a ':' low byte, else both), then the command's parameters and its answer.
class TBulkLinkPeer final : public TSerialPeer
{
public:
    struct Command
    {
        int ParamSize = 0;
        std::vector<std::uint8_t> Answer;
    };
    std::map<std::uint16_t, Command> Commands;
    bool EchoEach = false; // every byte echoed at once (the byte commands)
    bool WrongEcho = false; // the next echo is off by one
    std::function<std::vector<std::uint8_t>(std::uint8_t request, bool pause)> Blocks;

    std::vector<std::uint8_t> Received; // every byte, in order
    std::vector<std::uint16_t> Seen; // the commands
    std::vector<std::vector<std::uint8_t>> Params;
    std::vector<std::pair<std::uint8_t, bool>> BlockRequests;
    std::vector<bool> LinkBytes;

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> Block(std::uint8_t request, bool pause) override;
    void Link(bool on) override { LinkBytes.push_back(on); }

private:
    std::uint8_t echo(std::uint8_t byte);
    int m_state = 0;
    std::uint8_t m_low = 0;
    std::uint16_t m_cmd = 0;
    std::vector<std::uint8_t> m_params;
};

// A serial port of the emulator.
class TEmulatorSerialPort final : public DVX::TSerialPort
{
public:
    TEmulatorSerialPort(TSerialPeer* peer, std::atomic<int>* clock, int handle)
        : m_peer(peer)
        , m_clock(clock)
        , m_handle(handle)
    {
    }
    ~TEmulatorSerialPort() override;

    int Write(const void* data, int size) override;
    int Read(void* buffer, int size, int timeoutMs) override;
    int InQueue() override;
    int OutQueue() override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    void Purge() override;
    int Handle() const override { return m_handle; }
    void Pause(int ms) override { *m_clock += ms; }
    std::int64_t NowMs() override { return *m_clock; }

    // Bytes the recorder sends on its own.
    void Inject(const std::vector<std::uint8_t>& bytes);

    // ---- What the port saw (read them while no worker runs) ----
    std::vector<std::string> Lines; // "DTR 1", "RTS 0", ... in order
    int Purges = 0;
    std::atomic<int> QueueQueries { 0 }; // input and output queue queries
    std::atomic<int> BytesRead { 0 };
    std::atomic<int> TxStuck { 0 }; // bytes that never leave the output queue
    bool* ClosedFlag = nullptr; // set to true when the port object goes

private:
    std::mutex m_lock;
    TSerialPeer* m_peer;
    std::atomic<int>* m_clock;
    int m_handle;
    std::deque<std::uint8_t> m_rx;
};

// The serial ports of the emulator: the listing is what the test puts in `Listed`; a path with a
// peer in `Peers` opens.
class TEmulatorSerialBackend final : public DVX::TSerialBackend
{
public:
    std::vector<DVX::TSerialPortEntry> Listed;
    std::map<std::string, TSerialPeer*> Peers;
    std::atomic<int> PausedMs { 0 };
    std::vector<std::string> Opened; // "<path>@<baud>"
    TEmulatorSerialPort* LastPort = nullptr; // owned by the link
    bool LastPortClosed = false;

    std::vector<DVX::TSerialPortEntry> Ports() override { return Listed; }
    std::unique_ptr<DVX::TSerialPort> Open(const std::string& path, int baud, int* error) override;
};

// The FTDI side of a bulk link: 4-byte data packets, the 5-byte block request and the lone link
// bytes, over a TUsbPort of the emulator's USB backend.
class TEmulatorBulkPort final : public DVX::TUsbPort
{
public:
    TEmulatorBulkPort(TSerialPeer& peer, std::atomic<int>* clock)
        : m_peer(peer)
        , m_clock(clock)
    {
    }

    int Write(const void* data, int size, int timeoutMs) override;
    int Read(void* buffer, int size, int timeoutMs) override;
    int RxQueue() override { return static_cast<int>(m_rx.size()); }
    int TxQueue() override { return 0; }
    void Purge() override
    {
        ++Purges;
        m_rx.clear();
    }
    void SetLatency(std::uint8_t ms) override { Latency = ms; }
    void SetTransferSizes(int in, int out) override { TransferSizes = { in, out }; }
    void SetTimeouts(int readMs, int writeMs) override { Timeouts = { readMs, writeMs }; }
    void Pause(int ms) override { *m_clock += ms; }
    std::int64_t NowMs() override { return *m_clock; }

    std::vector<std::vector<std::uint8_t>> Writes; // every write as it came
    std::pair<int, int> TransferSizes { 0, 0 };
    std::pair<int, int> Timeouts { 0, 0 };
    int Latency = 0;
    int Purges = 0;

private:
    void queue(const std::vector<std::uint8_t>& bytes) { m_rx.insert(m_rx.end(), bytes.begin(), bytes.end()); }
    TSerialPeer& m_peer;
    std::atomic<int>* m_clock;
    std::deque<std::uint8_t> m_rx;
};

} // namespace DVXTEST
