/*
 * Lists serial ports and drives one of them, timing its waits on that port's own clock. Refresh
 * fills the list and NextPort takes entries from it; Open then supplies the port that the
 * transfers work on, and without it they answer 0 or false. Writes wait for the output queue to
 * drain before reporting. The keep-alive worker uses the same port object, so it must be stopped
 * before the port is released.
 */
#include "dvxlink/links/serial/comsupport.h"

#include <algorithm>
#include <vector>

#include "dvxlink/kit/debuglog.h"
#include "dvxlink/links/serial/keepalive.h"
#include "dvxlink/links/sysfs/sysfs.h"
#include "dvxlink/links/usb/usbport.h"

namespace DVX {

TComSupport::~TComSupport()
{
    // Joins the worker too; destroying a std::thread that is still joinable would end the program.
    Close();
    ClearPorts();
}

void TComSupport::Refresh()
{
    const std::string makers = UsbIdText();
    std::vector<TComInfo> found;
    for (const TSerialPortEntry& entry : SerialBackend().Ports()) {
        if (entry.Name.empty() || entry.Kind > 3 || entry.HardwareId.find(makers) != std::string::npos)
            continue;
        found.push_back({ entry.Name, "/dev/" + entry.Name, entry.FriendlyName, entry.Kind, entry.HardwareId });
    }
    // The stable sort keeps the backend's order for names that compare equal.
    std::stable_sort(found.begin(), found.end(),
        [](const TComInfo& a, const TComInfo& b) { return NaturalNameLess(a.Name, b.Name); });
    m_ports.Assign(found);
}

bool TComSupport::NextPort(TComInfo* out)
{
    return m_ports.Take(out);
}

void TComSupport::ClearPorts()
{
    m_ports.Clear();
}

bool TComSupport::OpenFirstPort(const std::function<bool(const TComInfo&)>& open)
{
    Refresh();
    TComInfo port;
    bool opened = false;
    // `opened` is tested first, so no further port is taken from the list once one was accepted.
    while (!opened && NextPort(&port))
        opened = open(port);
    ClearPorts();
    return opened;
}

bool TComSupport::Open(const std::string& path, int baud)
{
    // Neither path nor rate is compared with the open port; to change them, Close must come first.
    if (m_port)
        return true;
    const std::int64_t start = SteadyNowMs();
    int error = 0;
    m_port = SerialBackend().Open(path, baud, &error);
    if (!m_port) {
        Log("%t ComSupport: Error %d when connecting to port %s", error, path.c_str());
        return false;
    }
    Log("%t ComSupport: Port %s connected, elapsed time = %d ms", path.c_str(),
        static_cast<int>(SteadyNowMs() - start));
    return true;
}

void TComSupport::Close()
{
    // The worker uses m_port without a check, so it has to be joined before the port is destroyed.
    StopKeepAlive();
    m_port.reset();
}

void TComSupport::SetTimeouts(int readMs, int writeMs)
{
    if (readMs != 0)
        m_readTimeout = readMs;
    if (writeMs != 0)
        m_writeTimeout = writeMs;
}

void TComSupport::SetRts(bool on)
{
    setLine(&TSerialPort::SetRts, on);
}

void TComSupport::SetDtr(bool on)
{
    setLine(&TSerialPort::SetDtr, on);
}

// Takes the port's setter as a member pointer, so both lines share the same wait and purge. The
// purge follows the pause and so also drops what arrived during those 10 ms.
void TComSupport::setLine(bool (TSerialPort::*set)(bool), bool on)
{
    if (!m_port)
        return;
    (m_port.get()->*set)(on);
    m_port->Pause(10);
    m_port->Purge();
}

bool TComSupport::waitOutputEmpty(std::int64_t ms)
{
    const std::int64_t deadline = m_port->NowMs() + ms;
    // The queue is looked at before the clock, so an empty queue succeeds even with a wait of 0.
    while (m_port->OutQueue() > 0) {
        if (m_port->NowMs() >= deadline)
            return false;
        m_port->Pause(LinkPollMs);
    }
    return true;
}

bool TComSupport::WriteByte(std::uint8_t byte)
{
    if (!m_port || m_port->Write(&byte, 1) != 1)
        return false;
    return waitOutputEmpty(m_writeTimeout);
}

bool TComSupport::WriteByteGuarded(std::uint8_t byte)
{
    if (!m_port)
        return false;
    const std::int64_t deadline = m_port->NowMs() + 50;
    while (m_workerBusy && m_port->NowMs() < deadline)
        m_port->Pause(LinkPollMs);
    // The loop ends either because the worker finished or because time ran out; this second look
    // tells the two apart.
    if (m_workerBusy)
        return false;
    return WriteByte(byte);
}

int TComSupport::Write(const void* data, int n)
{
    if (!m_port || n <= 0)
        return 0;
    const int taken = m_port->Write(data, n);
    if (taken <= 0)
        return 0;
    // The result is not needed, as the queue is measured next. Ten bytes at 50 ms wait at most
    // about 500 ms; if three are still queued, 7 is returned.
    waitOutputEmpty(static_cast<std::int64_t>(n) * m_writeTimeout);
    // The queue may also hold bytes from an earlier write, so the difference can fall below zero
    // and is held at 0.
    return std::max(0, taken - m_port->OutQueue());
}

bool TComSupport::ReadByte(std::uint8_t* out)
{
    return ReadOneByte(*this, out);
}

int TComSupport::Read(void* buffer, int n)
{
    if (!m_port || n <= 0 || !buffer)
        return 0;
    // One time-out is added to those for the bytes: at 50 ms a single byte gets 100 ms and ten
    // bytes get 550 ms.
    const int got = m_port->Read(buffer, n, m_readTimeout * (n + 1));
    return std::max(got, 0);
}

int TComSupport::PendingInput()
{
    return m_port ? m_port->InQueue() : 0;
}

void TComSupport::Purge()
{
    if (m_port)
        m_port->Purge();
}

bool TComSupport::StartKeepAlive(const std::uint32_t* settings)
{
    // The thread stays joinable until StopKeepAlive joins it, so new settings passed here
    // meanwhile are ignored.
    if (m_worker.joinable())
        return true;
    if (!m_port)
        return false;
    // `settings` must point to two values. They and the cleared stop flag are stored before the
    // thread starts, so the worker never begins with old ones.
    m_keepAliveByte = settings ? static_cast<std::uint8_t>(settings[0]) : 0;
    m_keepAliveInterval = settings ? static_cast<int>(settings[1]) : 0;
    m_stopWorker = false;
    try {
        // std::thread throws when the system cannot start a thread; the handler turns that into
        // false and sets the stop flag again.
        m_worker = std::thread([this] { worker(); });
    } catch (...) {
        m_stopWorker = true;
        return false;
    }
    return true;
}

void TComSupport::StopKeepAlive()
{
    // The flag must be set before the join, which otherwise waits for a worker that was not told
    // to end.
    m_stopWorker = true;
    if (m_worker.joinable())
        m_worker.join();
    m_keepAliveByte = 0;
    m_keepAliveInterval = 0;
}

void TComSupport::worker()
{
    // Runs on the worker thread. Its drain reads with a time-out of 0, and m_draining is set
    // around that read so that Draining() can show it. The keep-alive byte goes through WriteByte
    // and so waits for the output queue as well.
    RunKeepAlive(
        *m_port, m_stopWorker, m_keepAliveByte, m_keepAliveInterval, m_workerBusy, [this] { return m_port->InQueue(); },
        [this](std::uint8_t* bytes, int n) {
            m_draining = true;
            m_port->Read(bytes, n, 0);
            m_draining = false;
        },
        [this](std::uint8_t byte) { WriteByte(byte); });
}

void TComSupport::Pause(int ms)
{
    if (m_port)
        m_port->Pause(ms);
    else
        SleepMs(ms);
}

std::int64_t TComSupport::NowMs()
{
    // The clock can change when the port is opened or closed, so times from before and after
    // should not be compared.
    return m_port ? m_port->NowMs() : SteadyNowMs();
}

} // namespace DVX
