#pragma once

#include "dvxlink/kit/search.h"

namespace DVX {

// The passes the library searches with. They are assembled here, beside the exports, because only
// the top of the library may know the driver families; the families add theirs here.
TSearchPasses DefaultSearchPasses();

} // namespace DVX
