#pragma once

#include <array>
#include <cstddef>

#include "dvxlink/unpack/unpackoptions.h"
#include "formats/tdvxevent.h"

// The events an unpacker reports during a download, kept for the event table afterwards. Only the
// first TdvxEventTableSize are kept: the table the program reads has no room for more.
namespace DVX {

class TEventCollector
{
public:
    void Clear() { m_count = 0; }
    std::size_t Count() const { return m_count; }
    void Add(const TdvxEvent& event)
    {
        if (m_count < m_events.size())
            m_events[m_count++] = event;
    }
    // Zeroes the caller's TdvxEventTableSize entries and copies the kept events in order.
    void CopyTo(TdvxEvent* events) const;

    // The unpacker's event callback: `context` is the collector of `owner`, and an event reported
    // for another driver is not this download's.
    static void Collect(void* context, const TdvxEvent* event, TBaseDriver* driver);
    // Points the options' event callback at this collector for the download of `owner`.
    void Attach(TUnpackOptions& options, TBaseDriver* owner);

private:
    std::array<TdvxEvent, TdvxEventTableSize> m_events {};
    std::size_t m_count = 0;
    TBaseDriver* m_owner = nullptr;
};

} // namespace DVX
