#include "outside/splicor/splicor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "core/dynlib.h"
#include "core/mappedfile.h"
#include "core/tempfolder.h"
#include "support/reportrecorder.h"
#include "support/scratchfolder.h"
#include "tests/outside/splicor/recording.h"

namespace {

namespace field = formats::prefixfield;

// A converted file as the program reads it.
struct Output
{
    formats::TStudyFilePrefix Prefix;
    int Rate = 0, Channels = 0, Aux = 0, Bits = 0;
    std::int64_t Frames = 0;
    Bytes Data;

    // Upright value: the files of up to three leads store offset binary, upright values inverted.
    int Value(std::int64_t frame, int channel) const
    {
        const std::size_t at = 1024 + 2 * static_cast<std::size_t>(frame * Channels + channel);
        const int code = Data[at] | (Data[at + 1] << 8);
        return (1 << (Bits - 1)) - code;
    }
};

Output readOutput(const std::string& path)
{
    Output out;
    std::ifstream in(path, std::ios::binary);
    out.Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    out.Prefix = formats::TStudyFilePrefix::FromBytes(out.Data);
    out.Rate = out.Prefix.DigitsNumber(field::Rate);
    out.Channels = out.Prefix.DigitsNumber(field::Channels);
    out.Aux = out.Prefix.DigitsNumber(field::AuxChannels);
    out.Bits = out.Prefix.DigitsNumber(field::AdcBits);
    out.Frames = out.Channels > 0 ? static_cast<std::int64_t>(out.Data.size() - 1024) / (2 * out.Channels) : 0;
    return out;
}

std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class SplicorTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        for (const std::string& file : m_outputs)
            std::filesystem::remove(file);
        ScratchFolderTest::TearDown();
    }

    // Converts the recording; the output is removed after the test.
    std::int32_t convert(
        const SplicorRecording& recording, std::int32_t& choice, std::string& target, std::int32_t flags = 0)
    {
        const std::string source = writeFile("source.ecg", recording.Build());
        const std::int32_t result = splicor::Remux(source, choice, flags, target);
        if (!target.empty())
            m_outputs.push_back(target);
        return result;
    }

    std::vector<std::string> m_outputs;
};

// Four leads at 500 per second with a pacemaker channel: three leads at 250, the sawtooth of each
// lead at the source's time of the output sample (a linear stretch passes the symmetric low-pass
// unchanged), the narrow spikes kept in the last channel.
TEST_F(SplicorTest, FourLeadsAt500BecomeThreeLeadsAt250WithTheirPacemakerChannel)
{
    SplicorRecording r;
    r.Rate = 500;
    r.Leads = 4;
    r.Aux = 1;
    r.Frames = 2001; // a trailing odd frame gives no output frame of its own
    r.Value = [](std::int64_t f, int c) {
        if (c == 4)
            return f == 301 ? 300 : f == 1203 ? -250 : 0; // one-sample spikes at odd source frames
        return (c + 1) * static_cast<int>(f % 200) - 150; // linear within each period
    };
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(r, choice, target), SplicorOk);
    EXPECT_EQ(choice, maskOf({ 1, 2, 3 }));
    EXPECT_EQ(std::filesystem::path(target).parent_path(), std::filesystem::path(core::ProcessTempFolder().Path()));

    const Output out = readOutput(target);
    EXPECT_TRUE(out.Prefix.HasMagic());
    EXPECT_EQ(out.Rate, 250);
    EXPECT_EQ(out.Channels, 4);
    EXPECT_EQ(out.Aux, 1);
    EXPECT_EQ(out.Bits, 10);
    EXPECT_EQ(out.Prefix.Text(field::Surname), "Иванов");
    EXPECT_EQ(out.Prefix.RawText(field::StartDate), "07.06.2025");
    ASSERT_EQ(out.Frames, 1000);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        const std::int64_t p = 2 * i;
        if (p % 200 < 12 || p % 200 > 187)
            continue; // the low-pass reaches across the sawtooth's jump
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out.Value(i, c), r.Value(p, c)) << "frame " << i << " lead " << c;
    }
    for (std::int64_t i = 0; i < out.Frames; ++i)
        ASSERT_EQ(out.Value(i, 3), i == 151 ? 300 : i == 602 ? -250 : 0) << "frame " << i;
}

