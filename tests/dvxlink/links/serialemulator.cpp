/*
 * Answers the host at the moment it writes: a port passes the bytes to its peer, queues the reply
 * in m_rx, and later reads drain that queue. No call sleeps; a read that comes up short adds its
 * whole time-out to the shared clock instead. The serial port guards its queue with a lock because
 * a keep-alive worker may use it alongside the caller, while the bulk port has none and must stay
 * on one thread.
 */
#include "dvxlink/links/serialemulator.h"

#include <algorithm>
#include <cerrno>

namespace DVXTEST {

// WrongEcho spoils one echo and clears itself, so a retry gets the right byte. The cast wraps 0xFF
// to 0x00.
std::uint8_t TBulkLinkPeer::echo(std::uint8_t byte)
{
    const bool wrong = WrongEcho;
    WrongEcho = false;
    return static_cast<std::uint8_t>(wrong ? byte + 1 : byte);
}

// Works byte by byte with its state in members, so a command may be split over several writes.
// State 0 expects the low byte, 1 the high byte and 2 parameters. For 0x005A the host sends 5A 00
// and gets both back; for 0x0F3A it sends 3A 0F and gets only 0F, as 0x3A is ':'.
std::vector<std::uint8_t> TBulkLinkPeer::Take(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> reply;
    // Ends a command. Params gets an entry even when there were no parameters, which keeps it in
    // step with Seen; an unknown command is echoed but gets no answer.
    const auto answer = [&] {
        Params.push_back(m_params);
        m_params.clear();
        m_state = 0;
        if (const auto it = Commands.find(m_cmd); it != Commands.end())
            reply.insert(reply.end(), it->second.Answer.begin(), it->second.Answer.end());
    };
    for (const std::uint8_t b : bytes) {
        Received.push_back(b);
        if (EchoEach) {
            reply.push_back(echo(b));
            continue;
        }
        if (m_state == 0) {
            m_low = b;
            m_state = 1;
        } else if (m_state == 1) {
            m_cmd = static_cast<std::uint16_t>(m_low | b << 8);
            Seen.push_back(m_cmd);
            if (m_low != ':')
                reply.push_back(m_low);
            reply.push_back(echo(b));
            const auto it = Commands.find(m_cmd);
            if (it != Commands.end() && it->second.ParamSize > 0)
                m_state = 2;
            else
                answer();
        } else {
            m_params.push_back(b);
            // State 2 is entered only for a command found in the map, so this lookup normally adds
            // no entry.
            if (static_cast<int>(m_params.size()) == Commands[m_cmd].ParamSize)
                answer();
        }
    }
    return reply;
}

std::vector<std::uint8_t> TBulkLinkPeer::Block(std::uint8_t request, bool pause)
{
    BlockRequests.emplace_back(request, pause);
    return Blocks ? Blocks(request, pause) : std::vector<std::uint8_t> {};
}

TEmulatorSerialPort::~TEmulatorSerialPort()
{
    if (ClosedFlag)
        *ClosedFlag = true;
}

int TEmulatorSerialPort::Write(const void* data, int size)
{
    if (size <= 0)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The peer runs under the lock, so writes from two threads cannot mix inside its command
    // state. A peer must not call back into the port, as the mutex is not recursive.
    std::lock_guard lock(m_lock);
    const auto reply = m_peer ? m_peer->Take({ p, p + size }) : std::vector<std::uint8_t> {};
    m_rx.insert(m_rx.end(), reply.begin(), reply.end());
    return size;
}

int TEmulatorSerialPort::Read(void* buffer, int size, int timeoutMs)
{
    if (size <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    // With 3 bytes queued, 5 asked for and a time-out of 100, this returns 3 and moves the clock
    // by 100.
    const int n = std::min(size, static_cast<int>(m_rx.size()));
    std::copy_n(m_rx.begin(), n, static_cast<std::uint8_t*>(buffer));
    m_rx.erase(m_rx.begin(), m_rx.begin() + n);
    BytesRead += n;
    // Nothing more will come: a short read has waited its whole time-out.
    if (n < size)
        *m_clock += std::max(timeoutMs, 0);
    return n;
}

int TEmulatorSerialPort::InQueue()
{
    ++QueueQueries;
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_rx.size());
}

int TEmulatorSerialPort::OutQueue()
{
    ++QueueQueries;
    // Writes reach the peer at once, so the output queue holds only what a test declares stuck.
    return TxStuck;
}

bool TEmulatorSerialPort::SetDtr(bool on)
{
    std::lock_guard lock(m_lock);
    Lines.push_back(on ? "DTR 1" : "DTR 0");
    return true;
}

bool TEmulatorSerialPort::SetRts(bool on)
{
    std::lock_guard lock(m_lock);
    Lines.push_back(on ? "RTS 1" : "RTS 0");
    return true;
}

void TEmulatorSerialPort::Purge()
{
    std::lock_guard lock(m_lock);
    ++Purges;
    m_rx.clear();
}

void TEmulatorSerialPort::Inject(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_lock);
    m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
}

std::unique_ptr<DVX::TSerialPort> TEmulatorSerialBackend::Open(const std::string& path, int baud, int* error)
{
    const auto it = Peers.find(path);
    if (it == Peers.end()) {
        if (error)
            *error = ENOENT;
        return nullptr;
    }
    Opened.push_back(path + "@" + std::to_string(baud));
    // The handle is the number of successful opens so far, starting at 1.
    auto port = std::make_unique<TEmulatorSerialPort>(it->second, &PausedMs, static_cast<int>(Opened.size()));
    // As the system's ports: raw, DTR and RTS on, both queues purged.
    port->SetDtr(true);
    port->SetRts(true);
    port->Purge();
    // All ports of this backend share the flag, so it is reset for the new port; an older port
    // destroyed later would set it again.
    LastPortClosed = false;
    port->ClosedFlag = &LastPortClosed;
    LastPort = port.get();
    return port;
}

// Records each non-empty write, then tells the three forms apart by size and first bytes. A packet
// 00 00 00 02 5A 00 has size 6 and length 2, so the peer takes 5A 00. Unrecognised writes are
// still reported as fully written but get no reply.
int TEmulatorBulkPort::Write(const void* data, int size, int)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size <= 0)
        return 0;
    Writes.emplace_back(p, p + size);
    if (size == 1 && (p[0] == 0xFF || p[0] == 0xFE)) {
        m_peer.Link(p[0] == 0xFF);
        return size;
    }
    // The fifth byte is the request itself; a leading 6 instead of 4 marks a block read after a
    // pause.
    if (size == 5 && (p[0] == 4 || p[0] == 6) && p[1] == 0 && p[2] == 0x40 && p[3] == 1) {
        queue(m_peer.Block(p[4], p[0] == 6));
        return size;
    }
    // A data packet: three zero bytes, the length, the data.
    if (size >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == size - 4)
        queue(m_peer.Take({ p + 4, p + size }));
    return size;
}

int TEmulatorBulkPort::Read(void* buffer, int size, int timeoutMs)
{
    if (size <= 0)
        return 0;
    const int n = std::min(size, static_cast<int>(m_rx.size()));
    std::copy_n(m_rx.begin(), n, static_cast<std::uint8_t*>(buffer));
    m_rx.erase(m_rx.begin(), m_rx.begin() + n);
    if (n < size)
        *m_clock += std::max(timeoutMs, 0);
    return n;
}

} // namespace DVXTEST
