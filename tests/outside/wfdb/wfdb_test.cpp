/*
 * Exercises the wfdb reader and writer with Google Test, using both record files from a test data
 * folder and small byte strings built in place. Headers are parsed first, because the sample
 * decoder takes its formats, skews, frame sizes and offsets from the parsed signal entries.
 * Decoded samples are then checked against header checksums, initial values or hand-computed
 * results. Annotations are read from reference files and also sent through encode, parse and file
 * round trips. Tests that need the data folder skip themselves when it is not available, while the
 * in-memory ones run everywhere. Damaged input has to end in a status code, or in a shorter
 * result, rather than in a crash.
 */
#include "outside/wfdb/wfdb.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "support/testdata.h"

namespace {

// Binary mode keeps newline translation from altering the bytes on platforms that do it. A file
// that cannot be opened yields an empty vector, not an error, so callers notice it through their
// own size or content checks.
std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header's 16-bit checksum of a signal's samples.
bool checksumMatches(const std::vector<std::int32_t>& samples, int checksum)
{
    // The sum is 64 bits wide because 650,000 samples near the 32-bit limits add up to about
    // 1.4e15, far beyond a 32-bit integer.
    std::int64_t sum = 0;
    for (std::int32_t v : samples)
        sum += v;
    // Both sides are cut to their low 16 bits, so a checksum matches whether it is given signed or
    // unsigned: -22131 and 43405 are the same 16-bit pattern.
    return static_cast<std::int16_t>(sum & 0xFFFF) == static_cast<std::int16_t>(checksum & 0xFFFF);
}

TEST(WfdbHeader, ReadsTheMitBihHeader)
{
    // An empty path for the empty name is the sign that no data folder is configured. Skipping
    // here keeps the test from failing on machines without the records.
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    wfdb::Header h;
    ASSERT_TRUE(wfdb::ReadHeaderFile(TestDataPath("mitdb/100.hea"), h).Ok());
    EXPECT_EQ(h.RecordName, "100");
    // Zero segments marks an ordinary record, as opposed to the multi-segment form "name/count"
    // tested further down.
    EXPECT_EQ(h.SegmentCount, 0);
    EXPECT_EQ(h.SignalCount, 2);
    EXPECT_DOUBLE_EQ(h.SamplingFrequency, 360.0);
    EXPECT_EQ(h.SamplesPerSignal, 650000);
    // This has to be an ASSERT, since the lines below index the vector and would read past its end
    // if a signal were missing.
    ASSERT_EQ(h.Signals.size(), 2u);
    const wfdb::SignalInfo& s = h.Signals[0];
    EXPECT_EQ(s.FileName, "100.dat");
    EXPECT_EQ(s.Format, 212);
    EXPECT_DOUBLE_EQ(s.Gain, 200.0);
    EXPECT_EQ(s.AdcResolution, 11);
    EXPECT_EQ(s.AdcZero, 1024);
    EXPECT_EQ(s.Baseline, 1024);
    EXPECT_EQ(s.InitialValue, 995);
    EXPECT_EQ(s.Checksum, -22131);
    EXPECT_EQ(s.Description, "MLII");
    EXPECT_EQ(h.Signals[1].Description, "V5");
    ASSERT_EQ(h.Info.size(), 2u);
    EXPECT_EQ(h.Info[0], "69 M 1085 1629 x1");
    EXPECT_EQ(h.Info[1], "Aldomet, Inderal");

    // The same record with a comment before the record line and a blank line inside.
    wfdb::Header other;
    ASSERT_TRUE(wfdb::ReadHeaderFile(TestDataPath("wfdb/100.hea"), other).Ok());
    ASSERT_EQ(other.Signals.size(), 2u);
    EXPECT_EQ(other.Signals[1].InitialValue, 1011);
    EXPECT_EQ(other.Signals[1].Description, "V5");
}

TEST(WfdbHeader, ParsesTheFieldVariants)
{
    // The same header object is parsed into three times. The later expectations hold only if each
    // parse replaces the old values: the sample count must go from 75000 to -1, for example.
    wfdb::Header h;
    // The record line packs sampling frequency, counter frequency and base counter into
    // "125/1000(7)". In the signal lines "212x4" is format and samples per frame, "16:4+24" is
    // format, skew and byte offset, and "12.84(-1605)/mmHg" is gain, baseline and units. The CRLF
    // endings and the blank after MCL1 are deliberate variants that must not leak into the parsed
    // text.
    const char* text = "rec 3 125/1000(7) 75000 17:27:45 15/08/1994\r\n"
                       "rec.dat 212x4 2963.77/mV 12 0 67 -11266 0 MCL1 \r\n"
                       "rec.dat 212 12.84(-1605)/mmHg 12 0 -943 -23651 0 ABP long name\r\n"
                       "other.mat 16:4+24 1.052e+04/NU\r\n"
                       "#Asystole\r\n";
    ASSERT_TRUE(wfdb::ParseHeader(text, h).Ok());
    EXPECT_DOUBLE_EQ(h.SamplingFrequency, 125.0);
    EXPECT_DOUBLE_EQ(h.CounterFrequency, 1000.0);
    EXPECT_DOUBLE_EQ(h.BaseCounter, 7.0);
    EXPECT_EQ(h.BaseTime, "17:27:45");
    EXPECT_EQ(h.BaseDate, "15/08/1994");
    EXPECT_EQ(h.Signals[0].SamplesPerFrame, 4);
    EXPECT_DOUBLE_EQ(h.Signals[0].Gain, 2963.77);
    EXPECT_EQ(h.Signals[0].Units, "mV");
    // The baseline comes from the parentheses after the gain and stays separate from the ADC zero,
    // which this line gives as 0.
    EXPECT_EQ(h.Signals[1].Baseline, -1605);
    EXPECT_EQ(h.Signals[1].AdcZero, 0);
    EXPECT_EQ(h.Signals[1].Units, "mmHg");
    // The description is the rest of the line, so its inner blanks survive.
    EXPECT_EQ(h.Signals[1].Description, "ABP long name");
    EXPECT_EQ(h.Signals[2].Skew, 4);
    EXPECT_EQ(h.Signals[2].ByteOffset, 24);
    EXPECT_DOUBLE_EQ(h.Signals[2].Gain, 10520.0);
    // The third signal line stops after the gain. The fields behind it are optional, and a flag
    // tells a missing initial value apart from a real one.
    EXPECT_FALSE(h.Signals[2].HasInitialValue);
    EXPECT_EQ(h.Signals[2].AdcResolution, 0);
    ASSERT_EQ(h.Info.size(), 1u);
    // The leading '#' and the carriage return are both stripped from info lines.
    EXPECT_EQ(h.Info[0], "Asystole");

    // Gain 0 or none means 200; no sample count means "unknown".
    ASSERT_TRUE(wfdb::ParseHeader("r 1 250\nr.dat 16 0\n", h).Ok());
    EXPECT_DOUBLE_EQ(h.Signals[0].Gain, 200.0);
    EXPECT_FALSE(h.Signals[0].GainGiven);
    EXPECT_EQ(h.SamplesPerSignal, -1);

    // Multi-segment records list their segments.
    ASSERT_TRUE(wfdb::ParseHeader(
        "237s/4 6 125 4206250 12:40:38 20/07/1995\n237s1 2500\nmissing 4195000\n237s1 2500\n237s2 6250\n", h)
                    .Ok());
    // The four segment lengths add up to the record's length: 2500 + 4195000 + 2500 + 6250 =
    // 4206250. The name 237s1 occurs twice on purpose, so repeated segments have to be kept as
    // separate entries.
    EXPECT_EQ(h.SegmentCount, 4);
    ASSERT_EQ(h.Segments.size(), 4u);
    EXPECT_EQ(h.Segments[1].Name, "missing");
    EXPECT_EQ(h.Segments[3].Samples, 6250);
}

TEST(WfdbHeader, RefusesDamagedHeadersWithTheirLine)
{
    // One damaged header, the status it must give and the line number expected in Where. Lines
    // count from 1, and 0 stands for a text without any line.
    struct Case
    {
        const char* text;
        wfdb::StatusCode code;
        std::int64_t line;
    };
    // The cases cover missing content, malformed numbers, counts out of range, an unclosed
    // parenthesis and lists shorter than announced. For a list that is too short, such as two
    // signals promised and one given, the expected line is the last one present. Zero samples per
    // frame ("16x0") counts as out of range and is reported as TooLarge.
    const Case cases[] = {
        { "", wfdb::StatusCode::Empty, 0 },
        { "# only a comment\n", wfdb::StatusCode::Empty, 1 },
        { "rec x 250\n", wfdb::StatusCode::BadRecordLine, 1 },
        { "rec 2 -5\n", wfdb::StatusCode::BadRecordLine, 1 },
        { "rec 99999999 250\n", wfdb::StatusCode::TooLarge, 1 },
        { "rec/0 2 250\n", wfdb::StatusCode::BadRecordLine, 1 },
        { "rec 2 250 100\nrec.dat 212\n", wfdb::StatusCode::BadSignalLine, 2 },
        { "rec 1 250\nrec.dat\n", wfdb::StatusCode::BadSignalLine, 2 },
        { "rec 1 250\nrec.dat 16x0\n", wfdb::StatusCode::TooLarge, 2 },
        { "rec 1 250\nrec.dat 16 abc\n", wfdb::StatusCode::BadSignalLine, 2 },
        { "rec 1 250\nrec.dat 16 200(12\n", wfdb::StatusCode::BadSignalLine, 2 },
        { "rec/2 1 250\nseg1 100\n", wfdb::StatusCode::BadSegmentLine, 2 },
    };
    for (const Case& c : cases) {
        wfdb::Header h;
        const wfdb::Status st = wfdb::ParseHeader(c.text, h);
        EXPECT_EQ(st.Code, c.code) << c.text;
        EXPECT_EQ(st.Where, c.line) << c.text;
    }
    // Arbitrary bytes never crash the parser.
    std::string junk;
    // A fixed seed makes the byte sequence the same on each run, so a failure can be reproduced.
    std::uint32_t state = 3;
    for (int i = 0; i < 4000; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, which is well defined. The top byte is used
        // because the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        junk.push_back(static_cast<char>(state >> 24));
        // The text grows by one byte per round, so the parser sees 4000 prefixes of lengths 1 to
        // 4000. The status is ignored because only returning normally matters.
        wfdb::Header h;
        (void)wfdb::ParseHeader(junk, h);
    }
}

TEST(WfdbSignals, DecodesEveryFormatToItsChecksum)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const std::string dir = TestDataPath("wfdb/");
    for (const char* record : { "binformats", "100_3chan", "310derive", "310derive_2", "310derive_3", "311derive",
             "311derive_2", "311derive_3", "311derive_4", "test01_00s", "3000003_0003" }) {
        wfdb::Header h;
        // The header has to be read before the samples, since its signal entries describe how the
        // signal files are decoded.
        ASSERT_TRUE(wfdb::ReadHeaderFile(dir + record + ".hea", h).Ok()) << record;
        wfdb::RecordSamples samples;
        const wfdb::Status st = wfdb::ReadRecordSamples(dir + record + ".hea", h, samples);
        ASSERT_TRUE(st.Ok()) << record << ": " << st.Text;
        EXPECT_EQ(samples.Frames, h.SamplesPerSignal) << record;
        for (std::size_t i = 0; i < h.Signals.size(); ++i) {
            if (h.Signals[i].Format == 24 || h.Signals[i].Format == 32)
                continue; // checked below: their first sample is the initial value
            // The checksum covers the whole signal while the initial value pins its start, so
            // together they catch a wrong format as well as a shifted beginning.
            EXPECT_TRUE(checksumMatches(samples.Signals[i], h.Signals[i].Checksum)) << record << " signal " << i;
            EXPECT_EQ(samples.Signals[i].front(), h.Signals[i].InitialValue) << record << " signal " << i;
        }
        if (std::string(record) == "binformats") {
            // These values lie just above the lowest 24-bit and 32-bit numbers: -8388608 + 9 and
            // -2147483648 + 10. They come out right only if the sign bit is extended properly.
            EXPECT_EQ(samples.Signals[8].front(), -8388599);
            EXPECT_EQ(samples.Signals[9].front(), -2147483638);
            EXPECT_TRUE(checksumMatches(samples.Signals[8], h.Signals[8].Checksum));
            EXPECT_TRUE(checksumMatches(samples.Signals[9], h.Signals[9].Checksum));
        }
    }

