// The keyboard as the program's windows see it: keys other than the
// modifiers are known from the key events the application receives.
#include "Platform/ZKeyboardState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

void SendKey(QWindow& window, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &event);
}

TEST(ZKeyboardState, KeysAreHeldFromTheirPressToTheirRelease)
{
    ZKeyboardState keyboard;
    QWindow window;
    EXPECT_FALSE(keyboard.IsKeyDown(Qt::Key_F6));
    SendKey(window, QEvent::KeyPress, Qt::Key_F6);
    SendKey(window, QEvent::KeyPress, Qt::Key_U);
    EXPECT_TRUE(keyboard.IsKeyDown(Qt::Key_F6));
    EXPECT_TRUE(ZKeyboardState().IsKeyDown(Qt::Key_U)) << "one keyboard for every reader";
    // A repeated key's synthetic release keeps it down.
    SendKey(window, QEvent::KeyRelease, Qt::Key_F6, true);
    EXPECT_TRUE(keyboard.IsKeyDown(Qt::Key_F6));
    SendKey(window, QEvent::KeyRelease, Qt::Key_F6);
    EXPECT_FALSE(keyboard.IsKeyDown(Qt::Key_F6));
    // Released elsewhere while the program was not active: forgotten.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    EXPECT_FALSE(keyboard.IsKeyDown(Qt::Key_U));
}

} // namespace
