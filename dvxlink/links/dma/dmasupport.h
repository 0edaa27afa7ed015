#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/serial/comsupport.h"
#include "dvxlink/links/usb/usbport.h"

// The bulk link of the first-generation recorders that speak the two-byte command protocol (a
// command with an echo, no checksum) and deliver their memory in large blocks. One interface over
// two ways of reaching them: an FTDI adapter (mode 1), whose data go in small packets, and a serial
// port at 115200 baud (mode 2). Mode 3, a serial port whose block reads go through a kernel
// driver, has no such driver on Linux: it opens like mode 2, but the bulk driver never opens and
// its block reads return nothing, so its drivers report the driver missing.
//
// FTDI packets, each sent with one write: data = three zero bytes, the length n (1..252), the
// bytes; block request = 4 (or 6: read after a pause), 0, 0x40, 1, the request byte, after which
// the block follows as plain data; the lone byte 0xFF switches the link on at opening, 0xFE off at
// closing.
//
// Every operation in mode 0 does nothing and reports 0 or false. Waits run on the link's clock.
// One thread at a time.
namespace DVX {

class TDmaSupport
{
public:
    TDmaSupport() = default;
    ~TDmaSupport() { Close(); }
    TDmaSupport(const TDmaSupport&) = delete;
    TDmaSupport& operator=(const TDmaSupport&) = delete;

    // Only an FTDI adapter: opened by its location with transfer sizes 0xFFFF, time-outs 300 ms,
    // latency 16 ms, then the link-on byte and 200 ms; mode 1.
    bool OpenFtdi(const TAdapterInfo* adapter);
    // With `bulk`, only a plain port (kind 0); opened at 115200 baud: mode 3 with bulk, else 2.
    bool OpenCom(const TComInfo* port, bool bulk);
    void Close();
    int Mode() const { return m_mode; }

    // The block-read driver of mode 3: none exists here, so it never opens.
    bool OpenBulkDriver();
    void CloseBulkDriver() { }

    void SetLatency(std::uint8_t ms); // mode 1 only
    bool WriteByte(std::uint8_t byte);
    bool ReadByte(std::uint8_t* out);
    // Mode 1: one data packet, only for n up to 252 (else nothing is sent and 0 returned); n when
    // all went out.
    int Write(const void* data, int n);
    int Read(void* buffer, int n);
    int Pending();
    // Everything waiting; false (and `out` empty) when nothing came.
    bool ReadPending(std::vector<std::uint8_t>& out);
    void Purge();
    // A number naming the open device, -1 when closed.
    long long Handle() const;

    // Mode 1: the block request, then n bytes in one read; the bytes read. Modes 2 and 3: 0.
    int BulkRead(void* buffer, int n, bool pause, std::uint8_t requestByte);
    // The command bytes low first; unless flags bit 1 (2), the echo (the high byte, after the low
    // byte's when that is not ':'); the parameters (zeros when `params` is null); after 100 ms the
    // answer, copied only when it came whole.
    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags);
    // The low byte of `bytes`, its echo when the low byte of `echoes` is not 0, a pause of `ms`,
    // the high byte, its echo when `echoes` >= 256, then the answer.
    bool SendByteCommand(std::uint16_t bytes, std::uint16_t echoes, int ms, int answerSize, void* answer);

    // The link's clock.
    void Pause(int ms);
    std::int64_t NowMs();

    TComSupport& Com() { return m_com; }

private:
    bool readAnswer(void* answer, int answerSize);
    bool expectEcho(std::uint8_t wanted);

    std::uint8_t m_mode = 0;
    std::unique_ptr<TUsbPort> m_ftdi;
    TComSupport m_com;
};

} // namespace DVX
