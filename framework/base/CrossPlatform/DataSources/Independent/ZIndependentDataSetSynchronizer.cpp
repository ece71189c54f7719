/*
 * Brings a column's own data sets into line with its associations. Synchronize collects the wanted
 * ids by group and run, deletes own data sets that are not among them, creates or updates the
 * wanted ones and then refills what is there. CreateOrUpdate looks at the sources to choose
 * between interval stores and explicit ones, and Refill fetches the samples through the column's
 * UpdateDataSet. The order matters: refilling writes into the stores that CreateOrUpdate has put
 * in place, and the value tolerance is derived from them in between.
 */
#include "DataSources/Independent/ZIndependentDataSetSynchronizer.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Independent/DataSetCache.h"
#include "DataSources/Independent/ZIndependentMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QDebug>
#include <algorithm>
#include <cfloat>
#include <cmath>

int32_t ZIndependentDataSetSynchronizer::RunOf(const ZDataSet& dataSet)
{
    return int32_t(dataSet.GetDataGroupNumber());
}

bool ZIndependentDataSetSynchronizer::IsSnapshotGroup(int32_t group)
{
    return group == 8 || group == 9 || group == 11;
}

void ZIndependentDataSetSynchronizer::Synchronize()
{
    // While the update is held, a batch of association changes costs no rebuild;
    // EndAssociationUpdate runs this once at the end. With no associations the own data sets stay
    // as they are.
    if (m_column.m_associationUpdateHeld || m_column.IsTearingDown() || m_column.m_associations.empty())
        return;
    QMap<int32_t, QMap<int32_t, QUuid>> wanted;
    QMap<QUuid, QString> names;
    // An inactive column leaves the map empty, so the deletion pass below drops its listed data
    // sets, the standing one included.
    if (!m_column.m_inactive) {
        for (const auto& association : m_column.m_associations) {
            // An association without a data set id stands for the ids its source lists; one with
            // an id stands for that data set alone.
            const QList<QUuid> ids = association->GetDataSetId().isNull()
                                         ? association->GetDataSetIds(5)
                                         : QList<QUuid>{association->GetDataSetId()};
            for (const QUuid& id : ids) {
                ZDataSet* dataSet = association->GetDataSetById(id);
                if (!dataSet)
                    continue;
                QMap<int32_t, QUuid>& runs = wanted[dataSet->GetDataGroup()];
                // The first association to bring a group and run wins; another id for the same
                // pair is ignored here.
                if (!runs.contains(RunOf(*dataSet)))
                    runs.insert(RunOf(*dataSet), id);
                if (IsSnapshotGroup(dataSet->GetDataGroup()))
                    names.insert(id, dataSet->GetName());
            }
        }
        // A column with a parent gets its standing data set under group 1, unless a source already
        // supplies that run there.
        if (m_column.m_parent && !m_column.m_standingDataSetId.isNull() &&
            !wanted[1].contains(m_column.m_standingRunNumber))
            wanted[1].insert(m_column.m_standingRunNumber, m_column.m_standingDataSetId);
    }
    for (const QUuid& id : m_column.ListDataSetIDs(13)) {
        ZDataSet* dataSet = m_column.GetDataSet(id);
        if (!dataSet)
            continue;
        // While the column is active its standing run survives even if it is not in the map, as
        // can happen without a parent.
        if (RunOf(*dataSet) == m_column.m_standingRunNumber && !m_column.m_inactive)
            continue;
        // A missing group or run yields a null id, which does not match, so the data set goes. So
        // does one whose run is now claimed by another id.
        if (wanted.value(dataSet->GetDataGroup()).value(RunOf(*dataSet)) == id)
            continue;
        // The buffer was built on this data set, so it goes first.
        m_column.DropWorkBuffer(id);
        m_column.DeleteDataSet(id, m_column.IsPrimary());
    }
    for (auto group = wanted.cbegin(); group != wanted.cend(); ++group) {
        for (auto run = group->cbegin(); run != group->cend(); ++run)
            CreateOrUpdate(run.value(), group.key(), run.key(), names.value(run.value()), false);
    }
    // Taken after the creation pass, because it reads the spacing of the own data sets. Periods of
    // 0.001 leave the finest at 1e-8 and the tolerance at 1e-9; an evenly spaced period of 5e-9
    // gives 5e-10.
    m_column.m_valueTolerance = GetFinestSamplePeriod() / 10.0;
    for (const QUuid& id : m_column.ListDataSetIDs(13))
        Refill(id);
}

