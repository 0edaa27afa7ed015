/*
 * Decides what pressing or releasing a modifier key does to the strip's tool and returns it as a
 * record for the caller to apply; both directions share modeOf, so a release recognises the mode
 * its own press set.
 */
#include "pages/ecg/ecgtoolkeys.h"

#include "widgets/kit/cursors.h"

namespace {

std::uint8_t modeOf(TToolKey key)
{
    switch (key) {
    case TToolKey::Shift:
        return 2;
    case TToolKey::Ctrl:
        return 3;
    case TToolKey::Alt:
        return 4;
    case TToolKey::None:
        break;
    }
    return 0;
}

} // namespace

TToolKeyAction ToolKeyDown(TToolKey key, std::uint8_t toolMode, bool leftButton, bool zoomed)
{
    TToolKeyAction action;
    if (key == TToolKey::None || toolMode != 0 || leftButton)
        return action;
    action.Act = action.SetMode = true;
    action.Mode = modeOf(key);
    switch (key) {
    case TToolKey::Shift:
        action.Cursor = crScroll;
        break;
    case TToolKey::Ctrl:
        action.Cursor = crMetter;
        break;
    // Alt alone gets here, since None has already returned.
    default:
        action.Cursor = zoomed ? crUnzoom : crZoom;
        action.Consume = true;
        break;
    }
    return action;
}

TToolKeyAction ToolKeyUp(TToolKey key, std::uint8_t toolMode)
{
    TToolKeyAction action;
    if (key == TToolKey::None)
        return action;
    action.Act = true;
    // Shift released in mode 3 compares 2 with 3, so Act is set but the mode stays.
    if (toolMode == modeOf(key)) {
        action.SetMode = true;
        action.Mode = 0;
    }
    return action;
}
