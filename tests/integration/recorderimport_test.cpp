// A study downloaded from the emulated recorder through the recorder library, then opened by the
// program's import: what the recorder's memory held must be what the physician's study shows.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "abpm/bpmeasure.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/recordermemory.h"
#include "dvxlink/scratch.h"
#include "integration/bpslots.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tests/integration/downloadimport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

using integrationtest::ProgressImport;
using integrationtest::Rate;
// The unpacker ends the study five seconds before the memory does.
using integrationtest::ClippedTail;

const SYSTEMTIME StudyStart { 2026, 3, 0, 9, 8, 30, 17, 0 };

using integrationtest::keepGoing;

void putText(char* field, std::size_t size, const char* utf8)
{
    const std::string bytes = core::FromUtf8(utf8, core::CodePage::Cp1251);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

std::uint32_t stampOf(const Block& block)
{
    return TMemoryBlockView { block.data() }.Stamp();
}

// A first-generation recorder holding a finished study, the library's driver on the adapter in
// front of it, and the program's study that the download is imported into.
struct RecorderImport : UsbDriverFixture, integrationtest::ImportingProgram
{
    std::filesystem::path folder = ScratchFolder();
    std::string target = (folder / "study.ecg").string();
    TEcgMemoryServer ecg;
    TChunkMemoryServer bp;
    bool bpModule = false; // a dual-module recorder serves its BP module's memory
    Frames frames;
    int leads = 3; // the recording's layout: its leads, then its pacemaker channels
    int paces = 1;
    int bits = 12;
    TSetupBlock setup {};
    TUsbDriver driver;

    void SetUp() override
    {
        UsbDriverFixture::SetUp();
        StartProgram();
        recorder.Answer(0x183A, Bytes(8, 0)); // one pacemaker channel
        recorder.On(0x173A, [this](const Bytes&) { return std::optional(Bytes(setup.begin(), setup.end())); });
        recorder.Answer(0x1C3A, Bytes(40, 0));
        recorder.MsPerTransfer = 3;
        driver.SetComputerClock([] { return core::EncodeDateTime(2026, 3, 10, 12, 0, 0, 0); });
    }

    void TearDown() override
    {
        study.reset();
        Config().Reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error); // hours of signal are not left behind
    }

    // A study of `minutes` on hardware `hw`, the set-up's recording switches plus `switches`.
    void record(std::uint8_t hw, double minutes, std::uint8_t switches = 0)
    {
        identifyAs(hw, 0x61);
        TdvxDesktopInfo d {};
        d.Valid = 1;
        d.EcgRecorded = 1;
        d.EcgRate = Rate;
        d.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 0, 0 };
        d.StudyStart = StudyStart;
        d.DurationMinutes = 24 * 60;
        putText(d.Surname, sizeof d.Surname, "Иванова");
        putText(d.FirstName, sizeof d.FirstName, "Анна");
        putText(d.Patronymic, sizeof d.Patronymic, "Сергеевна");
        setup = EncodeSetupBlock(d);
        setup[1] |= switches;

        frames = SyntheticFrames(static_cast<int>(minutes * 60 * Rate / 33) * 33, leads + paces, paces, bits);
        ecg.Blocks = BuildMemory(frames, bits).Blocks;
        ecg.Header.assign(1024, 0);
        std::fill(ecg.Header.begin() + 256, ecg.Header.begin() + 512, 0xFF); // no event marks
        const auto blocks = static_cast<std::uint32_t>(ecg.Blocks.size());
        const auto recorded = static_cast<std::uint32_t>(frames.size());
        ecg.Attach(recorder, blocks, recorded);

        // The BP module of a dual-module recorder answers the same memory commands while it is on.
        const Bytes ecgHeader = MemoryHeaderAnswer(0x63AC, 0, 0, recorded, blocks);
        recorder.On(0x6353, [this, ecgHeader](const Bytes&) {
            return std::optional(
                bpModule ? MemoryHeaderAnswer(0x63AC, 0, 0, 0, static_cast<std::uint32_t>(bp.Data.size())) : ecgHeader);
        });
        recorder.On(0x0000, [this](const Bytes&) {
            bpModule ? bp.Restart() : ecg.Restart();
            return std::optional(Bytes {});
        });
        recorder.Memory = [this](std::uint16_t word, int) { return bpModule ? bp.Serve(word) : ecg.Serve(word); };
        recorder.On(0x0CA5, [this](const Bytes&) {
            bpModule = true;
            return std::optional(Bytes {});
        });
        recorder.On(0x0D3A, [this](const Bytes&) {
            bpModule = false;
            return std::optional(Bytes {});
        });
        recorder.Answer(0x293A, { 0, 0 });
    }

    // The BP module's memory: a header of its own (the file replaces it), one 1024-byte slot per
    // measurement and the slot count in the first slot's tail.
    void measure(const std::vector<TBpDeviceRecord>& records) { bp.Data = BpMemorySlots(records); }

    void download(int kind)
    {
        attachAndOpen(driver, kind);
        driver.LoadData(target.c_str(), keepGoing);
    }

    std::int32_t import()
    {
        OpenFile(*study, target, ProgressImport);
        return study->LastError;
    }

    // Frame t of the study, as read back from the mapped signal.
    std::vector<int> studyFrame(std::int64_t t) const
    {
        const TEcgSource& s = *study->Signal;
        std::vector<int> f;
        for (int c = 0; c < s.Channels; ++c)
            f.push_back(s.Data[t * s.Channels + c]);
        return f;
    }

    // Channel c of frame t of the recording as the study must show it: the unpacker turns the
    // samples upside down into the unsigned range, the pacemaker channel too (one channel, or the
    // maximum of the merged ones), which the recorder keeps at 12 bits whatever the leads have.
    int recordedSample(std::size_t t, int c) const
    {
        const int fullScale = (1 << bits) - 1;
        const std::vector<int>& f = frames[t];
        if (c < leads)
            return fullScale - f[static_cast<std::size_t>(c)];
        return fullScale - (*std::max_element(f.begin() + leads, f.end()) << (bits - 12));
    }

    std::vector<int> recordedFrame(std::size_t t) const
    {
        std::vector<int> f;
        for (int c = 0; c < leads + (paces > 0 ? 1 : 0); ++c)
            f.push_back(recordedSample(t, c));
        return f;
    }

    // The study's frames from `first` up to `end` are the recording's.
    void expectRecordedFrames(std::int64_t end, std::int64_t first = 0) const
    {
        const TEcgSource& s = *study->Signal;
        const int channels = leads + (paces > 0 ? 1 : 0);
        ASSERT_EQ(s.Channels, channels);
        ASSERT_EQ(s.AuxChannels, paces > 0 ? 1 : 0);
        for (std::int64_t t = first; t < end; ++t) {
            const std::int16_t* got = s.Data + t * channels;
            for (int c = 0; c < channels; ++c)
                if (got[c] != recordedSample(static_cast<std::size_t>(t), c))
                    FAIL() << "frame " << t << ": " << ::testing::PrintToString(studyFrame(t)) << " instead of "
                           << ::testing::PrintToString(recordedFrame(static_cast<std::size_t>(t)));
        }
    }

    // The study starts when the set-up says and lasts as many frames as it has.
    void expectTimeline(std::int64_t count) const
    {
        ASSERT_EQ(study->Signal->SampleCount, count);
        const TDateTime start = core::EncodeDateTime(2026, 3, 9, 8, 30, 17, 0);
        EXPECT_NEAR(study->StartTime, start, 1e-9);
        const double seconds = (study->GetEndTime() - study->StartTime) * 86400.0;
        EXPECT_NEAR(seconds, static_cast<double>(count - 1) / Rate, 0.002);
    }
};

