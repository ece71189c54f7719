#pragma once

#include "Plot/ZToolButton.h"

#include <QPointer>

// A check button that shows or hides another widget (a collapsible panel)
// and turns its arrow icon to match: down while expanded, sideways while
// collapsed.
class ZToolButtonController : public ZToolButton
{
    Q_OBJECT

public:
    // Starts expanded.
    ZToolButtonController(QWidget* controlledWidget, QWidget* parent);
    ZToolButtonController(QWidget* controlledWidget, bool expanded, QWidget* parent);

    bool IsExpanded() const { return m_expanded; }
    QWidget* GetControlledWidget() const { return m_controlledWidget; }
    // The same as the slot.
    void SetExpanded(bool expanded) { SlotToggled(expanded); }
    // Cuts the button's own toggled() from SlotToggled and, when connect is
    // true, joins them again.
    void SetToggleConnected(bool connect);
    // Takes the button (and, when deleteControlled, the controlled widget,
    // which is then deleted) out of the parent widget's layout.
    void RemoveFromLayout(bool deleteControlled);

    // The arrow image file for a state ("DownArrow.ico" and the sideways
    // arrow of the layout direction).
    static QString ArrowImageName(bool expanded);

public slots:
    void SlotToggled(bool toggled);

private:
    void Init();
    void UpdateArrowIcon();

    bool m_expanded = true;
    QPointer<QWidget> m_controlledWidget;
};
