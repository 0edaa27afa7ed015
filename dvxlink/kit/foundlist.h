#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace DVX {

// What a link's search found, handed out one at a time. The search may fill it on one thread while
// the caller's thread takes from it, so every access holds the list's own lock.
template <class T> class TFoundList
{
public:
    void Add(T item)
    {
        std::lock_guard lock(m_lock);
        m_items.push_back(std::move(item));
    }
    template <class Range> void Append(const Range& items)
    {
        std::lock_guard lock(m_lock);
        m_items.insert(m_items.end(), items.begin(), items.end());
    }
    template <class Range> void Assign(const Range& items)
    {
        std::lock_guard lock(m_lock);
        m_items.assign(items.begin(), items.end());
    }
    // The first item into `out` and off the list; false when the list is empty or `out` is null.
    bool Take(T* out)
    {
        std::lock_guard lock(m_lock);
        if (m_items.empty() || !out)
            return false;
        *out = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_items.clear();
    }
    std::size_t Size() const
    {
        std::lock_guard lock(m_lock);
        return m_items.size();
    }
    // `use` runs on the items with the lock held (for a change that looks at the whole list).
    template <class Use> decltype(auto) Locked(Use&& use)
    {
        std::lock_guard lock(m_lock);
        return use(m_items);
    }

private:
    mutable std::mutex m_lock;
    std::deque<T> m_items;
};

} // namespace DVX
