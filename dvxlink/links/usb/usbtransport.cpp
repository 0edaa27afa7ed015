/*
 * Carries command frames, raw bytes and memory-block reads over three kinds of adapter, each with
 * its own framing, time-outs and recovery. SendCommand sends a frame in one write, compares the
 * first four reply bytes with the CRC of that frame, and only then checks the rest and hands over
 * the answer. FTDI requests carry a three-byte prefix, the maker's device takes the bare frame,
 * and a bridge has its queues polled through vendor requests. ReadMemoryBlock is shared: it calls
 * requestBlock and readBlock, which a transport overrides where its framing or timing differs.
 * Each transport owns its port from Open to Close, and SendCommand, WriteRaw and ReadRaw give
 * false or 0 without one.
 */
#include "dvxlink/links/usb/usbtransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/kit/perfcounter.h"
#include "dvxlink/kit/commandframe.h"

namespace DVX {

namespace {

// Whole milliseconds, rounded down, so a limit of 64 is reached only after 64 full milliseconds.
std::int64_t elapsedMs(std::int64_t start)
{
    return (PerfCounterNow() - start) / PerfTicksPerMs();
}

const char* verdict(bool ok)
{
    return ok ? "SUCCESS" : "FAIL";
}

std::uint8_t initCode()
{
    return Dispatch().FtdiInitCode();
}

} // namespace

// The source of the time can change when a port is opened or closed, so a start time should not be
// carried across either.
std::int64_t TUsbTransport::NowMs() const
{
    return m_port ? m_port->NowMs() : SteadyNowMs();
}

int TUsbTransport::RxPending()
{
    return m_port ? std::max(m_port->RxQueue(), 0) : 0;
}

int TUsbTransport::TxPending()
{
    return m_port ? std::max(m_port->TxQueue(), 0) : 0;
}

bool TUsbTransport::SendControl(std::uint8_t value)
{
    const std::uint8_t packet[3] = { 0, 0, value };
    return WriteRaw(packet, 3) == 3;
}

int TUsbTransport::ReadMemoryBlock(void* buffer, int size, std::uint16_t word, bool flag)
{
    if (!m_port || !buffer || size <= 0 || !requestBlock(word))
        return 0;
    // With the flag set, a request for 1028 bytes reads 1029, so the caller's buffer must then
    // have room for one byte more than `size`.
    const int want = (flag && size == 1028) ? 1029 : size;
    return readBlock(static_cast<std::uint8_t*>(buffer), want, word);
}

bool TUsbTransport::requestBlock(std::uint16_t word)
{
    // The word goes out low byte first: 0x0123 is sent as 23 01 00.
    const std::uint8_t request[3] = { static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), 0x00 };
    return WriteRaw(request, 3) == 3;
}

int TUsbTransport::readBlock(std::uint8_t* out, int want, std::uint16_t)
{
    return ReadRaw(out, want);
}

// ---- FTDI ----

bool TFTDITransport::Open(const TAdapterInfo* adapter)
{
    Close();
    if (!adapter)
        return false;
    // Zero counts as not set; a code that was set earlier is kept.
    if (Dispatch().FtdiInitCode() == 0)
        Dispatch().SetFtdiInitCode(0x83);
    m_port = UsbBackend().OpenFtdi(FtdiLocation(*adapter));
    if (!m_port)
        return false;
    m_port->SetTransferSizes(65536, 65536);
    m_port->SetLatency(16);
    m_port->SetTimeouts(ReadTimeoutMs, WriteTimeoutMs);
    m_port->Purge();
    return true;
}

void TFTDITransport::Close()
{
    m_port.reset();
}

void TFTDITransport::Reset()
{
    if (!m_port)
        return;
    m_port->ResetBegin();
    Purge();
    m_port->ResetEnd();
}

void TFTDITransport::SetLatency(std::uint8_t ms)
{
    if (m_port)
        m_port->SetLatency(ms);
}

bool TFTDITransport::SetLinkActive(bool on)
{
    if (!m_port)
        return false;
    const std::uint8_t byte = on ? 0xFF : 0xFE;
    // Written straight to the port because WriteRaw would put the three-byte prefix in front. The
    // pause that follows is made whether or not the write succeeded.
    const bool written = m_port->Write(&byte, 1, WriteTimeoutMs) == 1;
    m_port->Pause(on ? 200 : 64);
    return written;
}

