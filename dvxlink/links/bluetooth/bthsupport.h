#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dvxlink/kit/foundlist.h"
#include "dvxlink/kit/search.h"
#include "dvxlink/links/bluetooth/bthport.h"
#include "dvxlink/links/serial/comsupport.h"

// The Bluetooth link: finds the paired recorders that BlueZ knows, narrows them to those in range
// during a discovery, connects to one through an RFCOMM socket or an RFCOMM tty bound to it, answers
// the stack's PIN request for that device alone, carries the recorder's framed commands
// (commandframe.h) and keeps a socket alive with a thread that drains its input and sends a
// keep-alive byte.
//
// Linux has one Bluetooth stack, BlueZ (stack 0). The other vendors' stacks (1 to 3, the setting
// "ThirdsBthStacks") have no Linux form: they find no device and offer no port. Stack 4 is any
// serial port the serial link lists as Bluetooth.
//
// Waits poll in short pauses on the connection's clock (the backend's while none is open), so the
// read limits and the narrowing wait are kept on a real link and counted on the emulator's.
//
// Threads: the calls come from one thread at a time, but the device-change target runs on the
// caller's user-interface thread and the discovery's reports on a thread of the backend; both only
// append to the in-range list, under its lock. The socket keep-alive thread shares the socket and
// the atomics below with the caller.
namespace DVX {

// One found device.
struct TBthDevice
{
    std::uint64_t Address = 0; // the 48-bit address, the last written byte least significant
    std::uint32_t ClassOfDevice = 0; // 24 bits
    std::string Name;
    std::uint8_t Stack = 0; // 0 BlueZ, 4 a caller's record reached through any Bluetooth serial port
};

// The class-of-device values of the maker's recorders; a zero entry matches nothing.
inline constexpr std::uint32_t RecorderClasses[5] = { 0x1F00, 0x0918, 0x0904, 0x0900, 0x40424 };

// Whether `classOfDevice` equals one non-zero entry (all 24 bits); a null filter passes everything.
bool ClassPasses(const std::uint32_t* classes, std::uint32_t classOfDevice);

// What a driver sets before connecting.
struct TBthLinkOptions
{
    bool SendWake = false; // the wake byte before every command
    std::uint8_t WakeByte = 0;
    bool UseSockets = false; // stack 0 through an RFCOMM socket instead of a bound tty
    std::uint32_t Mtu = 0; // wanted RFCOMM MTU, clamped into 23..1011; 0 none
    std::uint32_t Baud = 0; // for a serial port; 0 means 115200
    const char* SkipPorts = nullptr; // a port whose description occurs in this text is not tried
    std::uint32_t PortReadTimeout = 0; // ms, for the serial port; 0 keeps the port's value
    std::uint32_t PortWriteTimeout = 0;
};

// What a keep-alive thread sends: the byte, and the milliseconds between two (0 or less: none).
struct TKeepAliveState
{
    std::uint8_t Byte = 0;
    std::int32_t Interval = 0;
};

class TBthSupport final : public TDeviceChangeTarget
{
public:
    // Asks the backend once whether BlueZ and RFCOMM sockets are there.
    explicit TBthSupport(TBthBackend& backend = BthBackend());
    // Ends a discovery, empties the lists and disconnects.
    ~TBthSupport() override;
    TBthSupport(const TBthSupport&) = delete;
    TBthSupport& operator=(const TBthSupport&) = delete;

    bool ApiAvailable() const { return m_api; } // BlueZ answers
    bool SocketsAvailable() const { return m_sockets; } // the kernel offers RFCOMM sockets

    // ---- Discovery ----

    // The search's notification token: only with one set does FindDevices narrow by a discovery.
    void SetNotifyWindow(void* window) { m_notifyWindow = window; }
    // Rebuilds the found list: the paired devices whose class passes `classes` (null: all). With
    // more than one and a notification token set, a discovery of InquiryTimeslot x 1.28 s follows
    // and only the devices reported in range stay (none when none reports).
    void FindDevices(const std::uint32_t* classes);
    // A window message of the host. Only a device-change custom event whose record (at lParam,
    // its size in its first four bytes) is the Bluetooth radio's in-range event of a paired
    // device adds that device to the in-range list; everything else is ignored.
    void HandleDeviceChange(unsigned msg, unsigned wParam, long lParam) override;
    // Moves the first found device into `out`; false when none is left.
    bool NextDevice(TBthDevice* out);
    void ClearDevices();
    std::size_t InRangeCount();

