#include "Platform/ZKeyboardState.h"

#include <QCoreApplication>
#include <QGuiApplication>

bool ZKeyboardState::IsShiftDown() const
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
