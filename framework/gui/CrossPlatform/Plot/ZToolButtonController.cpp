/*
 * Ties a checkable button to one widget that it shows or hides. Init sets the look from
 * m_expanded, and from then on SlotToggled keeps the flag, the widget's visibility, the check
 * state and the arrow in step. The controlled widget is held by a QPointer, so its deletion
 * elsewhere leaves null.
 */
#include "Plot/ZToolButtonController.h"

#include "Foundation/Settings/ZApplicationPaths.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>

ZToolButtonController::ZToolButtonController(QWidget* controlledWidget, QWidget* parent)
    : ZToolButtonController(controlledWidget, true, parent)
{
}

ZToolButtonController::ZToolButtonController(QWidget* controlledWidget, bool expanded, QWidget* parent)
    : ZToolButton(parent), m_expanded(expanded), m_controlledWidget(controlledWidget)
{
    Init();
}

void ZToolButtonController::Init()
{
    setObjectName(QStringLiteral("toolButtonController"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCheckable(true);
    setChecked(m_expanded);
    setIconSize(QSize(16, 16));
    UpdateArrowIcon();
    if (m_controlledWidget && !m_expanded)
        m_controlledWidget->hide();
    // Connected last, so that setChecked above does not reach SlotToggled.
    SetToggleConnected(true);
}

QString ZToolButtonController::ArrowImageName(bool expanded)
{
    if (expanded)
        return QStringLiteral("DownArrow.ico");
    return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("LeftArrow.ico")
                                                              : QStringLiteral("RightArrow.ico");
}

void ZToolButtonController::UpdateArrowIcon()
{
    // A missing image (or no ico image plugin) gives an empty icon.
    setIcon(QIcon(GetResourceImagePath(ArrowImageName(m_expanded))));
}

void ZToolButtonController::SetToggleConnected(bool connectIt)
{
    // Disconnecting first leaves a single connection however often this is called with true.
    disconnect(this, &QAbstractButton::toggled, this, &ZToolButtonController::SlotToggled);
    if (connectIt)
        connect(this, &QAbstractButton::toggled, this, &ZToolButtonController::SlotToggled);
}

void ZToolButtonController::SlotToggled(bool toggled)
{
    if (toggled == m_expanded || !m_controlledWidget)
        return;
    // Set before setChecked, which emits toggled() when the call came from SetExpanded; the nested
    // call then finds the state already reached and returns.
    m_expanded = toggled;
    m_controlledWidget->setVisible(toggled);
    setChecked(toggled);
    UpdateArrowIcon();
}

void ZToolButtonController::RemoveFromLayout(bool deleteControlled)
{
    QWidget* parent = parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    // Without a parent layout nothing is deleted either, even when deleteControlled is true.
    if (!layout)
        return;
    layout->removeWidget(this);
    if (deleteControlled && m_controlledWidget) {
        layout->removeWidget(m_controlledWidget);
        delete m_controlledWidget.data();
    }
}
