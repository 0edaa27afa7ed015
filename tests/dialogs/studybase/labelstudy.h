#pragma once

// Studies of the diary-marks tests: the built study (40 minutes of ECG from 09:30) given a kind,
// button measurements, journal labels and a voice container beside its files; and a silent sound
// device for the voice players.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "formats/rawvolume.h"
#include "widgets/kit/wavaudio.h"
#include "core/bytes.h"
#include "core/tempfolder.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "support/studybuilder.h"

namespace labelstest {

// The sound device of the tests: plays whatever it is given until told the end.
struct SilentOutput : AudioOutput
{
    std::vector<std::string>* Opened = nullptr;
    bool Open(const std::string& path) override
    {
        Opened->push_back(path);
        return true;
    }
    bool Start() override { return true; }
    void Close() override { }
};

// A mono 8-bit PCM sound: `dataBytes` of silence at `byteRate` bytes a second.
inline std::vector<std::uint8_t> MakeWav(std::uint32_t byteRate, std::uint32_t dataBytes)
{
    std::vector<std::uint8_t> wav;
    core::ByteWriter out(wav);
    const auto tag = [&out](const char* text) {
        out.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text), 4));
    };
    tag("RIFF");
    out.u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    out.u32(16);
    out.u16(1); // PCM
    out.u16(1); // one channel
    out.u32(byteRate); // samples a second
    out.u32(byteRate);
    out.u16(1); // block align
    out.u16(8); // bits a sample
    tag("data");
    out.u32(dataBytes);
    wav.resize(wav.size() + dataBytes, 0x80);
    return wav;
}

inline testsupport::SyntheticOptions fortyMinutes()
{
    testsupport::SyntheticOptions options;
    options.Frames = 250 * 60 * 40;
    options.Leads = 1;
    return options;
}

class LabelStudy
{
public:
    explicit LabelStudy(std::uint32_t kind)
        : m_built(fortyMinutes())
        , Study(m_built.Study.get())
    {
        Study->Kind = kind;
        Study->FileName = m_folder.Path() + "/study";
    }

    // A measurement the patient started with the button, `minutes` after midnight of the study's
    // day: 120 / 80, pulse 64, or the error code. Its sample position.
    std::int32_t AddButtonMeasurement(int minutes, int code = 0)
    {
        TBpDeviceRecord record;
        record.Minutes = minutes;
        record.Flags = static_cast<std::uint16_t>(TBpDeviceRecord::FlagOscillometric | (3 << 2));
        EXPECT_TRUE(Study->Pressure->AddDeviceMeasurement(record));
        TBpMeasure& m = *Study->Pressure->Measure(Study->Pressure->Count() - 1);
        m.Sbp = 120;
        m.Dbp = 80;
        m.Hr = 64;
        m.Code = static_cast<std::uint32_t>(code);
        EXPECT_TRUE(Study->Pressure->IsPatientMeasurement(Study->Pressure->Count() - 1));
        return DateTimeToSample(Study->TimeBase(), m.Time);
    }

    void AddLabel(const std::string& text, std::int32_t position)
    {
        Study->Journal->AddLabel(TPatientLabel { text, position });
    }

    // A voice container `name` beside the study's files with one section per (key, data bytes),
    // at 8,000 bytes a second. Its path.
    std::string WriteVoice(const std::string& name, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& marks)
    {
        const std::string path = m_folder.Path() + "/" + name;
        formats::TRawVolume volume;
        EXPECT_TRUE(volume.Create(path));
        for (const auto& [key, bytes] : marks) {
            const std::vector<std::uint8_t> wav = MakeWav(8000, bytes);
            EXPECT_TRUE(volume.AddSection(key, wav.data(), static_cast<std::uint32_t>(wav.size())));
        }
        return path;
    }

private:
    core::TempFolder m_folder { core::DefaultTempBase() };
    testsupport::BuiltStudy m_built;

public:
    TResearch* Study;
};

} // namespace labelstest