void TFTDITransport::Purge()
{
    if (!m_port)
        return;
    // Reads the waiting bytes off before the port's own purge. Only the reported number is asked
    // for, so the read has no need to wait for more.
    if (const int pending = RxPending(); pending > 0) {
        std::vector<std::uint8_t> drop(static_cast<std::size_t>(pending));
        m_port->Read(drop.data(), pending, ReadTimeoutMs);
    }
    m_port->Purge();
}

bool TFTDITransport::SendCommand(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    Log("%t FTDI.SendCommand %04X: paramSize %d bytes, answerSize %d bytes, flags %X", cmd, paramSize, answerSize, flags);
    if (!m_port)
        return false;
    const auto frame = BuildCommandFrame(cmd, params, paramSize);
    const std::uint32_t crc = FrameCrc(frame);
    const std::uint16_t word = FtdiReplyWord(answerSize, flags);
    // The prefix is the init code and the reply word, low byte first. It shares one buffer with
    // the frame because one Write is one USB transfer.
    std::vector<std::uint8_t> request { initCode(), static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8) };
    request.insert(request.end(), frame.begin(), frame.end());

    // Without this, leftovers of an earlier reply would be read as the echo of this command.
    Purge();
    const int sent = m_port->Write(request.data(), static_cast<int>(request.size()), WriteTimeoutMs);
    Log("%t FTDI.SendCommand %04X: transmited %d from %d bytes", cmd, sent, static_cast<int>(request.size()));
    if (sent != static_cast<int>(request.size())) {
        Log("%t FTDI.SendCommand %04X: %s", cmd, verdict(false));
        return false;
    }
    if (flags & UsbFlagSendOnly) {
        Log("%t FTDI.SendCommand %04X: %s", cmd, verdict(true));
        return true;
    }

    const int length = ReplyLength(answerSize);
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(length), 0);
    // Asks for the whole reply at once. A short result is not yet a failure: four bytes are enough
    // to judge the echo, and the loop below fetches the rest.
    int got = std::max(m_port->Read(reply.data(), length, ReadTimeoutMs), 0);
    Log("%t FTDI.SendCommand %04X: received %d from %d bytes", cmd, got, length);
    const std::uint32_t echo = got >= 4 ? FrameCrc(std::span(reply.data(), 4)) : 0;
    Log("%t FTDI.SendCommand %04X: returned CRC %08X, estimated %08X", cmd, echo, crc);
    bool ok = got >= 4 && EchoMatches(reply, crc);
    if (ok && answerSize > 0) {
        const std::int64_t start = PerfCounterNow();
        while (got < length) {
            // The 64 ms cover all further reads together, not each one: if 20 ms have gone, the
            // next read may wait 44. An empty read that returns early does not end the loop before
            // that time is up.
            const int left = static_cast<int>(64 - elapsedMs(start));
            if (left <= 0)
                break;
            const int more = std::max(m_port->Read(reply.data() + got, length - got, left), 0);
            got += more;
            Log("%t FTDI.SendCommand %04X: more received %d from %d bytes", cmd, got, length);
            if (more == 0 && elapsedMs(start) >= 64)
                break;
        }
        // The answer is taken only from a complete reply. The two CRC values computed after this
        // serve the log and do not change the result.
        ok = got == length && TakeAnswer(reply, answerSize, answer);
        const std::uint32_t received = FrameCrc(reply);
        // The sum covers the u16 and the answer, leaving out the 4 echo bytes before them and the
        // CRC behind them.
        const std::uint32_t calculated = got == length ? Crc32(std::span(reply.data() + 4, static_cast<std::size_t>(answerSize) + 2)) : 0;
        Log("%t FTDI.SendCommand %04X: received CRC %08X, calculated %08X", cmd, received, calculated);
    }
    Log("%t FTDI.SendCommand %04X: %s", cmd, verdict(ok));
    return ok;
}

