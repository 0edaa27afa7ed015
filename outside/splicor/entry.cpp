// The exported entries of libsplicor.so.
#include "outside/splicor/splicor.h"

#include <cstring>
#include <exception>
#include <string>

extern "C" std::int32_t _EcgRemuxProgress(const void* /*host*/, const char* source, char* target,
    std::int32_t* leadChoice, std::int32_t flags, IProgress* progress, std::int32_t step)
{
    if (source == nullptr || target == nullptr || leadChoice == nullptr)
        return SplicorBadArguments;
    target[0] = 0;
    try {
        std::int32_t choice = *leadChoice;
        std::string path;
        const std::int32_t result = splicor::Remux(source, choice, flags, path, {}, nullptr, progress, step);
        if (result != SplicorOk)
            return result;
        // Remux has already refused a path that does not fit.
        std::memcpy(target, path.c_str(), path.size() + 1);
        *leadChoice = choice;
        return SplicorOk;
    } catch (...) {
        return SplicorInternal;
    }
}

extern "C" std::int32_t _EcgRemux(
    const void* host, const char* source, char* target, std::int32_t* leadChoice, std::int32_t flags)
{
    return _EcgRemuxProgress(host, source, target, leadChoice, flags, nullptr, 0);
}
