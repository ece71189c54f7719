#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

// One of the library's parameter dialogs as data: its controls by id (edit
// boxes, check boxes, radio buttons, push buttons, list boxes and labels),
// each with its text, check state, enabled state and list items, the control
// with the focus, and how the dialog ended. A dialog procedure fills it and
// reacts to commands by control id; a screen, when there is one, shows it.
class TeskDialogModel
{
public:
    enum class Kind
    {
        Edit,
        Check,
        Radio,
        Button,
        List,
        Label
    };
    struct Control
    {
        Kind kind = Kind::Label;
        QByteArray label;
        QByteArray text;
        bool checked = false;
        bool enabled = true;
        // Radio buttons of one group share a group number.
        int group = 0;
        QList<QPair<QByteArray, int>> items;
        int selection = -1;
    };

    TeskDialogModel(const QByteArray& name, const QByteArray& title);

    const QByteArray& Name() const { return m_name; }
    const QByteArray& Title() const { return m_title; }

    void Add(int id, Kind kind, const QByteArray& label, int group = 0);
    bool Has(int id) const { return m_controls.contains(id); }
    QList<int> Ids() const { return m_controls.keys(); }
    const Control* At(int id) const;

    QByteArray Text(int id) const;
    void SetText(int id, const QByteArray& text);
    bool IsChecked(int id) const;
    // Checking a radio button unchecks the others of its group.
    void SetChecked(int id, bool checked);
    bool IsEnabled(int id) const;
    void SetEnabled(int id, bool enabled);
    void AddItem(int id, const QByteArray& text, int data);
    int Selection(int id) const;
    void SetSelection(int id, int index);
    int ItemData(int id, int index) const;
    int ItemCount(int id) const;

    int Focus() const { return m_focus; }
    void SetFocus(int id) { m_focus = id; }

    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }
    void End(int result);

private:
    QByteArray m_name;
    QByteArray m_title;
    QMap<int, Control> m_controls;
    int m_focus = 0;
    bool m_ended = false;
    int m_result = 0;
};
