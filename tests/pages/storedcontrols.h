#pragma once

#include <concepts>

#include <gtest/gtest.h>

#include "foundation/settings.h"

namespace pagetest {

// Writes `bytes` as the value `name` of `section`, as another version of the program might have
// left it.
template <class TBytes>
void StoreBlock(TSettingsStore& store, const char* section, const char* name, const TBytes& bytes)
{
    ASSERT_TRUE(store.storeInSection(section, [&] { return store.writeBinary(name, bytes.data(), bytes.size()); }));
}

// A page's stored controls: `controls` encode as `expected`, and what the store gives back after
// a write encodes the same and equals them.
template <class TControls, class TBytes>
void ExpectStoredAs(const TControls& controls, const TBytes& expected, TSettingsStore& store)
{
    EXPECT_EQ(controls.Encode(), expected);
    ASSERT_TRUE(controls.Write(store));
    TControls read;
    ASSERT_TRUE(read.Read(store));
    if constexpr (std::equality_comparable<TControls>) {
        EXPECT_EQ(read, controls);
    }
    EXPECT_EQ(read.Encode(), expected);
}

} // namespace pagetest
