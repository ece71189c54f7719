/*
 * Checks a finished run on a repeating timer until its score has settled, then calls the receiver
 * once. Start copies the run and restarts the clock; each tick then gives up, waits for the next
 * tick or delivers. The timer id doubles as the state, with -1 meaning that no poll is under way.
 */
#include "Game/KNScorePoll.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <QDebug>
#include <QTimerEvent>

namespace {

constexpr int kPolledRunGroup = 1;

// The run's data set of the score column, or null.
ZData::IDataInfo* ScoreDataSet(const QUuid& scoreId, int run)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    auto* score = repository && !scoreId.isNull()
                      ? dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(scoreId))
                      : nullptr;
    return score && run > 0 ? score->FindDataSetInfo(kPolledRunGroup, run) : nullptr;
}

} // namespace

KNScorePoll::KNScorePoll(Receiver scored, QObject* parent) : QObject(parent), m_scored(std::move(scored)) {}

KNScorePoll::~KNScorePoll()
{
    Stop();
}

void KNScorePoll::Start(const KNScoreRules::FinishedRun& finished)
{
    // Without this an earlier timer would keep firing after its id is overwritten below.
    Stop();
    m_finished = finished;
    m_clock.start();
    m_timerId = startTimer(1, Qt::CoarseTimer);
}

void KNScorePoll::Stop()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
}

void KNScorePoll::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || m_timerId == -1) {
        QObject::timerEvent(event);
        return;
    }
    ZData::IDataInfo* score = ScoreDataSet(m_finished.scoreId, m_finished.run);
    if (!score) {
        qWarning().noquote() << QStringLiteral("Run %1 has no score column; no high score").arg(m_finished.run);
        Stop();
        return;
    }
    if (score->IsCalculationPending() || score->IsRecordingPending() ||
        !KNScoreRules::IsScoreCaughtUp(m_finished)) {
        // The limit is looked at only while the score is not ready, so a score found ready on a
        // late tick is still delivered.
        if (m_clock.elapsed() > m_limitMs) {
            qWarning().noquote() << QStringLiteral(
                                        "The score of run %1 was not calculated within %2 ms; no high score")
                                        .arg(m_finished.run)
                                        .arg(m_limitMs);
            Stop();
        }
        return;
    }
    Stop();
    // The poll is stopped and the run copied before the call, so the receiver may call Start
    // again: that overwrites m_finished, but not the run it was handed.
    const KNScoreRules::FinishedRun finished = m_finished;
    if (m_scored)
        m_scored(finished);
}
