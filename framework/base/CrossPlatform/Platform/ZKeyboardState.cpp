/*
 * Answers modifier questions by querying the window system at that moment, and questions about
 * other keys from a set that an application-wide event filter keeps up to date. One filter serves
 * all ZKeyboardState objects; the constructor installs it through StartFollowingKeys if a GUI
 * application exists by then. A key already down at that time reads as released until a press
 * event for it arrives.
 */
#include "Platform/ZKeyboardState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>

namespace {

bool HasWindowSystem()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Keeps the keys held down in the application's windows. A key released
// outside them, or while the application lost the focus, is forgotten when
// the application deactivates.
class HeldKeys : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            m_down.insert(key->key());
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat can deliver release and press pairs while the key stays down; dropping
            // those releases keeps it from reading as up in between.
            if (!key->isAutoRepeat())
                m_down.remove(key->key());
            break;
        }
        case QEvent::ApplicationDeactivate:
            m_down.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    bool IsDown(int key) const { return m_down.contains(key); }

private:
    QSet<int> m_down;
};

// The QPointer turns null when the application deletes the filter, so IsKeyDown meets no dangling
// pointer and StartFollowingKeys can install a new filter for a later application object.
QPointer<HeldKeys>& Follower()
{
    static QPointer<HeldKeys> follower;
    return follower;
}

} // namespace

ZKeyboardState::ZKeyboardState()
{
    StartFollowingKeys();
}

void ZKeyboardState::StartFollowingKeys()
{
    if (!HasWindowSystem() || Follower())
        return;
    // Parented to the application, which deletes it with itself.
    auto* follower = new HeldKeys;
    follower->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(follower);
    Follower() = follower;
}

bool ZKeyboardState::IsShiftDown() const
{
    if (!HasWindowSystem())
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool ZKeyboardState::IsControlDown() const
{
    if (!HasWindowSystem())
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool ZKeyboardState::IsKeyDown(int qtKey) const
{
    if (!HasWindowSystem())
        return false;
    const HeldKeys* follower = Follower();
    return follower && follower->IsDown(qtKey);
}