    // The MIT-BIH record, both signals over all 650,000 frames; the header without a length
    // takes it from the file size.
    for (const char* header : { "mitdb/100.hea", "wfdb/100-no-len.hea" }) {
        wfdb::Header h;
        ASSERT_TRUE(wfdb::ReadHeaderFile(TestDataPath(header), h).Ok());
        wfdb::RecordSamples samples;
        ASSERT_TRUE(wfdb::ReadRecordSamples(TestDataPath(header), h, samples).Ok());
        EXPECT_EQ(samples.Frames, 650000);
        // The checksums are written out here instead of taken from the header, so both files are
        // held to the same fixed numbers.
        EXPECT_TRUE(checksumMatches(samples.Signals[0], -22131));
        EXPECT_TRUE(checksumMatches(samples.Signals[1], 20052));
    }
}

TEST(WfdbSignals, HonoursSkewSamplesPerFrameAndByteOffset)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const std::string dir = TestDataPath("wfdb/");
    // The results come back through reference parameters because the ASSERT macros can be used
    // only in functions returning void.
    auto read = [&](const char* record, wfdb::Header& h, wfdb::RecordSamples& s) {
        ASSERT_TRUE(wfdb::ReadHeaderFile(dir + record + ".hea", h).Ok());
        ASSERT_TRUE(wfdb::ReadRecordSamples(dir + record + ".hea", h, s).Ok());
    };
    wfdb::Header plainHeader, skewHeader, frameHeader;
    wfdb::RecordSamples plain, skewed, framed;
    read("test01_00s", plainHeader, plain);
    read("test01_00s_skew", skewHeader, skewed);
    read("test01_00s_frame", frameHeader, framed);

    // Skew 3 on signal 1: frame n holds the stored frame n + 3; as in WFDB the record ends where
    // signal 1 runs out of stored frames, 3 frames before the header's length, never padded.
    ASSERT_EQ(skewHeader.Signals[1].Skew, 3);
    // Later index arithmetic depends on this length, so a mismatch ends the test here.
    ASSERT_EQ(skewed.Frames, plain.Frames - 3);
    // The bound n + 3 < plain.Frames keeps both indexes valid, as the skewed record is 3 frames
    // shorter. The step of 97 samples the record instead of comparing each frame.
    for (std::int64_t n = 0; n + 3 < plain.Frames; n += 97)
        EXPECT_EQ(skewed.Signals[1][static_cast<std::size_t>(n)], plain.Signals[1][static_cast<std::size_t>(n + 3)]);
    // The last skewed frame, index Frames - 4 of the plain record, must hold the plain record's
    // final stored value.
    EXPECT_EQ(skewed.Signals[1].back(), plain.Signals[1].back());
    // Signal 0 has no skew, so its values stay in place and it merely loses the last 3 frames.
    EXPECT_EQ(skewed.Signals[0], std::vector<std::int32_t>(plain.Signals[0].begin(), plain.Signals[0].end() - 3));

    // Two samples per frame on signal 1 of the same bytes: the frame value is their mean, rounded
    // as WFDB rounds it (halves away from zero).
    ASSERT_EQ(frameHeader.Signals[1].SamplesPerFrame, 2);
    EXPECT_EQ(framed.Frames, frameHeader.SamplesPerSignal);
    for (std::int64_t n = 0; n < framed.Frames; n += 101) {
        const std::int64_t a = plain.Signals[1][static_cast<std::size_t>(n)];
        const std::int64_t b = plain.Signals[2][static_cast<std::size_t>(n)];
        const std::int64_t sum = a + b;
        // Integer division truncates toward zero, so adding 1 to the magnitude first moves halves
        // outward: a sum of 3 gives (3 + 1) / 2 = 2, and -3 gives -2. Even sums are unaffected, as
        // 4 gives 5 / 2 = 2.
        const std::int64_t mean = sum >= 0 ? (sum + 1) / 2 : -((-sum + 1) / 2);
        EXPECT_EQ(framed.Signals[1][static_cast<std::size_t>(n)], mean);
        // Signal 1 now takes up two stored columns, the plain record's signals 1 and 2, so signal
        // 2 here corresponds to signal 3 there.
        EXPECT_EQ(framed.Signals[2][static_cast<std::size_t>(n)], plain.Signals[3][static_cast<std::size_t>(n)]);
    }

    // Format 16 at a byte offset inside another file.
    wfdb::Header matHeader;
    wfdb::RecordSamples mat;
    read("a103l", matHeader, mat);
    EXPECT_EQ(mat.Frames, 82500);
    for (std::size_t i = 0; i < 3; ++i) {
        // A wrong byte offset would start the decoding at other bytes, which the initial value
        // reveals.
        EXPECT_EQ(mat.Signals[i].front(), matHeader.Signals[i].InitialValue);
        EXPECT_TRUE(checksumMatches(mat.Signals[i], matHeader.Signals[i].Checksum));
    }
}

