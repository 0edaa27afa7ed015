/*
 * Plays a recorder by registering one handler per command word on the emulator, all in the
 * constructor. Handlers answer from the public fields and write back into them, so a test can set
 * the state beforehand and inspect it afterwards. An empty optional leaves a command unanswered,
 * whereas an empty byte list is an answer without data. Probe and clear commands also queue bytes
 * through SendLater, and the static builders make the records that fill those streams.
 */
#include "dvxlink/links/h12emulator.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace DVXTEST {

namespace {

using Bytes = TH12Recorder::Bytes;

// Packs two decimal digits, so 59 becomes 0x59; the value must lie in 0-99.
std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

std::uint8_t sum(const Bytes& bytes)
{
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

Bytes word64(std::uint64_t v)
{
    Bytes b(8);
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

} // namespace

TH12Recorder::TH12Recorder(TRecorderEmulator& e)
    : m_emulator(e)
{
    // Stored programmes start at full length because a read copies bytes 2-19 without looking at
    // the size.
    for (auto& x : ProfileX)
        x.assign(96, 0);
    for (auto& y : ProfileY)
        y.assign(40, 0);
    const auto answer = [](Bytes bytes) { return std::optional<Bytes>(std::move(bytes)); };

    // The second byte follows m_secondModule, which 0x0CA5 sets and 0x0D3A clears.
    e.On(0x005A, [this, answer](const Bytes&) { return answer({ Hw, m_secondModule ? SecondFirmware : Firmware }); });
    e.On(0x0021, [this, answer](const Bytes&) { return answer({ 0, MainFirmware }); });
    e.On(0x0CA5, [this, answer](const Bytes&) {
        m_secondModule = true;
        return answer({});
    });
    e.On(0x0D3A, [this, answer](const Bytes&) {
        m_secondModule = false;
        return answer({});
    });
    e.On(0x153A, [this, answer](const Bytes&) {
        Bytes p(16, 0);
        p[1] = Firmware;
        // Three bytes carry the serial number, low first: 0x01E240 goes out as 40 E2 01, and bits
        // above 23 are dropped.
        PutU16(p, 2, static_cast<std::uint16_t>(Serial & 0xFFFF));
        p[4] = static_cast<std::uint8_t>(Serial >> 16);
        p[5] = DeviceFlags;
        p[6] = 0x15; // made on 15 June 2023
        p[7] = 0x06;
        PutU16(p, 8, 0x2023);
        return answer(p);
    });
    e.On(0x183A, [this, answer](const Bytes&) { return answer(word64(OptionsA)); });
    e.On(0x933A, [this, answer](const Bytes&) { return answer(word64(OptionsB)); });
    e.On(0x953A, [this, answer](const Bytes&) {
        // Bit 12 of OptionsA decides the length: 0x1000 gives 16 bytes, 0 gives 8.
        const std::size_t size = (OptionsA >> 12) & 1 ? 16 : 8;
        return answer(Bytes(OptionsC.begin(), OptionsC.begin() + static_cast<std::ptrdiff_t>(size)));
    });
    e.On(0x943A, [this](const Bytes& p) -> std::optional<Bytes> {
        if (FailOptionsCWrite)
            return std::nullopt;
        // A write shorter than the stored block leaves the remaining bytes as they were.
        std::copy(p.begin(), p.end(), OptionsC.begin());
        return p;
    });

    e.On(0x173A, [this, answer](const Bytes&) { return answer(Setup); });
    e.On(0x1C3A, [this, answer](const Bytes&) { return answer(Second); });
    e.On(0x163A, [this, answer](const Bytes& p) -> std::optional<Bytes> {
        if (p.size() != 96)
            return std::nullopt;
        // The first byte selects the action: 0x88 asks for the active programme, 0x80-0x87 read
        // programmes 0-7, 0-7 store one, and other values make the block the new set-up. So 0x83
        // reads programme 3, and a block starting with 3 replaces it without touching Setup.
        if (p[0] == 0x88)
            return answer({ static_cast<std::uint8_t>(ActiveProfile < 0 ? 0xFF : ActiveProfile) });
        if (p[0] >= 0x80 && p[0] < 0x88) {
            const Bytes& x = ProfileX[p[0] - 0x80u];
            return answer(Bytes(x.begin() + 2, x.begin() + 20));
        }
        if (p[0] < 8) {
            ProfileX[p[0]] = p;
            return answer(Bytes(18, 0));
        }
        Setup = p;
        return answer(Setup);
    });
    e.On(0x1B3A, [this, answer](const Bytes& p) -> std::optional<Bytes> {
        // Length tells programmes from the set-up: 42 bytes address a programme through the first
        // byte, 40 bytes are the set-up block. The last two of the 42 are not stored.
        if (p.size() == 42 && p[0] >= 0x80 && p[0] < 0x88)
            return answer(ProfileY[p[0] - 0x80u]);
        if (p.size() == 42 && p[0] < 8) {
            ProfileY[p[0]].assign(p.begin(), p.begin() + 40);
            return answer(ProfileY[p[0]]);
        }
        if (p.size() != 40 || FailSecondWrite)
            return std::nullopt;
        Second = p;
        return answer(Second);
    });
    e.On(0x123A, [this](const Bytes& p) {
        ClockWrites.push_back(p);
        return std::optional(p);
    });

    e.On(0x0B3A, [this, answer](const Bytes&) {
        Bytes b(2);
        PutU16(b, 0, Supply);
        return answer(b);
    });
    e.On(0x273A, [this, answer](const Bytes&) {
        Bytes b(8);
        for (std::size_t i = 0; i < 4; ++i)
            PutU16(b, 2 * i, Calibration[i]);
        return answer(b);
    });
    e.On(0x0020, [answer](const Bytes&) { return answer({}); });
    e.On(0x1AAA, [this, answer](const Bytes&) { return answer({ ChipMaker, ChipDevice, 0, 0 }); });
    e.On(0x6241, [answer](const Bytes&) { return answer({}); });
    e.On(0x6141, [this, answer](const Bytes&) { return answer({ CableAnswer }); });

    e.On(0x0F3A, [this, answer](const Bytes&) {
        // With 16 steps the bytes 1 to 16 are due 200 to 3200 ms after the command.
        for (int i = 1; i <= ClearSteps; ++i)
            m_emulator.SendLater(200 * i, static_cast<std::uint8_t>(i));
        // Zeroing bytes 87-95 removes what SetRecording wrote; the rest of the set-up survives a
        // clear.
        if (!ClearKeepsRecording)
            std::fill(Setup.begin() + 87, Setup.end(), 0);
        return answer({});
    });

    e.On(0x5241, [this, answer](const Bytes& p) {
        EcgProbeParams.push_back(p);
        schedule(EcgStream);
        return answer({});
    });
    e.On(0x013A, [this, answer](const Bytes&) {
        schedule(BpStream);
        return answer({});
    });
    e.On(0x083A, [this, answer](const Bytes&) {
        schedule(BpStream);
        return answer({});
    });
    e.On(0x5641, [this, answer](const Bytes&) { return answer(MeasureResult); });
}

// Bytes of one chunk share a due time and are queued in order. Three chunks 4 ms apart are due at
// 100, 104 and 108 ms; a Count of 0 queues nothing.
void TH12Recorder::schedule(const Stream& stream)
{
    // The driver purges its input 50 ms after the start command: the stream begins after that.
    for (int i = 0; i < stream.Count; ++i)
        for (const std::uint8_t byte : stream.Chunk)
            m_emulator.SendLater(100 + stream.EveryMs * i, byte);
}

void TH12Recorder::SetRecording(int year, int month, int day, int hour, int minute, int durationMinutes)
{
    Setup[87] = 0;
    Setup[88] = bcd(minute);
    Setup[89] = bcd(hour);
    // A packed day needs six bits at most, so the year modulo 4 fits in the top two: the 15th in
    // 2023 gives 0x15 | 0xC0 = 0xD5.
    Setup[90] = static_cast<std::uint8_t>(bcd(day) | (year % 4) << 6);
    Setup[91] = static_cast<std::uint8_t>((month % 10) | (month >= 10 ? 0x10 : 0));
    Setup[92] = bcd(year % 100);
    Setup[93] = bcd(year / 100);
    // Minutes come before hours: 1440 minutes are stored as 0x00, 0x24.
    Setup[94] = bcd(durationMinutes % 60);
    Setup[95] = bcd(durationMinutes / 60);
}

Bytes TH12Recorder::Record(std::uint8_t start, const std::vector<Field>& fields)
{
    Bytes r { start };
    for (const Field& f : fields)
        for (int i = 0; i < f.Width; ++i)
            r.push_back(static_cast<std::uint8_t>(f.Value >> (8 * i)));
    // The sum covers the start byte too: start 0xF1 with the value 1 in 3 bytes gives F1 01 00 00
    // F2.
    r.push_back(sum(r));
    return r;
}

Bytes TH12Recorder::EcgRecord(const std::vector<int>& samples)
{
    std::vector<Field> fields;
    for (const int s : samples)
        fields.push_back({ s, 3 });
    return Record(0xF1, fields);
}

Bytes TH12Recorder::BpFrame(std::int16_t pressure, std::int16_t status, std::uint16_t value, std::int16_t fourth)
{
    // Byte 1 stays 0, and the sum over these ten bytes becomes the eleventh.
    Bytes f(10, 0);
    f[0] = 0xFE;
    PutU16(f, 2, static_cast<std::uint16_t>(pressure));
    PutU16(f, 4, static_cast<std::uint16_t>(status));
    PutU16(f, 6, value);
    PutU16(f, 8, static_cast<std::uint16_t>(fourth));
    f.push_back(sum(f));
    return f;
}

} // namespace DVXTEST
