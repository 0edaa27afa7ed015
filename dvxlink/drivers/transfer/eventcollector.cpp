/*
 * Gathers reported events into a fixed table for one driver's download. Attach hands out a plain
 * pointer to the collector, so it must outlive the unpacking.
 */
#include "dvxlink/drivers/transfer/eventcollector.h"

#include <cstring>

namespace DVX {

void TEventCollector::CopyTo(TdvxEvent* events) const
{
    std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
    std::memcpy(events, m_events.data(), sizeof(TdvxEvent) * m_count);
}

void TEventCollector::Collect(void* context, const TdvxEvent* event, TBaseDriver* driver)
{
    auto* self = static_cast<TEventCollector*>(context);
    // Events from other drivers are dropped here, before they can take up room.
    if (self && event && driver == self->m_owner)
        self->Add(*event);
}

void TEventCollector::Attach(TUnpackOptions& options, TBaseDriver* owner)
{
    m_owner = owner;
    options.Driver = owner;
    options.EventCallback = &TEventCollector::Collect;
    options.EventContext = this;
}

} // namespace DVX