// The sources are scanned for a storage decision, then stores are made where needed, and last the
// data set is created or updated. The first replay, uneven or not hardware-timed source settles on
// explicit storage. A new data set has no samples until Refill runs.
void ZIndependentDataSetSynchronizer::CreateOrUpdate(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                                     const QString& name, bool restart)
{
    if (m_column.m_associations.empty())
        return;
    enum class Storage
    {
        None,
        Uniform,
        Explicit
    } decision = Storage::None;
    double period = 0.0;
    bool modeReplay = false;
    QDateTime earliest;
    bool decided = false;
    for (const auto& association : m_column.m_associations) {
        association->SetForwardEveryChange(m_column.m_forwardEveryChange);
        if (decided)
            continue;
        for (const QUuid& candidate : m_column.CandidateIds(*association, id)) {
            ZDataSet* dataSet = association->GetDataSetById(candidate);
            if (!dataSet || dataSet->GetIndependentVariableType() != m_column.GetValueType())
                continue;
            bool explicitByKind = false;
            if (dataSet->GetSamplingMode() == ZIndependentMeasurement::ReplayMode) {
                modeReplay = true;
                explicitByKind = true;
            } else if (dataSet->HasUniformIndependentSpacing()) {
                if (id == m_column.m_standingDataSetId && dataSet->GetStartTime().isValid() &&
                    (!earliest.isValid() || dataSet->GetStartTime() < earliest))
                    earliest = dataSet->GetStartTime();
                const double p = dataSet->GetIndependentSpacing();
                IDataSetContainer* owner = dataSet->GetOwner();
                const bool hardwareTimed = owner && owner->GetContainerHardwareFlag(candidate);
                // A period must fit the finest one so far. With 0.1 and then 0.02 the quotient is
                // 5 and the period becomes 0.02; with 0.1 and then 0.03 it rounds to 3, 0.09 does
                // not match 0.1, and storage turns explicit. Comparing with the finest is enough,
                // as multiples of it are also multiples of a finer period that divides it.
                if (!hardwareTimed || (decision == Storage::Uniform && !IsWholeMultiple(p, period))) {
                    decision = Storage::Explicit;
                    period = 0.0;
                    decided = true;
                    break;
                }
                if (period == 0.0 || period > p) {
                    decision = Storage::Uniform;
                    period = p;
                }
            } else {
                explicitByKind = true;
            }
            if (!explicitByKind)
                continue;
            decision = Storage::Explicit;
            decided = true;
            ZData::IDataMeasurement* firstSource = m_column.m_associations.front()->GetSource();
            const bool firstIsParent =
                m_column.m_parent && firstSource == m_column.m_parent->GetIDataMeasurement();
            if (modeReplay && !firstIsParent) {
                // The run's data set with the smallest run value alone forwards every change.
                for (const auto& each : m_column.m_associations)
                    each->SetForwardEveryChange(false);
                double smallest = DBL_MAX;
                ZDataAssociation* chosen = nullptr;
                for (const auto& each : m_column.m_associations) {
                    for (const QUuid& eachId : m_column.CandidateIds(*each, id)) {
                        ZDataSet* run = each->GetDataSetById(eachId);
                        if (!run || run->GetSamplingMode() != ZIndependentMeasurement::ReplayMode)
                            continue;
                        // A run without an owner counts as 0.0. The strict comparison below lets
                        // the earlier association keep its place on a tie.
                        const double value =
                            run->GetOwner() ? run->GetOwner()->GetContainerRunParameter(eachId) : 0.0;
                        if (value < smallest) {
                            if (chosen)
                                chosen->SetForwardEveryChange(false);
                            each->SetForwardEveryChange(true);
                            chosen = each.get();
                            smallest = value;
                            break;
                        }
                    }
                }
            }
            break;
        }
    }
    // No usable source: existing stores, samples and m_samplePeriod stay untouched.
    if (decision == Storage::None)
        return;

    ZDataSet* existing = m_column.GetDataSet(id);
    std::unique_ptr<IDataStorage> independent;
    std::unique_ptr<IDataStorage> dependent;
    if (decision == Storage::Uniform) {
        m_column.m_samplePeriod = period;
        // Interval stores that already have this period are kept; both pointers then stay null and
        // the replacement further down is skipped.
        if (!existing || !existing->HasUniformDependentSpacing() ||
            !ZIndependentMeasurement::NearlyEqual(existing->GetDependentSpacing(), period,
                                                  ZIndependentMeasurement::IndependentTolerance)) {
            independent = ZDataStorageFactory::CreateIntervalCache(period);
            dependent = ZDataStorageFactory::CreateIntervalCache(period);
        }
    } else {
        m_column.m_samplePeriod = 0.0;
        // Restart leaves an existing data set its stores, so a collection that starts does not
        // lose them. Otherwise new explicit stores are made even if the old ones were explicit
        // too.
        if (!existing || !restart) {
            uint32_t capacity = 0;
            double smallestPeriod = 0.0;
            for (const auto& association : m_column.m_associations) {
                for (const QUuid& candidate : m_column.CandidateIds(*association, id)) {
                    ZDataSet* dataSet = association->GetDataSetById(candidate);
                    if (!dataSet)
                        continue;
                    // The largest source count, not the sum, sets the initial size. Without
                    // samples the smallest period decides: 0.01 gives 2.0 / 0.01 = 200, before the
                    // cap.
                    capacity = std::max(capacity, dataSet->GetFullDataCount());
                    if (dataSet->HasUniformIndependentSpacing() && dataSet->GetIndependentSpacing() > 0.0 &&
                        (smallestPeriod == 0.0 || dataSet->GetIndependentSpacing() < smallestPeriod))
                        smallestPeriod = dataSet->GetIndependentSpacing();
                }
            }
            // Two seconds of samples, never more than the cap (a tiny period
            // would overflow the count).
            if (capacity == 0 && smallestPeriod > 0.0)
                capacity = uint32_t(
                    std::min(2.0 / smallestPeriod, double(ZIndependentMeasurement::MaximumInitialCapacity)));
            const int kind = ZDataStorageFactory::NumericKind;
            independent = ZDataStorageFactory::CreateDataCache(kind, capacity, 1e-8 / 10, false, false);
            dependent = ZDataStorageFactory::CreateDataCache(kind, capacity, 1e-8 / 10, false, false);
        }
    }
    // Without a dependent store the independent one is given up too, so testing the independent
    // one is enough from here on.
    if (independent && !dependent)
        independent.reset();

    std::unique_ptr<ZDataSet> created;
    ZDataSet* dataSet = existing;
    if (!existing) {
        if (!independent) {
            qWarning() << "ZIndependentMeasurement: no storage for the data set" << id << "of"
                       << m_column.GetEUID();
            return;
        }
        created = std::make_unique<ZDataSet>(
            id, uint32_t(runNumber), dataGroup, true,
            ZData::IIndependentMeasurement::ValueTypeOfKind(m_column.m_independentKind),
            std::move(independent), std::move(dependent), &m_column);
        dataSet = created.get();
        m_column.DataSetCreated(dataSet, runNumber);
        if (!name.isEmpty())
            dataSet->SetName(name);
    } else {
        // The dependent store comes first here, the reverse of the constructor's order.
        if (independent)
            existing->ReplaceReceivingStores(std::move(dependent), std::move(independent));
        auto buffer = m_column.m_workBuffers.find(id);
        if (buffer != m_column.m_workBuffers.end())
            buffer->second->Reset();
    }
    if (m_column.m_parent) {
        ZDataSet* parentSet = m_column.m_parent->GetDataSet(id);
        if (parentSet && parentSet->GetSymbol())
            dataSet->SetSymbol(*parentSet->GetSymbol());
    }
    if (id == m_column.m_standingDataSetId && earliest.isValid())
        dataSet->SetStartTime(earliest);
    // A data set made while the repository is collecting has to join in: it goes live, and the one
    // whose id is the running run's becomes the recording data set.
    if (m_column.m_parent) {
        ZDataRepository* repository = ZDataRepository::Instance();
        if (repository && repository->IsCollecting()) {
            dataSet->SetLive(true);
            if (repository->GetCollectionState().runId == id)
                m_column.SetRecordingDataSetPointer(dataSet);
        }
    }
    // Handed over last, once stores, name, symbol, start time and live flag are in place.
    if (created)
        m_column.AddDataSet(std::move(created));
}

