#pragma once

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "shell/desktopstate.h"

// The "Collapsed" flags the main window stored in the Desktop section of `store` (zeros, with a
// failure, when they are missing).
inline std::array<std::uint8_t, kCollapsedSize> StoredCollapsedFlags(TSettingsStore& store)
{
    std::array<std::uint8_t, kCollapsedSize> flags {};
    EXPECT_TRUE(store.openSection("Desktop", false));
    EXPECT_TRUE(store.readBinary("Collapsed", flags.data(), flags.size()));
    store.closeSection();
    return flags;
}
