#include "outside/edf/edfread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace EDF {
namespace {

std::string lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::int32_t midpoint(const TEdfSignal& s)
{
    // Truncated towards zero, as integer division does.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(s.DigitalMax) + s.DigitalMin) / 2);
}

// A signal's samples per data record; at least 1, so that rates can be compared.
std::int64_t perRecord(const TEdfHeader& header, int signal)
{
    return std::max<std::int64_t>(1, header.Signal[static_cast<std::size_t>(signal)].SamplesPerRecord);
}

// The sample of a signal of `own` samples per record that falls on row `row` of a reference signal
// of `reference` samples per record (both count from the start of the file): all signals of a
// file share the data records, so their rates stand as their samples per record.
std::int64_t sampleOfRow(std::int64_t row, std::int64_t own, std::int64_t reference)
{
    return static_cast<std::int64_t>(static_cast<__int128>(row) * own / reference);
}

// The rows of one block, at the rate of the role's first signal (the reference): at most
// `request`, and no more than any other of `signals` can give from `request` samples of its own
// (at least one row), so that a faster signal never needs more than a block's room.
int blockRows(const TEdfHeader& header, const std::vector<int>& signals, std::int64_t reference, int request)
{
    std::int64_t rows = request;
    for (const int signal : signals) {
        const std::int64_t own = perRecord(header, signal);
        if (own > reference)
            rows = std::min(rows, std::max<std::int64_t>(1, static_cast<std::int64_t>(request) * reference / own));
    }
    return static_cast<int>(rows);
}

// The samples of `signal` that fall on the rows [first, first + rows) of the reference, read from
// the first of them on into `scratch`; their count (fewer at the end of the signal) or -1.
// `firstSample` is the signal's sample of row `first`.
int readRowShare(TEDFLib& lib, const TEdfHeader& header, int signal, std::int64_t reference, std::int64_t first,
    int rows, std::vector<std::int32_t>& scratch, std::int64_t& firstSample)
{
    const std::int64_t own = perRecord(header, signal);
    firstSample = sampleOfRow(first, own, reference);
    // Through the sample of the last row, and the samples of a faster signal that the last row spans.
    const std::int64_t end = std::max(sampleOfRow(first + rows, own, reference),
        sampleOfRow(first + rows - 1, own, reference) + 1);
    const std::int64_t count = end - firstSample;
    if (count < 1 || count > std::numeric_limits<int>::max())
        return -1;
    if (lib.edfseek(header.Handle, signal, firstSample, 0) != firstSample)
        return 0;
    scratch.resize(static_cast<std::size_t>(count));
    const int n = lib.edfread_digital_samples(header.Handle, signal, static_cast<int>(count), scratch.data());
    return n > count ? -1 : n;
}

// Reads the next rows of `signals` into columns 0.. of rows of `columns` values. The rows are the
// first signal's (the reference) next samples; every other signal gives, for each row, its sample
// that falls on it (a slower signal repeats its samples, a faster one gives the first of those the
// row spans), read by its share of the same time, so that signals at other rates keep their time.
// A signal that has no sample for a row gives its digital midpoint (digital maximum + digital
// minimum) / 2 there. Answers the rows or -1. `first` receives the reference's row of the block's
// first row.
int readColumns(TEDFLib& lib, const TEdfHeader& header, const std::vector<int>& signals, int columns,
    std::int32_t* buffer, int capacity, std::vector<std::int32_t>& scratch, std::int64_t& first, int rowLimit)
{
    const int request = capacity / columns;
    if (request < 1 || buffer == nullptr || signals.empty())
        return -1;
    const int referenceSignal = signals.front();
    const std::int64_t reference = perRecord(header, referenceSignal);
    first = lib.edftell(header.Handle, referenceSignal);
    if (first < 0)
        return -1;
    scratch.resize(static_cast<std::size_t>(std::min(request, rowLimit)));
    const int rows = lib.edfread_digital_samples(
        header.Handle, referenceSignal, static_cast<int>(scratch.size()), scratch.data());
    if (rows < 0 || rows > static_cast<int>(scratch.size()))
        return -1;
    for (int r = 0; r < rows; ++r)
        buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns)] = scratch[static_cast<std::size_t>(r)];
    if (rows == 0)
        return 0;
    for (std::size_t c = 1; c < signals.size(); ++c) {
        std::int64_t firstSample = 0;
        const int n = readRowShare(lib, header, signals[c], reference, first, rows, scratch, firstSample);
        if (n < 0)
            return -1;
        const std::int64_t own = perRecord(header, signals[c]);
        const std::int32_t mid = midpoint(header.Signal[static_cast<std::size_t>(signals[c])]);
        for (int r = 0; r < rows; ++r) {
            const std::int64_t k = sampleOfRow(first + r, own, reference) - firstSample;
            buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + c]
                = k < n ? scratch[static_cast<std::size_t>(k)] : mid;
        }
    }
    return rows;
}

// trunc(v), kept inside the 32-bit range (a tiny gain would overflow it).
std::int32_t truncated(double v)
{
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int readRole(
    TEDFLib& lib, const TEdfHeader& header, const std::vector<int>& signals, std::int32_t* buffer, int capacity)
{
    if (signals.empty())
        return 0;
    const int columns = static_cast<int>(signals.size());
    std::vector<std::int32_t> scratch;
    std::int64_t first = 0;
    const int limit = blockRows(header, signals, perRecord(header, signals.front()), std::max(1, capacity / columns));
    return readColumns(lib, header, signals, columns, buffer, capacity, scratch, first, limit);
}

} // namespace

