#include "study/signal/filteredcopy.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "outside/purix/purix.h"
#include "platform/core/fileio.h"

namespace {

constexpr std::int64_t kSliceFrames = 65536;
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const auto written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Turns stored samples into filter input and filter output back into stored samples.
class RestLevel
{
public:
    explicit RestLevel(int adcBits)
        : m_zero((1 << (adcBits - 1)) - 1)
        , m_maxCode((1 << adcBits) - 1)
        , m_unsigned(adcBits >= 16)
    {
    }

    std::int16_t in(std::int16_t sample) const
    {
        const int code = m_unsigned ? static_cast<std::uint16_t>(sample) : sample;
        return static_cast<std::int16_t>(std::clamp(code - m_zero, -32768, 32767));
    }

    std::uint16_t out(std::int16_t filtered) const
    {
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
        m_buffer.reserve(static_cast<std::size_t>(kSliceFrames * channels * 2));
    }

    // Appends one frame: the filtered leads, then the auxiliary channels of `source`.
    bool frame(const SamplesPull& leads, int leadCount, const RestLevel& rest, const std::int16_t* source)
    {
        for (int j = 0; j < leadCount; ++j)
            put(rest.out(leads.Samples[j]));
        for (int j = leadCount; j < m_channels; ++j)
            put(static_cast<std::uint16_t>(source[j]));
        if (m_buffer.size() >= static_cast<std::size_t>(kSliceFrames * m_channels * 2))
            return flush();
        return true;
    }

    bool flush()
    {
        const bool ok = writeAll(m_fd, m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return ok;
    }

private:
    void put(std::uint16_t v)
    {
        m_buffer.push_back(static_cast<std::uint8_t>(v & 0xFF));
        m_buffer.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    int m_fd;
    std::int32_t m_channels;
    std::vector<std::uint8_t> m_buffer;
};

class Progress
{
public:
    explicit Progress(const FilteredCopyProgress& progress)
        : m_progress(progress)
        , m_last(std::chrono::steady_clock::now())
    {
    }

    void report(std::int32_t percent)
    {
        if (m_progress)
            m_progress(percent, m_cancel);
        m_last = std::chrono::steady_clock::now();
    }

    // Reports done / total when the period has passed since the last report.
    void tick(std::int64_t done, std::int64_t total)
    {
        if (!m_progress || std::chrono::steady_clock::now() - m_last <= kProgressPeriod)
            return;
        report(total > 0 ? static_cast<std::int32_t>(100 * done / total) : 100);
    }

    bool cancelled() const { return m_cancel; }

private:
    const FilteredCopyProgress& m_progress;
    std::chrono::steady_clock::time_point m_last;
    bool m_cancel = false;
};

void loadLeads(SamplesPull& pull, const std::int16_t* frame, int leads, const RestLevel& rest)
{
    for (int j = 0; j < leads; ++j)
        pull.Samples[j] = rest.in(frame[j]);
}

} // namespace

bool WriteFilteredCopy(
    const FilteredCopySource& source, const std::string& target, const FilteredCopyProgress& progress)
{
    const int leads = source.Channels - source.AuxChannels;
    if (source.Frames == nullptr || source.SampleCount < PurixDelay || leads < 1 || leads > PurixMaxLeads
        || source.AuxChannels < 0 || source.AdcBits < 8 || source.AdcBits > 16)
        return false;

    PurixFilter filter;
    BBInitStruct init;
    init.Leads = static_cast<std::uint8_t>(leads);
    init.AdcBits = static_cast<std::uint16_t>(source.AdcBits);
    if (!InitFilter(filter, init))
        return false;

    core::PartFile file(target);
    const int fd = file.Create();
    if (fd < 0)
        return false;

    Progress report(progress);
    report.report(0);
    if (!writeAll(fd, source.Head.data(), source.Head.size()))
        return false;

    const RestLevel rest(source.AdcBits);
    const std::int64_t channels = source.Channels;
    const std::int64_t delay = PurixDelay;
    const std::int64_t n = source.SampleCount - delay;
    const auto frameAt = [&](std::int64_t i) { return source.Frames + i * channels; };
    Writer writer(fd, source.Channels);
    SamplesPull pull;

    for (std::int64_t i = 0; i < delay; ++i) {
        loadLeads(pull, frameAt(i), leads, rest);
        FilterPutSample(filter, pull);
    }
    for (std::int64_t j = 0; j < n; ++j) {
        loadLeads(pull, frameAt(j + delay), leads, rest);
        if (!FilterPutSample(filter, pull) || !FilterPopSample(filter, pull))
            return false;
        if (!writer.frame(pull, leads, rest, frameAt(j)))
            return false;
        if ((j & 4095) == 0) {
            report.tick(j, n);
            if (report.cancelled())
                return false;
        }
    }
    for (std::int64_t j = n; j < source.SampleCount; ++j) {
        if (!FilterPopSample(filter, pull) || !writer.frame(pull, leads, rest, frameAt(j)))
            return false;
    }
    if (!writer.flush() || !writeAll(fd, source.Tail.data(), source.Tail.size()))
        return false;
    report.report(100);
    if (report.cancelled())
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
    if (c.st_mtim.tv_sec != s.st_mtim.tv_sec)
        return c.st_mtim.tv_sec > s.st_mtim.tv_sec;
    return c.st_mtim.tv_nsec >= s.st_mtim.tv_nsec;
}