TEST(WfdbSignals, CutOrOddFilesNeverReadOutside)
{
    wfdb::SignalInfo s;
    s.Format = 212;
    std::vector<wfdb::SignalInfo> two { s, s };
    // Format 212 packs two 12-bit samples into three bytes, with the middle byte lending its low
    // nibble to the first and its high nibble to the second. From 01 20 03 come 0x001 and 0x203.
    // The fourth byte starts a pair that never completes and must not produce a frame.
    const std::vector<std::uint8_t> bytes { 0x01, 0x20, 0x03, 0x04 }; // one whole pair and a cut one
    wfdb::RecordSamples out;
    // A limit of -1 means that no length is declared, so the number of bytes alone decides how
    // many frames there are.
    ASSERT_TRUE(wfdb::DecodeSignalFile(bytes, two, -1, out).Ok());
    EXPECT_EQ(out.Frames, 1);
    EXPECT_EQ(out.Signals[0][0], 0x001);
    EXPECT_EQ(out.Signals[1][0], 0x203);
    // A declared length beyond the bytes is capped by them; a huge offset is refused.
    ASSERT_TRUE(wfdb::DecodeSignalFile(bytes, two, 1000000000, out).Ok());
    EXPECT_EQ(out.Frames, 1);
    // Offset 99 lies beyond the 4 bytes, which must give Truncated and not an empty success.
    two[0].ByteOffset = two[1].ByteOffset = 99;
    EXPECT_EQ(wfdb::DecodeSignalFile(bytes, two, -1, out).Code, wfdb::StatusCode::Truncated);
    // Unsupported formats and mixed formats in one file are refused.
    s.Format = 508;
    EXPECT_EQ(wfdb::DecodeSignalFile(bytes, std::vector<wfdb::SignalInfo> { s }, -1, out).Code,
        wfdb::StatusCode::UnsupportedFormat);
    // Signals sharing one file are interleaved in a single byte stream, so formats 16 and 212 side
    // by side are turned down even though each is supported alone.
    wfdb::SignalInfo t;
    t.Format = 16;
    wfdb::SignalInfo u;
    u.Format = 212;
    EXPECT_EQ(wfdb::DecodeSignalFile(bytes, std::vector<wfdb::SignalInfo> { t, u }, -1, out).Code,
        wfdb::StatusCode::UnsupportedFormat);
}

