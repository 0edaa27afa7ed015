// The exported entry of libpwavix.so; nothing thrown inside crosses it.
#include "outside/pwavix/recognize.h"

#define PWAVIX_EXPORT extern "C" __attribute__((visibility("default")))

PWAVIX_EXPORT std::int32_t recognizeP(const PWaveSearchWindow* windows, std::int32_t count, const ECGBaseInform* signal,
    AllDistributionParameters* distribution, const PWaveParameters* first, const PWaveParameters* second,
    const PWaveEventSink* sink, const PWaveOptions* options)
{
    try {
        return pwavix::Recognize(windows, count, signal, distribution, first, second, sink, options);
    } catch (...) {
        return -1;
    }
}