class RecorderImportKinds : public RecorderImport, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(RecorderImportKinds, AMultiHourRecordingOpensWithEverySample)
{
    record(51, 120);
    download(GetParam());
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.ProtocolErrors, 0);

    ASSERT_EQ(import(), StudyOk);
    EXPECT_TRUE(study->Loaded);
    EXPECT_EQ(study->Signal->AdcBits, 12); // the amplitude scale the physician measures with
    const auto count = static_cast<std::int64_t>(frames.size() - ClippedTail);
    expectTimeline(count);
    expectRecordedFrames(count);
    // The set-up's patient crossed the library border in CP1251 and arrives in the study intact.
    EXPECT_EQ(study->Patient->Name, "Иванова Анна Сергеевна");
    EXPECT_TRUE(study->Lead1Used && study->Lead2Used && study->Lead3Used);
    EXPECT_EQ(study->PacingType, -1);
    // Nothing but the ECG was recorded, and nothing else is claimed.
    EXPECT_EQ(study->Kind, StudyKindUnnamedLeads);
    EXPECT_EQ(study->Pressure->Count(), 0);
}

// Each layout of the first-generation recorders reaches the study with its leads and its
// pacemaker channel in place: two or three leads, with or without the pacemaker channel, a
// pacemaker channel per lead merged into one, and samples of 14 bits.
TEST_F(RecorderImport, EveryLayoutOpensWithItsLeadsAndPacemakerChannel)
{
    struct Case
    {
        std::uint8_t Hw;
        int Leads;
        int Paces;
        int Bits;
    };
    for (const Case c : { Case { 48, 2, 0, 12 }, Case { 49, 3, 0, 12 }, Case { 50, 2, 1, 12 }, Case { 51, 3, 3, 12 },
             Case { 115, 3, 1, 14 } }) {
        SCOPED_TRACE(c.Hw);
        leads = c.Leads;
        paces = c.Paces;
        bits = c.Bits;
        // Bit 5 of the device flags: a recorder of 14-bit samples.
        Bytes params(16, 0);
        params[1] = 0x61;
        params[5] = static_cast<std::uint8_t>(c.Bits == 14 ? 0x21 : 0x01);
        recorder.Answer(0x153A, params);
        target = (folder / ("study" + std::to_string(c.Hw) + ".ecg")).string();
        // Bit 0 of the capability set: a pacemaker channel per lead, which the program takes merged.
        recorder.Answer(0x183A, { static_cast<std::uint8_t>(c.Paces > 1 ? 1 : 0), 0, 0, 0, 0, 0, 0, 0 });
        Config().SetMergePace(c.Paces > 1);
        record(c.Hw, 3);
        download(1);
        ASSERT_EQ(driver.LastError, DvxOk);

        ASSERT_EQ(import(), StudyOk);
        expectRecordedFrames(static_cast<std::int64_t>(frames.size() - ClippedTail));
        EXPECT_TRUE(study->Lead2Used);
        EXPECT_EQ(study->Lead3Used, c.Leads == 3);
        EXPECT_EQ(study->PacingType, c.Paces > 0 ? -1 : 0);
        EXPECT_EQ(study->Signal->AdcBits, c.Bits);
    }
}