// Several samples of a signal in one frame give their mean rounded to the nearest value, halves
// away from zero; a frame holding the format's invalid code gives an invalid sample.
TEST(WfdbSignals, FrameMeansRoundAsWfdbDoes)
{
    wfdb::SignalInfo s;
    s.Format = 16;
    s.SamplesPerFrame = 3;
    struct Case
    {
        // The three stored samples of a single frame and the one value the decoder must make of
        // them.
        std::int16_t A, B, C;
        std::int32_t Mean;
    };
    // Each sign is tested on both sides of a half, which separates true rounding from truncation
    // and from rounding down. In the last case -32768 is the invalid code of format 16. Averaging
    // it in would give about -10919, a plausible but false reading, so the whole frame has to
    // become invalid.
    const Case cases[] = {
        { 1, 1, 2, 1 }, // 4/3
        { 1, 2, 2, 2 }, // 5/3
        { -1, -1, -2, -1 }, // -4/3
        { -1, -2, -2, -2 }, // -5/3
        { 0, 0, -1, 0 }, // -1/3
        { 100, 101, 102, 101 }, { -32768, 5, 5, wfdb::InvalidSample }, // a gap inside the frame
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        for (const std::int16_t v : { c.A, c.B, c.C }) {
            // Format 16 stores the low byte first, so -2 becomes FE FF.
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
        wfdb::RecordSamples out;
        ASSERT_TRUE(wfdb::DecodeSignalFile(bytes, std::vector<wfdb::SignalInfo> { s }, -1, out).Ok());
        ASSERT_EQ(out.Frames, 1);
        EXPECT_EQ(out.Signals[0][0], c.Mean) << c.A << " " << c.B << " " << c.C;
    }
    // Two samples: a half goes away from zero on either side.
    s.SamplesPerFrame = 2;
    // The means are 1.5 and -1.5. The negative pair matters most: adding a half and rounding down
    // would give -1, not the required -2.
    const std::vector<std::uint8_t> halves { 1, 0, 2, 0, 0xFF, 0xFF, 0xFE, 0xFF }; // (1, 2), (-1, -2)
    wfdb::RecordSamples out;
    ASSERT_TRUE(wfdb::DecodeSignalFile(halves, std::vector<wfdb::SignalInfo> { s }, -1, out).Ok());
    ASSERT_EQ(out.Frames, 2);
    EXPECT_EQ(out.Signals[0][0], 2);
    EXPECT_EQ(out.Signals[0][1], -2);
}

TEST(WfdbSignals, InvalidCodeIsTheFormatsLowestValue)
{
    // The code is the lowest two's complement value of the sample width, for example -2048 for the
    // 12 bits of format 212 and -512 for the 10 bits of 310 and 311. Formats 8 and 508 do not
    // follow this pattern and are expected to give 0.
    const std::pair<int, std::int32_t> cases[]
        = { { 16, -32768 }, { 61, -32768 }, { 160, -32768 }, { 212, -2048 }, { 80, -128 }, { 310, -512 }, { 311, -512 },
              { 24, -8388608 }, { 32, std::numeric_limits<std::int32_t>::min() }, { 8, 0 }, { 508, 0 } };
    for (const auto& [format, code] : cases)
        EXPECT_EQ(wfdb::InvalidCode(format), code) << format;
}

// A skewed signal ends the record where its stored frames run out: a file of 10 frames whose
// second signal has skew 4 gives 6 whole frames and no invalid one, whatever length is asked for.
TEST(WfdbSignals, SkewedRecordEndsWithItsStoredFrames)
{
    wfdb::SignalInfo plain;
    // Format 80 stores each sample as one byte with an offset of 128, so byte 128 + f decodes to f
    // and byte 138 + f to 10 + f.
    plain.Format = 80;
    wfdb::SignalInfo skewed = plain;
    skewed.Skew = 4;
    std::vector<std::uint8_t> bytes;
    for (int f = 0; f < 10; ++f) {
        bytes.push_back(static_cast<std::uint8_t>(128 + f));
        bytes.push_back(static_cast<std::uint8_t>(138 + f));
    }
    // The limit counts frames of the finished record, not stored ones. With limit 8 the result is
    // still 6; cutting the stored frames to 8 before applying the skew would leave only 4.
    for (const std::int64_t limit : { std::int64_t { -1 }, std::int64_t { 10 }, std::int64_t { 8 } }) {
        wfdb::RecordSamples out;
        ASSERT_TRUE(wfdb::DecodeSignalFile(bytes, std::vector<wfdb::SignalInfo> { plain, skewed }, limit, out).Ok());
        ASSERT_EQ(out.Frames, 6) << limit;
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(out.Signals[0][static_cast<std::size_t>(f)], f);
            // Frame f takes the second signal from stored frame f + 4. The last one, f = 5, reads
            // stored frame 9 and gives 19, which uses up the file exactly.
            EXPECT_EQ(out.Signals[1][static_cast<std::size_t>(f)], 10 + f + 4);
        }
    }
}

