#pragma once

#include "Game/KNScoreRules.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimerEvent;

// Waits after a run for its score. The last rows of a run reach the score's
// calculation only when its bundle lines them up, a moment after they are
// stored: until the calculation and the recording are idle and the score
// has caught up with the run (KNScoreRules::IsScoreCaughtUp) the score is
// that of an earlier row. Polls on a coarse timer; once the score is there
// the poll stops and hands the run to its receiver. It gives up (with a
// warning, handing nothing) after its limit, and at once when the run has
// no score data set. GUI thread.
class KNScorePoll : public QObject
{
    Q_OBJECT

public:
    using Receiver = std::function<void(const KNScoreRules::FinishedRun& finished)>;
    static constexpr int kDefaultLimitMs = 30000;

    explicit KNScorePoll(Receiver scored, QObject* parent = nullptr);
    ~KNScorePoll() override;
    KNScorePoll(const KNScorePoll&) = delete;
    KNScorePoll& operator=(const KNScorePoll&) = delete;

    // Polls for the run's score; a poll under way is given up.
    void Start(const KNScoreRules::FinishedRun& finished);
    void Stop();
    bool IsPolling() const { return m_timerId != -1; }
    // How long the poll waits for a calculation before it gives up.
    void SetLimit(int milliseconds) { m_limitMs = milliseconds; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Receiver m_scored;
    int m_timerId = -1;
    int m_limitMs = kDefaultLimitMs;
    QElapsedTimer m_clock;
    KNScoreRules::FinishedRun m_finished;
};