// At 250 per second samples pass unchanged, the chosen leads in the order of their bits; below 250
// the output interpolates between source frames, exactly where the signal is a straight line.
TEST_F(SplicorTest, RatesAtAndBelow250)
{
    SplicorRecording r;
    r.Leads = 5;
    r.Frames = 300;
    r.Value = [](std::int64_t f, int c) { return static_cast<int>((f * 37 + c * 11) % 401) - 200; };
    std::int32_t choice = maskOf({ 5, 4 });
    std::string target;
    ASSERT_EQ(convert(r, choice, target), SplicorOk);
    Output out = readOutput(target);
    ASSERT_EQ(out.Frames, 300);
    ASSERT_EQ(out.Channels, 2);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        ASSERT_EQ(out.Value(i, 0), r.Value(i, 3));
        ASSERT_EQ(out.Value(i, 1), r.Value(i, 4));
    }

    SplicorRecording slow;
    slow.Rate = 125;
    slow.Leads = 4;
    slow.Frames = 100;
    slow.Value = [](std::int64_t f, int c) { return static_cast<int>(f % 50) * 2 * (c + 1) - 50; };
    choice = 0;
    target.clear();
    ASSERT_EQ(convert(slow, choice, target), SplicorOk);
    out = readOutput(target);
    ASSERT_EQ(out.Frames, 200);
    for (std::int64_t i = 0; i + 1 < out.Frames; ++i) {
        const std::int64_t a = i / 2;
        if (a % 50 < 12 || a % 50 > 37)
            continue; // the low-pass reaches across the sawtooth's jump
        if (i % 2 == 0)
            ASSERT_EQ(out.Value(i, 1), slow.Value(a, 1)) << i;
        else // halfway between two frames
            ASSERT_EQ(out.Value(i, 1), (slow.Value(a, 1) + slow.Value(a + 1, 1)) / 2) << i;
    }
}

// A 12-lead recording: the classic Holter leads by default, any of the twelve by choice, in the
// order of the mask's bits; stored as 8 leads, the four limb leads that are not stored are derived
// from I and II, rounded to the nearest unit.
TEST_F(SplicorTest, TwelveLeadRecordings)
{
    const auto value = [](std::int64_t f, int c) { return static_cast<int>((f * 13 + c * 29) % 301) - 150; };
    SplicorRecording twelve;
    twelve.Leads = 12;
    twelve.Frames = 200;
    twelve.Value = value;
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(twelve, choice, target), SplicorOk);
    EXPECT_EQ(choice, kDefaultStandardMask);
    Output out = readOutput(target);
    ASSERT_EQ(out.Channels, 3);
    for (std::int64_t i = 0; i < out.Frames; ++i) {
        ASSERT_EQ(out.Value(i, 0), value(i, 5)); // aVF
        ASSERT_EQ(out.Value(i, 1), value(i, 6)); // V1
        ASSERT_EQ(out.Value(i, 2), value(i, 10)); // V5
    }

    SplicorRecording eight = twelve;
    eight.Leads = 8;
    eight.Aux = 1;
    eight.Value = [](std::int64_t f, int c) { return c == 0 ? 100 : c == 1 ? 61 : c == 8 ? 0 : 10 * c; };
    struct Case
    {
        std::int32_t Choice;
        std::vector<int> Expected; // upright values of the output leads
    };
    const std::vector<Case> cases {
        { maskOf({ LeadIII, LeadAvr, LeadAvl }), { -39, -81, 70 } }, // II - I, -(I + II) / 2, I - II / 2
        { maskOf({ LeadAvf }), { 11 } }, // aVF = II - I / 2
        { 0, { 11, 20, 60 } }, // aVF, V1 (the third stored lead), V5 (the seventh)
        { maskOf({ LeadV6, LeadI }), { 100, 70 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Choice);
        choice = c.Choice;
        target.clear();
        ASSERT_EQ(convert(eight, choice, target), SplicorOk);
        out = readOutput(target);
        ASSERT_EQ(out.Channels, static_cast<int>(c.Expected.size()) + 1);
        EXPECT_EQ(out.Aux, 1);
        for (std::size_t k = 0; k < c.Expected.size(); ++k)
            EXPECT_EQ(out.Value(5, static_cast<int>(k)), c.Expected[k]);
    }
}

