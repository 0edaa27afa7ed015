#pragma once

#include "dvxlink/kit/search.h"

namespace DVX {

// The passes the library searches with. They are assembled here, beside the exports, because only
// the top of the library may know the driver families; the families add theirs here.
TSearchPasses DefaultSearchPasses();

// The Bluetooth pass: a short-lived link object lists the paired recorders (narrowed to those in
// range when the search has a notification token), reachable by the dispatch export meanwhile;
// each device in turn is offered to the Bluetooth recorder's factory and, with AlienSupport, to the
// other firm's, the abort flag checked before each call. The object is withdrawn from the dispatch
// export before it goes.
TBaseDriver* BluetoothSearchPass(TSearchContext& context);

} // namespace DVX
