#include "tools/ecgsynth/eightlead.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "support/scratchfolder.h"
#include "tools/ecgsynth/studywriter.h"

namespace {

namespace field = formats::prefixfield;

// A written signal file: its prefix and upright values.
struct SignalFile
{
    formats::TStudyFilePrefix Prefix;
    int Channels = 0;
    int Bits = 0;
    bool OffsetBinary = false; // files of up to 3 leads and one pacemaker channel
    std::vector<std::uint8_t> Bytes;

    std::int64_t Frames() const { return static_cast<std::int64_t>(Bytes.size() - 1024) / (2 * Channels); }
    int Value(std::int64_t frame, int channel) const
    {
        const std::size_t at = 1024 + 2 * static_cast<std::size_t>(frame * Channels + channel);
        const int code = Bytes[at] | (Bytes[at + 1] << 8);
        return OffsetBinary ? (1 << (Bits - 1)) - code : static_cast<std::int16_t>(code);
    }
};

class EightLeadStudy : public ScratchFolderTest
{
protected:
    SignalFile write(const std::string& name, bool eight, bool fromFoot)
    {
        ecgsynth::SynthOptions options;
        options.Seconds = 180;
        options.Seed = 77;
        options.PacemakerChannel = true;
        options.Paced = true;
        ecgsynth::StudyTarget target;
        target.EcgPath = path(name);
        target.Start = { 2024, 3, 1, 4, 2, 30, 0, 0 }; // at night the pacemaker takes over
        target.EightLeads = eight;
        target.LimbsFromFoot = fromFoot;
        std::string error;
        EXPECT_TRUE(ecgsynth::WriteSyntheticStudy(options, target, error)) << error;
        SignalFile file;
        file.Bytes = readFile(target.EcgPath);
        file.Prefix = formats::TStudyFilePrefix::FromBytes(file.Bytes);
        file.Channels = file.Prefix.DigitsNumber(field::Channels);
        file.Bits = file.Prefix.DigitsNumber(field::AdcBits);
        file.OffsetBinary = !eight;
        return file;
    }
};

// The eight leads at 500 per second are the model's three leads blended: V1 is the model's right
// precordial lead and V5 its left one, frame for frame at every second frame, halfway between them
// at the others; the pacemaker channel follows. With the limbs against the left leg the first two
// channels hold -II and -III, and the letter 'A' says so.
TEST_F(EightLeadStudy, EightLeadsFromTheModelsThree)
{
    const SignalFile three = write("three.ecg", false, false);
    const SignalFile eight = write("eight.ecg", true, false);
    const SignalFile foot = write("foot.ecg", true, true);
    ASSERT_EQ(three.Channels, 4);

    for (const SignalFile* file : { &eight, &foot }) {
        EXPECT_EQ(file->Prefix.DigitsNumber(field::Rate), ecgsynth::EightLeadRate);
        EXPECT_EQ(file->Channels, 9);
        EXPECT_EQ(file->Prefix.DigitsNumber(field::AuxChannels), 1);
        EXPECT_EQ(file->Bits, 12);
        ASSERT_EQ(file->Frames(), 2 * three.Frames());
    }
    EXPECT_EQ(eight.Prefix.Bytes()[field::LeadSystem.Offset], 0);
    EXPECT_EQ(foot.Prefix.Bytes()[field::LeadSystem.Offset], 'A');

    int spikes = 0;
    for (std::int64_t n = 0; n + 1 < three.Frames(); ++n) {
        ASSERT_EQ(eight.Value(2 * n, 2), three.Value(n, 1)) << n; // V1
        ASSERT_EQ(eight.Value(2 * n, 6), three.Value(n, 0)) << n; // V5
        ASSERT_NEAR(eight.Value(2 * n + 1, 6), (three.Value(n, 0) + three.Value(n + 1, 0)) / 2.0, 0.5) << n;
        // The pacemaker channel: the three-lead file's rests at twice the leads' zero (a signed
        // value of -2047 here), the eight-lead file's at 0; a spike is 2047 above either rest.
        ASSERT_EQ(eight.Value(2 * n, 8), three.Value(n, 3) + 2047) << n;
        spikes += three.Value(n, 3) != -2047;

        const int i = eight.Value(2 * n, 0), ii = eight.Value(2 * n, 1);
        ASSERT_NEAR(foot.Value(2 * n, 0), -ii, 1) << n; // A = -II
        ASSERT_NEAR(foot.Value(2 * n, 1), i - ii, 1) << n; // B = -III
        ASSERT_EQ(foot.Value(2 * n, 4), eight.Value(2 * n, 4)) << n; // the chest leads alike
    }
    EXPECT_GT(spikes, 10);
}

// Eight leads are made from the model's three, and the left-leg form needs them.
TEST_F(EightLeadStudy, RefusesOptionsItCannotMake)
{
    ecgsynth::SynthOptions options;
    options.Seconds = 10;
    options.Leads = 2;
    ecgsynth::StudyTarget target;
    target.EcgPath = path("bad.ecg");
    target.Start = { 2024, 3, 1, 4, 10, 0, 0, 0 };
    target.EightLeads = true;
    std::string error;
    EXPECT_FALSE(ecgsynth::WriteSyntheticStudy(options, target, error));
    EXPECT_FALSE(error.empty());
    options.Leads = 3;
    target.EightLeads = false;
    target.LimbsFromFoot = true;
    EXPECT_FALSE(ecgsynth::WriteSyntheticStudy(options, target, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