// The mask for each kind of recording: the default written back in bit order, a fourth lead or a
// lead the recording lacks refused with the mask left alone, no choice (0 written back) where the
// recording offers none.
TEST_F(SplicorTest, LeadMaskOfEachKindOfRecording)
{
    struct Case
    {
        const char* Name;
        int Leads;
        char Letter;
        std::int32_t Flags;
        std::int32_t Mask;
        std::int32_t Result;
        std::int32_t Used; // the mask written back on success
        int OutputLeads;
    };
    const std::int32_t fourth = maskOf({ LeadI, LeadII, LeadV1, LeadV6 });
    const std::vector<Case> cases {
        { "12 leads, default", 12, 0, 0, 0, SplicorOk, kDefaultStandardMask, 3 },
        { "12 leads, two chosen", 12, 0, 0, maskOf({ LeadV2, LeadII }), SplicorOk, maskOf({ LeadII, LeadV2 }), 2 },
        { "12 leads, four chosen", 12, 0, 0, fourth, SplicorBadChoice, 0, 0 },
        { "12 leads, bit 12", 12, 0, 0, 1 << 12, SplicorBadChoice, 0, 0 },
        { "8 leads, default", 8, 0, 0, 0, SplicorOk, kDefaultStandardMask, 3 },
        { "8 leads with 'A', default", 8, 'A', 0, 0, SplicorOk, kDefaultStandardMask, 3 },
        { "8 leads with 'E' and the EASI flag", 8, 'E', SplicorFlagEasi, 0, SplicorOk, kDefaultStandardMask, 3 },
        { "8 leads with 'C'", 8, 'C', SplicorFlagRestored, maskOf({ LeadIII }), SplicorOk, maskOf({ LeadIII }), 1 },
        { "EASI, leads as recorded", 3, 'E', 0, 0, SplicorOk, 0, 3 },
        { "EASI, one derived lead", 3, 'E', 0, maskOf({ LeadV4 }), SplicorOk, maskOf({ LeadV4 }), 1 },
        { "EASI, four chosen", 3, 0, SplicorFlagEasi, fourth, SplicorBadChoice, 0, 0 },
        { "5 leads, default", 5, 0, 0, 0, SplicorOk, maskOf({ 1, 2, 3 }), 3 },
        { "5 leads, its fifth", 5, 0, 0, maskOf({ 5 }), SplicorOk, maskOf({ 5 }), 1 },
        { "5 leads, a sixth it lacks", 5, 0, 0, maskOf({ 1, 6 }), SplicorBadChoice, 0, 0 },
        { "5 restored leads", 5, 'C', 0, maskOf({ 4, 5 }), SplicorOk, 0, 3 },
        { "3 restored leads", 3, 0, SplicorFlagRestored, maskOf({ 2 }), SplicorOk, 0, 3 },
        { "2 leads", 2, 0, 0, maskOf({ 2 }), SplicorOk, 0, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SplicorRecording r;
        r.Rate = 500; // every one of them converts
        r.Leads = c.Leads;
        r.Letter = c.Letter;
        r.Frames = 100;
        std::int32_t choice = c.Mask;
        std::string target;
        ASSERT_EQ(convert(r, choice, target, c.Flags), c.Result);
        if (c.Result != SplicorOk) {
            EXPECT_EQ(choice, c.Mask);
            EXPECT_TRUE(target.empty());
            continue;
        }
        EXPECT_EQ(choice, c.Used);
        EXPECT_EQ(readOutput(target).Channels, c.OutputLeads);
    }
}

// The twelve standard leads of an 8-lead file come out exact, whether its first two channels are
// I and II, measured against the left leg (the letter 'A': A = -II, B = -III), or the recorder
// wrote 'E' into it and the program passes the EASI flag; only EASI and restored leads keep a
// letter in the output.
TEST_F(SplicorTest, DerivedLimbLeadsOfEightLeadFiles)
{
    // True leads (I, II and the chest) per frame; the other four from Einthoven and Goldberger.
    const auto lead1 = [](std::int64_t f) { return static_cast<int>((f * 37) % 301) - 150; };
    const auto lead2 = [](std::int64_t f) { return static_cast<int>((f * 53 + 40) % 401) - 200; };
    const auto standard = [&](std::int64_t f, int lead) -> double {
        const double i = lead1(f), ii = lead2(f);
        switch (lead) {
        case LeadI:
            return i;
        case LeadII:
            return ii;
        case LeadIII:
            return ii - i;
        case LeadAvr:
            return -(i + ii) / 2;
        case LeadAvl:
            return i - ii / 2;
        case LeadAvf:
            return ii - i / 2;
        default:
            return 7.0 * lead - 3.0 * static_cast<double>(f % 11);
        }
    };
    struct Case
    {
        const char* Name;
        char Letter;
        std::int32_t Flags;
    };
    for (const Case& c : { Case { "I and II", 0, 0 }, Case { "against the left leg", 'A', 0 },
             Case { "letter E, EASI flag", 'E', SplicorFlagEasi } }) {
        SCOPED_TRACE(c.Name);
        SplicorRecording r;
        r.Leads = 8;
        r.Letter = c.Letter;
        r.Frames = 120;
        r.Value = [&](std::int64_t f, int channel) {
            if (channel >= 2)
                return static_cast<int>(standard(f, LeadV1 + channel - 2));
            if (c.Letter == 'A') // A = -II, B = -III
                return static_cast<int>(channel == 0 ? -standard(f, LeadII) : -standard(f, LeadIII));
            return static_cast<int>(standard(f, channel == 0 ? LeadI : LeadII));
        };
        for (int first = LeadI; first <= LeadV6; first += 3) {
            std::int32_t choice = maskOf({ first, first + 1, first + 2 });
            std::string target;
            ASSERT_EQ(convert(r, choice, target, c.Flags), SplicorOk);
            const Output out = readOutput(target);
            ASSERT_EQ(out.Channels, 3);
            EXPECT_EQ(out.Prefix.Bytes()[field::LeadSystem.Offset], 0);
            for (std::int64_t f = 0; f < out.Frames; ++f)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out.Value(f, k), std::lround(standard(f, first + k)))
                        << "frame " << f << " lead " << first + k;
        }
    }
}

