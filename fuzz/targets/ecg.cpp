// The signal file ".ecg": its 1024-byte text prefix and its frames, mapped by the signal store as
// a study's opening maps it (no lead-conversion library), given the study's start, and switched
// to the baseline-aligned view as a study saved with that view is opened. Whatever the prefix
// says, an open signal must hold only frames that lie inside the file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzztarget.h"
#include "fuzz/studychecks.h"
#include "core/fileio.h"
#include "study/research/research.h"
#include "study/research/studyopen.h"
#include "study/signal/ecgsource.h"

HOLTER_FUZZ_TARGET(ecg)
{
    static const std::string folder = fuzz::ScratchSubfolder("ecg");
    const std::string path = fuzz::ScratchFile("ecg/a.ecg", input);
    // The aligned copy of the previous input must not stand in for this one's.
    std::filesystem::remove(folder + "/a.ecg.flt");

    TEcgSource signal;
    const bool opened = signal.Open(path);
    FUZZ_CHECK(opened == (signal.Status == 0));
    // The file is there and small: it can only be refused for what it holds.
    FUZZ_CHECK(signal.Status == 0 || signal.Status == 3 || signal.Status == 4);
    FUZZ_CHECK(SignalOpenError(signal.Status) == (opened ? StudyOk : StudyErrorFormat));
    if (!opened) {
        FUZZ_CHECK(signal.MapBase == nullptr && signal.Data == nullptr && signal.SampleCount == 0);
        FUZZ_CHECK(signal.FileName.empty());
        return;
    }

    const std::int32_t leads = signal.Channels - signal.AuxChannels;
    FUZZ_CHECK(leads >= 1 && leads <= 3 && signal.AuxChannels >= 0 && signal.AuxChannels <= 1);
    FUZZ_CHECK(signal.FrameSize == 2 * signal.Channels && signal.LeadsSize == 2 * leads);
    FUZZ_CHECK(signal.LastChannel == signal.Channels - 1);
    FUZZ_CHECK(signal.DataOffset == TEcgSource::DataOffsetPrefixed);
    FUZZ_CHECK(signal.SampleCount >= 1);
    FUZZ_CHECK(static_cast<std::uint64_t>(signal.DataOffset + signal.SampleCount * signal.FrameSize) <= input.size());
    FUZZ_CHECK(signal.AdcBits >= 8 && signal.AdcBits <= 16);
    FUZZ_CHECK(signal.FileName == path && signal.SourceFileName.empty() && signal.TempFlags == 0);

    // Every sample the pages draw and the analysis reads is the file's own.
    const auto* frames = reinterpret_cast<const std::uint8_t*>(signal.Data);
    FUZZ_CHECK(frames == signal.MapBase + signal.DataOffset);
    for (std::int64_t s = 0; s < signal.SampleCount; s += std::max<std::int64_t>(1, signal.SampleCount / 64))
        for (std::int32_t c = 0; c < signal.Channels; ++c) {
            const std::size_t at = static_cast<std::size_t>(signal.DataOffset + s * signal.FrameSize + 2 * c);
            const auto stored = static_cast<std::int16_t>(input[at] | (input[at + 1] << 8));
            FUZZ_CHECK(signal.Data[s * signal.Channels + c] == stored);
        }
    const TSignalView view = SignalViewOf(&signal);
    FUZZ_CHECK(view.Samples == signal.SampleCount && view.Leads == leads && view.Channels == signal.Channels);

    // The opening gives the signal the study's start; the pages turn samples into clock times.
    SYSTEMTIME start;
    FUZZ_CHECK(core::DateTimeToSystemTime(fuzz::kSoundStart, start));
    signal.SetStartTime(&start);
    SYSTEMTIME last;
    FUZZ_CHECK(signal.SampleToSystemTime(signal.SampleCount - 1, last));

    // A study saved with the aligned view gets it back on opening.
    if (signal.SetFiltered(true)) {
        FUZZ_CHECK(signal.Filtered && signal.FileName == path);
        FUZZ_CHECK(signal.Data != nullptr && signal.MapBase != nullptr);
        FUZZ_CHECK(std::filesystem::file_size(folder + "/a.ecg.flt") == input.size());
        // The aligned view has the same layout: the auxiliary channels and the prefix unchanged.
        FUZZ_CHECK(std::equal(input.begin(), input.begin() + signal.DataOffset, signal.MapBase));
        if (signal.AuxChannels == 1)
            FUZZ_CHECK(signal.Data[signal.Channels - 1]
                == static_cast<std::int16_t>(
                    input[signal.DataOffset + 2 * leads] | (input[signal.DataOffset + 2 * leads + 1] << 8)));
        FUZZ_CHECK(signal.SetFiltered(false) && !signal.Filtered);
    } else {
        FUZZ_CHECK(!signal.Filtered);
    }
    signal.Close();
    FUZZ_CHECK(signal.MapBase == nullptr && signal.Status == 1);
}

HOLTER_FUZZ_SEEDS(ecg)
{
    std::vector<fuzz::Bytes> seeds;
    const std::string folder = fuzz::ScratchSubfolder("ecg-seeds");
    auto record = [&](int leads, bool pacemaker, std::int64_t frames, int bits, char letter) {
        testsupport::SyntheticOptions o;
        o.Frames = frames;
        o.Leads = leads;
        o.PacemakerChannel = pacemaker;
        o.Paced = pacemaker;
        o.AdcBits = bits;
        const testsupport::SyntheticEcg ecg = testsupport::MakeSyntheticEcg(o);
        TEcgCreatorParams p;
        p.Surname = "Запись";
        p.Channels = ecg.Channels;
        p.AuxChannels = pacemaker ? 1 : 0;
        p.LeadSystem = letter;
        p.SampleFormat = EcgFormatInt16;
        p.SourceBits = bits;
        p.OutputBits = bits;
        p.SourceRate = 250;
        p.StartTime = { 2024, 3, 2, 5, 9, 15, 0, 0 };
        const std::string path = folder + "/seed.ecg";
        {
            TEcgCreator creator(path, p);
            const auto* data = reinterpret_cast<const std::uint8_t*>(ecg.Samples.data());
            creator.AppendSamples(std::span<const std::uint8_t>(data, ecg.Samples.size() * 2));
        }
        std::vector<std::uint8_t> bytes;
        core::ReadWholeFile(path, 1 << 20, bytes);
        seeds.push_back(std::move(bytes));
    };
    record(3, false, 1500, 12, 'A'); // long enough for the aligned view
    record(2, true, 300, 10, 0); // a pacemaker channel, too short to align
    record(1, false, 40, 16, 0);
    record(3, false, 20, 8, 'E'); // EASI: opened as it is without the conversion library
    std::filesystem::remove_all(folder);
    return seeds;
}