// The returned count includes the three prefix bytes: 10 bytes of data written in full give 13.
// With null data the prefix is sent alone.
int TFTDITransport::WriteRaw(const void* data, int size)
{
    if (!m_port || size < 0)
        return 0;
    std::vector<std::uint8_t> packet { initCode(), 0, 0 };
    if (data)
        packet.insert(packet.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return std::max(m_port->Write(packet.data(), static_cast<int>(packet.size()), WriteTimeoutMs), 0);
}

int TFTDITransport::ReadRaw(void* buffer, int size)
{
    if (!m_port || !buffer || size <= 0)
        return 0;
    return std::max(m_port->Read(buffer, size, ReadTimeoutMs), 0);
}

// The base version cannot serve here: it expects WriteRaw to return 3, while this transport's
// WriteRaw would return 6 for the same packet.
bool TFTDITransport::SendControl(std::uint8_t value)
{
    if (!m_port)
        return false;
    const std::uint8_t packet[6] = { initCode(), 0, 0, 0, 0, value };
    return m_port->Write(packet, 6, WriteTimeoutMs) == 6;
}

// Builds its own prefix, since the third byte must be 0x40 where WriteRaw puts 0. The reply is
// then read by the base readBlock.
bool TFTDITransport::requestBlock(std::uint16_t word)
{
    const std::uint8_t request[6] = { initCode(), 0x00, 0x40, static_cast<std::uint8_t>(word),
        static_cast<std::uint8_t>(word >> 8), 0x00 };
    return m_port->Write(request, 6, WriteTimeoutMs) == 6;
}

// ---- The maker's USB device ----

bool TUsb2SpiTransport::Open(const TAdapterInfo* adapter)
{
    Close();
    // Reset only after Close, which still needs the old monitor flag to decide whether the
    // link-off byte is sent. The flag for the new device has to be set after Open.
    m_readTimeout = 256;
    m_monitorFlag = false;
    if (!adapter)
        return false;
    m_port = UsbBackend().OpenMakerDevice(AdapterPath(*adapter));
    if (!m_port)
        return false;
    m_port->Pause(50);
    return true;
}

void TUsb2SpiTransport::Close()
{
    if (!m_port)
        return;
    // Pending transfers are abandoned first, then the link-off byte goes out while the port still
    // exists.
    m_port->Cancel();
    SetLinkActive(false);
    m_port.reset();
}

// Switches the link off and on again after abandoning pending transfers. With the monitor flag set
// neither switch sends a byte, so only the cancel and the time-out take effect.
void TUsb2SpiTransport::Reset()
{
    if (!m_port)
        return;
    m_port->Cancel();
    SetLinkActive(false);
    SetLinkActive(true);
    m_readTimeout = 256;
}

bool TUsb2SpiTransport::SetLinkActive(bool on)
{
    // The monitor variant gets no link byte; the switch is simply reported as done.
    if (m_monitorFlag)
        return true;
    const std::uint8_t byte = on ? 0xFF : 0xFE;
    return WriteRaw(&byte, 1) == 1;
}

int TUsb2SpiTransport::WriteRaw(const void* data, int size)
{
    if (!m_port || !data || size <= 0)
        return 0;
    // A write that has not completed within 16 ms is abandoned.
    const int written = m_port->Write(data, size, 16);
    if (written < size)
        m_port->Cancel();
    return std::max(written, 0);
}

int TUsb2SpiTransport::ReadRaw(void* buffer, int size)
{
    if (!m_port || !buffer || size <= 0)
        return 0;
    const int got = m_port->Read(buffer, size, m_readTimeout);
    // A short or failed read is cancelled so that no transfer stays pending behind the caller's
    // back. The bytes that did come are still counted: 10 of 38 returns 10.
    if (got < size)
        m_port->Cancel();
    return std::max(got, 0);
}

bool TUsb2SpiTransport::SendCommand(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    Log("%t USB2SPI.SendCommand %04X: paramSize %d bytes, answerSize %d bytes, flags %X", cmd, paramSize, answerSize, flags);
    if (!m_port)
        return false;
    // Bytes left over from an earlier reply that failed half-way would be taken for this reply's
    // echo: drop them first.
    if (const int stale = RxPending(); stale > 0) {
        std::vector<std::uint8_t> drop(static_cast<std::size_t>(stale));
        // A time-out of 0 is enough, as these bytes are already in the queue.
        m_port->Read(drop.data(), stale, 0);
    }
    const auto frame = BuildCommandFrame(cmd, params, paramSize);
    const std::uint32_t crc = FrameCrc(frame);
    // Each return from here on passes through this, so the log gets a verdict for every outcome.
    const auto finish = [cmd](bool ok) {
        Log("%t USB2SPI.SendCommand %04X: %s", cmd, verdict(ok));
        return ok;
    };
    const int sent = WriteRaw(frame.data(), static_cast<int>(frame.size()));
    Log("%t USB2SPI.SendCommand %04X: transmit %d from %d bytes", cmd, sent, static_cast<int>(frame.size()));
    if (sent != static_cast<int>(frame.size()))
        return finish(false);
    if (flags & UsbFlagSendOnly)
        return finish(true);

    std::uint8_t echo[4] = {};
    // The echo is read by itself, so a missing or wrong one ends the command before the longer
    // wait for the rest.
    const int echoBytes = ReadRaw(echo, 4);
    Log("%t USB2SPI.SendCommand %04X: receive CRC %d bytes", cmd, echoBytes);
    if (echoBytes < 4)
        return finish(false);
    Log("%t USB2SPI.SendCommand %04X: returned CRC %08X, estimated %08X", cmd, FrameCrc(echo), crc);
    if (FrameCrc(echo) != crc)
        return finish(false);
    if (answerSize <= 0)
        return finish(true);

    // The rest of the reply: the u16, the answer and its CRC.
    const int rest = answerSize + 6;
    std::vector<std::uint8_t> reply(4, 0);
    // The echo is put back in front because TakeAnswer gets the complete reply, as it does from
    // the other transports.
    std::memcpy(reply.data(), echo, 4);
    reply.resize(static_cast<std::size_t>(rest) + 4);
    // The longer time-out holds for this one read; no return may come between here and the line
    // that restores 256.
    m_readTimeout = 512;
    const int got = ReadRaw(reply.data() + 4, rest);
    m_readTimeout = 256;
    Log("%t USB2SPI.SendCommand %04X: receive %d from %d bytes", cmd, got, rest);
    bool ok = false;
    if (got == rest) {
        const std::uint32_t calculated = Crc32(std::span(reply.data() + 4, static_cast<std::size_t>(answerSize) + 2));
        Log("%t USB2SPI.SendCommand %04X: received CRC %08X, calculated %08X", cmd, FrameCrc(reply), calculated);
        ok = TakeAnswer(reply, answerSize, answer);
    }
    return finish(ok);
}

bool TUsb2SpiTransport::SendControl(std::uint8_t value)
{
    // The monitor variant takes the value alone.
    if (m_monitorFlag)
        return WriteRaw(&value, 1) == 1;
    return TUsbTransport::SendControl(value);
}

// ---- USB-to-SPI bridge ----

namespace {

constexpr std::uint8_t McsOpen = 0xBC;
constexpr std::uint8_t McsReset = 0xBB;
constexpr std::uint8_t McsLink = 0xC1;
constexpr std::uint8_t McsRxQueue = 0xBE;
constexpr std::uint8_t McsTxQueue = 0xC0;
// The most that drain and readUntil ask for in one read, and the size of their stack buffers.
constexpr int McsChunk = 1023;

} // namespace

// Accepts exactly the text that EnumerateDevices writes: the prefix and one digit from 0 to 7.
// "\\.\Usb2Spi-3" gives 3, while an ending of 8 or 10 gives -1. The length check also guarantees
// that there is a last character to look at.
int TMcsTransport::BridgeNumber(const TAdapterInfo& adapter)
{
    const std::string path = AdapterPath(adapter);
    const std::string prefix = "\\\\.\\Usb2Spi-";
    if (path.size() != prefix.size() + 1 || path.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const char digit = path.back();
    return digit >= '0' && digit <= '7' ? digit - '0' : -1;
}

bool TMcsTransport::Open(const TAdapterInfo* adapter)
{
    Close();
    if (!adapter)
        return false;
    const int number = BridgeNumber(*adapter);
    if (number < 0)
        return false;
    m_port = UsbBackend().OpenBridge(number);
    if (!m_port)
        return false;
    m_port->VendorRequest(false, McsOpen, 15, nullptr);
    return true;
}

void TMcsTransport::Close()
{
    m_port.reset();
}

void TMcsTransport::Reset()
{
    if (m_port)
        m_port->VendorRequest(false, McsReset, 0, nullptr);
}

bool TMcsTransport::SetLinkActive(bool on)
{
    if (!m_port || !m_port->VendorRequest(false, McsLink, on ? 1 : 0, nullptr))
        return false;
    // Reached only when the request succeeded, so a failed switch returns without the settling
    // time.
    m_port->Pause(on ? 200 : 64);
    return true;
}

int TMcsTransport::RxPending()
{
    std::uint16_t count = 0;
    // A failed request reads as an empty queue.
    return m_port && m_port->VendorRequest(true, McsRxQueue, 0, &count) ? count : 0;
}

int TMcsTransport::TxPending()
{
    std::uint16_t count = 0;
    return m_port && m_port->VendorRequest(true, McsTxQueue, 0, &count) ? count : 0;
}

int TMcsTransport::WriteRaw(const void* data, int size)
{
    if (!m_port || !data || size <= 0)
        return 0;
    return std::max(m_port->Write(data, size, 0), 0);
}

int TMcsTransport::ReadRaw(void* buffer, int size)
{
    if (!m_port || !buffer || size <= 0)
        return 0;
    return std::max(m_port->Read(buffer, size, 0), 0);
}

// Empties the receive queue for at most about 200 ms. It goes on only while the queue shrinks by
// exactly the bytes taken: 1500 pending gives a read of 1023, then 477 must remain. Any other
// count, or a read that brings nothing, ends it.
void TMcsTransport::drain()
{
    int pending = RxPending();
    const std::int64_t start = PerfCounterNow();
    std::uint8_t scratch[McsChunk];
    while (pending > 0 && elapsedMs(start) < 200) {
        const int got = ReadRaw(scratch, std::min(pending, McsChunk));
        if (got <= 0)
            break;
        const int now = RxPending();
        if (now != pending - got)
            break;
        pending = now;
    }
}

// Appends to `out` until it holds `want` bytes. `firstMs` limits the wait for the first bytes of
// this call, and `quietMs` each silence after that, so a reply that keeps coming is not cut off by
// its total length in time.
void TMcsTransport::readUntil(std::vector<std::uint8_t>& out, std::size_t want, int firstMs, int quietMs)
{
    std::uint8_t chunk[McsChunk];
    std::int64_t since = PerfCounterNow();
    int limit = firstMs;
    while (out.size() < want) {
        const int got = ReadRaw(chunk, McsChunk);
        if (got > 0) {
            // Bytes beyond `want` are dropped: with 30 of 42 in hand and 20 arriving, 12 are kept.
            const std::size_t take = std::min(static_cast<std::size_t>(got), want - out.size());
            out.insert(out.end(), chunk, chunk + take);
            since = PerfCounterNow();
            limit = quietMs;
        } else if (elapsedMs(since) >= limit) {
            break;
        }
    }
}

// Leaves the bridge reset and the link off. The result is fixed so that SendCommand can return it
// directly.
bool TMcsTransport::fail()
{
    Reset();
    SetLinkActive(false);
    return false;
}

bool TMcsTransport::SendCommand(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    if (!m_port)
        return false;
    // Reset and drain come before the frame so that old bytes are not taken for its echo; a send
    // queue that is still not empty ends the command.
    Reset();
    drain();
    if (TxPending() != 0)
        return fail();
    const auto frame = BuildCommandFrame(cmd, params, paramSize);
    const std::uint32_t crc = FrameCrc(frame);
    if (WriteRaw(frame.data(), static_cast<int>(frame.size())) != static_cast<int>(frame.size()))
        return fail();
    // The frame counts as sent only when the bridge's send queue is empty, which is polled for up
    // to 200 ms.
    if (TxPending() != 0) {
        const std::int64_t start = PerfCounterNow();
        while (TxPending() != 0)
            if (elapsedMs(start) >= 200)
                return fail();
    }
    if (flags & UsbFlagSendOnly)
        return true;

    const std::size_t length = static_cast<std::size_t>(ReplyLength(answerSize));
    std::vector<std::uint8_t> reply;
    reply.reserve(length);
    readUntil(reply, length, 200, 200);
    bool ok = EchoMatches(reply, crc);
    if (ok && answerSize > 0) {
        // The echo was right but the reply is incomplete, so it gets a second chance: up to 264 ms
        // for the next bytes, then 200 ms for each silence. `reply` keeps what it already holds.
        if (reply.size() < length)
            readUntil(reply, length, 264, 200);
        ok = reply.size() == length && TakeAnswer(reply, answerSize, answer);
    }
    // The bridge is reset after good and bad replies alike; a bad one also switches the link off,
    // as fail() does.
    Reset();
    if (!ok)
        SetLinkActive(false);
    return ok;
}

// Uses m_port unchecked, relying on ReadMemoryBlock to have tested it.
int TMcsTransport::readBlock(std::uint8_t* out, int want, std::uint16_t word)
{
    // A repeated block is given a moment before its bytes are asked for.
    if (word != 0)
        m_port->Pause(2);
    int got = 0;
    std::int64_t since = PerfCounterNow();
    while (got < want) {
        const int n = ReadRaw(out + got, want - got);
        if (n > 0) {
            got += n;
            // The 64 ms count from the last bytes that arrived, so a slow but steady block is read
            // to its end. After a longer silence the partial count is returned.
            since = PerfCounterNow();
        } else if (elapsedMs(since) >= 64) {
            break;
        }
    }
    return got;
}

} // namespace DVX