// A 3-lead file and an 8-lead file holding the same voltages of the same leads give the same output,
// through the same low-pass, whichever coding each file uses.
TEST_F(SplicorTest, ThreeLeadAndEightLeadFilesOfTheSameVoltagesAgree)
{
    const auto wave = [](std::int64_t f, int lead) {
        return 400.0 * std::sin(0.021 * static_cast<double>(f) * (lead + 1)) + 90.0 * std::sin(0.37 * f + lead);
    };
    // I is even, so that aVF = II - I / 2 is a whole number that the 3-lead file can hold.
    const auto standard = [&](std::int64_t f, int lead) {
        const int i = 2 * static_cast<int>(std::lround(wave(f, 0) / 2));
        const int ii = static_cast<int>(std::lround(wave(f, 1)));
        if (lead == LeadI)
            return i;
        if (lead == LeadII)
            return ii;
        if (lead == LeadAvf)
            return ii - i / 2;
        return static_cast<int>(std::lround(wave(f, lead)));
    };
    SplicorRecording eight;
    eight.Rate = 500;
    eight.Leads = 8;
    eight.Bits = 12;
    eight.Frames = 3000;
    eight.Value = [&](std::int64_t f, int c) { return standard(f, c < 2 ? LeadI + c : LeadV1 + c - 2); };
    SplicorRecording three = eight;
    three.Leads = 3;
    three.OffsetBinary = true;
    three.Value = [&](std::int64_t f, int c) { return standard(f, c == 0 ? LeadAvf : c == 1 ? LeadV1 : LeadV5); };

    std::int32_t choice = 0;
    std::string fromEight, fromThree;
    ASSERT_EQ(convert(eight, choice, fromEight), SplicorOk);
    EXPECT_EQ(choice, kDefaultStandardMask);
    choice = 0;
    ASSERT_EQ(convert(three, choice, fromThree), SplicorOk);
    EXPECT_EQ(choice, 0);
    const Output a = readOutput(fromEight), b = readOutput(fromThree);
    ASSERT_EQ(a.Frames, 1500);
    ASSERT_EQ(b.Frames, a.Frames);
    EXPECT_TRUE(std::equal(a.Data.begin() + 1024, a.Data.end(), b.Data.begin() + 1024));
}

// EASI leads in the order A-I, A-S, E-S give the leads computed by hand from Dower's published
// coefficients (Dower et al., J Electrocardiol 1988;21 Suppl:S182-S187, lead = a ES + b AS + c AI),
// by the letter or by the caller's flag, and the output keeps the letter 'E'. The derived leads keep
// Einthoven's and Goldberger's relations within rounding.
TEST_F(SplicorTest, EasiLeadsByDowersCoefficients)
{
    SplicorRecording easi;
    easi.Letter = 'E';
    easi.OffsetBinary = true;
    easi.Bits = 12; // room for the derived chest leads
    easi.Frames = 50;
    easi.Value = [](std::int64_t, int c) { return c == 0 ? 310 : c == 1 ? -250 : 120; }; // A-I, A-S, E-S
    // ES = 120, AS = -250, AI = 310:
    //   I   =  0.026 x 120 - 0.174 x -250 + 0.701 x 310 =   3.12 +  43.5 + 217.31 =  263.93
    //   II  = -0.002 x 120 + 1.098 x -250 - 0.763 x 310 =  -0.24 - 274.5 - 236.53 = -511.27
    //   III = -0.028 x 120 + 1.272 x -250 - 1.464 x 310 =  -3.36 - 318.0 - 453.84 = -775.20
    //   aVR = -0.012 x 120 - 0.462 x -250 + 0.031 x 310 =  -1.44 + 115.5 +   9.61 =  123.67
    //   aVL =  0.027 x 120 - 0.723 x -250 + 1.082 x 310 =   3.24 + 180.75 + 335.42 = 519.41
    //   aVF = -0.015 x 120 + 1.185 x -250 - 1.114 x 310 =  -1.80 - 296.25 - 345.34 = -643.39
    //   V1  =  0.641 x 120 - 0.391 x -250 + 0.080 x 310 =  76.92 +  97.75 +  24.80 =  199.47
    //   V2  =  1.229 x 120 - 1.050 x -250 + 1.561 x 310 = 147.48 + 262.5 + 483.91 =  893.89
    //   V3  =  0.947 x 120 - 0.539 x -250 + 1.922 x 310 = 113.64 + 134.75 + 595.82 = 844.21
    //   V4  =  0.525 x 120 + 0.004 x -250 + 1.896 x 310 =  63.00 -   1.0 + 587.76 =  649.76
    //   V5  =  0.179 x 120 + 0.278 x -250 + 1.097 x 310 =  21.48 -  69.5 + 340.07 =  292.05
    //   V6  = -0.043 x 120 + 0.431 x -250 + 0.546 x 310 =  -5.16 - 107.75 + 169.26 =  56.35
    const std::array<int, 12> byHand { 264, -511, -775, 124, 519, -643, 199, 894, 844, 650, 292, 56 };
    for (const std::int32_t flags : { 0, SplicorFlagEasi }) {
        SCOPED_TRACE(flags);
        SplicorRecording r = easi;
        if (flags != 0)
            r.Letter = 0;
        std::array<int, 12> derived {};
        for (int first = LeadI; first <= LeadV6; first += 3) {
            std::int32_t choice = maskOf({ first, first + 1, first + 2 });
            std::string target;
            ASSERT_EQ(convert(r, choice, target, flags), SplicorOk);
            EXPECT_EQ(choice, maskOf({ first, first + 1, first + 2 }));
            const Output out = readOutput(target);
            ASSERT_EQ(out.Channels, 3);
            EXPECT_EQ(out.Prefix.Bytes()[field::LeadSystem.Offset], 'E');
            for (int k = 0; k < 3; ++k)
                derived[static_cast<std::size_t>(first - 1 + k)] = out.Value(10, k);
        }
        EXPECT_EQ(derived, byHand);
        EXPECT_NEAR(derived[2], derived[1] - derived[0], 1); // III = II - I
        EXPECT_NEAR(derived[3] + derived[4] + derived[5], 0, 2); // aVR + aVL + aVF = 0
    }
}

