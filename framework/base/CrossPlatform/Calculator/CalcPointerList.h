#pragma once

// An ordered list of pointers (symbols or nodes) used as a set: append only
// when absent, remove, replace, membership and index access. Membership is
// answered from a hash, so lists of many thousand names stay cheap. It never
// owns what it points to (ReleaseSymbols releases symbols explicitly).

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
        m_index.insert(item);
        return true;
    }
    // Puts the item in front unless present; true when inserted.
    bool Prepend(T* item)
    {
        if (item == nullptr || Contains(item))
            return false;
        m_items.insert(m_items.begin(), item);
        m_index.insert(item);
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
        m_index.remove(item);
        if (replacement == nullptr || Contains(replacement)) {
            m_items.erase(it);
        } else {
            *it = replacement;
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
        for (auto it = kept; it != m_items.end(); ++it)
            m_index.remove(*it);
        m_items.erase(kept, m_items.end());
        return removed;
    }
    bool Contains(const T* item) const { return m_index.contains(item); }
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
    }
    void AppendAll(const CalcPointerList& other)
    {
        for (T* item : other.m_items)
            Append(item);
    }

    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
    QSet<const T*> m_index;
};

// The first symbol of the kind; for kind 5 the first of kinds 5-11.
CalcSymbol* FindSymbolOfKind(const CalcPointerList<CalcSymbol>& list, int kind);
// Removes the first symbol whose name equals the text (bytes); true when one was.
bool RemoveSymbolNamed(CalcPointerList<CalcSymbol>& list, const QByteArray& name);
// Releases every symbol of the list and empties it.
void ReleaseSymbols(CalcPointerList<CalcSymbol>& list);
