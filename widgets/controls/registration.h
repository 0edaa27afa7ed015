#pragma once

#include <array>
#include <string_view>

// The component library is one group, "QOR Library", of ten components. Nothing at run time
// depends on the group; the list names what a form designer plug-in would offer, in the order of
// registration.
inline constexpr std::string_view kComponentGroupName = "QOR Library";

inline constexpr std::array<std::string_view, 10> kRegisteredComponents = {
    "TFontDefence",
    "TSlider",
    "TBalloonControl",
    "TCollapsePanel",
    "TNumericEdit",
    "TBevelBox",
    "TTabbedSet",
    "TDateTimeEdit",
    "TSimplePanel",
    "TJustCombo",
};
