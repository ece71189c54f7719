/*
 * Acts out the window messages of an edit box, button, combo box or list box on plain in-memory
 * state. Message is one switch: the kind is tested first where a message belongs to certain kinds,
 * then the index in wparam, and only then is state read or changed. Items live in three lists,
 * m_items, m_itemData and m_selected, which share one index, so adding, inserting and deleting
 * must change them together. Text travels as char pointers carried in lparam.
 */
#include "ZKilnerChildControl.h"

#include <algorithm>
#include <cstring>

ZKilnerChildControl::ZKilnerChildControl(Kind kind, int id, const QByteArray& text)
    : m_kind(kind)
    , m_id(id)
    , m_text(text)
{
}

std::intptr_t ZKilnerChildControl::Message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    const bool isList = m_kind == Kind::List;
    const bool isCombo = m_kind == Kind::Combo;
    switch (message) {
    case KilnerMsgSetText:
        m_text = lparam ? QByteArray(reinterpret_cast<const char*>(lparam)) : QByteArray();
        return 1;
    case KilnerMsgEditLimitText:
        m_textLimit = int(wparam);
        return 0;
    case KilnerMsgComboSetItemHeight:
        return isCombo ? 0 : KilnerListError;
    case KilnerMsgListDeleteString:
    case KilnerMsgComboDeleteString:
        // The index is compared unsigned, so -1 arrives as a huge value and is refused along with
        // indexes past the end.
        if ((message == KilnerMsgListDeleteString && !isList) ||
            (message == KilnerMsgComboDeleteString && !isCombo) || wparam >= std::uintptr_t(m_items.size()))
            return KilnerListError;
        m_items.removeAt(int(wparam));
        m_itemData.removeAt(int(wparam));
        m_selected.removeAt(int(wparam));
        // The current item has to keep pointing at the same text. With item 3 current, deleting
        // item 1 makes it 2, while deleting item 3 itself leaves -1, no current item.
        if (m_currentItem == int(wparam))
            m_currentItem = -1;
        else if (m_currentItem > int(wparam))
            --m_currentItem;
        return m_items.size();
    case KilnerMsgListSetSel:
        // Here wparam is the new state and lparam the item. A negative lparam passes this test and
        // sets the state of the whole list in the loop below.
        if (!isList || lparam >= m_items.size())
            return KilnerListError;
        for (int i = 0; i < m_items.size(); ++i) {
            if (lparam < 0 || i == int(lparam))
                m_selected[i] = wparam != 0;
        }
        return 0;
    case KilnerMsgListGetSel:
        if (!isList || wparam >= std::uintptr_t(m_items.size()))
            return KilnerListError;
        // An item counts as selected through its own flag or by being the current item, so
        // SetCurSel shows up here without touching m_selected.
        return (m_selected[int(wparam)] || m_currentItem == int(wparam)) ? 1 : 0;
    case KilnerMsgComboGetTextLength:
        if (!isCombo || wparam >= std::uintptr_t(m_items.size()))
            return KilnerListError;
        // The length leaves out the terminator, so a buffer for KilnerMsgComboGetText needs one
        // byte more.
        return m_items[int(wparam)].size();
    case KilnerMsgComboGetText: {
        if (!isCombo || wparam >= std::uintptr_t(m_items.size()) || !lparam)
            return KilnerListError;
        const QByteArray& item = m_items[int(wparam)];
        // No buffer size is passed, so the caller must have room for the item and its terminator.
        // QByteArray keeps a zero after its data, which the extra byte copies.
        std::memcpy(reinterpret_cast<char*>(lparam), item.constData(), size_t(item.size()) + 1);
        return item.size();
    }
    case KilnerMsgGetText: {
        // wparam: the buffer's size with the terminator.
        if (!lparam || wparam == 0)
            return 0;
        // One byte is kept for the terminator: a buffer of 4 and the text "Hello" give n = 3, and
        // the caller gets "Hel". The zero size was turned away above, as wparam - 1 would wrap.
        const int n = int(std::min<std::uintptr_t>(wparam - 1, std::uintptr_t(m_text.size())));
        char* out = reinterpret_cast<char*>(lparam);
        std::memcpy(out, m_text.constData(), size_t(n));
        out[n] = 0;
        return n;
    }
    case KilnerMsgGetTextLength:
        return m_text.size();
    case KilnerMsgButtonGetCheck:
        return m_kind == Kind::Button ? m_check : 0;
    case KilnerMsgButtonSetCheck:
        if (m_kind == Kind::Button)
            m_check = int(wparam);
        return 0;
    case KilnerMsgListAddString:
    case KilnerMsgComboAddString:
        if ((message == KilnerMsgListAddString && !isList) ||
            (message == KilnerMsgComboAddString && !isCombo) || !lparam)
            return KilnerListError;
        m_items.append(QByteArray(reinterpret_cast<const char*>(lparam)));
        m_itemData.append(0);
        m_selected.append(false);
        return m_items.size() - 1;
    case KilnerMsgListInsertString:
    case KilnerMsgComboInsertString: {
        // wparam: the item's index, -1 (or past the end) appends.
        if ((message == KilnerMsgListInsertString && !isList) ||
            (message == KilnerMsgComboInsertString && !isCombo) || !lparam ||
            std::intptr_t(wparam) > m_items.size())
            return KilnerListError;
        // An index equal to the count also appends; a larger one has already been refused.
        const int at = std::intptr_t(wparam) < 0 ? m_items.size() : int(wparam);
        m_items.insert(at, QByteArray(reinterpret_cast<const char*>(lparam)));
        m_itemData.insert(at, 0);
        m_selected.insert(at, false);
        // Items from the insertion point on move up by one: with item 2 current, an insert at 1
        // makes it 3. With no current item the -1 is below any position and stays.
        if (m_currentItem >= at)
            ++m_currentItem;
        return at;
    }
    case KilnerMsgListGetCount:
    case KilnerMsgComboGetCount:
        return (isList || isCombo) ? m_items.size() : KilnerListError;
    case KilnerMsgListSetItemData:
    case KilnerMsgComboSetItemData:
        if (!(isList || isCombo) || wparam >= std::uintptr_t(m_items.size()))
            return KilnerListError;
        m_itemData[int(wparam)] = lparam;
        return 1;
    case KilnerMsgListGetItemData:
    case KilnerMsgComboGetItemData:
        if (!(isList || isCombo) || wparam >= std::uintptr_t(m_items.size()))
            return KilnerListError;
        return m_itemData[int(wparam)];
    case KilnerMsgListSetCurSel:
    case KilnerMsgComboSetCurSel:
        // This comparison is signed, unlike the others on wparam, so that -1 gets through and
        // clears the current item.
        if (!(isList || isCombo) || std::intptr_t(wparam) >= m_items.size())
            return KilnerListError;
        m_currentItem = int(std::intptr_t(wparam) < 0 ? -1 : std::intptr_t(wparam));
        return m_currentItem;
    case KilnerMsgListGetCurSel:
    case KilnerMsgComboGetCurSel:
        return (isList || isCombo) ? m_currentItem : KilnerListError;
    case KilnerMsgListGetText: {
        if (!isList || wparam >= std::uintptr_t(m_items.size()) || !lparam)
            return KilnerListError;
        const QByteArray& item = m_items[int(wparam)];
        std::memcpy(reinterpret_cast<char*>(lparam), item.constData(), size_t(item.size()) + 1);
        return item.size();
    }
    default:
        return 0;
    }
}
