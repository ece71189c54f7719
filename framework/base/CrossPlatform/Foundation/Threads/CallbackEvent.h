#pragma once

#include <QEvent>
#include <QMutex>

#include <memory>

class ICallback;

// The Qt event that carries posted work to a message-queue thread. It owns a
// clone of the posted callback; deleting the event without running it (a
// queue destroyed with work pending) deletes the callback.
class CallbackEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit CallbackEvent(ICallback* callback);
    ~CallbackEvent() override;

    // Runs the callback under the event's mutex.
    void Run();

private:
    QMutex m_mutex;
    std::unique_ptr<ICallback> m_callback;
};
