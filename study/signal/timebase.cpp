/*
 * Converts between sample indexes, date-times and duration texts by integer arithmetic at 250
 * samples a second. Date-times go through 100-ns ticks on the way to an index and through
 * milliseconds on the way back. The two length functions share wholeSeconds and secondsToSamples
 * and differ in what they give without a study and in how they round up the last minute.
 * Intermediate values are 64-bit and are limited before they are narrowed to 32 bits.
 */
#include "study/signal/timebase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t kTicksPerSample = 10000000 / kSamplesPerSecond; // 100-ns ticks in 4 ms
constexpr std::int32_t kDayShortOfOneSecond = 86399 * kSamplesPerSecond;
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// On false, `ticks` is left as it was, so callers have to test the result first.
bool toTicks(TDateTime value, std::int64_t& ticks)
{
    FILETIME ft;
    if (!core::TryDateTimeToFileTime(value, ft))
        return false;
    ticks = static_cast<std::int64_t>(core::FileTimeToUInt64(ft));
    return true;
}

// Whole seconds between the study's start and end, as a signed 64-bit count (0 when either does
// not convert).
std::int64_t wholeSeconds(const TTimeBase& study)
{
    // Date-times are fractions of a day, so a span of exactly 23:59:59 comes out as
    // 86398.9999998 seconds; truncating that would lose a whole second. Rounding to the
    // millisecond first keeps the truncation to whole seconds honest.
    const double ms = std::fabs(study.End - study.Start) * 86400000.0;
    if (!std::isfinite(ms))
        return 0;
    // The limit is applied while the value is still a double, because a huge span would not fit
    // the integer cast below.
    const double seconds = std::floor(std::round(std::min(ms, kMaxInt32 * 1000.0)) / 1000.0);
    return static_cast<std::int64_t>(seconds);
}

std::int32_t secondsToSamples(std::int64_t seconds)
{
    // Limits the seconds rather than the product: 2147483647 / 250 is 8589934, so the largest
    // result is 2,147,483,500, still a whole second.
    return static_cast<std::int32_t>(std::min(seconds, kMaxInt32 / kSamplesPerSecond) * kSamplesPerSecond);
}

bool isSeparator(char c)
{
    return c == ' ' || c == ':' || c == '.' || c == ',' || c == '/' || c == '-';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The decimal number at the start of a token: leading blanks and a sign allowed, reading stops at
// the first non-digit, no digits give 0; saturated far beyond any useful duration.
std::int64_t leadingNumber(std::string_view token)
{
    std::size_t i = 0;
    while (i < token.size() && isBlank(token[i]))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // Limiting after each digit keeps the next multiplication by ten far inside 64 bits, however
    // long the digit run is.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (token[i] - '0'), kMaxInt32);
    return negative ? -value : value;
}

} // namespace

TDateTime SampleToDateTime(const TTimeBase& study, std::int32_t n)
{
    if (n < 0)
        return study.Start;
    // Widened first, since n * 1000 leaves 32 bits after about 2.1 million samples. For n =
    // 22,500,000 this gives 90,000,000 ms, which is one day and one hour.
    const std::int64_t ms = static_cast<std::int64_t>(n) * 1000 / kSamplesPerSecond;
    const std::int64_t days = ms / 86400000;
    const TDateTime time = core::EncodeTime(static_cast<int>(ms / 3600000 % 24), static_cast<int>(ms / 60000 % 60),
        static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return study.Start + static_cast<double>(days) + time;
}

std::int32_t DateTimeToSample(const TTimeBase& study, TDateTime t)
{
    // Taking at least one sample keeps `last` at 0 or above, so the clamp below has ordered bounds
    // even for an empty signal.
    const std::int64_t last = study.HasEcg() ? std::max<std::int64_t>(study.SampleCount, 1) - 1 : kMaxInt32;
    std::int64_t from = 0, to = 0;
    std::int64_t n;
    // Both ends are turned into ticks before subtracting; one second apart is 10,000,000 ticks,
    // divided by 40,000 gives 250 samples.
    if (toTicks(study.Start, from) && toTicks(t, to))
        n = (to - from) / kTicksPerSample;
    else
        n = std::isfinite(t) && std::isfinite(study.Start) && t > study.Start ? last : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, last));
}

std::int32_t GetStudyLength(const TTimeBase* study)
{
    if (!study)
        return kDayShortOfOneSecond;
    // ECG is tested first, so a study with both kinds takes its length from the signal.
    if (study->HasEcg())
        return study->SampleCount;
    if (!study->HasBp())
        return kDayShortOfOneSecond;
    return secondsToSamples(wholeSeconds(*study));
}

std::int32_t GetRecordedLength(const TTimeBase* study)
{
    if (!study)
        return 0;
    if (study->HasEcg())
        return study->SampleCount;
    if (!study->HasBp())
        return 0;
    std::int64_t seconds = wholeSeconds(*study);
    // A span of 86,399 s ends in second 59 and is written as 86,400 s, or 21,600,000 samples.
    const bool lastSecondCut = seconds % 60 == 59;
    // A single measurement whose start and end coincide gets 60 s, or 15,000 samples, instead of
    // an empty length.
    if (study->BpCount == 1)
        seconds += 60;
    if (lastSecondCut)
        seconds += 1;
    return secondsToSamples(seconds);
}

std::string SamplesToTimeText(std::int32_t n)
{
    n = std::max(n, 0);
    const std::int32_t seconds = n / kSamplesPerSecond;
    char text[32];
    // The largest index gives "2386:05:34", well within the buffer.
    std::snprintf(text, sizeof text, "%2d:%2.2d:%2.2d", n / (3600 * kSamplesPerSecond), seconds % 3600 / 60,
        seconds % 60);
    return text;
}

std::int32_t TimeTextToSamples(std::string_view text)
{
    std::int64_t parts[3] = { 0, 0, 0 };
    int count = 0;
    std::size_t i = 0;
    while (count < 3) {
        while (i < text.size() && (isSeparator(text[i]) || isBlank(text[i])))
            ++i;
        if (i >= text.size())
            break;
        const std::size_t begin = i;
        // Separators alone end a token. As '-' is one of them, it does not reach leadingNumber as
        // a sign: "2-05-10" is 2 h, 5 min and 10 s, or 1,877,500 samples.
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        parts[count++] = leadingNumber(text.substr(begin, i - begin));
    }
    // Each part is at most 2147483647, so the sum times 250 stays within 64 bits and can be
    // clamped afterwards.
    const std::int64_t samples = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * kSamplesPerSecond;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(samples, std::numeric_limits<std::int32_t>::min(), kMaxInt32));
}
