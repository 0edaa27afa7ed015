/*
 * Streams the frames of a signal through a delaying filter into a part file that takes the
 * target's name at the end. WriteFilteredCopy checks the source, writes the head, and then runs
 * three loops over one filter: the first only feeds it, the second feeds a frame and takes one
 * out, the third only takes out. RestLevel shifts samples to and from the filter's zero. Writer
 * gathers finished frames in memory, so it has to be flushed before the tail goes to the same
 * descriptor. IsFilteredCopyUsable judges an existing copy by file type, size and time, without
 * reading it.
 */
#include "study/signal/filteredcopy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "outside/purix/purix.h"
#include "foundation/pacedprogress.h"
#include "foundation/progress.h"
#include "core/fileio.h"

namespace {

constexpr std::int64_t kCopySliceFrames = 65536;

// Turns stored samples into filter input and filter output back into stored samples.
class RestLevel
{
public:
    // For 10 bits the zero is 511 and the highest code 1023. The shifts rely on adcBits being
    // within 8..16, which WriteFilteredCopy checks first.
    explicit RestLevel(int adcBits)
        : m_zero((1 << (adcBits - 1)) - 1)
        , m_maxCode((1 << adcBits) - 1)
        , m_unsigned(adcBits >= 16)
    {
    }

    std::int16_t in(std::int16_t sample) const
    {
        // At 16 bits a stored -1 is read as code 65535; less the zero 32767 that is 32768, which
        // saturates to 32767 instead of wrapping to a negative value.
        const int code = m_unsigned ? static_cast<std::uint16_t>(sample) : sample;
        return static_cast<std::int16_t>(std::clamp(code - m_zero, -32768, 32767));
    }

    std::uint16_t out(std::int16_t filtered) const
    {
        // With 10 bits a filtered 600 becomes 1111 and is held at 1023, and -600 becomes -89 and
        // is held at 0.
        return static_cast<std::uint16_t>(std::clamp(filtered + m_zero, 0, m_maxCode));
    }

private:
    int m_zero;
    int m_maxCode;
    bool m_unsigned;
};

class Writer
{
public:
    Writer(int fd, std::int32_t channels)
        : m_fd(fd)
        , m_channels(channels)
    {
        m_buffer.reserve(static_cast<std::size_t>(kCopySliceFrames * channels * 2));
    }

    // Appends one frame: the filtered leads, then the auxiliary channels of `source`.
    bool frame(const SamplesPull& leads, int leadCount, const RestLevel& rest, const std::int16_t* source)
    {
        for (int j = 0; j < leadCount; ++j)
            put(rest.out(leads.Samples[j]));
        for (int j = leadCount; j < m_channels; ++j)
            put(static_cast<std::uint16_t>(source[j]));
        // The size is looked at only after a whole frame, so a flush does not split one.
        if (m_buffer.size() >= static_cast<std::size_t>(kCopySliceFrames * m_channels * 2))
            return flush();
        return true;
    }