TEST(WfdbAnnotations, ReadsTheReferenceBeats)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    std::vector<wfdb::Annotation> a;
    ASSERT_TRUE(wfdb::ReadAnnotationFile(TestDataPath("mitdb/100.atr"), a).Ok());
    EXPECT_EQ(a.size(), 2274u);
    int beats = 0;
    for (const wfdb::Annotation& x : a)
        beats += wfdb::IsQrs(x.Type) ? 1 : 0;
    // The one annotation that is not a beat is the rhythm mark at the front, hence 2274 entries
    // and 2273 beats.
    EXPECT_EQ(beats, 2273);
    EXPECT_EQ(a.front().Type, wfdb::Rhythm);
    // Only the first two characters are compared, so the test does not depend on anything that
    // follows them in the aux text.
    EXPECT_EQ(a.front().Aux.substr(0, 2), "(N");
    EXPECT_EQ(a[1].Type, wfdb::Normal);
    // Equal times are allowed, since several annotations may belong to the same sample; only going
    // backwards is an error in this file.
    for (std::size_t i = 1; i < a.size(); ++i)
        EXPECT_GE(a[i].Time, a[i - 1].Time);
    EXPECT_LT(a.back().Time, 650000);

    // The other MIT-BIH records hold the documented numbers of beats.
    const std::pair<const char*, int> counts[] = { { "101", 1865 }, { "105", 2572 }, { "203", 2980 }, { "208", 2955 } };
    for (const auto& [record, expected] : counts) {
        // The vector is reused for each record, so the counts are right only if reading replaces
        // the earlier contents instead of appending.
        ASSERT_TRUE(wfdb::ReadAnnotationFile(TestDataPath("mitdb/") + record + ".atr", a).Ok()) << record;
        int n = 0;
        for (const wfdb::Annotation& x : a)
            n += wfdb::IsQrs(x.Type) ? 1 : 0;
        EXPECT_EQ(n, expected) << record;
    }
    // Detector outputs of another record, in other time units, parse too.
    for (const char* file : { "wfdb/03700181.gqrsh", "wfdb/03700181.gqrsl", "wfdb/03700181.sqrs", "wfdb/100.qrs" })
        EXPECT_TRUE(wfdb::ReadAnnotationFile(TestDataPath(file), a).Ok()) << file;
}

