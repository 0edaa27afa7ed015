/*
 * Turns packed 12-bit voice samples into 16-bit PCM and wraps them in a WAV file.
 * AppendAudioSamples12 fills a TAudioStream; SaveAudioToWav writes it to disk, and WriteWavHeader
 * then builds the header from the file's size and the stream's device type and options.
 */
#include "dvxlink/signal/audio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/modeltable.h"
#include "core/bytes.h"
#include "core/fileio.h"

namespace DVX {

int AudioSampleRate(std::uint8_t type, std::uint64_t optionSetB)
{
    return AudioFormatIndex(type, optionSetB) == 1 ? 8000 : 16000;
}

int AppendAudioSamples12(TAudioStream& stream, std::span<const std::uint8_t> packed)
{
    const std::size_t groups = packed.size() / 3;
    const std::size_t before = stream.Bytes.size();
    stream.Bytes.reserve(before + groups * 4);
    for (std::size_t g = 0; g < groups; ++g) {
        const auto values = Unpack12BitPair(packed.subspan(3 * g).first<3>());
        for (const int v : values) {
            // Centres the unsigned 12-bit value and scales it to 16 bits: 0 gives -32768, 2048
            // gives 0 and 4095 gives 32752.
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 16 - 32768));
            stream.Bytes.push_back(static_cast<std::uint8_t>(sample));
            stream.Bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    }
    return static_cast<int>(stream.Bytes.size() - before);
}

std::array<std::uint8_t, WavHeaderSize> WavHeader(std::uint64_t fileSize, int sampleRate)
{
    constexpr std::uint16_t channels = 1, bits = 16;
    // The lower bound keeps the subtractions of 8 and 44 below from wrapping; the upper one keeps
    // the size within its 32-bit field.
    const std::uint64_t size = std::clamp<std::uint64_t>(fileSize, WavHeaderSize, 0xFFFFFFFFu);
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    const auto tag = [&w](const char* text) { w.bytes({ reinterpret_cast<const std::uint8_t*>(text), 4 }); };
    tag("RIFF");
    w.u32(static_cast<std::uint32_t>(size - 8));
    tag("WAVE");
    tag("fmt ");
    w.u32(16);
    w.u16(1); // PCM
    w.u16(channels);
    w.u32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 16000 x 1 x 16 / 8 = 32000.
    w.u32(static_cast<std::uint32_t>(sampleRate) * channels * bits / 8);
    w.u16(channels * bits / 8);
    w.u16(bits);
    tag("data");
    w.u32(static_cast<std::uint32_t>(size - WavHeaderSize));
    std::array<std::uint8_t, WavHeaderSize> header {};
    std::copy(bytes.begin(), bytes.end(), header.begin());
    return header;
}

bool WriteWavHeader(int fd, std::uint8_t type, std::uint64_t optionSetB)
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    const auto header = WavHeader(static_cast<std::uint64_t>(st.st_size), AudioSampleRate(type, optionSetB));
    return core::WriteAllAt(fd, header, 0);
}

bool SaveAudioToWav(const TAudioStream& stream, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::array<std::uint8_t, WavHeaderSize> placeholder {};
    // The zero bytes hold the header's place, because the sizes are known only once the samples
    // are in the file.
    bool complete = core::WriteAll(fd, placeholder);
    complete = complete && core::WriteAll(fd, stream.Bytes);
    // Not tied to `complete`, so that a file cut short still gets sizes that match its content.
    const bool header = WriteWavHeader(fd, stream.DeviceType, stream.OptionSetB);
    // A delayed write error may show only at close, so its result counts too.
    const bool closed = ::close(fd) == 0;
    return complete && header && closed;
}

} // namespace DVX
