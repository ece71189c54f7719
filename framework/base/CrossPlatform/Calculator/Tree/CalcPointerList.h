#pragma once

// An ordered list of pointers (symbols or nodes) used as a set: append only
// when absent, remove, replace, membership and index access. Membership of a
// short list is a scan; a list that grows past a few items keeps a hash, so
// lists of many thousand names stay cheap. It never owns what it points to
// (ReleaseSymbols releases symbols explicitly).

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <vector>

struct CalcSymbol;

template <typename T> class CalcPointerList
{
public:
    // Appends unless present; true when appended.
    bool Append(T* item)
    {
        if (item == nullptr || Contains(item))
            return false;
        m_items.push_back(item);
        Indexed(item);
        return true;
    }
    // Puts the item in front unless present; true when inserted.
    bool Prepend(T* item)
    {
        if (item == nullptr || Contains(item))
            return false;
        m_items.insert(m_items.begin(), item);
        Indexed(item);
        return true;
    }
    bool Remove(T* item)
    {
        if (!Contains(item))
            return false;
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end())
            return false;
        m_items.erase(it);
        if (m_hashed)
            m_index.remove(item);
        return true;
    }
    // Puts replacement where item stands (item just leaves when the replacement is
    // already listed); false when item is absent.
    bool Replace(T* item, T* replacement)
    {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end())
            return false;
        if (replacement == item)
            return true;
        const bool listed = replacement == nullptr || Contains(replacement);
        if (m_hashed)
            m_index.remove(item);
        if (listed) {
            m_items.erase(it);
        } else {
            *it = replacement;
            if (m_hashed)
                m_index.insert(replacement);
        }
        return true;
    }
    // Removes every item of the set; how many were listed.
    int RemoveAll(const QSet<const T*>& items)
    {
        if (items.isEmpty() || m_items.empty())
            return 0;
        const auto kept = std::remove_if(m_items.begin(), m_items.end(),
                                         [&items](const T* item) { return items.contains(item); });
        const int removed = int(m_items.end() - kept);
        if (m_hashed) {
            for (auto it = kept; it != m_items.end(); ++it)
                m_index.remove(*it);
        }
        m_items.erase(kept, m_items.end());
        return removed;
    }
    bool Contains(const T* item) const
    {
        return m_hashed ? m_index.contains(item)
                        : std::find(m_items.begin(), m_items.end(), item) != m_items.end();
    }
    int IndexOf(const T* item) const
    {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }
    T* At(int index) const { return index >= 0 && index < Count() ? m_items[std::size_t(index)] : nullptr; }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void Clear()
    {
        m_items.clear();
        m_index.clear();
        m_hashed = false;
    }
    void AppendAll(const CalcPointerList& other)
    {
        for (T* item : other.m_items)
            Append(item);
    }

    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    // Up to this many items a scan beats hashing (and allocates nothing).
    static constexpr std::size_t kScanLimit = 16;

    // Keeps the hash in step with an item just listed; the hash is made once
    // the list outgrows a scan and kept from then on.
    void Indexed(T* item)
    {
        if (m_hashed) {
            m_index.insert(item);
        } else if (m_items.size() > kScanLimit) {
            m_index.reserve(int(m_items.size()) * 2);
            for (T* listed : m_items)
                m_index.insert(listed);
            m_hashed = true;
        }
    }

    std::vector<T*> m_items;
    QSet<const T*> m_index; // only while m_hashed
    bool m_hashed = false;
};

// The first symbol of the kind; for kind 5 the first of kinds 5-11.
CalcSymbol* FindSymbolOfKind(const CalcPointerList<CalcSymbol>& list, int kind);
// Removes the first symbol whose name equals the text (bytes); true when one was.
bool RemoveSymbolNamed(CalcPointerList<CalcSymbol>& list, const QByteArray& name);
// Releases every symbol of the list and empties it.
void ReleaseSymbols(CalcPointerList<CalcSymbol>& list);
