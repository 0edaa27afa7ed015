#include "dvxlink/api/search.h"

namespace DVX {

TSearchPasses DefaultSearchPasses()
{
    // No driver family is built into the library yet: every pass finds nothing.
    return {};
}

} // namespace DVX