void ZIndependentDataSetSynchronizer::Refill(const QUuid& id)
{
    // CreateOrUpdate may have made nothing, so a missing data set is accepted and callers can
    // refill without asking.
    ZDataSet* dataSet = m_column.GetDataSet(id);
    if (!dataSet)
        return;
    // The rebuild replaces whatever the work buffer held.
    auto buffer = m_column.m_workBuffers.find(id);
    if (buffer != m_column.m_workBuffers.end())
        buffer->second->Discard();
    dataSet->ClearAllData(true);
    m_column.UpdateDataSet(dataSet, ZDataValue());
}

bool ZIndependentDataSetSynchronizer::IsWholeMultiple(double a, double b)
{
    // Also lets two zero periods pass; past this line a zero or negative period fails.
    if (a == b)
        return true;
    const double larger = std::max(a, b);
    const double smaller = std::min(a, b);
    if (!(smaller > 0.0) || !std::isfinite(larger))
        return false;
    // The nearest whole quotient: 0.3 / 0.1 is 2.9999999999999996 in doubles.
    const double quotient = std::round(larger / smaller);
    // The product is compared, not the quotient: 3 * 0.1 is 0.30000000000000004 and should still
    // count as 0.3. For 1.0 and 0.3 the quotient rounds to 3, and 0.9 is held against 1.0.
    return ZIndependentMeasurement::NearlyEqual(quotient * smaller, larger,
                                                ZIndependentMeasurement::IndependentTolerance);
}

double ZIndependentDataSetSynchronizer::GetFinestSamplePeriod() const
{
    double finest = 1e-8;
    for (const QUuid& id : m_column.ListDataSetIDs(13)) {
        if (!m_column.m_parent && id == m_column.m_standingDataSetId)
            continue;
        ZDataSet* dataSet = m_column.GetDataSet(id);
        if (!dataSet)
            continue;
        if (!dataSet->HasUniformIndependentSpacing())
            return 1e-8;
        const double period = dataSet->GetIndependentSpacing();
        // The second test, at the epsilon of a double, keeps a mere rounding difference from
        // replacing the value.
        if (period < finest && !ZIndependentMeasurement::NearlyEqual(period, finest, 2.220446049250313e-16))
            finest = period;
    }
    return finest;
}
