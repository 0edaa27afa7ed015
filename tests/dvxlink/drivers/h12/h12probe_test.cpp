/*
 * Feeds hand-built byte records to TH12Probe and checks what it decodes from them. put() and
 * sealed() make the little-endian fields and the closing sum, the bytes go in through Append, and
 * each DecodeRecord call takes one record out. The expected values come from TFilterHighpass
 * objects set up here and pushed with the raw samples in the same order, so a skipped or doubled
 * record shows up as a mismatch. Each test resets Config() before it builds its probe.
 */
#include "dvxlink/drivers/h12/h12probe.h"

#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"

using namespace DVX;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cast to unsigned keeps the two's complement bits of a negative value: -20 in two bytes
// becomes EC FF.
void put(Bytes& b, int v, int bytes) // little-endian
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> (8 * i)));
}

// The sum takes in the start byte and wraps at 256. b is a copy, so the caller's record stays
// unsealed unless the result is assigned back.
Bytes sealed(Bytes b)
{
    std::uint8_t sum = 0;
    for (const std::uint8_t x : b)
        sum = static_cast<std::uint8_t>(sum + x);
    b.push_back(sum);
    return b;
}

TH12ProbeConfig threeLeads()
{
    return { .Rate = 250, .LeadScale = 1, .EcgChannels = 3, .PaceChannels = 0, .Respiration = 1 };
}

} // namespace

TEST(H12Probe, RecordLengthsFollowTheConfiguration)
{
    Config().Reset();
    TH12Probe probe;
    probe.Configure(threeLeads());
    // Start byte, three 3-byte leads, 3 bytes of respiration and the sum: 1 + 9 + 3 + 1 = 14. A
    // difference record has 2-byte leads: 1 + 6 + 3 + 1 = 11.
    EXPECT_EQ(probe.FullLength(), 14);
    EXPECT_EQ(probe.DifferenceLength(), 11);
    TH12ProbeConfig c = threeLeads();
    // With bit 18 set the respiration of a difference record shrinks to 2 bytes: 1 + 6 + 2 + 1 =
    // 10.
    c.OptionsA = 1u << 18;
    probe.Configure(c);
    EXPECT_EQ(probe.DifferenceLength(), 10);
    EXPECT_EQ(probe.BufferSpan(), 14 + 32 * 10);

    // No layout for the counts: nothing is decoded.
    c.EcgChannels = 7;
    probe.Configure(c);
    std::int16_t out[TH12Probe::OutputSize];
    const Bytes junk(40, 0xF1);
    probe.Append(junk.data(), static_cast<unsigned>(junk.size()));
    EXPECT_FALSE(probe.DecodeRecord(out));
}

TEST(H12Probe, FullAndDifferenceRecordsGiveFilteredSamplesAndLeadOffBits)
{
    Config().Reset();
    TH12Probe probe;
    probe.Configure(threeLeads());
    TFilterHighpass reference[3] = { TFilterHighpass(false), TFilterHighpass(false), TFilterHighpass(false) };
    TFilterHighpass respiration(false);
    for (auto& r : reference)
        r.Setup(250, 0.0512, 1.0);
    respiration.Setup(250, 0.04, 1.0);

    // A full record: lead 2's sample carries lead-off bits 21-22 (both set), lead 3 is negative
    // with its bits clear (status complemented: 3).
    Bytes full { 0x00, 0x13, 0xF1 }; // two stray bytes first
    Bytes record { 0xF1 };
    put(record, 1000, 3);
    put(record, 2000 | (3 << 21), 3);
    put(record, -500 & ~(3 << 21), 3);
    put(record, 700, 3); // respiration
    record = sealed(record);
    full.insert(full.end(), record.begin(), record.end());
    // A damaged difference record, then a good one.
    Bytes bad { 0xF2 };
    put(bad, 1, 2);
    put(bad, 2, 2);
    put(bad, 3, 2);
    put(bad, 4, 3);
    bad = sealed(bad);
    // One flipped bit in the sum spoils the record. Had its changes been added all the same, the
    // next value of lead 1 would be 1011 instead of 1010.
    bad.back() ^= 0x40;
    Bytes diff { 0xF2 };
    put(diff, 10, 2);
    put(diff, -20, 2);
    put(diff, 30, 2);
    put(diff, 705, 3); // an absolute respiration sample (options A bit 18 clear)
    diff = sealed(diff);
    full.insert(full.end(), bad.begin(), bad.end());
    full.insert(full.end(), diff.begin(), diff.end());
    probe.Append(full.data(), static_cast<unsigned>(full.size()));

    std::int16_t out[TH12Probe::OutputSize];
    ASSERT_TRUE(probe.DecodeRecord(out));
    const int lead3 = (-500 & ~(3 << 21)) | (3 << 21); // sign-extended back: -500
    reference[0].Push(1000);
    reference[1].Push(2000);
    reference[2].Push(lead3);
    respiration.Push(700);
    EXPECT_EQ(lead3, -500);
    EXPECT_EQ(out[0], reference[0].Output());
    EXPECT_EQ(out[1], reference[1].Output());
    EXPECT_EQ(out[2], reference[2].Output());
    EXPECT_EQ(out[3], respiration.Output());
    // Two bits per lead, from bit 0 up: lead 1 gives 0, lead 2 gives 3 << 2 and lead 3 gives 3 <<
    // 4, together 0x3C.
    EXPECT_EQ(probe.LeadOff(), 0x3u << 2 | 0x3u << 4);
    EXPECT_EQ(out[4], static_cast<std::int16_t>(probe.LeadOff()));

    ASSERT_TRUE(probe.DecodeRecord(out));
    // Differences add to the previous raw samples, not to the filtered ones: 1000 + 10, 2000 - 20,
    // -500 + 30. Respiration is taken as 705, not as 700 + 705.
    reference[0].Push(1010);
    reference[1].Push(1980);
    reference[2].Push(-470);
    respiration.Push(705);
    EXPECT_EQ(out[0], reference[0].Output());
    EXPECT_EQ(out[1], reference[1].Output());
    EXPECT_EQ(out[2], reference[2].Output());
    EXPECT_EQ(out[3], respiration.Output());
    EXPECT_FALSE(probe.DecodeRecord(out));
    EXPECT_EQ(probe.Length(), 0);

    int steady[4] = {};
    ASSERT_TRUE(probe.GetSteady(steady));
    EXPECT_EQ(steady[0], reference[0].Mean());
    EXPECT_EQ(steady[3], respiration.Mean());
}