// A dual-module recorder measured the blood pressure during the ECG: its ".ad" lands beside the
// ".ecg" and the study takes the measurements, each at its place on the ECG's time line. The
// study is named as physicians name them, in Cyrillic with dots before the extension.
TEST_F(RecorderImport, BloodPressureMeasuredAlongsideIsPartOfTheStudy)
{
    const std::string name = "Иванова А. С. 09.03.2026";
    target = (folder / (name + ".ecg")).string();
    record(67, 20, 0x81); // ECG and the oscillometric method
    measure(MeasurementsEveryFiveMinutes(3, Rate));
    download(1);
    ASSERT_EQ(driver.LastError, DvxOk);
    ASSERT_TRUE(std::filesystem::exists(folder / (name + ".ad")));

    ASSERT_EQ(import(), StudyOk);
    const auto count = static_cast<std::int64_t>(frames.size() - ClippedTail);
    expectTimeline(count);
    expectRecordedFrames(count);
    EXPECT_EQ(study->Kind, StudyKindUnnamedLeads | StudyKindOscillometric);
    ExpectMeasurementsEveryFiveMinutes(*study, 3);

    // Opening the download by its BP file gives the same study.
    TResearch viaBp(defaults, settings, nullptr);
    OpenFile(viaBp, (folder / (name + ".ad")).string(), ProgressImport);
    ASSERT_EQ(viaBp.LastError, StudyOk);
    EXPECT_EQ(viaBp.Signal->SampleCount, count);
    EXPECT_EQ(viaBp.Kind, study->Kind);
    EXPECT_EQ(viaBp.Pressure->Count(), 3);
}

// The motion channel recorded with the ECG comes down as ".acc" and marks the study.
TEST_F(RecorderImport, MotionRecordedAlongsideMarksTheStudy)
{
    record(51, 3, 0x10);
    serveMotionMemory(Bytes(2048, 0));
    download(1);
    ASSERT_EQ(driver.LastError, DvxOk);

    ASSERT_EQ(import(), StudyOk);
    EXPECT_EQ(study->Kind, StudyKindUnnamedLeads | StudyKindMotion);
    expectRecordedFrames(static_cast<std::int64_t>(frames.size() - ClippedTail));
}