using WfdbAnnotationFile = ScratchFolderTest;

// Builds annotations that reach the edges of the encoding, then compares them field by field after
// a round trip in memory and again by bytes through a file.
TEST_F(WfdbAnnotationFile, WriteAndReadAgainKeepEveryField)
{
    std::vector<wfdb::Annotation> a;
    auto add = [&](std::int64_t time, int type, int sub, int chan, int num, std::string aux) {
        wfdb::Annotation x;
        x.Time = time;
        x.Type = type;
        x.Subtype = sub;
        x.Channel = chan;
        x.Number = num;
        x.Aux = std::move(aux);
        a.push_back(x);
    };
    add(0, wfdb::Rhythm, 0, 0, 0, "(N");
    add(18, wfdb::Normal, 0, 0, 0, "");
    // An annotation word has 10 bits for the time since the previous one, so 1041 - 18 = 1023 is
    // the largest step that fits.
    add(1041, wfdb::Pvc, 0, 1, 0, ""); // 1023 later: still one word
    add(5000000, wfdb::Normal, 0, 1, -3, ""); // a long gap: SKIP
    // Aux text is padded to an even number of bytes in the stream. The extra byte must not turn up
    // in the text when it is read back.
    add(5000001, wfdb::Noise, -1, 1, -3, "xyz"); // odd aux length, negative subtype
    // The step back of 1001 samples cannot be held in the unsigned 10 bits and needs a SKIP too.
    // Channel 255 and number 127 are the largest values of an unsigned and a signed byte, and 255
    // characters is the most that a one-byte length can announce.
    add(4999000, wfdb::Note, 5, 255, 127, std::string(255, 'a')); // backwards, longest aux
    // Channel and number carry over from one annotation to the next in this format, so the return
    // to 0 has to be written explicitly. Otherwise this entry would read back with 255 and 127.
    add(4999001, wfdb::Pace, 0, 0, 0, "");
    const std::vector<std::uint8_t> bytes = wfdb::EncodeAnnotations(a);
    ASSERT_GE(bytes.size(), 2u);
    // Two zero bytes form the end mark of an annotation stream.
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    std::vector<wfdb::Annotation> b;
    ASSERT_TRUE(wfdb::ParseAnnotations(bytes, b).Ok());
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].Time, a[i].Time) << i;
        EXPECT_EQ(b[i].Type, a[i].Type) << i;
        EXPECT_EQ(b[i].Subtype, a[i].Subtype) << i;
        EXPECT_EQ(b[i].Channel, a[i].Channel) << i;
        EXPECT_EQ(b[i].Number, a[i].Number) << i;
        EXPECT_EQ(b[i].Aux, a[i].Aux) << i;
    }

    // Through a file, written atomically (no temporary left behind).
    const std::string written = path("written.test");
    ASSERT_TRUE(wfdb::WriteAnnotationFile(written, a).Ok());
    ASSERT_TRUE(wfdb::ReadAnnotationFile(written, b).Ok());
    EXPECT_EQ(b.size(), a.size());
    EXPECT_EQ(fileBytes(written), bytes);
    // Exactly one entry may be in the scratch folder, the written file itself; a leftover
    // temporary would make it two. The check therefore has to come before anything else is put
    // there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
    // The writer is expected to report failure when the parent folder does not exist.
    EXPECT_FALSE(wfdb::WriteAnnotationFile(path("no/such/folder/x.test"), a).Ok());
}

