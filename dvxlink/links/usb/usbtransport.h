#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/usb/usbport.h"

// The transports of the USB link: one per adapter kind, each sending the recorder's command frame
// (kit/commandframe.h) its own way over a TUsbPort of the installed backend, checking the CRC echo and the
// answer's CRC, and carrying the raw, control and memory-read packets.
//
// Contract: nothing throws; failures are false or 0. A failed command leaves the caller's answer
// buffer as it was. There are no retries here: the drivers decide on repeats. One thread at a time
// uses a transport.
namespace DVX {

class TUsbTransport
{
public:
    TUsbTransport() = default;
    virtual ~TUsbTransport() = default; // the port closes with the object
    TUsbTransport(const TUsbTransport&) = delete;
    TUsbTransport& operator=(const TUsbTransport&) = delete;

    virtual bool Open(const TAdapterInfo* adapter) = 0;
    virtual void Close() = 0;
    virtual void Reset() {}
    virtual void SetMonitorFlag(bool) {}
    virtual void SetLatency(std::uint8_t) {}
    virtual bool SetLinkActive(bool) { return true; }
    virtual void Purge() {}
    // The bytes waiting in the port's queues (0 without a port).
    virtual int RxPending();
    virtual int TxPending();
    virtual bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) = 0;
    virtual int WriteRaw(const void* data, int size) = 0;
    virtual int ReadRaw(void* buffer, int size) = 0;
    // The control packet: two zero bytes and the value.
    virtual bool SendControl(std::uint8_t value);
    // Sends the memory read request and reads `size` bytes (1029 when `flag` is set and size is
    // 1028); returns the bytes read. `word` 0 asks for the next block, any other value for a repeat.
    int ReadMemoryBlock(void* buffer, int size, std::uint16_t word, bool flag);

    bool HasHandle() const { return m_port != nullptr; }
    // A pause between steps of the protocol, on the port's clock.
    void Pause(int ms)
    {
        if (m_port)
            m_port->Pause(ms);
    }
    // The port's clock in milliseconds (the monotonic clock without a port).
    std::int64_t NowMs() const;

protected:
    // The memory read request (the word, then a zero byte); false when it did not go out.
    virtual bool requestBlock(std::uint16_t word);
    // The `want` bytes of the block after its request; the count read.
    virtual int readBlock(std::uint8_t* out, int want, std::uint16_t word);

    std::unique_ptr<TUsbPort> m_port;
};

// FTDI adapters: each request carries the 3-byte adapter header (init code, reply word).
class TFTDITransport final : public TUsbTransport
{
public:
    ~TFTDITransport() override { Close(); }
    bool Open(const TAdapterInfo* adapter) override;
    void Close() override;
    void Reset() override;
    void SetLatency(std::uint8_t ms) override;
    bool SetLinkActive(bool on) override;
    void Purge() override;
    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) override;
    int WriteRaw(const void* data, int size) override;
    int ReadRaw(void* buffer, int size) override;
    bool SendControl(std::uint8_t value) override;

    static constexpr int ReadTimeoutMs = 600;
    static constexpr int WriteTimeoutMs = 500;

private:
    bool requestBlock(std::uint16_t word) override;
};

// The maker's USB device: the inner frame as it is; the monitor variant takes the link bytes itself.
class TUsb2SpiTransport final : public TUsbTransport
{
public:
    ~TUsb2SpiTransport() override { Close(); }
    bool Open(const TAdapterInfo* adapter) override;
    void Close() override;
    void Reset() override;
    void SetMonitorFlag(bool on) override { m_monitorFlag = on; }
    bool SetLinkActive(bool on) override;
    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) override;
    int WriteRaw(const void* data, int size) override;
    int ReadRaw(void* buffer, int size) override;
    bool SendControl(std::uint8_t value) override;

    bool MonitorFlag() const { return m_monitorFlag; }
    int ReadTimeout() const { return m_readTimeout; }

private:
    bool m_monitorFlag = false;
    int m_readTimeout = 256;
};

// USB-to-SPI bridges, driven by vendor requests; every failed command resets the bridge and
// switches its link off.
class TMcsTransport final : public TUsbTransport
{
public:
    ~TMcsTransport() override { Close(); }
    bool Open(const TAdapterInfo* adapter) override;
    void Close() override;
    void Reset() override;
    bool SetLinkActive(bool on) override;
    int RxPending() override;
    int TxPending() override;
    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) override;
    int WriteRaw(const void* data, int size) override;
    int ReadRaw(void* buffer, int size) override;

    // The bridge number of a name "\\.\Usb2Spi-<n>", or -1.
    static int BridgeNumber(const TAdapterInfo& adapter);

private:
    int readBlock(std::uint8_t* out, int want, std::uint16_t word) override;
    void drain();
    // Reads until `want` bytes are in `out` or `quietMs` pass without data (`firstMs` before the
    // first chunk); bytes beyond `want` are dropped.
    void readUntil(std::vector<std::uint8_t>& out, std::size_t want, int firstMs, int quietMs);
    bool fail();
};

} // namespace DVX
