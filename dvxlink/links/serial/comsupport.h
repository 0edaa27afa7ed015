#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dvxlink/kit/foundlist.h"
#include "dvxlink/links/serial/serialport.h"

// The serial link: lists the serial ports with a kind for each, opens one at a given rate with the
// settings the recorders need, and reads and writes bytes with time-outs on the port's clock. A
// worker thread may keep the link alive with one byte at a fixed interval and drains an overfull
// input queue meanwhile.
//
// Waits poll in short pauses on the port's clock (TSerialPort::Pause/NowMs), so every time-out is
// kept on a real port and counted, not slept, on the emulator's.
//
// Threads: the port list has its own lock; the keep-alive worker and the caller share the port,
// and the flags and keep-alive settings between them are atomic. Everything else is used by one
// thread at a time.
namespace DVX {

// One listed port.
struct TComInfo
{
    std::string Name; // the tty name
    std::string Path; // "/dev/<name>"
    std::string FriendlyName;
    std::uint8_t Kind = 0; // 0 plain, 1 USB, 2 infrared, 3 Bluetooth (4, the printer spooler's, never)
    std::string HardwareId;
};

// One byte through the link's Read(buffer, n); false when none came. `out` may be null.
template <class Link> bool ReadOneByte(Link& link, std::uint8_t* out)
{
    std::uint8_t byte = 0;
    if (link.Read(&byte, 1) != 1)
        return false;
    if (out)
        *out = byte;
    return true;
}

class TComSupport
{
public:
    TComSupport() = default;
    ~TComSupport(); // stops the worker, closes the port
    TComSupport(const TComSupport&) = delete;
    TComSupport& operator=(const TComSupport&) = delete;

    // Lists the ports present anew, in natural name order; ports on a USB device with the maker's
    // numbers are left out (the USB search serves those recorders).
    void Refresh();
    // Moves the first listed port into `out`; false when none is left.
    bool NextPort(TComInfo* out);
    void ClearPorts();
    // Lists the ports anew and offers each, in order, to `open` until it answers true; the list is
    // cleared afterwards. True when a port was taken.
    bool OpenFirstPort(const std::function<bool(const TComInfo&)>& open);

    // True at once when a port is open. Otherwise opens `path` (see TSerialBackend::Open), sets the
    // time-outs and logs the outcome; false when it cannot be opened.
    bool Open(const std::string& path, int baud);
    // Stops the worker and closes the port (its settings restored, DTR dropped).
    void Close();
    bool IsOpen() const { return m_port != nullptr; }
    int Handle() const { return m_port ? m_port->Handle() : -1; }

    // Read and write time-outs in milliseconds (50 each at first); a 0 keeps the current value.
    // A read of n bytes waits at most n + 1 read time-outs; a write of n bytes n write time-outs.
    void SetTimeouts(int readMs, int writeMs);
    int ReadTimeout() const { return m_readTimeout; }
    int WriteTimeout() const { return m_writeTimeout; }

    // The line on or off, then 10 ms and both queues purged.
    void SetRts(bool on);
    void SetDtr(bool on);

    // Writes the byte and waits for the output queue to empty, at most one write time-out; true
    // when it emptied.
    bool WriteByte(std::uint8_t byte);
    // Waits up to 50 ms while the worker sends its keep-alive byte; false when it is still busy,
    // else WriteByte.
    bool WriteByteGuarded(std::uint8_t byte);
    // Writes n bytes and waits for the output queue to empty, at most n write time-outs; n minus
    // the bytes still queued (0 when nothing could be written).
    int Write(const void* data, int n);
    bool ReadByte(std::uint8_t* out);
    int Read(void* buffer, int n);
    int PendingInput();
    void Purge();

    // Settings: the keep-alive byte in the low byte of the first value, the interval in ms in the
    // second (0 = drain only); null means both 0. True when a worker already runs; false when no
    // port is open or the thread cannot be made.
    bool StartKeepAlive(const std::uint32_t* settings);
    // Tells the worker to stop and waits for it, then clears the keep-alive settings.
    void StopKeepAlive();
    // The keep-alive settings may change while the worker runs.
    void SetKeepAliveByte(std::uint8_t byte) { m_keepAliveByte = byte; }
    void SetKeepAliveInterval(int ms) { m_keepAliveInterval = ms; }
    bool WorkerBusy() const { return m_workerBusy; }
    bool Draining() const { return m_draining; }
    bool WorkerRunning() const { return m_worker.joinable(); }

    // The port's clock (the monotonic clock while closed).
    void Pause(int ms);
    std::int64_t NowMs();

private:
    void worker();
    void setLine(bool (TSerialPort::*set)(bool), bool on);
    bool waitOutputEmpty(std::int64_t ms);

    std::unique_ptr<TSerialPort> m_port;
    std::atomic<int> m_readTimeout { 50 };
    std::atomic<int> m_writeTimeout { 50 };
    TFoundList<TComInfo> m_ports;
    std::thread m_worker;
    std::atomic<bool> m_stopWorker { true };
    std::atomic<bool> m_workerBusy { false };
    std::atomic<bool> m_draining { false };
    std::atomic<std::uint8_t> m_keepAliveByte { 0 };
    std::atomic<int> m_keepAliveInterval { 0 };
};

} // namespace DVX