// The WFDB writers' leading NOTE that records the time resolution is hidden, as getann hides it;
// any other NOTE, also one at time 0, is an annotation like the others.
TEST(WfdbAnnotations, TimeResolutionNoteIsHidden)
{
    auto note = [](std::int64_t time, std::string aux) {
        wfdb::Annotation a;
        a.Time = time;
        a.Type = wfdb::Note;
        a.Aux = std::move(aux);
        return a;
    };
    wfdb::Annotation beat;
    beat.Time = 77;
    beat.Type = wfdb::Normal;
    // The same text appears first and last. Only the leading one may vanish, so hiding by text
    // alone would lose the note at time 90, and hiding by time 0 alone would lose the operator
    // note.
    const std::vector<wfdb::Annotation> written { note(0, "## time resolution: 360"), note(0, "operator note"), beat,
        note(90, "## time resolution: 360") };
    std::vector<wfdb::Annotation> read;
    ASSERT_TRUE(wfdb::ParseAnnotations(wfdb::EncodeAnnotations(written), read).Ok());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Aux, "operator note");
    EXPECT_EQ(read[1].Type, wfdb::Normal);
    EXPECT_EQ(read[1].Time, 77);
    EXPECT_EQ(read[2].Time, 90);
}

TEST(WfdbAnnotations, DamagedStreamsStopCleanly)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const std::vector<std::uint8_t> whole = fileBytes(TestDataPath("mitdb/100.atr"));
    ASSERT_GT(whole.size(), 100u);
    std::vector<wfdb::Annotation> full;
    ASSERT_TRUE(wfdb::ParseAnnotations(whole, full).Ok());
    // Every cut gives a prefix of the annotations, never a crash or an invented one.
    for (std::size_t cut = 0; cut < 200; ++cut) {
        std::vector<wfdb::Annotation> part;
        (void)wfdb::ParseAnnotations(std::span<const std::uint8_t>(whole.data(), cut), part);
        // This bound must hold before the loop below may index the full list with positions from
        // the shortened one.
        ASSERT_LE(part.size(), full.size());
        for (std::size_t i = 0; i < part.size(); ++i)
            EXPECT_EQ(part[i].Time, full[i].Time);
    }
    // A modifier before any annotation, or an unassigned code, is not MIT format.
    std::vector<wfdb::Annotation> out;
    // The bytes are little-endian words with the code in the top 6 bits: 0xF4 >> 2 = 61 is the
    // subtype modifier, which has no annotation to apply to here. In the next case 0xD0 >> 2 = 52
    // is a code without a meaning.
    EXPECT_EQ(wfdb::ParseAnnotations(std::vector<std::uint8_t> { 0x05, 0xF4, 0, 0 }, out).Code,
        wfdb::StatusCode::BadAnnotation);
    EXPECT_EQ(wfdb::ParseAnnotations(std::vector<std::uint8_t> { 0x05, 0xD0, 0, 0 }, out).Code,
        wfdb::StatusCode::BadAnnotation);
    // An aux length past the end.
    EXPECT_EQ(wfdb::ParseAnnotations(std::vector<std::uint8_t> { 0x01, 0x04, 0x10, 0xFC, 'a' }, out).Code,
        wfdb::StatusCode::Truncated);
    // The first word, 0x0401, is a complete annotation of type 1 at time 1. The second announces
    // 16 aux bytes but only one follows. The annotation already read stays in the output although
    // the status is Truncated.
    EXPECT_EQ(out.size(), 1u);
}

