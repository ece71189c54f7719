#pragma once

#include <QMutex>
#include <QTimer>

#include <memory>

class ICallback;

// The Qt timer behind a ZTimer. Its expiry runs the callback it was given
// instead of emitting Qt's timeout signal.
class _TimerQT : public QTimer
{
public:
    // Keeps a clone of the callback.
    _TimerQT(const ICallback& callback, bool singleShot);
    ~_TimerQT() override;

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    QMutex m_mutex;
    std::unique_ptr<ICallback> m_callback;
};
