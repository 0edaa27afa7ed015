#pragma once

#include <cstdint>
#include <vector>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/dma/dmasupport.h"
#include "dvxlink/drivers/transfer/probestore.h"

// The driver of the maker's legacy two-channel recorders (model code 2) on the bulk link: an FTDI
// adapter or a serial port without bulk reads. The recorder speaks two-letter commands whose
// letters it echoes; it comes in two variants, 1 and 2, told by its identification.
namespace DVX {

// The legacy recorder's probe stream: 7-byte frames 0xFE 0xFF and two 16-bit values, no check.
class TLgcProbe : public TProbeStore
{
public:
    static constexpr int FrameBytes = 7;
    // The oldest frame's two values; the bytes before it and the frame are consumed. Without one,
    // everything but a possible frame start at the end is dropped.
    bool NextFrame(std::uint16_t (&values)[2]);
};

class TLgcDriver : public TBaseDriver
{
public:
    TLgcDriver() = default;
    ~TLgcDriver() override;

    // True when a recorder identified with a serial number other than 0 and variant 1 or 2 (link
    // kind LinkUsb on an FTDI adapter, LinkSerialBulk on a serial port); the link is closed
    // otherwise.
    bool OpenFtdi(const TAdapterInfo& adapter);
    bool OpenCom(const TComInfo& port);

    bool Open() override; // every FTDI adapter, then every serial port
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void SetTime(SYSTEMTIME* time) override;
    // Erases and waits on the link's clock while the recorder erases: 45 s (variant 1), 12 s
    // (variant 2).
    void ClearMemory() override;
    void GetDacParams(double* a, double* b, double* c) override; // only b: 10.0

    // The memory header "Sc": the recorded byte count, acknowledged to the recorder and cut to
    // 24 hours (43,200,000 bytes); the page count and the bytes to transfer follow from it.
    bool ReadMemoryHeader();
    std::uint32_t RecordedBytes() const { return m_recorded; }
    bool Cut() const { return m_cut; }
    std::uint32_t Pages() const { return m_pages; }
    std::uint64_t TotalBytes() const { return m_total; }

    // ECG on, two channels, the duration from the page count and, when there is a recording, its
    // start from the first page. A variant-2 recorder with a valid start and a single page holds a
    // full 24 hours.
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // The recorder keeps no set-up: only its clock is set, from the file-name stamp.
    void PutDesktop(TdvxDesktopInfo* setup) override;

    // Variant 1: the study straight into ".ecg" (10-bit prefix, then frames of two int16), under a
    // temporary name. A page that fails in the middle of the recording ends the download with -2
    // and keeps the frames written so far; one failing at the end of a cut recording, or the last
    // page, ends it without error.
    // Variant 2: two bit streams (channel 1 by 'N', channel 2 by 'J') in 8192-byte buffers; a
    // buffer that fails its check is answered with '3', its page becomes frames of 511 and later
    // pages write nothing; the download then ends with -2, keeping the frames so far.
    void LoadData(const char* path, TdvxProgressCallback progress) override;

    // The two-channel live probe at 250 Hz: blocks without new data repeat the last one (status
    // 1) until 2000 ms of silence, then -2.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void StopProbe() override;
    bool ProbeRunning() const { return m_probeOn; }

    std::uint8_t Variant() const { return m_variant; }
    std::uint8_t Serial() const { return m_serial; }
    TDmaSupport& Link() { return m_link; }

private:
    bool identify(TLinkKind kind);
    // Both letters, each echoed when `echo` is set.
    bool letters(char first, char second, bool echo, int pauseMs = 0, int answerSize = 0, void* answer = nullptr);

    // One buffer of `size` bytes and its CRC-32 word, asked with `request` and retried (request
    // byte 0) up to 15 times in all; false when no try passed the check.
    // `unchecked`: a whole read counts even when its check fails.
    bool fetchBuffer(std::uint8_t request, std::uint32_t size, std::vector<std::uint8_t>& out, bool unchecked = false);
    // The first page: the recording's start (variant 2: a single page then means a full memory).
    bool readStart();
    // Tells the recorder the transfer is over (`complete`: all bytes were read); LastError stays.
    void endTransfer(bool complete);
    // Variant 1: page `index` as frames appended to `frames`; false when it failed every try.
    bool readPage1(std::uint32_t index, std::uint64_t done, std::vector<std::uint8_t>& frames);
    // Variant 2's bit stream of one channel; its state runs on across pages and buffers.
    struct Stream
    {
        std::uint8_t request = 'N';
        std::vector<std::uint8_t> buffer;
        std::uint32_t readPos = PageBytes;
        int bitsLeft = 0;
        std::uint8_t current = 0;
        int width = 0;
        int inGroup = 0;
        int value = 0;
    };
    static constexpr std::uint32_t PageBytes = 8192;
    // Variant 2: page `index` (0 the header page) as frames; on a failed buffer the page's frames
    // of 511.
    bool readPage2(std::uint32_t index, std::uint64_t done, std::vector<std::uint8_t>& frames);
    bool readBits(Stream& stream, int n, int& out);
    bool nextSample(Stream& stream, int& out);
    void fillProbe(); // what waits on the link into the store
    bool takeBlock(TdvxFuncProbe& out); // the next frame as a new block
    void silenceCheck();

    TDmaSupport m_link;
    TLgcProbe m_probe;
    TdvxFuncProbe m_lastBlock {};
    bool m_probeOn = false;
    std::int64_t m_lastCall = 0;
    std::int64_t m_lastData = 0;
    std::uint8_t m_variant = 0;
    std::uint8_t m_serial = 0;
    std::uint32_t m_recorded = 0;
    bool m_cut = false;
    std::uint32_t m_pages = 0;
    std::uint64_t m_total = 0;
    SYSTEMTIME m_start {};
    std::int16_t m_channel[2] {};
    Stream m_streams[2];
};

} // namespace DVX