    bool flush()
    {
        const bool ok = core::WriteAll(m_fd, m_buffer);
        // Clearing keeps the capacity reserved in the constructor, so the next slice reuses the
        // same storage.
        m_buffer.clear();
        return ok;
    }

private:
    void put(std::uint16_t v)
    {
        // The low byte goes first, whatever the byte order of the host.
        m_buffer.push_back(static_cast<std::uint8_t>(v & 0xFF));
        m_buffer.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    int m_fd;
    std::int32_t m_channels;
    std::vector<std::uint8_t> m_buffer;
};

void loadLeads(SamplesPull& pull, const std::int16_t* frame, int leads, const RestLevel& rest)
{
    for (int j = 0; j < leads; ++j)
        pull.Samples[j] = rest.in(frame[j]);
}

} // namespace

bool WriteFilteredCopy(const FilteredCopySource& source, const std::string& target, IProgress* progress)
{
    const int leads = source.Channels - source.AuxChannels;
    // Later steps rest on these checks: the shifts in RestLevel, and the count n, which would be
    // negative with fewer frames than the delay.
    if (source.Frames == nullptr || source.SampleCount < PurixDelay || leads < 1 || leads > PurixMaxLeads
        || source.AuxChannels < 0 || source.AdcBits < 8 || source.AdcBits > 16)
        return false;

    PurixFilter filter;
    BBInitStruct init;
    init.Leads = static_cast<std::uint8_t>(leads);
    init.AdcBits = static_cast<std::uint16_t>(source.AdcBits);
    if (!InitFilter(filter, init))
        return false;

    // A return before the commit leaves the part file to this object's destructor, which removes
    // it.
    core::PartFile file(target);
    const int fd = file.Create();
    if (fd < 0)
        return false;

    // The first and the last report are made outside the pace; the interval counts from the end
    // of a report.
    TPacedProgress report(progress, AnalysisStepAlignment);
    // A cancel answered here is remembered and acted on at the first frame of the main loop.
    const bool cancelledAtOnce = report.Report(0, 100);
    report.Restart();
    if (!core::WriteAll(fd, source.Head))
        return false;

    const RestLevel rest(source.AdcBits);
    const std::int64_t channels = source.Channels;
    const std::int64_t delay = PurixDelay;
    // Frames that come out while input is still going in. With 5000 frames and a delay of 1024,
    // 1024 are fed first, 3976 are fed and taken in step, and the last 1024 are drained.
    const std::int64_t n = source.SampleCount - delay;
    const auto frameAt = [&](std::int64_t i) { return source.Frames + i * channels; };
    Writer writer(fd, source.Channels);
    SamplesPull pull;

    for (std::int64_t i = 0; i < delay; ++i) {
        loadLeads(pull, frameAt(i), leads, rest);
        FilterPutSample(filter, pull);
    }
    for (std::int64_t j = 0; j < n; ++j) {
        // The input runs `delay` frames ahead of the output, so what is popped belongs to frame j,
        // and the auxiliary channels are taken from that same frame.
        loadLeads(pull, frameAt(j + delay), leads, rest);
        if (!FilterPutSample(filter, pull) || !FilterPopSample(filter, pull))
            return false;
        if (!writer.frame(pull, leads, rest, frameAt(j)))
            return false;
        // Asked once in 4096 frames, starting with j = 0. As j stays below n, the percentage stays
        // below 100 here.
        if ((j & 4095) == 0 && (cancelledAtOnce || report.StepThenRestart(100 * j / n, 100)))
            return false;
    }
    // The input is used up; the frames still held in the filter are taken out without feeding
    // more.
    for (std::int64_t j = n; j < source.SampleCount; ++j) {
        if (!FilterPopSample(filter, pull) || !writer.frame(pull, leads, rest, frameAt(j)))
            return false;
    }
    if (!writer.flush() || !core::WriteAll(fd, source.Tail))
        return false;
    // A cancel is still honoured here, before the commit, so an existing target stays as it was.
    if (report.Report(100, 100))
        return false;
    return file.Commit(true);
}

bool IsFilteredCopyUsable(const std::string& copy, const std::string& signal, std::int64_t expectedSize)
{
    struct stat c
    {
    };
    struct stat s
    {
    };
    if (::stat(copy.c_str(), &c) != 0 || ::stat(signal.c_str(), &s) != 0 || !S_ISREG(c.st_mode))
        return false;
    if (c.st_size != expectedSize)
        return false;
    // The nanoseconds decide only when the seconds are equal; comparing them alone would rank 10.9
    // s after 11.0 s. Equal times count as usable.
    if (c.st_mtim.tv_sec != s.st_mtim.tv_sec)
        return c.st_mtim.tv_sec > s.st_mtim.tv_sec;
    return c.st_mtim.tv_nsec >= s.st_mtim.tv_nsec;
}