    // ---- Connection ----

    // Disconnects first. Stack 0: needs BlueZ; a pairing agent answers `pin` to the PIN request
    // of this device alone until Disconnect; then a socket with UseSockets, else a bound tty.
    // Stack 4: the serial ports listed as Bluetooth. Disconnected again on failure.
    bool Connect(const TBthDevice& device, const char* pin);
    // Stops the keep-alive, drops the input and closes the socket or the port, unregisters the
    // agent and forgets the PIN.
    void Disconnect();
    bool IsConnected() const { return m_socket != nullptr || m_serial.IsOpen(); }
    void SetLinkOptions(const TBthLinkOptions* options); // UseSockets only when sockets exist
    const TBthLinkOptions& LinkOptions() const { return m_options; }
    const std::string& SkipPorts() const { return m_skipPorts; }
    // The MTU a socket would be given for the wanted value: 0 none, else clamped into 23..1011.
    // RFCOMM sockets on Linux have no MTU option; the value is logged, not set.
    static std::uint32_t ClampedMtu(std::uint32_t mtu);
    void SetReadTimeout(int ms) { m_readTimeout = ms == 0 ? 500 : ms; } // extra ms every read may take
    int ReadTimeout() const { return m_readTimeout; }

    // ---- Exchange ----

    // One framed command: the input dropped, the optional wake byte, the frame, its 4-byte echo
    // and, with answerSize > 0, after latencyMs the answer with its word and CRC. The answer is
    // written only on success.
    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int latencyMs);
    // Polls until n bytes came or n + ReadTimeout ms passed; the count read.
    int Read(void* buffer, int n);
    bool ReadByte(std::uint8_t* out);
    bool WriteByte(std::uint8_t byte);
    int Write(const void* data, int n);
    // Waits at most 1 ms while the keep-alive thread sends its byte; false when it still does.
    bool WriteByteWhenIdle(std::uint8_t byte);
    int PendingInput();
    void DiscardInput();

    // ---- Keep-alive ----

    // Serial port: the port's worker. Socket: a thread that drains more than 4096 waiting bytes
    // down to the newest 2048 and sends the byte every interval (in-band: RFCOMM carries no urgent
    // data). A running thread keeps its state. False without a connection.
    bool StartKeepAlive(const TKeepAliveState* state);
    // Tells the thread to stop and waits for it; it sees the stop within one poll.
    void StopKeepAlive();
    // The byte and interval in use; they may change while the thread runs.
    TKeepAliveState KeepAliveState() const { return { m_keepAliveByte, m_keepAliveInterval }; }
    void SetKeepAliveByte(std::uint8_t byte);
    void SetKeepAliveInterval(int ms);
    bool KeepAliveRunning() const { return m_keepAliveThread.joinable() || m_serial.WorkerRunning(); }

    // The clock of the open connection (the backend's while none is open).
    void Pause(int ms);
    std::int64_t NowMs();

private:
    void findBlueZ(const std::uint32_t* classes, bool inquire);
    void appendInRange(TBthDevice device);
    bool connectSocket(const TBthDevice& device);
    bool connectSerial(const TBthDevice& device);
    std::vector<TComInfo> candidatePorts(const TBthDevice& device);
    void keepAliveThread();
    int receive(void* buffer, int n);

    TBthBackend& m_backend;
    bool m_api = false;
    bool m_sockets = false;
    TFoundList<TBthDevice> m_found;
    TFoundList<TBthDevice> m_inRange;
    void* m_notifyWindow = nullptr;
    std::unique_ptr<TBthDiscovery> m_discovery;
    TComSupport m_serial;
    std::unique_ptr<TBthPort> m_socket;
    TBthLinkOptions m_options;
    std::string m_skipPorts; // owned copy behind m_options.SkipPorts
    std::unique_ptr<TBthAgent> m_agent;
    std::mutex m_pinLock;
    std::string m_pin; // guarded by m_pinLock: the agent asks from the backend's thread
    std::uint64_t m_pinAddress = 0;
    std::thread m_keepAliveThread;
    std::atomic<bool> m_keepAliveStop { true };
    std::atomic<bool> m_busy { false };
    std::atomic<std::uint8_t> m_keepAliveByte { 0 };
    std::atomic<int> m_keepAliveInterval { 0 };
    std::atomic<int> m_readTimeout { 500 };
};

} // namespace DVX
