/*
 * Speaks one command protocol over either an FTDI adapter or a serial port, with m_mode deciding
 * the path in each basic operation. Write, Read, Purge and Pause hide the difference, and
 * SendCommand and SendByteCommand are built on them: purge, send, check echoes, read the answer.
 * The first step that fails ends the command with false, and nothing is sent again. On the FTDI
 * path outgoing data are wrapped in packets while incoming bytes are read plain.
 */
#include "dvxlink/links/dma/dmasupport.h"

#include <algorithm>
#include <cstring>

namespace DVX {

namespace {

constexpr int FtdiTimeoutMs = 300;
// The length travels in one byte, and with the four header bytes a full packet is 256 bytes.
constexpr int MaxPacketData = 252;
constexpr int ComBaud = 115200;

} // namespace

bool TDmaSupport::OpenFtdi(const TAdapterInfo* adapter)
{
    // Closing comes before the argument check, so a refused adapter still leaves the link closed.
    Close();
    if (!adapter || adapter->Kind != AdapterFtdi)
        return false;
    m_ftdi = UsbBackend().OpenFtdi(FtdiLocation(*adapter));
    if (!m_ftdi)
        return false;
    m_ftdi->SetTransferSizes(0xFFFF, 0xFFFF);
    m_ftdi->SetTimeouts(FtdiTimeoutMs, FtdiTimeoutMs);
    m_ftdi->SetLatency(16);
    const std::uint8_t on = 0xFF;
    // Sent on the port itself, because Write would wrap the byte in a data packet, and in mode 0
    // would send nothing.
    m_ftdi->Write(&on, 1, FtdiTimeoutMs);
    m_ftdi->Pause(200);
    // Set last: in mode 1 the other methods use m_ftdi without testing it, so this mode must imply
    // an open port.
    m_mode = 1;
    return true;
}

bool TDmaSupport::OpenCom(const TComInfo* port, bool bulk)
{
    Close();
    if (!port || (bulk && port->Kind != 0))
        return false;
    if (!m_com.Open(port->Path, ComBaud))
        return false;
    m_mode = bulk ? 3 : 2;
    return true;
}

void TDmaSupport::Close()
{
    // The link-off byte needs the open port, so it goes out before the reset. In the serial modes
    // there is nothing to send.
    if (m_mode == 1 && m_ftdi) {
        const std::uint8_t off = 0xFE;
        m_ftdi->Write(&off, 1, FtdiTimeoutMs);
    }
    m_ftdi.reset();
    CloseBulkDriver();
    m_com.Close();
    m_mode = 0;
}

bool TDmaSupport::OpenBulkDriver()
{
    return false;
}

void TDmaSupport::SetLatency(std::uint8_t ms)
{
    if (m_mode == 1)
        m_ftdi->SetLatency(ms);
}

bool TDmaSupport::WriteByte(std::uint8_t byte)
{
    // On the FTDI path a single byte becomes a five-byte packet: 0, 0, 0, 1 and the byte.
    if (m_mode == 1)
        return Write(&byte, 1) == 1;
    return m_mode != 0 && m_com.WriteByte(byte);
}

bool TDmaSupport::ReadByte(std::uint8_t* out)
{
    return ReadOneByte(*this, out);
}

int TDmaSupport::Write(const void* data, int n)
{
    if (m_mode == 1) {
        // Longer data are refused, not split, so a caller with more than 252 bytes must divide
        // them itself.
        if (n < 1 || n > MaxPacketData || !data)
            return 0;
        std::uint8_t packet[4 + MaxPacketData] = { 0, 0, 0, static_cast<std::uint8_t>(n) };
        std::memcpy(packet + 4, data, static_cast<std::size_t>(n));
        // A two-byte command goes out as six bytes: 0, 0, 0, 2, low, high. A packet sent in part
        // counts as 0, not as a partial length.
        return m_ftdi->Write(packet, n + 4, FtdiTimeoutMs) == n + 4 ? n : 0;
    }
    return m_mode != 0 ? m_com.Write(data, n) : 0;
}

int TDmaSupport::Read(void* buffer, int n)
{
    if (m_mode == 1)
        return n > 0 && buffer ? std::max(m_ftdi->Read(buffer, n, FtdiTimeoutMs), 0) : 0;
    return m_mode != 0 ? m_com.Read(buffer, n) : 0;
}

int TDmaSupport::Pending()
{
    if (m_mode == 1)
        return m_ftdi->RxQueue();
    return m_mode != 0 ? m_com.PendingInput() : 0;
}

bool TDmaSupport::ReadPending(std::vector<std::uint8_t>& out)
{
    out.clear();
    const int waiting = Pending();
    if (waiting <= 0)
        return false;
    out.resize(static_cast<std::size_t>(waiting));
    // The read may bring less than was announced, so the vector is cut to what came: 40 waiting
    // but 32 read leaves 32 bytes.
    out.resize(static_cast<std::size_t>(Read(out.data(), waiting)));
    return !out.empty();
}

void TDmaSupport::Purge()
{
    if (m_mode == 1)
        m_ftdi->Purge();
    else if (m_mode != 0)
        m_com.Purge();
}

long long TDmaSupport::Handle() const
{
    if (m_mode == 1)
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(m_ftdi.get()));
    return m_mode != 0 ? m_com.Handle() : -1;
}