TEdfRoles EdfSignalRoles(const TEdfHeader& header)
{
    TEdfRoles roles;
    for (std::size_t i = 0; i < header.Signal.size(); ++i) {
        const std::string label = lower(header.Signal[i].Label);
        const int index = static_cast<int>(i);
        if (label.find("ecg") != std::string::npos)
            roles.Ecg.push_back(index);
        if (label.find("pace") != std::string::npos)
            roles.Pace.push_back(index);
        if (label.find("resp") != std::string::npos)
            roles.Resp.push_back(index);
        if (label.find("accel") != std::string::npos)
            roles.Accel.push_back(index);
        if (label.find("event") != std::string::npos && roles.Event < 0 && index != 0)
            roles.Event = index;
    }
    return roles;
}

double EdfSignalRate(const TEdfHeader& header, int signal)
{
    if (signal < 0 || static_cast<std::size_t>(signal) >= header.Signal.size())
        return 0;
    const auto perRecord = static_cast<double>(header.Signal[static_cast<std::size_t>(signal)].SamplesPerRecord);
    if (header.DataRecordDuration == 0)
        return perRecord;
    return perRecord * static_cast<double>(TimeUnitsPerSecond) / static_cast<double>(header.DataRecordDuration);
}

int EdfErrorToStatus(int code)
{
    switch (code) {
    case -1:
        return -1;
    case -2:
    case -6:
        return -3;
    case -3:
    case -7:
    case -9:
        return -2;
    default:
        return code >= -25 && code <= -20 ? -2 : -4;
    }
}

SYSTEMTIME EdfStartToSystemTime(const TEdfHeader& header)
{
    SYSTEMTIME st;
    auto word = [](std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); };
    st.wYear = word(header.StartYear);
    st.wMonth = word(header.StartMonth);
    st.wDayOfWeek = 0;
    st.wDay = word(header.StartDay);
    st.wHour = word(header.StartHour);
    st.wMinute = word(header.StartMinute);
    st.wSecond = word(header.StartSecond);
    st.wMilliseconds = word(header.StartSubSecond / 10000);
    return st;
}

TDateTime EdfStartToDateTime(const TEdfHeader& header)
{
    return core::SystemTimeToDateTime(EdfStartToSystemTime(header));
}

std::int64_t EdfStartToMilliseconds(const TEdfHeader& header)
{
    FILETIME ft;
    if (!core::SystemTimeToFileTime(EdfStartToSystemTime(header), ft))
        return 0;
    return static_cast<std::int64_t>(core::FileTimeToUInt64(ft) / 10000);
}

double EdfEcgGain(const TEdfHeader& header)
{
    if (header.Signal.empty())
        return 1.0;
    const TEdfSignal& s = header.Signal[0];
    double g = s.DigitalMax < 1 ? 1.0 : 400.0 * s.PhysicalMax / s.DigitalMax;
    if (s.PhysicalDimension.find("uV") != std::string::npos || s.PhysicalDimension.find("mkV") != std::string::npos)
        g *= 0.001;
    // A zero physical maximum would make the pacemaker values infinite.
    if (g == 0 || !std::isfinite(g))
        g = 1.0;
    return g;
}

int EdfReadEcgBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity)
{
    const TEdfRoles roles = EdfSignalRoles(header);
    if (roles.Ecg.empty())
        return 0;
    const int columns = static_cast<int>(roles.Ecg.size() + roles.Pace.size());
    std::vector<int> all = roles.Ecg;
    all.insert(all.end(), roles.Pace.begin(), roles.Pace.end());
    const std::int64_t reference = perRecord(header, roles.Ecg.front());
    const int limit = blockRows(header, all, reference, std::max(1, capacity / columns));
    std::vector<std::int32_t> scratch;
    std::int64_t first = 0;
    const int rows = readColumns(lib, header, roles.Ecg, columns, buffer, capacity, scratch, first, limit);
    if (rows <= 0 || roles.Pace.empty())
        return rows;

    const double g = EdfEcgGain(header);
    const std::int32_t pulse = truncated(-1639.0 / g);
    const std::int32_t rest = truncated(-2048.0 / g);
    for (std::size_t p = 0; p < roles.Pace.size(); ++p) {
        std::int64_t firstSample = 0;
        const int n = readRowShare(lib, header, roles.Pace[p], reference, first, rows, scratch, firstSample);
        if (n < 0)
            return -1;
        // A pulse anywhere in the samples a row spans is a pulse of that row: a pacemaker channel
        // faster than the leads keeps every spike, none doubled.
        const std::int64_t own = perRecord(header, roles.Pace[p]);
        const std::size_t column = roles.Ecg.size() + p;
        for (int r = 0; r < rows; ++r) {
            const std::int64_t from = sampleOfRow(first + r, own, reference) - firstSample;
            const std::int64_t to
                = std::max(sampleOfRow(first + r + 1, own, reference) - firstSample, from + 1);
            bool on = false;
            for (std::int64_t k = from; k < to && k < n && !on; ++k)
                on = scratch[static_cast<std::size_t>(k)] != 0;
            buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + column] = on ? pulse : rest;
        }
    }
    return rows;
}

int EdfReadRespBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity)
{
    return readRole(lib, header, EdfSignalRoles(header).Resp, buffer, capacity);
}

int EdfReadAccelBlock(TEDFLib& lib, const TEdfHeader& header, std::int32_t* buffer, int capacity)
{
    return readRole(lib, header, EdfSignalRoles(header).Accel, buffer, capacity);
}

} // namespace EDF
