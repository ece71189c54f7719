/*
 * Measures time as the difference of two raw counter readings and converts it with the clock's
 * frequency only when a result is asked for. Start and Stop each store one reading and set the
 * running flag, which decides whether ElapsedMs ends at the current counter or at the stored stop.
 * Report turns that figure into text, and the destructor logs the same text when asked to.
 */
#include "Foundation/Timers/ZStopwatch.h"

#include "Platform/ZMonotonicClock.h"

#include <QDebug>

namespace {

const IMonotonicClock& ClockOrSystem(const IMonotonicClock* clock)
{
    return clock ? *clock : ZMonotonicClock::Instance();
}

} // namespace

// m_clock is declared before m_frequency, so it is bound before the frequency is read from it; the
// member order must stay that way.
ZStopwatch::ZStopwatch(const IMonotonicClock* clock)
    : m_clock(ClockOrSystem(clock)), m_frequency(m_clock.GetFrequency())
{
}

ZStopwatch::ZStopwatch(bool startNow, const QString& name, double thresholdMs, bool logOnDestruction,
                       const IMonotonicClock* clock)
    : m_clock(ClockOrSystem(clock)), m_logOnDestruction(logOnDestruction), m_name(name),
      m_thresholdMs(thresholdMs), m_frequency(m_clock.GetFrequency())
{
    if (startNow)
        Start();
}

ZStopwatch::~ZStopwatch()
{
    if (m_logOnDestruction)
        qDebug().noquote() << Report(false, true) + QLatin1Char('\n');
}

void ZStopwatch::Start()
{
    // Starting again while running simply moves the origin; time measured so far is not added up.
    m_startCount = m_clock.GetCounter();
    m_running = true;
}

void ZStopwatch::Stop()
{
    m_stopCount = m_clock.GetCounter();
    m_running = false;
}

double ZStopwatch::NowMs() const
{
    return m_frequency > 0 ? double(m_clock.GetCounter()) / double(m_frequency) * 1000.0 : 0.0;
}

double ZStopwatch::ElapsedMs() const
{
    // A clock without a usable frequency gives 0 instead of a division by zero.
    if (m_frequency <= 0)
        return 0.0;
    const qint64 end = m_running ? m_clock.GetCounter() : m_stopCount;
    // With a frequency of 1000000, a start of 5000 and an end of 17000, this is 12000 / 1000000 *
    // 1000 = 12 ms.
    return double(end - m_startCount) / double(m_frequency) * 1000.0;
}

QString ZStopwatch::Report(bool withTimeOfDay, bool withParentheses) const
{
    const QString now = withTimeOfDay ? QString::number(NowMs(), 'f', 1) : QString();
    const double elapsed = ElapsedMs();
    QString text;
    if (elapsed > m_thresholdMs)
        text = (withParentheses ? QStringLiteral("%1(MS)") : QStringLiteral("%1MS"))
                   .arg(QString::number(elapsed, 'f', 0));
    else
        text = (withParentheses ? QStringLiteral("LESS THAN TOI: %1(MS)")
                                : QStringLiteral("LESS THAN TOI: %1MS"))
                   .arg(QString::number(m_thresholdMs, 'f', 0));
    if (m_name.isEmpty())
        return text;
    return now + m_name + QLatin1Char(' ') + text;
}
