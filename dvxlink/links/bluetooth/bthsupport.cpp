/*
 * Carries the recorder's command exchange over one Bluetooth connection, which is either an RFCOMM
 * socket or a serial port. Connect picks between them from the device's Stack and the link
 * options; from then on a non-null m_socket directs the byte traffic to the socket, otherwise it
 * goes to m_serial. SendCommand is built on DiscardInput, Write and Read. A keep-alive thread may
 * use the same connection, so it has to end before the connection is released. Options that choose
 * the transport must be set before Connect.
 */
#include "dvxlink/links/bluetooth/bthsupport.h"

#include <algorithm>
#include <vector>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/commandframe.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/links/serial/keepalive.h"
#include "core/recordfields.h"

namespace DVX {

// Both availabilities are asked once here; Connect and connectSocket go by the stored answers.
TBthSupport::TBthSupport(TBthBackend& backend)
    : m_backend(backend)
    , m_api(backend.ApiAvailable())
    , m_sockets(backend.SocketsAvailable())
{
}

TBthSupport::~TBthSupport()
{
    // Discovery reports come from a backend thread and stop when the discovery object goes, so it
    // goes before the device list is cleared.
    m_discovery.reset();
    ClearDevices();
    Disconnect();
}

// ---- Connection ----

bool TBthSupport::Connect(const TBthDevice& device, const char* pin)
{
    if (IsConnected())
        Disconnect();
    {
        // The PIN and its address are in place before the agent is registered, so its first
        // request already finds them. The lock is needed because the agent asks from its own
        // thread.
        std::lock_guard lock(m_pinLock);
        m_pin = pin ? pin : "";
        m_pinAddress = device.Address;
    }
    bool connected = false;
    if (device.Stack != 0) {
        connected = connectSerial(device);
    } else if (m_api) {
        // BlueZ asks its agent, not the connecting program, for a PIN: the agent stands for the
        // connection and answers only the device being connected. An empty PIN cannot pair.
        m_agent = m_backend.RegisterAgent([this](std::uint64_t address) -> std::optional<std::string> {
            std::lock_guard lock(m_pinLock);
            if (address != m_pinAddress || m_pin.empty())
                return std::nullopt;
            return m_pin;
        });
        connected = m_options.UseSockets ? connectSocket(device) : connectSerial(device);
    }
    // A failed attempt also drops the agent and the PIN, not just a half-open connection.
    if (!connected)
        Disconnect();
    return connected;
}

void TBthSupport::Disconnect()
{
    // The socket's keep-alive loop holds a plain reference to *m_socket, so its thread must be
    // joined before the reset below.
    StopKeepAlive();
    if (m_socket) {
        DiscardInput();
        m_socket.reset();
    }
    m_serial.Close();
    // Released before m_pinLock is taken: the agent's callback takes the same lock, and an agent
    // whose end waits for a running request would otherwise deadlock here.
    m_agent.reset();
    std::lock_guard lock(m_pinLock);
    m_pin.clear();
    m_pinAddress = 0;
}

std::uint32_t TBthSupport::ClampedMtu(std::uint32_t mtu)
{
    // Zero stays zero and means no MTU was asked for; other values are forced into range, so 10
    // gives 23 and 2000 gives 1011.
    return mtu == 0 ? 0 : std::clamp<std::uint32_t>(mtu, 23, 1011);
}

bool TBthSupport::connectSocket(const TBthDevice& device)
{
    if (!m_sockets)
        return false;
    // Both time readings use the backend's clock, since NowMs() would change to the socket's clock
    // once m_socket is set.
    const std::int64_t start = m_backend.NowMs();
    int error = 0;
    m_socket = m_backend.ConnectRfcomm(device.Address, &error);
    if (!m_socket) {
        Log("%t BthSupport: %s: Error %d when connecting to socket", device.Name.c_str(), error);
        return false;
    }
    Log("%t BthSupport: %s: Socket connected, elapsed time = %d ms", device.Name.c_str(),
        static_cast<int>(m_backend.NowMs() - start));
    if (m_options.Mtu != 0)
        Log("%t BthSupport: %s: RFCOMM MTU %d left to the system (no socket option for it)", device.Name.c_str(),
            static_cast<int>(ClampedMtu(m_options.Mtu)));
    return true;
}

std::vector<TComInfo> TBthSupport::candidatePorts(const TBthDevice& device)
{
    std::vector<TComInfo> ports;
    if (device.Stack == 0) {
        // The ttys bound to the device; their tty name is all the description they have.
        for (const TRfcommBinding& binding : m_backend.RfcommBindings()) {
            if (binding.Address != device.Address)
                continue;
            const std::string name = "rfcomm" + std::to_string(binding.Number);
            ports.push_back({ name, "/dev/" + name, name, 3, {} });
        }
    } else if (device.Stack == 4) {
        TComSupport listing;
        listing.Refresh();
        TComInfo port;
        while (listing.NextPort(&port))
            if (port.Kind == 3)
                ports.push_back(std::move(port));
    }
    // Stacks 1 to 3 belong to other vendors' stacks that Linux does not have.
    return ports;
}

bool TBthSupport::connectSerial(const TBthDevice& device)
{
    const int baud = m_options.Baud ? static_cast<int>(m_options.Baud) : 115200;
    for (const TComInfo& port : candidatePorts(device)) {
        const std::string& description = port.FriendlyName;
        // The port's description is looked up inside the skip text, not the reverse. An empty
        // description is excluded first because find() matches an empty string anywhere, which
        // would skip every unnamed port.
        if (m_options.SkipPorts && !description.empty() && m_skipPorts.find(description) != std::string::npos)
            continue;
        // The first candidate that opens is used; one that fails just passes the turn to the next.
        if (m_serial.Open(port.Path, baud)) {
            m_serial.SetTimeouts(
                static_cast<int>(m_options.PortReadTimeout), static_cast<int>(m_options.PortWriteTimeout));
            break;
        }
    }
    return m_serial.IsOpen();
}

void TBthSupport::SetLinkOptions(const TBthLinkOptions* options)
{
    m_options = {};
    m_skipPorts.clear();
    if (options) {
        m_options = *options;
        // Asking for sockets where the kernel has none falls back to the serial path in Connect.
        m_options.UseSockets = options->UseSockets && m_sockets;
        if (options->SkipPorts)
            m_skipPorts = options->SkipPorts;
        // Points at the member copy, so the caller's string need not outlive this call.
        m_options.SkipPorts = options->SkipPorts ? m_skipPorts.c_str() : nullptr;
    }
    // An open port gets the new timeouts at once; the baud rate and the choice of transport are
    // read at the next Connect.
    if (m_serial.IsOpen())
        m_serial.SetTimeouts(static_cast<int>(m_options.PortReadTimeout), static_cast<int>(m_options.PortWriteTimeout));
}

// ---- Exchange ----

bool TBthSupport::SendCommand(
    std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int latencyMs)
{
    paramSize = std::max(paramSize, 0);
    answerSize = std::max(answerSize, 0);
    Log("%t Bth.SendCommand %04X: paramSize %d bytes, answerSize %d bytes, latency %d ms", cmd, paramSize, answerSize,
        latencyMs);
    const std::vector<std::uint8_t> frame = BuildCommandFrame(cmd, params, paramSize);
    const std::uint32_t crc = FrameCrc(frame);

    // Stale bytes would be taken for the echo of this command. If input is still waiting after one
    // pass, more was arriving, so a second pass and a pause follow.
    DiscardInput();
    if (PendingInput() != 0) {
        Log("%t Bth.SendCommand %04X: clear buffer failed", cmd);
        DiscardInput();
        Pause(100);
    }
    if (m_options.SendWake) {
        WriteByte(m_options.WakeByte);
        Pause(50);
    }
    const int sent = Write(frame.data(), static_cast<int>(frame.size()));
    Log("%t Bth.SendCommand %04X: transmited %d bytes, successfully %d bytes", cmd, static_cast<int>(frame.size()),
        sent);
    bool ok = sent == static_cast<int>(frame.size());
    if (ok) {
        // The echo and the answer come in two reads with the recorder's latency between them; the
        // reply is put together so that one decoder checks it.
        std::vector<std::uint8_t> reply(static_cast<std::size_t>(ReplyLength(answerSize)), 0);
        // The reply starts zero-filled, so the CRC logged below reads defined bytes even after a
        // short echo.
        const int echoed = Read(reply.data(), 4);
        ok = echoed == 4 && EchoMatches(reply, crc);
        Log("%t Bth.SendCommand %04X: received CRC (4 bytes), successfully %d bytes", cmd, echoed);
        Log("%t Bth.SendCommand %04X: returned CRC %08X, calculated CRC %08X", cmd, core::GetU32(reply, 0), crc);
        if (ok && answerSize > 0) {
            if (latencyMs > 0)
                Pause(latencyMs);
            // The answer is framed by six more bytes: for 16 bytes 22 are wanted, stored behind
            // the four of the echo. The CRC covers the first 18 of them and fills the last four.
            const int wanted = answerSize + 6;
            const int got = Read(reply.data() + 4, wanted);
            ok = got == wanted && TakeAnswer(reply, answerSize, answer);
            Log("%t Bth.SendCommand %04X: received %d bytes, successfully %d bytes", cmd, wanted, got);
            const auto covered
                = std::span<const std::uint8_t>(reply).subspan(4, static_cast<std::size_t>(answerSize) + 2);
            Log("%t Bth.SendCommand %04X: returned CRC %08X, calculated CRC %08X", cmd, FrameCrc(reply),
                Crc32(covered));
        }
    }
    Log("%t Bth.SendCommand %04X: %s", cmd, ok ? "SUCCESS" : "FAIL");
    return ok;
}

int TBthSupport::receive(void* buffer, int n)
{
    if (m_socket)
        return m_socket->Receive(buffer, n);
    return m_serial.Read(buffer, n);
}

int TBthSupport::Read(void* buffer, int n)
{
    if (!buffer || n <= 0 || !IsConnected())
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // One deadline for the whole read, a millisecond per byte plus the timeout: 22 bytes with a
    // timeout of 500 get 522 ms. Arriving bytes do not extend it.
    const std::int64_t deadline = NowMs() + n + m_readTimeout;
    int got = 0;
    while (got < n && NowMs() < deadline) {
        // Asks for no more than is already waiting, so the time limit is kept by this loop and not
        // by the transport.
        const int take = std::min(PendingInput(), n - got);
        if (take <= 0) {
            Pause(LinkPollMs);
            continue;
        }
        const int came = receive(out + got, take);
        // A failure ends the read early, and the caller gets the count received so far.
        if (came < 0)
            break;
        got += came;
    }
    return got;
}

bool TBthSupport::ReadByte(std::uint8_t* out)
{
    if (!m_socket)
        return m_serial.ReadByte(out);
    std::uint8_t byte = 0;
    // Does not wait on a socket: with nothing pending it returns false at once.
    if (PendingInput() == 0 || m_socket->Receive(&byte, 1) != 1)
        return false;
    if (out)
        *out = byte;
    return true;
}

bool TBthSupport::WriteByte(std::uint8_t byte)
{
    if (!m_socket)
        return m_serial.WriteByte(byte);
    return m_socket->Send(&byte, 1) == 1;
}

int TBthSupport::Write(const void* data, int n)
{
    if (!m_socket)
        return m_serial.Write(data, n);
    if (!data || n <= 0)
        return 0;
    // A failed send counts as zero bytes, which SendCommand then sees as a short write.
    return std::max(m_socket->Send(data, n), 0);
}

bool TBthSupport::WriteByteWhenIdle(std::uint8_t byte)
{
    if (!m_socket)
        return m_serial.WriteByteGuarded(byte);
    // Gives the holder of m_busy, the flag shared with the keep-alive loop, about a millisecond to
    // finish; if it is still set, nothing is sent and the result is false.
    const std::int64_t deadline = NowMs() + 1;
    while (m_busy && NowMs() < deadline)
        Pause(LinkPollMs);
    return !m_busy && WriteByte(byte);
}

int TBthSupport::PendingInput()
{
    // A failed query counts as nothing waiting. DiscardInput relies on this, as a negative count
    // would become a huge buffer size.
    if (m_socket)
        return std::max(m_socket->Pending(), 0);
    return m_serial.PendingInput();
}

void TBthSupport::DiscardInput()
{
    if (!m_socket) {
        m_serial.Purge();
        return;
    }
    // Drops only what is waiting at this moment; bytes that come later stay in the stream.
    std::vector<std::uint8_t> dropped(static_cast<std::size_t>(PendingInput()));
    if (!dropped.empty())
        m_socket->Receive(dropped.data(), static_cast<int>(dropped.size()));
}

// ---- Keep-alive ----

bool TBthSupport::StartKeepAlive(const TKeepAliveState* state)
{
    if (m_serial.IsOpen()) {
        // A second start while the worker runs succeeds but leaves its byte and interval
        // unchanged.
        if (m_serial.WorkerRunning())
            return true;
        m_keepAliveByte = state ? state->Byte : 0;
        m_keepAliveInterval = state ? state->Interval : 0;
        const std::uint32_t settings[2]
            = { m_keepAliveByte, static_cast<std::uint32_t>(std::max(m_keepAliveInterval.load(), 0)) };
        return m_serial.StartKeepAlive(settings);
    }
    if (!m_socket)
        return false;
    if (!m_keepAliveThread.joinable()) {
        m_keepAliveByte = state ? state->Byte : 0;
        m_keepAliveInterval = state ? state->Interval : 0;
        // StopKeepAlive leaves the flag set, so it must be cleared before the new thread can see
        // it.
        m_keepAliveStop = false;
        try {
            m_keepAliveThread = std::thread([this] { keepAliveThread(); });
        } catch (...) {
            // Failing to create a thread becomes a false result, because the thread object stays
            // unjoinable.
            m_keepAliveStop = true;
        }
    }
    return m_keepAliveThread.joinable();
}

void TBthSupport::StopKeepAlive()
{
    if (m_serial.IsOpen())
        m_serial.StopKeepAlive();
    // Set before the join, which would otherwise wait for a loop that was never told to end.
    m_keepAliveStop = true;
    if (m_keepAliveThread.joinable())
        m_keepAliveThread.join();
    m_keepAliveByte = 0;
    m_keepAliveInterval = 0;
}

void TBthSupport::SetKeepAliveByte(std::uint8_t byte)
{
    m_keepAliveByte = byte;
    m_serial.SetKeepAliveByte(byte);
}

void TBthSupport::SetKeepAliveInterval(int ms)
{
    m_keepAliveInterval = ms;
    m_serial.SetKeepAliveInterval(std::max(ms, 0));
}

void TBthSupport::keepAliveThread()
{
    TBthPort& port = *m_socket;
    // In-band: RFCOMM has no urgent data, and the recorder reads the byte from the stream.
    RunKeepAlive(
        port, m_keepAliveStop, m_keepAliveByte, m_keepAliveInterval, m_busy, [&port] { return port.Pending(); },
        [&port](std::uint8_t* bytes, int n) { port.Receive(bytes, n); },
        [&port](std::uint8_t byte) { port.Send(&byte, 1); });
}

void TBthSupport::Pause(int ms)
{
    if (m_socket)
        m_socket->Pause(ms);
    else if (m_serial.IsOpen())
        m_serial.Pause(ms);
    else
        m_backend.Pause(ms);
}

std::int64_t TBthSupport::NowMs()
{
    // Follows the same order of socket, serial port and backend as Pause, so a deadline taken here
    // is waited out on the clock it was measured with.
    if (m_socket)
        return m_socket->NowMs();
    if (m_serial.IsOpen())
        return m_serial.NowMs();
    return m_backend.NowMs();
}

} // namespace DVX
