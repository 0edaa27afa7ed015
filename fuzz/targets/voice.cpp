// The voice container ".wvс" of a study: opened by the labels window beside the study's files,
// its notes listed as rows with their lengths, and each note played (extracted to a temporary WAV
// file and its header read; the sound device is a stand-in that plays nothing). Every listed note
// must be the file's own bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/studybase/labelsmodel.h"
#include "formats/rawvolume.h"
#include "widgets/kit/wavaudio.h"
#include "fuzz/fuzztarget.h"
#include "core/bytes.h"
#include "core/fileio.h"
#include "study/research/research.h"

namespace {

// Plays nothing; what PlayVoiceNote hands it must be a WAV header the player accepted.
class SilentOutput : public AudioOutput
{
public:
    bool Open(const std::string& path) override
    {
        opened = path;
        return true;
    }
    bool Start() override { return true; }
    void Close() override { }

    std::string opened;
};

TResearch& voiceStudy()
{
    static TResearch* study = [] {
        const std::string folder = fuzz::ScratchSubfolder("voice");
        static TResearch s;
        s.FileName = folder + "/a";
        s.Kind = StudyKindChest;
        s.StartTime = 45356.5;
        return &s;
    }();
    return *study;
}

fuzz::Bytes wavFile(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples)
{
    fuzz::Bytes out;
    core::ByteWriter w(out);
    const std::uint32_t data = samples * channels * 2;
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>("RIFF"), 4));
    w.u32(36 + data);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>("WAVEfmt "), 8));
    w.u32(16);
    w.u16(1); // PCM
    w.u16(channels);
    w.u32(rate);
    w.u32(rate * channels * 2);
    w.u16(static_cast<std::uint16_t>(channels * 2));
    w.u16(16);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>("data"), 4));
    w.u32(data);
    for (std::uint32_t i = 0; i < samples * channels; ++i)
        w.i16(static_cast<std::int16_t>((i * 997) % 4000 - 2000));
    return out;
}

} // namespace

HOLTER_FUZZ_TARGET(voice)
{
    fuzz::EnsureApplication();
    TResearch& study = voiceStudy();
    fuzz::ScratchFile("voice/a" + std::string(VoiceContainerExtension), input);

    TLabelsModel model(study);
    formats::TRawVolume volume;
    FUZZ_CHECK(model.OpenVoiceVolume(volume));

    // Every listed section lies inside the file after the one before it, its header the marker.
    const std::vector<formats::TRawSection>& sections = volume.Sections();
    std::uint64_t end = 0;
    for (const formats::TRawSection& s : sections) {
        FUZZ_CHECK(s.DataOffset >= end + formats::RawSectionHeaderSize);
        FUZZ_CHECK(s.DataOffset + s.Length <= input.size());
        FUZZ_CHECK(std::memcmp(input.data() + s.DataOffset - formats::RawSectionHeaderSize,
                       formats::RawVolumeMagic.data(), formats::RawVolumeMagic.size())
            == 0);
        end = s.DataOffset + s.Length;
    }
    std::vector<std::uint32_t> keys;
    volume.GetKeys(keys);
    FUZZ_CHECK(keys.size() == sections.size());

    // The rows of the labels window: one voice mark per note.
    model.Build(&volume);
    std::size_t voiced = 0;
    for (const TMarkRow& row : model.Rows)
        voiced += row.HasVoice ? 1 : 0;
    FUZZ_CHECK(voiced <= keys.size());
    for (std::size_t i = 1; i < model.Rows.size(); ++i)
        FUZZ_CHECK(model.Rows[i - 1].Position <= model.Rows[i].Position);

    // A note's bytes are those of the first section of its number.
    std::vector<std::uint32_t> played;
    for (std::size_t i = 0; i < sections.size() && played.size() < 8; ++i) {
        const formats::TRawSection& s = sections[i];
        if (std::find(played.begin(), played.end(), s.Number) != played.end())
            continue;
        played.push_back(s.Number);
        std::uint32_t length = 0;
        FUZZ_CHECK(volume.ReadSection(s.Number, nullptr, length) && length == s.Length);
        std::vector<std::uint8_t> bytes(length);
        FUZZ_CHECK(volume.ReadSection(s.Number, bytes.data(), length) && length == s.Length);
        FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), input.begin() + static_cast<std::ptrdiff_t>(s.DataOffset)));
        const std::optional<WavInfo> info = ReadWavInfo(bytes);
        if (info)
            FUZZ_CHECK(info->DataSize <= length && info->ByteRate > 0 && info->Channels > 0);
        const std::string text = VoiceDurationText(volume, s.Number);
        FUZZ_CHECK(text.empty() == !(length >= 44 && info));

        // Playing extracts the note to a temporary file, which the stop deletes again.
        auto output = std::make_unique<SilentOutput>();
        SilentOutput& device = *output;
        TWavAudio audio(std::move(output));
        const bool playing = PlayVoiceNote(audio, volume, s.Number);
        if (playing) {
            FUZZ_CHECK(!device.opened.empty() && std::filesystem::file_size(device.opened) == length);
            const std::optional<WavInfo> fileInfo = ReadWavFileInfo(device.opened);
            FUZZ_CHECK(fileInfo.has_value());
            FUZZ_CHECK(audio.Length() == fileInfo->LengthMs);
            audio.Stop();
        }
        FUZZ_CHECK(device.opened.empty() || !std::filesystem::exists(device.opened));
    }
}

HOLTER_FUZZ_SEEDS(voice)
{
    const std::string path = fuzz::ScratchFolder() + "/voice-seed";
    std::vector<fuzz::Bytes> seeds;
    auto container = [&](const std::vector<std::pair<std::uint32_t, fuzz::Bytes>>& notes) {
        {
            formats::TRawVolume volume;
            volume.Create(path);
            for (const auto& [number, bytes] : notes)
                volume.AddSection(number, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }
        std::vector<std::uint8_t> bytes;
        core::ReadWholeFile(path, 1 << 20, bytes);
        seeds.push_back(std::move(bytes));
    };
    container({ { 250 * 60, wavFile(8000, 1, 400) }, { 250 * 60, wavFile(16000, 1, 300) },
        { 250 * 3600, wavFile(8000, 2, 100) } });
    container({ { 7, wavFile(16000, 1, 50) } });
    container({});
    std::filesystem::remove(path);
    return seeds;
}
