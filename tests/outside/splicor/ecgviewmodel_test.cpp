#include "outside/splicor/ecgviewmodel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "tests/outside/splicor/recording.h"

namespace {

using splicor::TEcgViewModel;
using TCheck = TEcgViewModel::TCheck;

const std::vector<std::string> kStandardNames { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5",
    "V6" };

class EcgViewModelTest : public ScratchFolderTest
{
protected:
    // Opens the recording in `model`; `flags` as _EcgRemux takes them.
    void open(TEcgViewModel& model, const SplicorRecording& recording, std::int32_t flags = 0)
    {
        ASSERT_EQ(model.Open(writeFile("view.ecg", recording.Build()), flags), SplicorOk);
    }

    static std::vector<std::string> names(const TEcgViewModel& model)
    {
        std::vector<std::string> out;
        for (std::int32_t lead = 0; lead < model.LeadCount(); ++lead)
            out.push_back(model.LeadName(lead));
        return out;
    }

    static SplicorRecording recording(int leads, int rate = 250, char letter = 0)
    {
        SplicorRecording r;
        r.Leads = leads;
        r.Rate = rate;
        r.Letter = letter;
        r.Frames = 2000;
        return r;
    }
};

// What each kind of recording shows and offers, and the choice it starts from with a mask of 0.
TEST_F(EcgViewModelTest, LeadsShownAndOfferedForEachKindOfRecording)
{
    const std::vector<std::string> fileLeads5 { "Отв. 1", "Отв. 2", "Отв. 3", "Отв. 4", "Отв. 5" };
    struct Case
    {
        const char* what;
        SplicorRecording recording;
        std::int32_t studyKind;
        std::vector<std::string> shown;
        std::int32_t offered;
        std::int32_t startMask; // the choice the view starts from with a mask of 0
        bool confirmable; // as it starts
        const char* caption;
    };
    const std::string twelve = "Просмотр ЭКГ в 12 отведениях";
    const std::string easi = "Реконструкция 12 отведений";
    const std::string restored = "Восстановленные отведения";
    const std::string source = "Просмотр исходной ЭКГ";
    const Case cases[] = {
        { "12 leads at 500", recording(12, 500), 0, kStandardNames, 12, kDefaultStandardMask, true, twelve.c_str() },
        { "8 leads at 500", recording(8, 500), 0, kStandardNames, 12, kDefaultStandardMask, true, twelve.c_str() },
        { "8 leads from the foot", recording(8, 250, 'A'), 0, kStandardNames, 12, kDefaultStandardMask, true,
            twelve.c_str() },
        // A recorder writes 'E' into an 8-lead recording set up for EASI: its leads stay I, II, V1..V6.
        { "8 leads marked EASI", recording(8, 500, 'E'), 0, kStandardNames, 12, kDefaultStandardMask, true,
            easi.c_str() },
        { "EASI by its letter", recording(3, 250, 'E'), 0, kStandardNames, 12, 0, true, easi.c_str() },
        { "EASI by the study kind", recording(3), 0x1000, kStandardNames, 12, 0, true, easi.c_str() },
        { "restored, 3 leads", recording(3, 250, 'C'), 0, { "Отв. 1", "Отв. 2", "Отв. 3" }, 0, 0, true,
            restored.c_str() },
        { "restored by the study kind, 5 leads", recording(5), 0x2000, fileLeads5, 0, 0, true, restored.c_str() },
        { "restored 12 leads", recording(12, 250, 'C'), 0, kStandardNames, 12, kDefaultStandardMask, true,
            restored.c_str() },
        { "5 leads", recording(5), 0, fileLeads5, 5, maskOf({ 1, 2, 3 }), true, source.c_str() },
        { "2 leads at 500", recording(2, 500), 0, { "Отв. 1", "Отв. 2" }, 0, 0, true, source.c_str() },
        { "3 leads at 250", recording(3), 0, { "Отв. 1", "Отв. 2", "Отв. 3" }, 0, 0, true, twelve.c_str() },
        { "1 lead", recording(1), 0, { "Отв. 1" }, 0, 0, true, twelve.c_str() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEcgViewModel model;
        open(model, c.recording, TEcgViewModel::FlagsOfStudyKind(c.studyKind));
        EXPECT_EQ(names(model), c.shown);
        EXPECT_EQ(model.HasChoice(), c.offered > 0);
        for (std::int32_t lead = 0; lead < model.LeadCount(); ++lead)
            EXPECT_EQ(model.IsOffered(lead), lead < c.offered) << lead;
        model.SetMask(0);
        EXPECT_EQ(model.Mask(), c.startMask);
        EXPECT_EQ(model.CanConfirm(), c.confirmable);
        EXPECT_EQ(model.Caption(), c.caption);
    }

    // More than 12 leads: all shown, the first 12 offered.
    TEcgViewModel wide;
    open(wide, recording(14));
    EXPECT_EQ(wide.LeadCount(), 14);
    EXPECT_EQ(wide.LeadName(13), "Отв. 14");
    EXPECT_TRUE(wide.IsOffered(11));
    EXPECT_FALSE(wide.IsOffered(12));
    EXPECT_EQ(wide.SetChosen(12, true), TCheck::NotOffered);
}

// One to three leads: a fourth is refused and leaves the choice as it was; unchecking makes room.
TEST_F(EcgViewModelTest, FourthLeadIsRefused)
{
    TEcgViewModel model;
    open(model, recording(12, 500));
    model.SetMask(0);
    ASSERT_EQ(model.ChosenCount(), 3);
    EXPECT_EQ(model.ChoiceText(), "Выбрано для анализа: aVF, V1, V5");

    EXPECT_EQ(model.SetChosen(LeadI - 1, true), TCheck::RefusedFourth);
    EXPECT_EQ(model.Mask(), kDefaultStandardMask);
    EXPECT_FALSE(model.IsChosen(LeadI - 1));
    EXPECT_EQ(model.ChoiceText(), "Для анализа можно выбрать не более трех отведений");
    // Checking a chosen lead again is no fourth.
    EXPECT_EQ(model.SetChosen(LeadV1 - 1, true), TCheck::Done);
    EXPECT_EQ(model.Mask(), kDefaultStandardMask);

    EXPECT_EQ(model.SetChosen(LeadV1 - 1, false), TCheck::Done);
    EXPECT_EQ(model.SetChosen(LeadI - 1, true), TCheck::Done);
    EXPECT_EQ(model.Mask(), maskOf({ LeadI, LeadAvf, LeadV5 }));
    EXPECT_EQ(model.ChoiceText(), "Выбрано для анализа: I, aVF, V5");

    // None chosen: nothing to confirm, but for an EASI recording, whose recorded leads then stay.
    for (const int lead : { LeadI, LeadAvf, LeadV5 })
        model.SetChosen(lead - 1, false);
    EXPECT_EQ(model.Mask(), 0);
    EXPECT_FALSE(model.CanConfirm());
    EXPECT_EQ(model.ChoiceText(), "Выберите для анализа от одного до трех отведений");

    TEcgViewModel easi;
    open(easi, recording(3, 250, 'E'));
    easi.SetMask(maskOf({ LeadV2 }));
    EXPECT_TRUE(easi.CanConfirm());
    easi.SetChosen(LeadV2 - 1, false);
    EXPECT_TRUE(easi.CanConfirm());
    EXPECT_EQ(easi.Mask(), 0);
    EXPECT_EQ(easi.ChoiceText(), "Для анализа берутся записанные отведения A-I, A-S, E-S");

    // No choice at all: nothing can be checked and the mask stays 0.
    TEcgViewModel plain;
    open(plain, recording(3));
    EXPECT_EQ(plain.SetChosen(0, true), TCheck::NotOffered);
    EXPECT_EQ(plain.Mask(), 0);
    EXPECT_TRUE(plain.CanConfirm());
}

// The mask a choice writes: bit j for the j-th of I .. V6, or for the file's lead j; a mask that is
// no valid choice for the recording gives way to the default.
TEST_F(EcgViewModelTest, MaskOfAChoice)
{
    TEcgViewModel standard;
    open(standard, recording(8, 500));
    standard.SetMask(0);
    for (const int lead : { LeadAvf, LeadV1, LeadV5 })
        standard.SetChosen(lead - 1, false);
    for (const int lead : { LeadIII, LeadAvr, LeadV6 })
        ASSERT_EQ(standard.SetChosen(lead - 1, true), TCheck::Done);
    EXPECT_EQ(standard.Mask(), 0b1000'0000'1100);

    struct Case
    {
        int leads;
        char letter;
        std::int32_t given;
        std::int32_t kept;
    };
    const Case cases[] = {
        { 12, 0, maskOf({ LeadII }), maskOf({ LeadII }) },
        { 12, 0, maskOf({ LeadI, LeadII, LeadIII, LeadV1 }), kDefaultStandardMask }, // four leads
        { 12, 0, 1 << 12, kDefaultStandardMask }, // no such lead
        { 12, 0, -1, kDefaultStandardMask },
        { 3, 'E', maskOf({ LeadV4, LeadV6 }), maskOf({ LeadV4, LeadV6 }) },
        { 3, 'E', maskOf({ LeadI, LeadII, LeadIII, LeadV1 }), 0 }, // EASI's default: the leads as recorded
        { 5, 0, maskOf({ 4, 5 }), maskOf({ 4, 5 }) },
        { 5, 0, maskOf({ 6 }), maskOf({ 1, 2, 3 }) }, // the file has no lead 6
        { 3, 0, maskOf({ 1 }), 0 }, // no choice
        { 4, 'C', maskOf({ 1 }), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leads << " leads " << c.letter << " mask " << c.given);
        TEcgViewModel model;
        open(model, recording(c.leads, 250, c.letter));
        model.SetMask(c.given);
        EXPECT_EQ(model.Mask(), c.kept);
    }
}

// Positions at 250 per second to the file's rate and back, rounded to the nearest sample with
// halves up, as the program's signal store rounds them.
TEST_F(EcgViewModelTest, PositionsConvertedToTheFileRateAndBack)
{
    struct Case
    {
        std::int32_t rate;
        std::int64_t at250;
        std::int64_t toFile;
        std::int64_t fromFile; // the file's sample `at250` brought to 250 per second
    };
    const Case cases[] = {
        { 250, 0, 0, 0 }, { 250, 12345, 12345, 12345 }, { 500, 7, 14, 4 }, // 3.5 goes up
        { 500, 21'600'000, 43'200'000, 10'800'000 }, { 1000, 5, 20, 1 }, // 1.25
        { 1000, 6, 24, 2 }, // 1.5 goes up
        { 1000, 7, 28, 2 }, // 1.75
        { 1000, 21'600'000, 86'400'000, 5'400'000 }, { 125, 3, 2, 6 }, // 1.5 goes up
        { 125, 5, 3, 10 }, // 2.5 goes up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " per second, " << c.at250);
        EXPECT_EQ(TEcgViewModel::ToFileRate(c.at250, c.rate), c.toFile);
        EXPECT_EQ(TEcgViewModel::FromFileRate(c.at250, c.rate), c.fromFile);
    }

    // Through the view: 10 s in, 1.5 s on, then one sample of the file more (a whole, a half or a
    // quarter of a sample at 250 per second).
    const std::pair<std::int32_t, std::int32_t> moved[] = { { 250, 2877 }, { 500, 2877 }, { 1000, 2876 } };
    for (const auto& [rate, afterOneMore] : moved) {
        SCOPED_TRACE(rate);
        TEcgViewModel model;
        SplicorRecording r = recording(12, rate);
        r.Frames = 40 * rate;
        open(model, r);
        model.SetPosition(2501);
        EXPECT_EQ(model.Centre(), 2501 * rate / 250);
        EXPECT_EQ(model.Position(), 2501);
        model.SetCentre(model.Centre() + rate * 3 / 2);
        EXPECT_EQ(model.Position(), 2501 + 375);
        model.SetCentre(model.Centre() + 1);
        EXPECT_EQ(model.Position(), afterOneMore);
    }
}

// A view that was not moved answers the very position it was given, although the round trip
// through a rate below 250 would shift it.
TEST_F(EcgViewModelTest, UnmovedViewKeepsItsPosition)
{
    TEcgViewModel model;
    open(model, recording(12, 125));
    model.SetPosition(3); // file sample 1.5, rounded up to 2, which is 4 at 250 per second
    EXPECT_EQ(model.Centre(), 2);
    EXPECT_EQ(model.Position(), 3);
    model.SetCentre(3);
    model.SetCentre(2); // moved away and back: the centre is where it began
    EXPECT_EQ(model.Position(), 3);
    model.SetCentre(5);
    EXPECT_EQ(model.Position(), 10);

    // A position past the end stands at the last sample until the view moves.
    model.SetPosition(1'000'000);
    EXPECT_EQ(model.Centre(), model.Frames() - 1);
    EXPECT_EQ(model.Position(), 1'000'000);
}

// The scroll range runs from the first frame of the file to its last; the centre keeps within it.
TEST_F(EcgViewModelTest, ScrollRangeEndsAtTheLastSample)
{
    for (const std::int32_t rate : { 250, 1000 }) {
        SCOPED_TRACE(rate);
        TEcgViewModel model;
        SplicorRecording r = recording(8, rate);
        r.Frames = 12345;
        open(model, r);
        EXPECT_EQ(model.Frames(), 12345);
        EXPECT_EQ(model.ScrollMaximum(), 12344);
        model.SetCentre(20000);
        EXPECT_EQ(model.Centre(), 12344);
        model.SetCentre(-5);
        EXPECT_EQ(model.Centre(), 0);
        model.SetPosition(-40);
        EXPECT_EQ(model.Centre(), 0);
        model.SetCentre(2 * rate);
        EXPECT_DOUBLE_EQ(model.CentreSeconds(), 2.0);
    }
}

// The values drawn: millivolts of the derived leads, 100 x 2^(bits - 10) units a millivolt.
TEST_F(EcgViewModelTest, ValuesOfTheShownLeadsInMillivolts)
{
    // 8 leads, 12 bits (400 units a mV): I = 0.5 mV, II = 1.25 mV, V1..V6 = 0.1 .. 0.6 mV.
    SplicorRecording r = recording(8, 500);
    r.Bits = 12;
    r.OffsetBinary = true;
    r.Value = [](std::int64_t, int c) { return c == 0 ? 200 : c == 1 ? 500 : 40 * (c - 1); };
    TEcgViewModel model;
    open(model, r);
    std::vector<double> mv(12);
    model.Values(100, mv.data());
    const double expected[] = { 0.5, 1.25, 0.75, -0.875, -0.125, 1.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 };
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_NEAR(mv[k], expected[k], 1e-9) << kStandardNames[k];

    // Any other recording: its leads as recorded.
    SplicorRecording five = recording(5);
    five.Value = [](std::int64_t f, int c) { return static_cast<int>(f % 7) * 10 - c * 100; };
    TEcgViewModel other;
    open(other, five);
    std::vector<double> values(5);
    other.Values(9, values.data());
    for (std::size_t c = 0; c < 5; ++c)
        EXPECT_NEAR(values[c], (20 - 100.0 * static_cast<double>(c)) / 100, 1e-9);
}

TEST_F(EcgViewModelTest, UnreadableRecordingsAreRefused)
{
    TEcgViewModel model;
    EXPECT_EQ(model.Open(path("missing.ecg"), 0), SplicorCannotOpen);
    EXPECT_EQ(model.Open(writeFile("short.ecg", Bytes(100, 0)), 0), SplicorBadSource);
    SplicorRecording easiFive = recording(5, 250, 'E'); // EASI of other than three leads
    EXPECT_EQ(model.Open(writeFile("easi5.ecg", easiFive.Build()), 0), SplicorBadSource);
    EXPECT_EQ(model.LeadCount(), 0);
}

} // namespace