// Signals the program can take as they are stay as recorded: an EASI recording without a choice
// and restored leads at 250 per second answer 4 and write nothing; at another rate they are
// converted with their leads as recorded and keep their letter.
TEST_F(SplicorTest, EasiAndRestoredLeadsAsRecorded)
{
    const std::string folder = core::ProcessTempFolder().Path();
    SplicorRecording r;
    r.OffsetBinary = true;
    r.Aux = 1;
    r.Frames = 500;
    r.Value = [](std::int64_t f, int c) { return c == 3 ? 0 : static_cast<int>(f % 7) * (c + 1); };
    for (const char letter : { 'E', 'C' }) {
        SCOPED_TRACE(letter);
        r.Rate = 250;
        r.Letter = letter;
        std::int32_t choice = letter == 'C' ? maskOf({ 2 }) : 0;
        std::string target;
        const std::set<std::string> before = filesIn(folder);
        EXPECT_EQ(convert(r, choice, target), SplicorAsRecorded);
        EXPECT_TRUE(target.empty());
        EXPECT_EQ(filesIn(folder), before);

        r.Rate = 500;
        choice = 0;
        ASSERT_EQ(convert(r, choice, target), SplicorOk);
        EXPECT_EQ(choice, 0);
        const Output out = readOutput(target);
        EXPECT_EQ(out.Prefix.Bytes()[field::LeadSystem.Offset], letter);
        EXPECT_EQ(out.Channels, 4);
        EXPECT_EQ(out.Aux, 1);
        EXPECT_EQ(out.Rate, 250);
    }

    // A plain 3-lead file at 250 per second has nothing to convert either.
    r.Rate = 250;
    r.Letter = 0;
    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(convert(r, choice, target), SplicorAsRecorded);
}

// The amplitude and phase of a sine in an output lead, fitted over the middle of the recording
// (the ends are left out: there the end frames stand for the frames beyond them).
struct SineFit
{
    double Amplitude = 0;
    double Phase = 0; // radians, against a sine starting at the first frame
    double Residual = 0; // largest difference from the fitted sine
};

SineFit fitSine(const Output& out, int lead, double hz)
{
    const std::int64_t first = out.Frames / 10, last = out.Frames - out.Frames / 10;
    // Least squares of y = s sin + c cos: the normal equations of the two terms.
    double ys = 0, yc = 0, ss = 0, cc = 0, sc = 0;
    for (std::int64_t i = first; i < last; ++i) {
        const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / 250;
        const double y = out.Value(i, lead);
        ys += y * std::sin(w);
        yc += y * std::cos(w);
        ss += std::sin(w) * std::sin(w);
        cc += std::cos(w) * std::cos(w);
        sc += std::sin(w) * std::cos(w);
    }
    const double det = ss * cc - sc * sc;
    const double s = (ys * cc - yc * sc) / det;
    const double c = (yc * ss - ys * sc) / det;
    SineFit fit;
    fit.Amplitude = std::hypot(s, c);
    fit.Phase = std::atan2(c, s);
    for (std::int64_t i = first; i < last; ++i) {
        const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / 250;
        fit.Residual = std::max(fit.Residual, std::fabs(out.Value(i, lead) - (s * std::sin(w) + c * std::cos(w))));
    }
    return fit;
}

// A true anti-alias low-pass: a sine below 40 Hz keeps its amplitude within 0.1 dB and its timing,
// a sine above 125 Hz comes out at least 40 dB down; from a slower source the same holds for the
// band the source can carry, and the images of upsampling are gone.
TEST_F(SplicorTest, RateConversionKeepsTheBandAndRemovesAliases)
{
    constexpr double amplitude = 8000; // 16 bits: the rounding stays far below the limits
    struct Case
    {
        int Rate;
        double Hz;
        bool Passes;
    };
    const std::vector<Case> cases {
        { 500, 1, true },
        { 500, 10, true },
        { 500, 25, true },
        { 500, 39.5, true },
        { 1000, 39.5, true },
        { 125, 30, true },
        { 125, 39.5, true },
        { 63, 15, true },
        { 16, 3, true },
        { 500, 126, false },
        { 500, 150, false },
        { 500, 200, false },
        { 500, 249, false },
        { 2000, 130, false },
        { 2000, 500, false },
        { 8000, 375, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Hz << " Hz at " << c.Rate << " per second");
        SplicorRecording r;
        r.Rate = c.Rate;
        r.Leads = 4;
        r.Bits = 16;
        r.Frames = std::max<std::int64_t>(4000, c.Rate * 8);
        r.Value = [&c](std::int64_t f, int lead) {
            return lead == 0 ? static_cast<int>(
                       std::lround(amplitude * std::sin(2 * std::numbers::pi * c.Hz * static_cast<double>(f) / c.Rate)))
                             : 0;
        };
        std::int32_t choice = 0;
        std::string target;
        ASSERT_EQ(convert(r, choice, target), SplicorOk);
        const Output out = readOutput(target);
        if (c.Passes) {
            const SineFit fit = fitSine(out, 0, c.Hz);
            EXPECT_NEAR(20 * std::log10(fit.Amplitude / amplitude), 0, 0.1);
            EXPECT_NEAR(fit.Phase, 0, 0.002); // no delay: under 10 microseconds at 39.5 Hz
            EXPECT_LT(fit.Residual, amplitude / 100); // no image or alias beside it
        } else {
            int largest = 0;
            for (std::int64_t i = out.Frames / 10; i < out.Frames - out.Frames / 10; ++i)
                largest = std::max(largest, std::abs(out.Value(i, 0)));
            EXPECT_LE(largest, amplitude / 100); // 40 dB down
        }
    }
}

