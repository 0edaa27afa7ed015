#pragma once

#include "dvxlink/kit/search.h"

// A search that is never aborted and has no window to notify.
namespace DVXTEST {

class TNeverAborted final : public DVX::TSearchContext
{
public:
    bool Aborted() const override { return false; }
    void* NotificationWindow() const override { return nullptr; }
    void AttachDeviceChangeTarget(DVX::TDeviceChangeTarget*) override { }
    void DetachDeviceChangeTarget() override { }
};

} // namespace DVXTEST
