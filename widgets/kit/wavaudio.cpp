#include "widgets/kit/wavaudio.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include "formats/rawvolume.h"
#include "core/bytes.h"

namespace {

constexpr std::size_t kMaxHeaderBytes = 1 << 16; // the data chunk starts within these bytes
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The media player and its audio device are made when a file is first opened: a window that only
// might play a voice note does not bring up the sound system (and its server connection).
class QtAudioOutput final : public AudioOutput
{
public:
    bool Open(const std::string& path) override
    {
        m_started = false;
        Device& d = device();
        d.Player.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        return d.Player.error() == QMediaPlayer::NoError;
    }

    bool Start() override
    {
        Device& d = device();
        m_started = true;
        d.Player.play();
        return d.Player.error() == QMediaPlayer::NoError;
    }

    void Close() override
    {
        m_started = false;
        if (m_device == nullptr)
            return;
        m_device->Player.stop();
        m_device->Player.setSource(QUrl());
    }

private:
    struct Device
    {
        QMediaPlayer Player;
        QAudioOutput Audio;
    };

    Device& device()
    {
        if (m_device != nullptr)
            return *m_device;
        m_device = std::make_unique<Device>();
        QMediaPlayer& player = m_device->Player;
        player.setAudioOutput(&m_device->Audio);
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia && m_started)
                notifyEnded();
        });
        QObject::connect(
            &player, &QMediaPlayer::errorOccurred, &player, [this](QMediaPlayer::Error error, const QString&) {
                if (error != QMediaPlayer::NoError && m_started)
                    notifyEnded(); // a device that fails must not leave its owner waiting for the end
            });
        return *m_device;
    }

    void notifyEnded()
    {
        m_started = false;
        if (Ended)
            Ended();
    }

    std::unique_ptr<Device> m_device;
    bool m_started = false;
};

} // namespace

namespace {

// The header is read from `head`, the first bytes of a file of `totalSize` bytes: the data chunk's
// size is bounded by what the whole file holds after the chunk's header.
std::optional<WavInfo> parseWav(std::span<const uint8_t> head, uint64_t totalSize)
{
    core::ByteReader in(head);
    uint8_t riff[4] = {}, wave[4] = {};
    in.bytes(riff, "RIFF mark");
    in.u32("RIFF size"); // not trusted: the chunks are bounded by the bytes present
    in.bytes(wave, "WAVE mark");
    if (!in.ok() || std::string_view(reinterpret_cast<const char*>(riff), 4) != "RIFF"
        || std::string_view(reinterpret_cast<const char*>(wave), 4) != "WAVE")
        return std::nullopt;
    WavInfo info;
    bool haveFormat = false;
    while (in.ok() && in.remaining() >= 8) {
        uint8_t id[4] = {};
        in.bytes(id, "chunk id");
        const uint32_t size = in.u32("chunk size");
        const std::string_view name(reinterpret_cast<const char*>(id), 4);
        if (name == "fmt ") {
            if (size < 16 || size > in.remaining())
                return std::nullopt;
            const std::size_t start = in.position();
            const uint16_t format = in.u16("format");
            info.Channels = in.u16("channels");
            info.SampleRate = in.u32("sample rate");
            info.ByteRate = in.u32("byte rate");
            if (format != kFormatPcm && format != kFormatFloat && format != kFormatExtensible)
                return std::nullopt;
            in.seek(std::min<std::size_t>(start + size + (size & 1), in.size()), "format end");
            haveFormat = true;
        } else if (name == "data") {
            if (!haveFormat || info.ByteRate == 0 || info.Channels == 0)
                return std::nullopt;
            const uint64_t present = totalSize > in.position() ? totalSize - in.position() : 0;
            info.DataSize = static_cast<uint32_t>(std::min<uint64_t>(size, present));
            info.LengthMs = static_cast<uint32_t>(static_cast<uint64_t>(info.DataSize) * 1000 / info.ByteRate);
            return info;
        } else {
            in.skip(std::min<std::size_t>(static_cast<std::size_t>(size) + (size & 1), in.remaining()), "chunk");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<WavInfo> ReadWavInfo(std::span<const uint8_t> bytes)
{
    return parseWav(bytes, bytes.size());
}

std::optional<WavInfo> ReadWavFileInfo(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return std::nullopt;
    file.seekg(0);
    // The chunks before the data lie in the first bytes; the samples need not be read.
    std::vector<uint8_t> head(static_cast<std::size_t>(std::min<std::streamoff>(size, kMaxHeaderBytes)));
    if (!file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        return std::nullopt;
    return parseWav(head, static_cast<uint64_t>(size));
}

std::unique_ptr<AudioOutput> MakeSystemAudioOutput()
{
    return std::make_unique<QtAudioOutput>();
}

TWavAudio::TWavAudio(std::unique_ptr<AudioOutput> output)
    : m_output(output ? std::move(output) : MakeSystemAudioOutput())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this]() {
        if (m_playing && OnPosition)
            OnPosition(static_cast<uint32_t>(std::min<qint64>(m_clock.elapsed(), UINT32_MAX)), m_length);
    });
}

TWavAudio::~TWavAudio()
{
    if (m_playing)
        Stop();
    m_output->Ended = nullptr;
}

bool TWavAudio::Play(const std::string& path)
{
    if (m_playing)
        Stop();
    m_file = path;
    const auto info = ReadWavFileInfo(path);
    if (!info || !m_output->Open(path)) {
        m_output->Close();
        return false;
    }
    m_length = info->LengthMs;
    const uint64_t generation = ++m_generation;
    m_output->Ended = [this, generation]() {
        // Delivered through the event queue, as a posted message would be.
        QTimer::singleShot(0, &m_context, [this, generation]() { ended(generation); });
    };
    if (!m_output->Start()) {
        m_output->Close();
        m_length = 0;
        return false;
    }
    m_playing = true;
    if (Period != 0) {
        m_clock.start();
        m_timer.start(static_cast<int>(std::min<uint32_t>(Period, INT32_MAX)));
    }
    return true;
}

void TWavAudio::ended(uint64_t generation)
{
    if (generation != m_generation || !m_playing)
        return;
    if (OnEnd)
        OnEnd();
}

void TWavAudio::Stop()
{
    m_timer.stop();
    ++m_generation; // an end already queued belongs to this playback
    m_output->Close();
    m_playing = false;
    m_length = 0;
    if ((DeleteOnce || DeleteAlways) && !m_file.empty())
        std::remove(m_file.c_str());
    DeleteOnce = false;
}

bool PlayVoiceNote(TWavAudio& audio, formats::TRawVolume& volume, uint32_t key)
{
    if (audio.Playing())
        audio.Stop();
    const std::string file = volume.ExtractToTempFile(key);
    if (file.empty())
        return false;
    audio.DeleteOnce = true;
    if (audio.Play(file))
        return true;
    audio.Stop(); // deletes the extracted file
    return false;
}