TEST(WfdbTables, MapCodesAsTheWfdbLibraryDoes)
{
    // Beat codes are not one contiguous range, so the ones beyond 13 are listed one by one.
    for (int code : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 30, 31, 34, 35, 38, 41 })
        EXPECT_TRUE(wfdb::IsQrs(code)) << code;
    // Negative and very large codes are included because the lookup must answer false for them
    // instead of indexing outside its table.
    for (int code : { -1, 0, 14, 16, 22, 28, 32, 33, 37, 42, 49, 50, 1000 })
        EXPECT_FALSE(wfdb::IsQrs(code)) << code;
    EXPECT_EQ(wfdb::Map1(wfdb::Lbbb), wfdb::Normal);
    EXPECT_EQ(wfdb::Map1(wfdb::Apc), wfdb::Normal);
    // This is where the two mappings differ: the first folds an atrial premature beat into Normal,
    // while the second keeps it apart as supraventricular.
    EXPECT_EQ(wfdb::Map2(wfdb::Apc), wfdb::Svpb);
    EXPECT_EQ(wfdb::Map1(wfdb::Vesc), wfdb::Pvc);
    EXPECT_EQ(wfdb::Map1(wfdb::Ront), wfdb::Pvc);
    EXPECT_EQ(wfdb::Map1(wfdb::Fusion), wfdb::Fusion);
    EXPECT_EQ(wfdb::Map1(wfdb::Learn), wfdb::Learn);
    EXPECT_EQ(wfdb::Map1(wfdb::Noise), wfdb::NotQrs);
    // A code without a table entry is treated like a non-beat, the same answer as for Noise.
    EXPECT_EQ(wfdb::Map1(77), wfdb::NotQrs);
    EXPECT_EQ(wfdb::Mnemonic(wfdb::Normal), "N");
    EXPECT_EQ(wfdb::Mnemonic(wfdb::Pace), "/");
    EXPECT_EQ(wfdb::Mnemonic(wfdb::Unknown), "Q");
    EXPECT_EQ(wfdb::Mnemonic(200), "");
}

} // namespace