// QRS-like pulses keep their position and their shape's symmetry through the low-pass, and a
// one-sample pacemaker spike at 1,000 per second keeps its full height in the merged channel.
TEST_F(SplicorTest, PulsesKeepTheirPlaceAndSpikesTheirHeight)
{
    SplicorRecording r { .Rate = 1000, .Leads = 4, .Aux = 2, .Bits = 12, .Frames = 20000 };
    // Triangles 40 ms wide every 0.8 s, each peak on a source frame that falls on an output sample.
    const auto pulse = [](std::int64_t f) {
        const std::int64_t d = std::abs((f + 400) % 800 - 400);
        return d < 20 ? static_cast<int>(1500 - 75 * d) : 0;
    };
    r.Value = [&pulse](std::int64_t f, int c) {
        if (c == 4)
            return f == 5001 ? 900 : 0; // between two output samples' centres
        if (c == 5)
            return f == 9002 ? -700 : 0;
        return c == 0 ? pulse(f) : 0;
    };
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(convert(r, choice, target), SplicorOk);
    const Output out = readOutput(target);
    ASSERT_EQ(out.Frames, 5000);
    ASSERT_EQ(out.Channels, 4);
    for (std::int64_t peak = 200; peak + 200 < out.Frames; peak += 200) {
        SCOPED_TRACE(peak);
        for (std::int64_t i = peak - 20; i <= peak + 20; ++i) {
            if (i != peak) {
                ASSERT_LT(out.Value(i, 0), out.Value(peak, 0));
            }
        }
        for (int d = 1; d <= 10; ++d)
            EXPECT_EQ(out.Value(peak - d, 0), out.Value(peak + d, 0));
        EXPECT_NEAR(out.Value(peak, 0), 1500, 1500 * 0.2); // the tip is rounded, not moved
    }
    std::vector<std::pair<std::int64_t, int>> spikes;
    for (std::int64_t i = 0; i < out.Frames; ++i)
        if (out.Value(i, 3) != 0)
            spikes.emplace_back(i, out.Value(i, 3));
    EXPECT_EQ(spikes, (std::vector<std::pair<std::int64_t, int>> { { 1250, 900 }, { 2251, -700 } }));
}

// A wide file may hold plain signed values (the importers) or offset binary (the recorders); both
// give the same upright output, at every resolution.
TEST_F(SplicorTest, WideFilesOfEitherCodingGiveTheSameSignal)
{
    for (const int bits : { 10, 12, 16 })
        for (const bool offset : { false, true }) {
            SCOPED_TRACE(testing::Message() << bits << " bits, offset binary " << offset);
            SplicorRecording r;
            r.Leads = 8;
            r.Bits = bits;
            r.OffsetBinary = offset;
            r.Frames = 400;
            const int scale = 1 << (bits - 10);
            r.Value = [scale](std::int64_t f, int c) { return scale * (static_cast<int>(f % 40) * 5 - 100 + c); };
            std::int32_t choice = maskOf({ LeadI, LeadV6 });
            std::string target;
            ASSERT_EQ(convert(r, choice, target), SplicorOk);
            const Output out = readOutput(target);
            ASSERT_EQ(out.Bits, bits);
            for (std::int64_t i = 0; i < out.Frames; ++i) {
                ASSERT_EQ(out.Value(i, 0), r.Value(i, 0));
                ASSERT_EQ(out.Value(i, 1), r.Value(i, 7)); // V6 is the eighth stored lead
            }
        }
}

// The program reads the codes as unsigned: a value above the converter's top (+M) or below the
// 16-bit range saturates instead of wrapping into its opposite.
TEST_F(SplicorTest, ValuesBeyondTheRangeSaturate)
{
    struct Case
    {
        int Bits;
        int Value;
        int Expected;
    };
    for (const Case& c : std::vector<Case> { { 10, 527, 512 }, { 10, -30000, -30000 }, { 12, 2049, 2048 },
             { 16, -32768, -32767 }, { 16, 32767, 32767 } }) {
        SCOPED_TRACE(testing::Message() << c.Bits << " bits, " << c.Value);
        SplicorRecording r;
        r.Leads = 4;
        r.Bits = c.Bits;
        r.Frames = 100;
        r.Value = [&c](std::int64_t f, int ch) { return ch == 0 && f == 50 ? c.Value : 0; };
        std::int32_t choice = 0;
        std::string target;
        ASSERT_EQ(convert(r, choice, target), SplicorOk);
        const Output out = readOutput(target);
        EXPECT_EQ(out.Value(50, 0), c.Expected);
        EXPECT_EQ(out.Value(49, 0), 0);
    }
}