// Eight leads with the respiration embedded (options A bit 19): the respiration sample has the
// slot of the fourth ECG channel, after a pace sample only where one follows the third lead, and
// the record carries no slot of its own for it. A difference record holds its change there.
TEST(H12Probe, EmbeddedRespirationIsReadFromTheFourthLeadsSlot)
{
    struct TCase
    {
        int Pace;
        int RespirationOut; // its place in out[]
    };
    // The output holds the leads, then the pace channels, then respiration, hence 8 + Pace.
    for (const TCase c : { TCase { 0, 8 }, TCase { 3, 11 } }) {
        SCOPED_TRACE(c.Pace);
        Config().Reset();
        TH12ProbeConfig config;
        config.Rate = 250;
        config.EcgChannels = 8;
        config.PaceChannels = c.Pace;
        config.Respiration = 1;
        config.OptionsA = 1u << 19;
        TH12Probe probe;
        probe.Configure(config);
        ASSERT_TRUE(probe.Embedded());
        ASSERT_EQ(probe.FullLength(), 3 * 8 + 2 * c.Pace + 2);
        const TBlockLayout* layout = FindBlockLayout(8, c.Pace, 0);
        ASSERT_NE(layout, nullptr);
        const auto record = [&](std::uint8_t start, int respiration, int lead) {
            Bytes r { start };
            for (int ch = 0, ecg = 0; ch < layout->ChannelCount; ++ch) {
                if (layout->IsPaceChannel(ch)) {
                    put(r, 0, 2);
                    continue;
                }
                // ecg counts the ECG slots and skips pace slots, so index 3 is the fourth lead
                // wherever the layout puts the pace samples.
                put(r, ecg++ == 3 ? respiration : lead, start == 0xF1 ? 3 : 2);
            }
            return sealed(r);
        };
        Bytes stream = record(0xF1, 700, 100);
        const Bytes second = record(0xF2, 5, 1);
        stream.insert(stream.end(), second.begin(), second.end());
        const Bytes third = record(0xF1, 900, 0x7F7F);
        stream.insert(stream.end(), third.begin(), third.end());
        probe.Append(stream.data(), static_cast<unsigned>(stream.size()));

        TFilterHighpass respiration(false);
        respiration.Setup(250, 0.04, 1.0);
        std::int16_t out[TH12Probe::OutputSize];
        // 705 is 700 plus the change of 5; 900 is absolute again. The leads around it are 0x7F7F,
        // so a sample from a wrong slot cannot pass for it.
        for (const int sample : { 700, 705, 900 }) {
            ASSERT_TRUE(probe.DecodeRecord(out)) << sample;
            respiration.Push(sample);
            EXPECT_EQ(out[c.RespirationOut], respiration.Output()) << sample;
        }
        EXPECT_EQ(probe.Length(), 0);
    }
}

TEST(H12Probe, AnIncompleteRecordWaitsAndBloodPressureFramesAreTakenWhole)
{
    Config().Reset();
    TH12Probe probe;
    probe.Configure(threeLeads());
    Bytes record { 0xF1 };
    for (int i = 0; i < 4; ++i)
        put(record, 100 * i, 3);
    record = sealed(record);
    // 9 of the record's 14 bytes: they have to stay in the buffer, since the remaining 5 complete
    // them below.
    probe.Append(record.data(), 9);
    std::int16_t out[TH12Probe::OutputSize];
    EXPECT_FALSE(probe.DecodeRecord(out));
    EXPECT_EQ(probe.Length(), 9);
    probe.Append(record.data() + 9, static_cast<unsigned>(record.size() - 9));
    EXPECT_TRUE(probe.DecodeRecord(out));

    // Two leading bytes, four 2-byte values and the sum fill the 11 bytes of frame, so the first
    // value's low byte is at 2 and the sum at 10.
    Bytes bp { 0xFE, 0 };
    for (int i = 0; i < 4; ++i)
        put(bp, 10 + i, 2);
    bp = sealed(bp);
    probe.Append(bp.data(), static_cast<unsigned>(bp.size()));
    std::uint8_t frame[11] = {};
    ASSERT_TRUE(probe.TakeBpFrame(frame));
    EXPECT_EQ(frame[2], 10);
    EXPECT_EQ(frame[10], bp.back());
}
