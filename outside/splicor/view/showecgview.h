#pragma once

#include <cstdint>

#include "formats/plugindata.h"

class QWidget;

namespace splicor {

// What _EcgView does (splicor.h), but for exceptions, which its caller stops at the border.
// `parent` is the window the view is modal to; null: the application's active window.
std::uint8_t ShowEcgView(
    TPluginData* data, const char* signalPath, std::int32_t* leadChoice, QWidget* parent = nullptr);

} // namespace splicor
