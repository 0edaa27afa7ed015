#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace formats {
class TRawVolume;
}

// Playback of one WAV file at a time (the voice notes of a study) through Qt Multimedia, with a
// notification when playback ends and, when a period is set, position reports while it plays.
// Both are delivered on the user-interface thread through its event queue, never from inside
// Play or Stop, so an owner may call Stop (or Play) from them. A notification that belongs to an
// earlier playback is never delivered for a later one. User-interface thread only.

// What the sound of a WAV file is, read from its header: bounded by the file's bytes, never
// trusting a chunk size. Nothing for bytes that are not a PCM-style RIFF/WAVE file with a format
// chunk before its data chunk.
struct WavInfo
{
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint32_t DataSize = 0; // the data chunk's bytes present in the file
    uint32_t LengthMs = 0; // DataSize / ByteRate in milliseconds
};
std::optional<WavInfo> ReadWavInfo(std::span<const uint8_t> bytes);
std::optional<WavInfo> ReadWavFileInfo(const std::string& path);

// The sound device behind the player; tests give a fake.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // Prepares the file for playing; false when it cannot be played.
    virtual bool Open(const std::string& path) = 0;
    // Starts playing; false when it cannot start.
    virtual bool Start() = 0;
    // Stops and releases the file.
    virtual void Close() = 0;
    // Set by the player: to be called (on the user-interface thread) when the sound has ended or
    // the device failed while playing.
    std::function<void()> Ended;
};

// The system's output: QMediaPlayer with the default audio device.
std::unique_ptr<AudioOutput> MakeSystemAudioOutput();

class TWavAudio
{
public:
    explicit TWavAudio(std::unique_ptr<AudioOutput> output = nullptr); // null: the system's
    ~TWavAudio(); // Stop when playing

    TWavAudio(const TWavAudio&) = delete;
    TWavAudio& operator=(const TWavAudio&) = delete;

    // Stops a running playback, then opens the file (its length read from its header) and starts
    // it; true when it plays. On failure nothing plays.
    bool Play(const std::string& path);
    // Stops and closes; deletes the file when DeleteOnce or DeleteAlways is set, then clears
    // DeleteOnce.
    void Stop();

    bool Playing() const { return m_playing; }
    uint32_t Length() const { return m_length; } // of the sound playing, ms; 0 when idle
    const std::string& File() const { return m_file; }

    bool DeleteOnce = false; // delete the file at the next stop
    bool DeleteAlways = false; // delete the file at every stop
    uint32_t Period = 0; // ms between position reports; 0 = none

    // The owner's notifications. OnEnd: the playback reached its end (or the device failed).
    // OnPosition: elapsed ms and the length, every Period ms while playing.
    std::function<void()> OnEnd;
    std::function<void(uint32_t elapsedMs, uint32_t lengthMs)> OnPosition;

private:
    void ended(uint64_t generation);

    std::unique_ptr<AudioOutput> m_output;
    QObject m_context; // cancels queued notifications when the player goes
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::string m_file;
    uint32_t m_length = 0;
    bool m_playing = false;
    uint64_t m_generation = 0;
};

// Plays section `key` of a voice container: the section is extracted to a temporary file that is
// deleted when the playback stops (also when it cannot start). True when it plays.
bool PlayVoiceNote(TWavAudio& audio, formats::TRawVolume& volume, uint32_t key);
