/*
 * Keeps a dialog's controls in a map keyed by control id, so that a dialog procedure can run with
 * no window behind it. Reads go through At and fall back to a neutral answer for an unknown id;
 * writes to an unknown id do nothing.
 */
#include "TeskDialogModel.h"

TeskDialogModel::TeskDialogModel(const QByteArray& name, const QByteArray& title)
    : m_name(name), m_title(title)
{
}

void TeskDialogModel::Add(int id, Kind kind, const QByteArray& label, int group)
{
    // insert replaces the control already held under the same id, so adding an id twice drops the
    // earlier text, check state and items.
    Control control;
    control.kind = kind;
    control.label = label;
    control.group = group;
    m_controls.insert(id, control);
}

const TeskDialogModel::Control* TeskDialogModel::At(int id) const
{
    // The pointer leads into the map itself: read from it at once and don't keep it across changes
    // to the model.
    const auto it = m_controls.constFind(id);
    return it == m_controls.constEnd() ? nullptr : &it.value();
}

QByteArray TeskDialogModel::Text(int id) const
{
    const Control* c = At(id);
    return c ? c->text : QByteArray();
}

void TeskDialogModel::SetText(int id, const QByteArray& text)
{
    // Asking first matters: the map's [] would create a blank Label control for an id that was not
    // added.
    if (m_controls.contains(id))
        m_controls[id].text = text;
}

bool TeskDialogModel::IsChecked(int id) const
{
    const Control* c = At(id);
    return c && c->checked;
}

void TeskDialogModel::SetChecked(int id, bool checked)
{
    if (!m_controls.contains(id))
        return;
    Control& control = m_controls[id];
    if (checked && control.kind == Kind::Radio) {
        // The loop clears the button itself too, so its own state has to be set after it.
        for (auto it = m_controls.begin(); it != m_controls.end(); ++it)
            if (it.value().kind == Kind::Radio && it.value().group == control.group)
                it.value().checked = false;
    }
    control.checked = checked;
}

bool TeskDialogModel::IsEnabled(int id) const
{
    const Control* c = At(id);
    return c && c->enabled;
}

void TeskDialogModel::SetEnabled(int id, bool enabled)
{
    if (m_controls.contains(id))
        m_controls[id].enabled = enabled;
}

void TeskDialogModel::AddItem(int id, const QByteArray& text, int data)
{
    if (m_controls.contains(id))
        m_controls[id].items.append({text, data});
}

int TeskDialogModel::Selection(int id) const
{
    const Control* c = At(id);
    return c ? c->selection : -1;
}

void TeskDialogModel::SetSelection(int id, int index)
{
    if (!m_controls.contains(id))
        return;
    Control& c = m_controls[id];
    // With 3 items, index 2 is kept, while 3 or -5 becomes -1, no selection.
    c.selection = index >= 0 && index < c.items.size() ? index : -1;
}

int TeskDialogModel::ItemData(int id, int index) const
{
    const Control* c = At(id);
    // A stored value of -1 looks the same as a missing control or item.
    return c && index >= 0 && index < c->items.size() ? c->items[index].second : -1;
}

int TeskDialogModel::ItemCount(int id) const
{
    const Control* c = At(id);
    return c ? c->items.size() : 0;
}

void TeskDialogModel::End(int result)
{
    m_ended = true;
    m_result = result;
}
