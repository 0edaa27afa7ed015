#pragma once

// Reading back what a download or an unpacker wrote: the signal file's prefix and frames, and
// whether a file was left under its temporary name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dvxlink/scratch.h"
#include "formats/studyfileprefix.h"

namespace DVXTEST {

struct TStudySignal
{
    formats::TStudyFilePrefix Prefix;
    int Channels = 0; // as the prefix tells
    std::vector<std::vector<int>> Frames; // [frame][channel]
};

// A signal file (".ecg", ".acc", ...): the 1024-byte prefix, then frames of 16-bit samples, one
// per channel; each sample as unsigned, or as signed when `signedSamples`. Nothing for a file
// shorter than its prefix.
inline TStudySignal ReadStudySignal(const std::filesystem::path& path, bool signedSamples = false)
{
    TStudySignal s;
    const auto bytes = ReadBytes(path);
    if (bytes.size() < 1024)
        return s;
    s.Prefix = formats::TStudyFilePrefix::FromBytes(bytes);
    s.Channels = s.Prefix.DigitsNumber(formats::prefixfield::Channels);
    const std::size_t frame = 2 * static_cast<std::size_t>(s.Channels);
    for (std::size_t at = 1024; frame && at + frame <= bytes.size(); at += frame) {
        std::vector<int> f;
        for (int c = 0; c < s.Channels; ++c) {
            const int word = bytes[at + 2 * c] | bytes[at + 2 * c + 1] << 8;
            f.push_back(signedSamples ? static_cast<std::int16_t>(word) : word);
        }
        s.Frames.push_back(std::move(f));
    }
    return s;
}

// Whether a file of `folder` still has ".part" in its name (a download left it half-written).
inline bool PartFilesIn(const std::filesystem::path& folder)
{
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".part") != std::string::npos)
            return true;
    return false;
}

} // namespace DVXTEST