// Sources that cannot be converted fail with their code and leave no file behind.
TEST_F(SplicorTest, BadSourcesAndChoicesFailWithoutLeavingFiles)
{
    const std::string folder = core::ProcessTempFolder().Path();
    const std::set<std::string> before = filesIn(folder);

    SplicorRecording good;
    good.Leads = 4;
    good.Frames = 10;
    const Bytes bytes = good.Build();
    const auto withFields = [&](std::vector<std::pair<formats::PrefixField, const char*>> fields) {
        Bytes b = bytes;
        auto prefix = formats::TStudyFilePrefix::FromBytes(b);
        for (const auto& [f, text] : fields)
            prefix.SetBytes(f, text);
        std::copy(prefix.Bytes().begin(), prefix.Bytes().end(), b.begin());
        return b;
    };
    SplicorRecording easiFour = good;
    easiFour.Letter = 'E';
    SplicorRecording fast = good;
    fast.Rate = 8000;
    fast.Frames = 31; // under one output frame

    struct Case
    {
        const char* Name;
        Bytes File;
        std::int32_t Choice;
        std::int32_t Expected;
    };
    const std::vector<Case> cases {
        { "shorter than the prefix", Bytes(bytes.begin(), bytes.begin() + 1000), 0, SplicorBadSource },
        { "prefix without a frame", Bytes(bytes.begin(), bytes.begin() + 1024 + 7), 0, SplicorBadSource },
        { "no channel count", withFields({ { field::Channels, "    " } }), 0, SplicorOk }, // leads text says 4
        { "no channel count at all", withFields({ { field::Channels, "    " }, { field::LeadsText, "" } }), 0,
            SplicorBadSource },
        { "auxiliary channels as many as channels", withFields({ { field::AuxChannels, "   4" } }), 0,
            SplicorBadSource },
        { "too many channels", withFields({ { field::Channels, "  99" } }), 0, SplicorBadSource },
        { "EASI of four leads", easiFour.Build(), 0, SplicorBadSource },
        { "under one output frame", fast.Build(), 0, SplicorBadSource },
        { "reserved choice bits", bytes, 1 << 15, SplicorBadChoice },
        { "negative choice", bytes, -1, SplicorBadChoice },
        { "lead the recording lacks", bytes, maskOf({ 1, 5 }), SplicorBadChoice },
        { "four leads chosen", bytes, maskOf({ 1, 2, 3, 4 }), SplicorBadChoice },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = writeFile("bad.ecg", c.File);
        std::int32_t choice = c.Choice;
        std::string target;
        EXPECT_EQ(splicor::Remux(source, choice, 0, target), c.Expected);
        if (c.Expected != SplicorOk) {
            EXPECT_EQ(choice, c.Choice);
            EXPECT_TRUE(target.empty());
        } else {
            std::filesystem::remove(target);
        }
    }

    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(path("missing.ecg"), choice, 0, target), SplicorCannotOpen);
    EXPECT_EQ(splicor::Remux(m_dir.string(), choice, 0, target), SplicorCannotOpen);
    EXPECT_EQ(filesIn(folder), before);
}

// A source that cannot be mapped for want of memory asks the caller to let go of its own mapping
// and call again; the second call converts.
TEST_F(SplicorTest, MappingThatRunsOutOfMemoryAsksForASecondCall)
{
    SplicorRecording r;
    r.Leads = 4;
    const std::string source = writeFile("source.ecg", r.Build());
    int calls = 0;
    const splicor::TSourceMapper scarce
        = [&calls](core::MappedFile& file, const std::string& path) { return ++calls == 1 ? ENOMEM : file.Open(path); };
    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(source, choice, 0, target, scarce), SplicorRetry);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(choice, 0);
    ASSERT_EQ(splicor::Remux(source, choice, 0, target, scarce), SplicorOk);
    m_outputs.push_back(target);
    EXPECT_EQ(readOutput(target).Frames, 1000);
}

// An output path that would not fit the caller's 260-byte buffer is refused, never cut, and the
// file is not left behind.
TEST_F(SplicorTest, OutputPathThatDoesNotFitIsRefused)
{
    std::string deep = m_dir.string();
    while (deep.size() < 300)
        deep += "/long-folder-name-for-the-temporary-files";
    std::filesystem::create_directories(deep);
    core::TempFolder folder(deep);

    SplicorRecording r;
    r.Leads = 4;
    const std::string source = writeFile("source.ecg", r.Build());
    std::int32_t choice = 0;
    std::string target;
    EXPECT_EQ(splicor::Remux(source, choice, 0, target, {}, &folder), SplicorPathTooLong);
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(filesIn(folder.Path()).empty());
}

