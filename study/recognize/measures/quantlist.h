#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// An owning list of quanta (ST or QT), held as an array of pointers because the ST library reads
// that array in place. Not copyable; user-interface thread only.
template <typename T> class TQuantList
{
public:
    TQuantList() = default;
    ~TQuantList() { Clear(); }
    TQuantList(const TQuantList&) = delete;
    TQuantList& operator=(const TQuantList&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    bool Empty() const { return m_items.empty(); }
    T* operator[](std::int32_t index) const { return m_items[static_cast<std::size_t>(index)]; }
    // The quantum at an index, null outside the list.
    T* At(std::int32_t index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
    }
    T* const* Items() const { return m_items.data(); }

    void Append(std::unique_ptr<T> item)
    {
        if (item == nullptr)
            return;
        m_items.reserve(m_items.size() + 1);
        m_items.push_back(item.release());
    }
    void Reserve(std::int32_t capacity)
    {
        if (capacity > 0)
            m_items.reserve(static_cast<std::size_t>(capacity));
    }
    void Clear()
    {
        for (T* item : m_items)
            delete item;
        m_items.clear();
    }

private:
    std::vector<T*> m_items;
};
