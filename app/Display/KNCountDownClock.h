#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QGraphicsWidget>

#include <memory>

class ICountDownSource;
class ZTextElement;

namespace ExperimentControls {
class IExperimentControl;
class ZExperimentControlEventArgs;
} // namespace ExperimentControls

// The film-leader count-down over the graph while an armed run waits for its
// start condition: the seconds left (3, 2, 1) over a grey disc whose dark
// sector sweeps clockwise through each second. Shown from the arming of a
// run (stopped to waiting) until the next state change; repaints every
// 100 ms while shown. GUI thread only.
class KNCountDownClock : public QGraphicsWidget, public ZEventHandlerHost
{
    Q_OBJECT

public:
    // Reads the run through `source` (the experiment control's when null).
    explicit KNCountDownClock(std::unique_ptr<ICountDownSource> source = nullptr);
    ~KNCountDownClock() override;

    void OnExperimentStateChanged(ExperimentControls::IExperimentControl& sender,
                                  ExperimentControls::ZExperimentControlEventArgs& args);
    // The state change as the experiment control reports it (old, new state).
    void HandleStateChange(int oldState, int newState);

    void SetTimerEnabled(bool enabled) { m_timerEnabled = enabled; }
    bool IsTimerRunning() const { return m_timerId != -1; }
    double GetCountDownStart() const { return m_countDownStart; }
    ZTextElement* GetTextElement() const { return m_text; }

    // What the clock draws at time t (seconds) for a count-down start c:
    // the number, and the pie's span in sixteenths of a degree; false when
    // nothing is drawn (past the count-down, or t or c not finite).
    static bool Face(double t, double c, int& number, int& spanSixteenths);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    std::unique_ptr<ICountDownSource> m_source;
    ZTextElement* m_text = nullptr;
    double m_countDownStart = 0;
    int m_timerId = -1;
    bool m_timerEnabled = true;
    bool m_subscribed = false;
};