// The conversion reports as it writes, under the step its caller names: at once with nothing
// done (so that a window shows before the work), then by the pace, and all done as its last
// report. A report that asks to stop ends it with SplicorCancelled: no file is left, the choice
// is untouched, and the step is still ended. The exported entry the program calls does the same.
TEST_F(SplicorTest, TheConversionReportsItsProgressAndStopsWhenAsked)
{
    SplicorRecording r;
    r.Rate = 500;
    r.Leads = 8;
    r.Frames = 300000; // 150,000 output frames: more than one block
    const std::string source = writeFile("eight.ecg", r.Build());
    core::TempFolder folder(m_dir.string());
    constexpr std::int32_t kStep = 108;
    constexpr std::int64_t kTotal = 150000;

    testsupport::ReportRecorder going;
    std::int32_t choice = 0;
    std::string target;
    ASSERT_EQ(splicor::Remux(source, choice, 0, target, {}, &folder, &going, kStep), SplicorOk);
    m_outputs.push_back(target);
    EXPECT_EQ(readOutput(target).Frames, kTotal);
    ASSERT_GE(going.Reports.size(), 2u);
    EXPECT_EQ(going.Reports.front(), (testsupport::ReportRecorder::Entry { kStep, 0, kTotal }));
    EXPECT_EQ(going.Reports.back(), (testsupport::ReportRecorder::Entry { kStep, kTotal, kTotal }));
    const std::vector<std::int64_t> done = going.Done();
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));

    testsupport::ReportRecorder stopping;
    stopping.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    choice = 0;
    target.clear();
    const std::set<std::string> before = filesIn(folder.Path());
    EXPECT_EQ(splicor::Remux(source, choice, 0, target, {}, &folder, &stopping, kStep), SplicorCancelled);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(filesIn(folder.Path()), before);
    EXPECT_EQ(stopping.Reports,
        (std::vector<testsupport::ReportRecorder::Entry> { { kStep, 0, kTotal }, { kStep, kTotal, kTotal } }));

    core::DynLib library;
    ASSERT_TRUE(library.Open(core::ProgramLibraryFolder() + "/libsplicor.so")) << library.ErrorText();
    const auto entry = library.Function<decltype(&_EcgRemuxProgress)>("_EcgRemuxProgress");
    ASSERT_NE(entry, nullptr);
    char buffer[SplicorTargetSize];
    testsupport::ReportRecorder stoppingEntry;
    stoppingEntry.Answer = stopping.Answer;
    choice = 0;
    EXPECT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0, &stoppingEntry, kStep), SplicorCancelled);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(stoppingEntry.Reports.size(), 2u);
    testsupport::ReportRecorder goingEntry;
    ASSERT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0, &goingEntry, kStep), SplicorOk);
    m_outputs.push_back(buffer);
    EXPECT_EQ(goingEntry.Reports.back(), (testsupport::ReportRecorder::Entry { kStep, kTotal, kTotal }));
}

// The entry as the program reaches it: the run-time library in the program's library folder.
TEST_F(SplicorTest, ExportedEntryOfTheRunTimeLibrary)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(core::ProgramLibraryFolder() + "/libsplicor.so")) << library.ErrorText();
    using Entry = std::int32_t (*)(const void*, const char*, char*, std::int32_t*, std::int32_t);
    const auto entry = library.Function<Entry>("_EcgRemux");
    ASSERT_NE(entry, nullptr);

    SplicorRecording r;
    r.Leads = 12;
    r.Frames = 20;
    r.Value = [](std::int64_t, int c) { return c * 10; };
    const std::string source = writeFile("twelve.ecg", r.Build());
    char buffer[SplicorTargetSize];
    std::int32_t choice = 0;
    EXPECT_EQ(entry(nullptr, nullptr, buffer, &choice, 0), SplicorBadArguments);
    EXPECT_EQ(entry(nullptr, source.c_str(), nullptr, &choice, 0), SplicorBadArguments);
    EXPECT_EQ(entry(nullptr, source.c_str(), buffer, nullptr, 0), SplicorBadArguments);

    choice = 1 << 12;
    EXPECT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0), SplicorBadChoice);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(choice, 1 << 12);

    choice = 0;
    ASSERT_EQ(entry(nullptr, source.c_str(), buffer, &choice, 0), SplicorOk);
    const std::string target = buffer;
    m_outputs.push_back(target);
    EXPECT_EQ(choice, kDefaultStandardMask);
    const Output out = readOutput(target);
    EXPECT_EQ(out.Frames, 20);
    EXPECT_EQ(out.Value(3, 2), 100); // V5, the eleventh channel

    // Nothing to convert: 4, and the buffer stays empty.
    SplicorRecording plain;
    plain.Frames = 20;
    const std::string narrow = writeFile("narrow.ecg", plain.Build());
    buffer[0] = 'x';
    EXPECT_EQ(entry(nullptr, narrow.c_str(), buffer, &choice, 0), SplicorAsRecorded);
    EXPECT_EQ(buffer[0], 0);
}

} // namespace