// Blocks damaged on the way are mended by the retries and the re-reads, a repeated transfer is
// not taken twice; a block the recorder can no longer give is lost, and the study keeps real time
// over it: every other frame is the recording's, in its place, and the study lasts as long as the
// recording. Each adapter kind recovers from failed transfers in its own way.
TEST_P(RecorderImportKinds, ALostBlockKeepsTheRestInTime)
{
    record(51, 10);
    constexpr std::size_t Lost = 70;
    ecg.CorruptTimes[5] = 2; // good on the third transfer
    ecg.CorruptTimes[40] = 100; // mended by the block read afterwards
    ecg.CorruptTimes[Lost] = 100;
    ecg.RepeatRequests = { 3 };
    const Block lost = ecg.Blocks[Lost];
    recorder.On(0x1CAA, [this, lost](const Bytes& p) -> std::optional<Bytes> {
        const Block b = ecg.ReadBlock(p);
        if (b == lost)
            return std::nullopt;
        return Bytes(b.begin(), b.end());
    });
    download(GetParam());
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.ProtocolErrors, 0);

    ASSERT_EQ(import(), StudyOk);
    const auto count = static_cast<std::int64_t>(frames.size() - ClippedTail);
    expectTimeline(count);
    // The records that begin in the lost block, and the one running into it, are gone; the next
    // block's first record is back at its own time.
    const std::int64_t begunBefore = (stampOf(ecg.Blocks[Lost]) - 2) / 33;
    const std::int64_t gapEnd = stampOf(ecg.Blocks[Lost + 1]) - 2;
    std::int64_t gapBegin = 0;
    while (gapBegin < gapEnd && studyFrame(gapBegin) == recordedFrame(static_cast<std::size_t>(gapBegin)))
        ++gapBegin;
    EXPECT_TRUE(gapBegin == 33 * begunBefore || gapBegin == 33 * (begunBefore - 1)) << gapBegin;
    // The lost stretch holds mid-scale leads and a silent pacemaker channel.
    const std::vector<int> filler { 2048, 2048, 2048, 0 };
    for (std::int64_t t = gapBegin; t < gapEnd; ++t)
        ASSERT_EQ(studyFrame(t), filler) << "frame " << t;
    expectRecordedFrames(count, gapEnd);
}

// The recorder is pulled off the adapter during the download. What came before opens as a
// shorter study with the recording's samples; when nothing came, the download fails and leaves
// no signal file, so there is nothing to open.
TEST_P(RecorderImportKinds, ADisconnectOpensWhatCameOrFailsCleanly)
{
    struct Case
    {
        int Transfers; // memory transfers that arrive: the header's, then 16 blocks each
        bool Opens;
    };
    for (const Case c : { Case { 1, false }, Case { 21, true } }) {
        SCOPED_TRACE(c.Transfers);
        target = (folder / ("study" + std::to_string(c.Transfers) + ".ecg")).string();
        recorder.Disconnected = false;
        record(51, 10);
        auto serve = recorder.Memory;
        recorder.Memory = [this, serve, left = c.Transfers](std::uint16_t word, int index) mutable {
            if (left-- <= 0) {
                recorder.Disconnected = true;
                return Bytes {};
            }
            return serve(word, index);
        };
        download(GetParam());
        EXPECT_TRUE(recorder.Disconnected);
        if (!c.Opens) {
            EXPECT_EQ(driver.LastError, DvxNoAnswer);
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target).replace_extension(".pak")));
            const std::int32_t status = import();
            EXPECT_EQ(status, StudyErrorOpen);
            EXPECT_FALSE(study->Loaded);
            continue;
        }
        EXPECT_EQ(driver.LastError, DvxOk); // a link failure after data came ends the read, it does not fail it
        const std::int32_t status = import();
        ASSERT_EQ(status, StudyOk);
        // The blocks read are whole records up to the first missing block; the record running
        // into it is lost with it, and the usual five seconds are cut from the end.
        const std::size_t firstMissing = 16 * static_cast<std::size_t>(c.Transfers - 1);
        const std::int64_t begunBefore = (stampOf(ecg.Blocks[firstMissing]) - 2) / 33;
        const std::int64_t count = study->Signal->SampleCount;
        EXPECT_LE(count, 33 * begunBefore - static_cast<std::int64_t>(ClippedTail));
        EXPECT_GE(count, 33 * (begunBefore - 1) - static_cast<std::int64_t>(ClippedTail));
        expectTimeline(count);
        expectRecordedFrames(count);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, RecorderImportKinds, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});
