// A study unpacked from a memory-card image by the recorder library, then opened by the program's
// import: the samples the recorder wrote onto the card are the samples the study shows.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "dvxlink/unpack/cardunpack.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/codepage.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tests/integration/downloadimport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using integrationtest::ProgressImport;
using integrationtest::Rate;

struct CardImport : ::testing::Test, integrationtest::ImportingProgram
{
    std::filesystem::path folder = ScratchFolder();
    std::string target = (folder / "card.ecg").string();
    TCardRecorderDriver recorder;

    void SetUp() override
    {
        StartProgram();
        TdvxDesktopInfo& d = recorder.Desktop;
        d.Valid = 1;
        d.EcgRecorded = 1;
        d.EcgRate = Rate;
        d.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 0, 0 };
        d.StudyStart = SYSTEMTIME { 2026, 3, 0, 9, 8, 30, 0, 0 };
        d.DurationMinutes = 60;
        const std::string surname = core::FromUtf8("Петрова", core::CodePage::Cp1251);
        std::memcpy(d.Surname, surname.data(), surname.size());
    }

    void TearDown() override
    {
        study.reset();
        Config().Reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

} // namespace

// A coded and a raw image of three leads: the import opens the ".ecg" with every sample as the
// card held it, turned upside down into the unsigned range as the card driver asks.
TEST_F(CardImport, CodedAndRawImagesOpenWithTheRecordedSamples)
{
    for (const bool raw : { false, true }) {
        SCOPED_TRACE(raw ? "raw" : "coded");
        TCardImage image(1 << 16);
        ConfigureCard(image, { 0x50, 3, 0, raw, Rate, 12 });
        TCardWriter writer(image, 21);
        const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 3 * 60 * Rate));
        writer.Finish();
        const auto path = folder / (raw ? "raw.img" : "coded.img");
        image.Write(path);
        TCardSupport card;
        ASSERT_TRUE(card.OpenImage(path.string(), 0));

        TCardUnpack unpack;
        unpack.Options.InvertAll = 1;
        unpack.Options.UnsignedOutput = 1;
        unpack.Options.Driver = &recorder;
        ASSERT_TRUE(unpack.UnpackCard(&card, target));
        card.Close();

        OpenFile(*study, target, ProgressImport);
        ASSERT_EQ(study->LastError, StudyOk);
        const TEcgSource& s = *study->Signal;
        ASSERT_EQ(s.Channels, 3);
        EXPECT_EQ(s.AdcBits, 12);
        // The unpacker ends the study five seconds before the card does.
        const auto count = static_cast<std::int64_t>(laid.size()) - 5 * Rate;
        ASSERT_EQ(s.SampleCount, count);
        for (std::int64_t t = 0; t < count; ++t)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(s.Data[t * 3 + c], 2047 - laid[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)])
                    << "frame " << t << " channel " << c;
        EXPECT_EQ(study->Patient->Name.rfind("Петрова", 0), 0u);
    }
}

// The whole card download: the card driver reads the set-up block, unpacks the study and writes
// the prefix from its own set-up reading; the import opens what it wrote with the card's samples.
TEST_F(CardImport, TheCardDriversDownloadOpensWithTheRecordedSamples)
{
    TCardImage image(1 << 16);
    ConfigureCard(image, { 0x50, 3, 0, false, Rate, 12 });
    TCardWriter writer(image, 21);
    const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 2 * 60 * Rate, 7));
    writer.Finish();
    const auto path = folder / "card.img";
    image.Write(path);

    TCardDriver driver;
    ASSERT_TRUE(driver.OpenImage(path.string(), 0));
    TdvxDesktopInfo desktop {};
    driver.GetDesktop(&desktop);
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+desktop.EcgRecorded, 1);
    EXPECT_EQ(+desktop.EcgRate, Rate);
    driver.LoadData(target.c_str(), nullptr);
    ASSERT_EQ(driver.LastError, DvxOk);
    driver.Close();

    OpenFile(*study, target, ProgressImport);
    ASSERT_EQ(study->LastError, StudyOk);
    const TEcgSource& s = *study->Signal;
    ASSERT_EQ(s.Channels, 3);
    const auto count = static_cast<std::int64_t>(laid.size()) - 5 * Rate;
    ASSERT_EQ(s.SampleCount, count);
    // The download takes out the recorder's baseline drift (0.0512 Hz) with the gain of the
    // recorder's input stage and turns the leads into the unsigned range, the second and third
    // with the polarity of this recorder's inputs.
    for (int c = 0; c < 3; ++c) {
        const int sign = c == 0 ? -1 : 1;
        TFilterHighpass drift(false);
        drift.Setup(Rate, 0.0512, 1.62625);
        for (std::int64_t t = 0; t < count; ++t) {
            drift.Push(laid[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)]);
            ASSERT_EQ(s.Data[t * 3 + c], 2047 + sign * drift.Output()) << "frame " << t << " channel " << c;
        }
    }
}
