#pragma once

#include <cstdint>

// The modifier keys of the ECG page's strip: Shift pans, Ctrl measures (the caliper), Alt zooms
// with a rectangle. A key press starts its tool only while no tool is active and the left button
// is up; the release of the key that started a tool ends it, and any other release leaves the
// tool alone (Shift released during a caliper measurement keeps the caliper).
enum class TToolKey
{
    None,
    Shift,
    Ctrl,
    Alt,
};

struct TToolKeyAction
{
    bool Act = false; // a tool key: the cursor is nudged afterwards
    bool SetMode = false; // the painter's tool mode becomes Mode (CancelTracking)
    std::uint8_t Mode = 0;
    int Cursor = 0; // a cursor identifier of widgets/kit/cursors.h; 0 the default cursor
    bool Consume = false; // the key goes no further (Alt: the main menu stays shut)
};

TToolKeyAction ToolKeyDown(TToolKey key, std::uint8_t toolMode, bool leftButton, bool zoomed);
TToolKeyAction ToolKeyUp(TToolKey key, std::uint8_t toolMode);
