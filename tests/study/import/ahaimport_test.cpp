#include "study/import/ahaimport.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "study/import/importhub.h"
#include "study/research/research.h"

namespace {

using namespace importtest;

constexpr std::int64_t kSeconds = 400;

// A raw two-channel signal of `seconds` at 250 per second: channel 0 at 512 + 100, channel 1 at
// 512 - 50 (10-bit values centred on 512).
Bytes ahaSignal(std::int64_t seconds)
{
    Bytes bytes;
    for (std::int64_t i = 0; i < seconds * 250; ++i) {
        PutU16(bytes, bytes.size(), 612);
        PutU16(bytes, bytes.size(), 462);
    }
    return bytes;
}

// Annotation records: code, time in milliseconds (24-bit big-endian), two unread bytes.
Bytes ahaAnnotations(const std::vector<std::pair<char, std::uint32_t>>& items)
{
    Bytes bytes;
    for (const auto& [code, ms] : items) {
        bytes.push_back(static_cast<std::uint8_t>(code));
        bytes.push_back(static_cast<std::uint8_t>(ms >> 16));
        bytes.push_back(static_cast<std::uint8_t>(ms >> 8));
        bytes.push_back(static_cast<std::uint8_t>(ms));
        bytes.push_back(0x12);
        bytes.push_back(0x34);
    }
    return bytes;
}

struct Beat
{
    std::int32_t Position;
    char Class;
    bool operator==(const Beat&) const = default;
};

std::vector<Beat> beatsOf(const TResearch& study)
{
    std::vector<Beat> beats;
    for (const TComplex* c : study.Results->Complexes.View())
        beats.push_back({ c->Position, c->Class });
    return beats;
}

class AhaImportTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        RegisterAhaImport(m_routes);
    }

    bool open(TResearch& study, const std::string& file) { return OpenFile(study, file, kProgressImport, m_routes); }

    TImportRoutes m_routes;
};

// The annotated part starts 300 seconds into the signal: each beat code gives its class at
// 75,000 samples + time x 250 / 1000; codes without a class, beats past the signal and
// everything after the end mark give nothing.
TEST_F(AhaImportTest, ImportsSignalAndBeats)
{
    writeFile("12345.ecg", ahaSignal(kSeconds));
    Bytes ano = ahaAnnotations(
        { { 'N', 1000 }, { 'V', 2000 }, { 'E', 2500 }, { 'R', 3000 }, { 'F', 3500 }, { 'P', 4000 }, { 'Q', 4500 },
            { 'U', 5000 }, { 'O', 5500 }, { 'A', 6000 }, { 'N', 6001 }, { 'N', (kSeconds - 300) * 1000 } });
    const Bytes tail = ahaAnnotations({ { 'N', 0xFF0000 }, { 'V', 7000 } }); // end mark, then more
    ano.insert(ano.end(), tail.begin(), tail.end());
    const std::string file = writeFile("12345.ano", ano);

    TResearch& s = fresh();
    EXPECT_TRUE(open(s, file));
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Signal->Channels, 2);
    EXPECT_EQ(s.Signal->SampleCount, kSeconds * 250);
    EXPECT_EQ(s.Signal->AdcBits, 10);
    // 10-bit offset binary around 512 with upright values inverted; gain 0.7.
    EXPECT_EQ(static_cast<std::uint16_t>(s.Signal->Data[0]), 512 - 70);
    EXPECT_EQ(static_cast<std::uint16_t>(s.Signal->Data[1]), 512 + 35);
    const std::vector<Beat> expected { { 75250, 'N' }, { 75500, 'V' }, { 75625, 'V' }, { 75750, 'V' }, { 75875, 'F' },
        { 76000, 'P' }, { 76125, 'U' }, { 76250, 'A' }, { 76500, 'N' } };
    EXPECT_EQ(beatsOf(s), expected);
    EXPECT_EQ(s.PacingType, -1);
    EXPECT_EQ(s.Results->Complexes[1]->Rr, 250);
    EXPECT_EQ(s.Patient->GetSurname(), "12345");
    EXPECT_TRUE(s.IsTemporaryFile(s.Signal->FileName));
}

// The shift by the record's name: 9000 seconds for a four-character name with "0" or "1" second,
// which puts this record's beats past its 400-second signal.
TEST_F(AhaImportTest, RecordNameChoosesTheShift)
{
    const std::vector<std::pair<std::string, std::size_t>> cases { { "1001", 0 }, { "8101", 0 }, { "1201", 2 },
        { "10011", 2 } };
    for (const auto& [name, beats] : cases) {
        SCOPED_TRACE(name);
        writeFile(name + ".ecg", ahaSignal(kSeconds));
        const std::string file = writeFile(name + ".ano", ahaAnnotations({ { 'N', 1000 }, { 'N', 2000 } }));
        TResearch& s = fresh();
        EXPECT_TRUE(open(s, file));
        EXPECT_EQ(s.LastError, 0);
        EXPECT_EQ(s.Results->Complexes.Count(), static_cast<std::int32_t>(beats));
        if (beats > 0) {
            EXPECT_EQ(s.Results->Complexes[0]->Position, 75250);
        }
    }
}

// The signal is found in another letter case (records copied from old media); without one the
// import fails with -4 and writes nothing.
TEST_F(AhaImportTest, SignalFileCompanion)
{
    writeFile("REC.ECG", ahaSignal(kSeconds));
    TResearch& s = fresh();
    EXPECT_TRUE(open(s, writeFile("REC.ANO", ahaAnnotations({ { 'N', 1000 } }))));
    EXPECT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Results->Complexes.Count(), 1);

    TResearch& t = fresh();
    EXPECT_FALSE(open(t, writeFile("lonely.ano", ahaAnnotations({ { 'N', 1000 } }))));
    EXPECT_EQ(t.LastError, -4);
    EXPECT_FALSE(t.Loaded);
}

} // namespace
