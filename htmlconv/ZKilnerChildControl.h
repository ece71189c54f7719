#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

// A child control of an editor window or a dialog in the in-memory editor:
// an edit box, a button, a combo box or a list box, answering the window
// messages of its kind. A message of another kind answers 0, or the list
// error for the list and combo messages.
class ZKilnerChildControl
{
public:
    enum class Kind
    {
        Edit,
        Button,
        Combo,
        List
    };

    ZKilnerChildControl() = default;
    ZKilnerChildControl(Kind kind, int id, const QByteArray& text);

    int Id() const { return m_id; }
    std::intptr_t Message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

    // The state a view of the control shows.
    Kind ControlKind() const { return m_kind; }
    const QByteArray& Text() const { return m_text; }
    const QList<QByteArray>& Items() const { return m_items; }
    int CurrentItem() const { return m_currentItem; }
    int Check() const { return m_check; }
    bool IsSelected(int item) const { return item >= 0 && item < m_selected.size() && m_selected[item]; }

private:
    Kind m_kind = Kind::Edit;
    int m_id = 0;
    QByteArray m_text;
    QList<QByteArray> m_items;
    QList<std::intptr_t> m_itemData;
    int m_currentItem = -1;
    int m_check = 0;
    // Forms: the items a multiple-selection list has selected, and the
    // text limit of an edit box (0: none).
    QList<bool> m_selected;
    int m_textLimit = 0;
};
