/*
 * Decides whether a finished run may enter the high scores and keeps the score formulas reading
 * the right columns. The first half consists of checks that compare how many values a run
 * measured, its target holds and its score has, with -1 standing for missing data. The second half
 * tracks, in the two bound ids, which measurement columns the formulas read now. ReadConfiguration
 * sets these ids, and SetBoundMeasurements corrects them when the formulas read something else.
 * The two Bind methods replace from the bound id to a new one, so a bound id that does not match
 * the formulas would make them replace the wrong column.
 */
#include "Game/KNScoreRules.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Game/KNHighScoreBook.h"
#include "Game/KNPlayers.h"
#include "Game/KNProfileSet.h"
#include "Game/KNScoreFormulaReads.h"

#include <QDomElement>

#include <algorithm>
#include <utility>

namespace {

constexpr int kScoredRunGroup = 1;
constexpr int kTargetGroup = 2;

ZData::IDataMeasurement* ScoredMeasurement(const QUuid& id)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    return repository && !id.isNull()
               ? dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(id))
               : nullptr;
}

// The run's data set of the source, or null.
ZData::IDataInfo* ScoredRunDataSet(const QUuid& sourceId, int run)
{
    ZData::IDataMeasurement* source = ScoredMeasurement(sourceId);
    return source && run > 0 ? source->FindDataSetInfo(kScoredRunGroup, run) : nullptr;
}

// The number of values of a data set; -1 without one.
qint64 ValueCount(ZData::IDataInfo* dataSet)
{
    ZData::IDataRead* read = dataSet ? dataSet->GetDataRead() : nullptr;
    return read ? qint64(read->GetDataCount()) : -1;
}

// The number of values of the target's latest entered data set; -1 without
// one.
qint64 TargetCount(const QUuid& targetId)
{
    ZData::IDataMeasurement* target = ScoredMeasurement(targetId);
    // An unknown target and one without a readable data set both give -1, so callers need a single
    // test for "no target".
    return target ? ValueCount(target->GetDataSetInfo(target->GetLatestDataSetID(kTargetGroup))) : -1;
}

// A run of measured values is complete against a target of wanted values:
// the sample at the stop edge may fall on either side of it.
bool IsComplete(qint64 measured, qint64 wanted)
{
    // One value may be missing: against 100 wanted values 99 are complete (99 + 1 >= 100) and 98
    // are not. Both counts must be above 0, so missing data, counted as -1, is not complete.
    return measured > 0 && wanted > 0 && measured + 1 >= wanted;
}

} // namespace

void KNScoreRules::ReadConfiguration(const QDomElement& root)
{
    const auto id = [](const QDomElement& element, const QString& name) {
        return QUuid(element.attribute(name));
    };
    const QDomElement position = root.firstChildElement(QStringLiteral("PositionScore"));
    m_positionScoreId = id(position, QStringLiteral("PositionScoreID"));
    m_initialPositionId = id(position, QStringLiteral("InitialPositionID"));
    m_initialPositionUed = id(position, QStringLiteral("InitialPositionUED"));
    const QDomElement velocity = root.firstChildElement(QStringLiteral("VelocityScore"));
    m_velocityScoreId = id(velocity, QStringLiteral("VelocityScoreID"));
    m_initialVelocityId = id(velocity, QStringLiteral("InitialVelocityID"));
    m_initialVelocityUed = id(velocity, QStringLiteral("InitialVelocityUED"));
    // The document's formulas read the reference sensor's columns.
    m_boundPositionId = m_initialPositionId;
    m_boundVelocityId = m_initialVelocityId;
}

// ---- the rules over a run's data ----

bool KNScoreRules::IsScoreCaughtUp(const FinishedRun& finished)
{
    const qint64 scored = ValueCount(ScoredRunDataSet(finished.scoreId, finished.run));
    const qint64 measured = ValueCount(ScoredRunDataSet(finished.profile.DependentAxisId, finished.run));
    // The score needs no more values than the shorter of run and target: with 120 measured and 100
    // wanted, 100 scored values are enough. If the measured data or the target is missing, the
    // minimum is -1 and the test passes at once, so a poll does not wait for values that cannot be
    // compared.
    return scored >= std::min(measured, TargetCount(finished.profile.UedId));
}

bool KNScoreRules::IsRunComplete(int run, const QUuid& measurementId, const QUuid& targetId)
{
    return IsComplete(ValueCount(ScoredRunDataSet(measurementId, run)), TargetCount(targetId));
}

// Not the plain opposite of IsRunComplete: without target values both return false, as there is no
// length to fall short of. With 100 wanted, 98 measured values are cut short and 99 are not; a run
// without a data set counts as -1 and is cut short.
bool KNScoreRules::IsRunCutShort(int run, const QUuid& measurementId, const QUuid& targetId)
{
    const qint64 wanted = TargetCount(targetId);
    if (wanted <= 0)
        return false;
    return ValueCount(ScoredRunDataSet(measurementId, run)) + 1 < wanted;
}

bool KNScoreRules::CountsForHighScores(const FinishedRun& finished)
{
    return WhyNotCounted(finished).isEmpty();
}

// An empty text means the run counts, and CountsForHighScores relies on that, so the decision and
// its explanation cannot drift apart. Each reason returned here must therefore be non-empty.
QString KNScoreRules::WhyNotCounted(const FinishedRun& finished)
{
    if (!finished.endedByStop)
        return QStringLiteral("run %1 was stopped before its end").arg(finished.run);
    // Even a run that ended by its stop condition can be too short for the target, so the counts
    // are compared as well. A count of -1 in the message means that the data was not found.
    const qint64 measured = ValueCount(ScoredRunDataSet(finished.profile.DependentAxisId, finished.run));
    const qint64 wanted = TargetCount(finished.profile.UedId);
    if (IsComplete(measured, wanted))
        return {};
    return QStringLiteral("run %1 measured %2 of the target's %3 points").arg(finished.run).arg(measured).arg(wanted);
}

