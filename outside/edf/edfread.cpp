#include "outside/edf/edfread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

// Reads the next samples of `signals` into columns 0.. of rows of `columns` values; answers the
// rows (the most any signal returned, missing rows filled with that signal's midpoint) or -1.
int readColumns(TEDFLib& lib, const TEdfHeader& header, const std::vector<int>& signals, int columns,
    std::int32_t* buffer, int capacity, std::vector<std::int32_t>& scratch)
{
    const int request = capacity / columns;
    if (request < 1 || buffer == nullptr)
        return -1;
    scratch.resize(static_cast<std::size_t>(request));
    std::vector<int> counts(signals.size(), 0);
    int rows = 0;
    for (std::size_t c = 0; c < signals.size(); ++c) {
        const int n = lib.edfread_digital_samples(header.Handle, signals[c], request, scratch.data());
        if (n < 0 || n > request)
            return -1;
        counts[c] = n;
        rows = std::max(rows, n);
        for (int r = 0; r < n; ++r)
            buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + c]
                = scratch[static_cast<std::size_t>(r)];
    }
    // Missing rows are filled once the block's row count is known, also for a signal that read
    // before a longer one.
    for (std::size_t c = 0; c < signals.size(); ++c) {
        const std::int32_t mid = midpoint(header.Signal[static_cast<std::size_t>(signals[c])]);
        for (int r = counts[c]; r < rows; ++r)
            buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + c] = mid;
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
    std::vector<std::int32_t> scratch;
    return readColumns(lib, header, signals, static_cast<int>(signals.size()), buffer, capacity, scratch);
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
    std::vector<std::int32_t> scratch;
    const int rows = readColumns(lib, header, roles.Ecg, columns, buffer, capacity, scratch);
    if (rows < 0 || roles.Pace.empty())
        return rows;

    const double g = EdfEcgGain(header);
    const std::int32_t pulse = truncated(-1639.0 / g);
    const std::int32_t rest = truncated(-2048.0 / g);
    const int request = capacity / columns;
    for (std::size_t p = 0; p < roles.Pace.size(); ++p) {
        const int n = lib.edfread_digital_samples(header.Handle, roles.Pace[p], request, scratch.data());
        if (n < 0)
            return -1;
        const std::size_t column = roles.Ecg.size() + p;
        for (int r = 0; r < rows; ++r) {
            const bool on = r < n && scratch[static_cast<std::size_t>(r)] != 0;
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
