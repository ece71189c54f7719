/*
 * Paints the seconds left before a waiting run starts, as a number over a turning pie.
 * HandleStateChange reads the start threshold once at arming, shows the item and starts the timer.
 * Ticks only ask for a repaint; paint then fetches the current time afresh and lets Face turn it
 * into a number and an angle. Since no ticks are counted, a late or lost one delays a repaint but
 * cannot make the number drift.
 */
#include "Display/KNCountDownClock.h"

#include "Display/KNExperimentCountDownSource.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Plot/ZTextElement.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

KNCountDownClock::KNCountDownClock(std::unique_ptr<ICountDownSource> source)
    : QGraphicsWidget(nullptr), m_source(std::move(source))
{
    // From here on m_source is not null, which HandleStateChange and paint rely on when they
    // dereference it unchecked.
    if (!m_source)
        m_source = std::make_unique<KNExperimentCountDownSource>();
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
        control->StateChanged.AddHandler(MakeDelegate(this, &KNCountDownClock::OnExperimentStateChanged));
        m_subscribed = true;
    }
    m_text = new ZTextElement(QStringLiteral("0"), this);
    m_text->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_text->update();
    // The clock paints the number itself, in the element's rectangle.
    m_text->hide();
    hide();
}

KNCountDownClock::~KNCountDownClock()
{
    if (m_subscribed) {
        if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
            control->StateChanged.RemoveHandler(
                MakeDelegate(this, &KNCountDownClock::OnExperimentStateChanged));
    }
}

void KNCountDownClock::OnExperimentStateChanged(ExperimentControls::IExperimentControl&,
                                                ExperimentControls::ZExperimentControlEventArgs& args)
{
    HandleStateChange(args.GetOldState(), args.GetNewState());
}

void KNCountDownClock::HandleStateChange(int oldState, int newState)
{
    if (newState == ExperimentControls::WaitingForStart && oldState == ExperimentControls::Stopped) {
        m_countDownStart = m_source->GetStartThreshold();
        show();
        // The check for -1 keeps a repeated arming from starting a second timer whose id would
        // overwrite the first, which then could not be killed.
        if (m_timerEnabled && m_timerId == -1)
            m_timerId = startTimer(100, Qt::CoarseTimer);
        update();
        return;
    }
    hide();
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
}

void KNCountDownClock::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        update();
    else
        QGraphicsWidget::timerEvent(event);
}

void KNCountDownClock::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    const QSizeF size = event->newSize();
    const double inset = 0.1 * size.width();
    // The inset comes from the width alone, so a flat clock can get a negative height: 200 x 20
    // gives an inset of 20 and a height of -20, which normalized() turns into the rectangle from y
    // = 0 to y = 20.
    m_text->setGeometry(QRectF(QPointF(inset, inset), size - QSizeF(2 * inset, 2 * inset)).normalized());
}

bool KNCountDownClock::Face(double t, double c, int& number, int& spanSixteenths)
{
    // A source without a value gives NaN, which must be caught before the cast to an integer
    // below.
    if (!std::isfinite(t) || !std::isfinite(c))
        return false;
    // Beyond a few days of waiting the arithmetic below would overflow.
    if (std::abs(t) > 1e6)
        return false;
    const qint64 m = qint64(t * 1000);
    const qint64 s = m / 1000;
    const qint64 f = m - 1000 * s;
    // For t = -2.5 and c = -3, s is -2 and f is -500: 3 does not exceed 3, so the number is 3 and
    // the span -2880, half a turn clockwise. At t = -3 the sum is 4 and nothing is drawn yet.
    if (double(std::llabs(s) + 1) > std::abs(c))
        return false;
    number = int(1 - s);
    spanSixteenths = int((f + 1000) * -0.36 * 16);
    return true;
}

void KNCountDownClock::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    int number = 0;
    int span = 0;
    const QRectF r = rect();
    if (r.isEmpty() || !Face(m_source->GetCurrentTime(), m_countDownStart, number, span))
        return;
    const double w = r.width();
    const double h = r.height();
    painter->save();
    painter->setOpacity(0.45);
    painter->setClipRect(r);
    painter->setPen(Qt::lightGray);
    painter->setBrush(Qt::lightGray);
    painter->drawRect(r);
    painter->setBrush(Qt::darkGray);
    painter->setPen(Qt::red);
    // 1440 sixteenths are 90 degrees, twelve o'clock, and a negative span runs clockwise. The
    // ellipse reaches 50 units past each side; the clip set above cuts it back.
    painter->drawPie(r.adjusted(-50, -50, 50, 50), 1440, span);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    painter->drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    painter->setPen(Qt::white);
    painter->drawEllipse(r.adjusted(0.1 * w, 0.1 * w, -0.1 * w, -0.1 * w));
    painter->drawEllipse(r.adjusted(0.15 * w, 0.15 * w, -0.15 * w, -0.15 * w));
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    painter->setFont(font());
    painter->drawText(m_text->geometry(), Qt::AlignHCenter | Qt::AlignVCenter, QString::number(number));
    painter->restore();
}