double KNScoreRules::ReadScore(int run, const QUuid& scoreId)
{
    ZData::IDataInfo* dataSet = ScoredRunDataSet(scoreId, run);
    ZData::IDataRead* read = dataSet ? dataSet->GetDataRead() : nullptr;
    const uint32_t count = read ? read->GetDataCount() : 0;
    ZDataValue value;
    // The score of a run is the last value of its column. The test for 0 comes first because it
    // also covers a missing reader, and because count - 1 would wrap round to 4294967295. The
    // result 0.0 stands both for a score of zero and for one that could not be read.
    if (count == 0 || read->GetDataAtIndex(count - 1, value) != ZData::DataError::NoError)
        return 0.0;
    return value.ToDouble();
}

bool KNScoreRules::AddHighScore(KNHighScoreBook& book, int run, const QString& name, const QUuid& userId,
                                const QUuid& measurementId, const QUuid& targetId, const QUuid& scoreId)
{
    const QString unknown = KNPlayers::UnknownName();
    // Runs of the unknown player are not entered. How the run ended is not looked at here; that
    // check is in CountsForHighScores.
    if (name == unknown || !IsRunComplete(run, measurementId, targetId))
        return false;
    return book.Add(measurementId, targetId, name, userId, ReadScore(run, scoreId), unknown);
}

// ---- the columns the formulas read ----

QUuid KNScoreRules::BoundTarget(bool position, const KNProfileSet& current) const
{
    const int index = current.GetCurrentIndex();
    const KNProfile profile = position ? current.PositionProfileAt(index) : current.VelocityProfileAt(index);
    // The index has to be valid in both lists, the same condition under which KNProfileSet changes
    // its profile. At index 2 with three position and two velocity profiles, both kinds therefore
    // fall back to their initial target.
    if (!profile.UedId.isNull() && index >= 0 && index < int(current.GetPositionProfiles().size()) &&
        index < int(current.GetVelocityProfiles().size()))
        return profile.UedId;
    return position ? m_initialPositionUed : m_initialVelocityUed;
}

// Asks the formula itself first: a target from the profiles, then the initial target. Only when it
// reads neither is the target derived from the current index, which may differ from what the
// formula holds.
QUuid KNScoreRules::FormulaTarget(bool position, const KNProfileSet& current) const
{
    const KNScoreFormulaReads reads(ScoreSourceId(position));
    const QUuid read =
        reads.TargetAmong(position ? current.GetPositionProfiles() : current.GetVelocityProfiles());
    if (!read.isNull())
        return read;
    const QUuid reference = position ? m_initialPositionUed : m_initialVelocityUed;
    return reads.Reads(reference) ? reference : BoundTarget(position, current);
}

QUuid KNScoreRules::FormulaMeasurement(bool position, const std::vector<KNProfileSet>& sets,
                                       const QList<QUuid>& movedColumns) const
{
    const KNScoreFormulaReads reads(ScoreSourceId(position));
    // The reference column must stay first: it is preferred when the formula reads several of
    // these columns, and it is the answer when the formula reads none.
    std::vector<QUuid> columns{position ? m_initialPositionId : m_initialVelocityId};
    for (const KNProfileSet& set : sets)
        columns.push_back(position ? set.GetPositionId() : set.GetVelocityId());
    // Columns given by the caller are candidates too, since a formula may read a column that no
    // set lists.
    for (const QUuid& moved : movedColumns)
        columns.push_back(moved);
    const QUuid read = reads.FirstReadOf(columns);
    return read.isNull() ? columns.front() : read;
}

// Only records what the formulas already read; no data source is replaced.
void KNScoreRules::SetBoundMeasurements(const QUuid& position, const QUuid& velocity)
{
    m_boundPositionId = position;
    m_boundVelocityId = velocity;
}

void KNScoreRules::BindMeasurements(const KNProfileSet& current)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    const QUuid position = current.GetPositionId();
    const QUuid velocity = current.GetVelocityId();
    // A set whose sensor was not found has null ids; the formulas then keep the column they read.
    // An unchanged id needs no replacement.
    if (!position.isNull() && position != m_boundPositionId) {
        repository->ReplaceDataSource(m_boundPositionId, position, false);
        // Updated straight after the replacement, so the next one starts from the column the
        // formulas read now.
        m_boundPositionId = position;
    }
    if (!velocity.isNull() && velocity != m_boundVelocityId) {
        repository->ReplaceDataSource(m_boundVelocityId, velocity, false);
        m_boundVelocityId = velocity;
    }
}

void KNScoreRules::BindReferenceMeasurements()
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    // The bound ids are held by pointer so that the loop can write the new id back into the
    // members.
    const std::pair<QUuid*, QUuid> kinds[] = {{&m_boundPositionId, m_initialPositionId},
                                              {&m_boundVelocityId, m_initialVelocityId}};
    for (const auto& [bound, reference] : kinds) {
        // Both columns must exist in the repository; otherwise this kind stays bound as it is, and
        // the other kind is still handled.
        if (reference.isNull() || *bound == reference || !repository->FindDataSource(*bound) ||
            !repository->FindDataSource(reference))
            continue;
        // The replacement needs the old bound id, so it comes before the assignment.
        repository->ReplaceDataSource(*bound, reference, false);
        *bound = reference;
    }
}