int TDmaSupport::BulkRead(void* buffer, int n, bool pause, std::uint8_t requestByte)
{
    // Modes 2 and 3: the block reads of mode 3 need the kernel driver, which never opens.
    if (m_mode != 1 || n <= 0 || !buffer)
        return 0;
    // The request is a packet of its own kind and bypasses Write, which would put a data header in
    // front of it.
    const std::uint8_t request[5] = { static_cast<std::uint8_t>(pause ? 6 : 4), 0, 0x40, 1, requestByte };
    if (m_ftdi->Write(request, 5, FtdiTimeoutMs) != 5)
        return 0;
    return std::max(m_ftdi->Read(buffer, n, FtdiTimeoutMs), 0);
}

bool TDmaSupport::expectEcho(std::uint8_t wanted)
{
    std::uint8_t echo = 0;
    return ReadByte(&echo) && echo == wanted;
}

bool TDmaSupport::readAnswer(void* answer, int answerSize)
{
    if (answerSize <= 0)
        return true;
    // The answer is gathered in a buffer of its own, so a short one leaves the caller's memory
    // untouched. With a null `answer` the bytes are still taken from the link and dropped.
    std::vector<std::uint8_t> got(static_cast<std::size_t>(answerSize));
    if (Read(got.data(), answerSize) != answerSize)
        return false;
    if (answer)
        std::memcpy(answer, got.data(), got.size());
    return true;
}

bool TDmaSupport::SendCommand(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    if (m_mode == 0)
        return false;
    // Bytes left from an earlier exchange would otherwise be taken for the echo.
    Purge();
    const std::uint8_t bytes[2] = { static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(cmd >> 8) };
    if (Write(bytes, 2) != 2)
        return false;
    if (!(flags & 2)) {
        std::uint8_t first = 0;
        // The low byte's echo must arrive, but its value is not compared; only the high byte's
        // echo is. For 0x413A the low byte is ':', so the first echo expected is 0x41.
        if (bytes[0] != ':' && !ReadByte(&first))
            return false;
        if (!expectEcho(bytes[1]))
            return false;
    }
    if (paramSize > 0) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(paramSize), 0);
        if (params)
            std::memcpy(data.data(), params, data.size());
        // In mode 1 this fails for more than 252 parameter bytes, because Write takes one packet
        // at most.
        if (Write(data.data(), paramSize) != paramSize)
            return false;
    }
    if (answerSize <= 0)
        return true;
    Pause(100);
    return readAnswer(answer, answerSize);
}

bool TDmaSupport::SendByteCommand(std::uint16_t bytes, std::uint16_t echoes, int ms, int answerSize, void* answer)
{
    if (m_mode == 0)
        return false;
    Purge();
    if (!WriteByte(static_cast<std::uint8_t>(bytes)))
        return false;
    // A zero half of `echoes` means that no echo is awaited: 0x4100 skips this check and expects
    // 0x41 after the second byte. An echo of value 0 therefore cannot be asked for.
    if ((echoes & 0xFF) != 0 && !expectEcho(static_cast<std::uint8_t>(echoes)))
        return false;
    if (ms != 0)
        Pause(ms);
    if (!WriteByte(static_cast<std::uint8_t>(bytes >> 8)))
        return false;
    if (echoes >= 256 && !expectEcho(static_cast<std::uint8_t>(echoes >> 8)))
        return false;
    // The answer is read without the 100 ms wait of SendCommand, and an answerSize of 0 succeeds
    // at once.
    return readAnswer(answer, answerSize);
}

void TDmaSupport::Pause(int ms)
{
    if (m_mode == 1)
        m_ftdi->Pause(ms);
    else
        m_com.Pause(ms);
}

std::int64_t TDmaSupport::NowMs()
{
    return m_mode == 1 ? m_ftdi->NowMs() : m_com.NowMs();
}

} // namespace DVX
