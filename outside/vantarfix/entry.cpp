// The exported entries of libvantarfix.so: one matcher for the process, driven by the program's
// user-interface thread.
#include "outside/vantarfix/matcher.h"

#include <type_traits>

#define VANTARFIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

vantarfix::Matcher& matcher()
{
    static vantarfix::Matcher instance;
    return instance;
}

} // namespace

VANTARFIX_EXPORT void clear()
{
    matcher().Clear();
}

VANTARFIX_EXPORT bool empty()
{
    return matcher().Empty();
}

VANTARFIX_EXPORT void getQueryResults(const TCorrectionResult** results, std::int32_t* count)
{
    const auto found = matcher().Results();
    if (results != nullptr)
        *results = found.empty() ? nullptr : found.data();
    if (count != nullptr)
        *count = static_cast<std::int32_t>(found.size());
}

VANTARFIX_EXPORT void initRecogCorrection(const TCorrectionSignal* signal)
{
    try {
        matcher().Init(signal);
    } catch (...) {
        matcher().Init(nullptr);
    }
}

VANTARFIX_EXPORT void queryNearestElements(std::int32_t position, const TCorrectionQuery* query)
{
    matcher().Query(position, query);
}

VANTARFIX_EXPORT void synchronizeLists(TComplex* const* complexes, std::int32_t count)
{
    try {
        matcher().Synchronize(complexes, count);
    } catch (...) {
        matcher().Synchronize(nullptr, 0);
    }
}

// The entries keep the types the program binds them by.
static_assert(std::is_same_v<decltype(&clear), vantarfix::TClear>);
static_assert(std::is_same_v<decltype(&empty), vantarfix::TEmpty>);
static_assert(std::is_same_v<decltype(&getQueryResults), vantarfix::TGetQueryResults>);
static_assert(std::is_same_v<decltype(&initRecogCorrection), vantarfix::TInitRecogCorrection>);
static_assert(std::is_same_v<decltype(&queryNearestElements), vantarfix::TQueryNearestElements>);
static_assert(std::is_same_v<decltype(&synchronizeLists), vantarfix::TSynchronizeLists>);
