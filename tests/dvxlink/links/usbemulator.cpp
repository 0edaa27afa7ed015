/*
 * Plays the recorder's side of the USB link in memory, so that driver code can run without
 * hardware. A port's Write hands its bytes to take(), which unwraps them by adapter kind and
 * passes them to the shared recorder as a link byte, control byte, memory word or command frame;
 * replies go into the port's own receive queue, which Read drains. Logs, link state and scheduled
 * bytes belong to the recorder and so outlive a port. Time is a counter owned by the backend,
 * moved on by writes and pauses rather than by a real clock.
 */
#include "dvxlink/links/usbemulator.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/commandframe.h"
#include "dvxlink/links/usb/usbsupport.h"

namespace DVXTEST {

// Stores the low byte first, so 0x1234 becomes 34 12. The vector must already reach past `at + 1`:
// at() throws instead of growing it.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v)
{
    bytes.at(at) = static_cast<std::uint8_t>(v);
    bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

void TRecorderEmulator::Answer(std::uint16_t cmd, std::vector<std::uint8_t> answer)
{
    // The lambda keeps its own copy, so each call gets the same answer. An empty vector still
    // counts as an answer and yields the bare CRC echo; only a missing value means silence.
    On(cmd, [answer](const std::vector<std::uint8_t>&) { return std::optional(answer); });
}

std::vector<std::uint8_t> TRecorderEmulator::HandleFrame(const std::vector<std::uint8_t>& frame, std::uint16_t ftdiWord, bool ftdi)
{
    Frame seen;
    seen.FtdiWord = ftdiWord;
    if (frame.size() < 8) {
        ++ProtocolErrors;
        return {};
    }
    // The length field counts the two command bytes as well as the parameters: a length of 5 means
    // 3 parameter bytes and a frame of 11. A length of 0 or 1 wraps around, and the sum below then
    // comes to 6 or 7, which cannot match a frame of at least 8 bytes.
    const std::size_t paramSize = static_cast<std::size_t>(frame[0] | frame[1] << 8) - 2;
    if (paramSize + 8 != frame.size()) {
        ++ProtocolErrors;
        return {};
    }
    seen.Cmd = static_cast<std::uint16_t>(frame[2] | frame[3] << 8);
    seen.Params.assign(frame.begin() + 4, frame.begin() + 4 + static_cast<std::ptrdiff_t>(paramSize));
    const std::uint32_t crc = DVX::FrameCrc(frame);
    seen.CrcGood = DVX::Crc32(std::span(frame.data(), paramSize + 4)) == crc;
    // Logged before the decision to answer, so a test also sees frames that were stalled, had a
    // bad CRC or came while the link was off.
    Frames.push_back(seen);

    const bool stall = Stall || !LinkOn || !seen.CrcGood;
    // Used up by this frame even if the link was off anyway. A stalled command does not reach its
    // handler.
    Stall = false;
    const auto handler = m_handlers.find(seen.Cmd);
    std::optional<std::vector<std::uint8_t>> answer;
    if (!stall && handler != m_handlers.end())
        answer = handler->second(seen.Params);
    // Silence uses up the other one-shot faults too, so they cannot spill over into the next
    // command.
    if (!answer) {
        CorruptEcho = CorruptAnswerCrc = false;
        TruncateReply = -1;
        return {};
    }
    // The FTDI adapter tells the recorder how long the reply is: a word that does not fit the
    // answer this command has is a protocol error of the host.
    if (ftdi && (ftdiWord & 0x3FFF) != DVX::ReplyLength(static_cast<int>(answer->size())) && ftdiWord != 0x4000)
        ++ProtocolErrors;

    // The reply starts with the frame's CRC echoed back. A non-empty answer adds two zero bytes,
    // the answer and a CRC over those two parts but not over the echo: 3 answer bytes make 4 + 2 +
    // 3 + 4 = 13.
    std::vector<std::uint8_t> reply(4, 0);
    PutU32(reply, 0, CorruptEcho ? ~crc : crc);
    if (!answer->empty()) {
        reply.push_back(0);
        reply.push_back(0);
        reply.insert(reply.end(), answer->begin(), answer->end());
        const std::uint32_t answerCrc = DVX::Crc32(std::span(reply.data() + 4, answer->size() + 2));
        reply.resize(reply.size() + 4);
        PutU32(reply, reply.size() - 4, CorruptAnswerCrc ? answerCrc ^ 1 : answerCrc);
    }
    // Zero cuts the reply to nothing, -1 turns the fault off, and a limit at or above the reply's
    // size changes nothing.
    if (TruncateReply >= 0 && static_cast<std::size_t>(TruncateReply) < reply.size())
        reply.resize(static_cast<std::size_t>(TruncateReply));
    CorruptEcho = CorruptAnswerCrc = false;
    TruncateReply = -1;
    return reply;
}

std::vector<std::uint8_t> TRecorderEmulator::HandleMemory(std::uint16_t word)
{
    MemoryWords.push_back(word);
    if (!Memory || !LinkOn)
        return {};
    // The index counts the calls served, repeats included. Words that arrive with the link off are
    // logged but do not advance it.
    return Memory(word, m_memoryIndex++);
}

int TEmulatorPort::Write(const void* data, int size, int)
{
    if (m_recorder.Disconnected)
        return -1;
    ++m_recorder.Transfers;
    // The clock moves before the bytes are handled, so a handler that calls SendLater counts from
    // the end of the transfer: at 100 ms, with 5 ms per transfer and a delay of 10, the byte is
    // due at 115.
    if (m_pausedMs)
        *m_pausedMs += m_recorder.MsPerTransfer;
    take(static_cast<const std::uint8_t*>(data), size);
    return size;
}

void TEmulatorPort::deliver()
{
    const int now = m_pausedMs ? m_pausedMs->load() : 0;
    // Only the front is examined, so entries must be queued in time order; a late one in front
    // holds back those behind it.
    while (!m_recorder.Scheduled.empty() && m_recorder.Scheduled.front().first <= now) {
        m_rx.push_back(m_recorder.Scheduled.front().second);
        m_recorder.Scheduled.pop_front();
    }
}

int TEmulatorPort::Read(void* buffer, int size, int)
{
    deliver();
    if (m_recorder.Disconnected || size <= 0)
        return m_recorder.Disconnected ? -1 : 0;
    const int n = std::min(size, static_cast<int>(m_rx.size()));
    std::copy_n(m_rx.begin(), n, static_cast<std::uint8_t*>(buffer));
    m_rx.erase(m_rx.begin(), m_rx.begin() + n);
    return n;
}

bool TEmulatorPort::VendorRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t* answer)
{
    if (m_kind != 3 || m_recorder.Disconnected)
        return false;
    BridgeRequests.push_back(request);
    if (in) {
        if (!answer)
            return false;
        *answer = request == 0xBE ? static_cast<std::uint16_t>(m_rx.size()) : request == 0xC0 ? static_cast<std::uint16_t>(TxStuck) : 0;
        return true;
    }
    // Other outgoing requests are accepted and merely logged.
    if (request == 0xC1)
        m_recorder.HandleLink(value != 0);
    return true;
}

void TEmulatorPort::take(const std::uint8_t* p, int size)
{
    const std::vector<std::uint8_t> bytes(p, p + size);
    if (m_kind == 1) {
        // Link bytes come bare, without init code or reply word, so they must be recognised before
        // the length check rejects them.
        if (size == 1 && (p[0] == 0xFF || p[0] == 0xFE)) {
            m_recorder.HandleLink(p[0] == 0xFF);
            return;
        }
        if (size < 3 || p[0] != m_initCode) {
            ++m_recorder.ProtocolErrors;
            return;
        }
        const std::uint16_t word = static_cast<std::uint16_t>(p[1] | p[2] << 8);
        if (size == 6 && word == 0x4000 && p[5] == 0) {
            queue(m_recorder.HandleMemory(static_cast<std::uint16_t>(p[3] | p[4] << 8)));
            return;
        }
        if (size == 6 && word == 0) {
            m_recorder.HandleControl(p[5]);
            return;
        }
        // With a zero word, six bytes in total were taken as a control packet above; any other
        // size is raw data, stored without the three prefix bytes.
        if (word == 0) {
            m_recorder.Raw.insert(m_recorder.Raw.end(), p + 3, p + size);
            return;
        }
        queue(m_recorder.HandleFrame(std::vector<std::uint8_t>(bytes.begin() + 3, bytes.end()), word, true));
        return;
    }
    if (m_kind == 2 && size == 1) {
        if (m_monitor)
            m_recorder.HandleControl(p[0]);
        else if (p[0] == 0xFF || p[0] == 0xFE)
            m_recorder.HandleLink(p[0] == 0xFF);
        else
            ++m_recorder.ProtocolErrors;
        return;
    }
    // No valid frame is this short, so three bytes are free for control and memory packets. 00 00
    // 05 is control value 5, while 00 00 00 is a memory read with word 0.
    if (size == 3) {
        if (p[0] == 0 && p[1] == 0 && p[2] != 0)
            m_recorder.HandleControl(p[2]);
        else
            queue(m_recorder.HandleMemory(static_cast<std::uint16_t>(p[0] | p[1] << 8)));
        return;
    }
    queue(m_recorder.HandleFrame(bytes, 0, false));
}

void TEmulatorBackend::AttachOnly(int kind)
{
    Ftdi.clear();
    MakerUsb.clear();
    Bridges.clear();
    if (kind == 1)
        Ftdi = { 7 };
    else if (kind == 2)
        MakerUsb = { { "/dev/bus/usb/002/009:VID_0483&PID_5740", "Recorder" } };
    else
        Bridges = { 0 };
}

bool OpenFirstAdapter(const std::function<bool(const DVX::TAdapterInfo&)>& open)
{
    DVX::TUsbSupport listing;
    listing.EnumerateDevices();
    DVX::TAdapterInfo adapter {};
    return listing.NextDevice(&adapter) && open(adapter);
}

std::unique_ptr<DVX::TUsbPort> TEmulatorBackend::OpenFtdi(std::uint32_t location)
{
    // Bulk locations are looked up first and need neither an entry in `Ftdi` nor a connected
    // recorder.
    if (const auto bulk = BulkPeers.find(location); bulk != BulkPeers.end()) {
        Opened.push_back("ftdi:" + std::to_string(location));
        auto port = std::make_unique<TEmulatorBulkPort>(*bulk->second, &PausedMs);
        LastBulkPort = port.get();
        return port;
    }
    if (std::find(Ftdi.begin(), Ftdi.end(), location) == Ftdi.end() || m_recorder.Disconnected)
        return nullptr;
    Opened.push_back("ftdi:" + std::to_string(location));
    auto port = std::make_unique<TEmulatorPort>(m_recorder, 1, false, ExpectedInitCode, &PausedMs);
    // A plain pointer beside the returned owner: it is valid only while the caller keeps the port.
    LastPort = port.get();
    return port;
}

std::unique_ptr<DVX::TUsbPort> TEmulatorBackend::OpenMakerDevice(const std::string& path)
{
    const auto it = std::find_if(MakerUsb.begin(), MakerUsb.end(), [&](const auto& d) { return d.Path == path; });
    if (it == MakerUsb.end() || m_recorder.Disconnected)
        return nullptr;
    Opened.push_back("usb:" + path);
    // The monitor variant of the device takes the link bytes itself.
    const bool monitor = it->Description == "QOR Monitor";
    // Set directly and not through HandleLink, so `LinkBytes` shows only what the host really
    // sent.
    if (monitor)
        m_recorder.LinkOn = true;
    auto port = std::make_unique<TEmulatorPort>(m_recorder, 2, monitor, 0, &PausedMs);
    LastPort = port.get();
    return port;
}

std::unique_ptr<DVX::TUsbPort> TEmulatorBackend::OpenBridge(int number)
{
    if (std::find(Bridges.begin(), Bridges.end(), number) == Bridges.end() || m_recorder.Disconnected)
        return nullptr;
    Opened.push_back("spi:" + std::to_string(number));
    auto port = std::make_unique<TEmulatorPort>(m_recorder, 3, false, 0, &PausedMs);
    LastPort = port.get();
    return port;
}

} // namespace DVXTEST
