#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The recorders' voice notes: 12-bit samples turned into mono 16-bit PCM ".wav" files, which the
// drivers then put into the study's voice container (formats/rawvolume.h), one section per note.
namespace DVX {

inline constexpr std::size_t WavHeaderSize = 44;

// A growing in-memory stream of 16-bit little-endian samples with the recorder's device type and
// option set B, which pick the audio format.
struct TAudioStream
{
    std::vector<std::uint8_t> Bytes;
    std::uint8_t DeviceType = 0;
    std::uint64_t OptionSetB = 0;

    void Clear() { Bytes.clear(); }
};

// 16000 Hz (format 0) or 8000 Hz (format 1, AudioFormatIndex).
int AudioSampleRate(std::uint8_t type, std::uint64_t optionSetB);

// Every 3 packed bytes give two samples v x 16 - 32768 of the 12-bit values v (Unpack12BitPair),
// appended to the stream; a last incomplete group is ignored. The number of bytes appended.
int AppendAudioSamples12(TAudioStream& stream, std::span<const std::uint8_t> packed);

// The 44-byte header of a mono 16-bit PCM file of `fileSize` bytes (header included).
std::array<std::uint8_t, WavHeaderSize> WavHeader(std::uint64_t fileSize, int sampleRate);

// Writes the header at offset 0 of an open file, its sizes taken from the file's current size.
// True when all 44 bytes were written.
bool WriteWavHeader(int fd, std::uint8_t type, std::uint64_t optionSetB);

// Creates the file (replacing one), writes 44 zero bytes, the stream's content and then the
// header. True when the whole content was written; after a partial write the header still covers
// what was written.
bool SaveAudioToWav(const TAudioStream& stream, const std::string& path);

} // namespace DVX
