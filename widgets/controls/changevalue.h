#pragma once

// The setters of the controls redo their look only when a property really changes: stores
// `value` in `field` and answers whether that changed it.
template <class T, class U> bool ChangeValue(T& field, const U& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
