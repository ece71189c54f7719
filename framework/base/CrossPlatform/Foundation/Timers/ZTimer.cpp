/*
 * Forwards interval, start and stop to a _TimerQT and turns its expiry into an event. The backend
 * invokes the callback bound to this object in the constructor, which leads to OnTimeout, and that
 * raises Elapsed with the timer as sender.
 */
#include "Foundation/Timers/ZTimer.h"

#include "Foundation/Events/ZCallbackTemplates.h"
#include "Foundation/Timers/_TimerQT.h"

ZTimer::ZTimer(int mode)
{
    ZCallback0<ZTimer> onTimeout(this, &ZTimer::OnTimeout);
    m_backend = std::make_unique<_TimerQT>(onTimeout, mode == SingleShot);
    // Zero is Qt's interval for firing as soon as pending events are handled, so Start() without a
    // prior SetInterval expires almost at once.
    m_backend->setInterval(0);
}

ZTimer::~ZTimer()
{
    m_backend->stop();
    m_backend.reset();
}

void ZTimer::SetInterval(int milliseconds)
{
    m_backend->setInterval(milliseconds);
}

int ZTimer::GetInterval() const
{
    return m_backend->interval();
}

void ZTimer::Start()
{
    m_backend->start();
}

void ZTimer::Start(int milliseconds)
{
    m_backend->start(milliseconds);
}

void ZTimer::Stop()
{
    m_backend->stop();
}

bool ZTimer::IsActive() const
{
    return m_backend->isActive();
}

bool ZTimer::IsSingleShot() const
{
    return m_backend->isSingleShot();
}

void ZTimer::OnTimeout()
{
    ZTimerElapsedEventArgs args(m_backend->timerId());
    Elapsed.Raise(*this, args);
}
