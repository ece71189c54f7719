/*
 * Records a run's settings in ZDataParameterManager. RunIdFor supplies the id, reusing that of an
 * existing run number, Write stores the run under it, and WriteTime adds single times. Without a
 * manager or with a null id nothing is written.
 */
#include "DataStore/Repository/ZRunParameterWriter.h"

#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "HardwareInterfaces/ISensor.h"

#include <QDateTime>
#include <QVariantMap>

namespace {

QVariantMap SamplePeriodsOf(const std::vector<Zuzer::ISensor*>& sensors)
{
    QVariantMap rates;
    for (Zuzer::ISensor* sensor : sensors) {
        // Null and rate-excluded sensors get no entry; if two share an EUID, the later one's
        // period replaces the earlier.
        if (sensor && !sensor->IsRateExcluded())
            rates.insert(sensor->GetEUID().toString(), sensor->GetSamplePeriod(true));
    }
    return rates;
}

} // namespace

QUuid ZRunParameterWriter::RunIdFor(int runNumber) const
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // The sign is tested before the cast, since -1 would turn into 4294967295.
    if (manager && runNumber >= 0 && manager->RunNumberExists(uint32_t(runNumber)))
        return manager->GetParameterSetId(uint32_t(runNumber));
    return ZExperimentUIDManager::Instance().CreateUID();
}

void ZRunParameterWriter::Write(const std::vector<Zuzer::ISensor*>& sensors, const QUuid& runId,
                                int runNumber, const QString& runName, int samplingMode) const
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || runId.isNull())
        return;
    namespace Ids = ZData::RunParameterIds;
    bool existing = false;
    if (runNumber >= 0 && manager->RunNumberExists(uint32_t(runNumber))) {
        const QUuid current = manager->GetParameterSetId(uint32_t(runNumber));
        if (current == runId)
            existing = true;
        else
            manager->RemoveParameterSet(current, false);
    }
    if (!existing) {
        manager->AddParameterSet(runId);
        manager->SetParameterValue(runId, Ids::RunNumber, QVariant::fromValue(uint32_t(runNumber)), true);
        manager->SetParameterValue(runId, Ids::RunName, runName, true);
    }
    // Written for existing sets too, whereas runName is stored only for a new set; rewriting a run
    // keeps its name.
    manager->SetParameterValue(runId, Ids::SamplingMode, samplingMode, true);
    manager->SetParameterValue(runId, Ids::SampleRates, SamplePeriodsOf(sensors), true);
}

void ZRunParameterWriter::WriteTime(const QUuid& runId, const QUuid& parameterId, const QDateTime& time) const
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (manager && !runId.isNull())
        manager->SetParameterValue(runId, parameterId, time, true);
}
