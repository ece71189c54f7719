/*
 * Reads and writes run parameters through the shared parameter manager, and turns a changed run
 * name into the data set's NameChanged event. The run getters go through one helper and convert
 * the QVariant it returns. Between Follow and StopFollowing, the manager's change event reaches
 * OnParameterChanged, which filters it for this data set.
 */
#include "DataStore/DataSet/ZDataSetRunParameters.h"

#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"

namespace {

QVariant RunParameter(uint32_t run, const QUuid& parameter)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    QVariant value;
    // An unsuccessful read ends like a missing manager, in an invalid QVariant, which converts to
    // a null QString or QDateTime.
    if (manager && manager->GetRunParameterValue(value, run, parameter) == ZData::ParameterDone)
        return value;
    return QVariant();
}

} // namespace

ZDataSetRunParameters::ZDataSetRunParameters(ZData::IDataInfo& dataSet) : m_dataSet(dataSet) {}

void ZDataSetRunParameters::Follow()
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // The flag makes a repeated call return before a second AddHandler.
    if (!manager || m_following)
        return;
    manager->ParameterValueChanged.AddHandler(MakeDelegate(this, &ZDataSetRunParameters::OnParameterChanged));
    m_following = true;
}

void ZDataSetRunParameters::StopFollowing()
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || !m_following)
        return;
    manager->ParameterValueChanged.RemoveHandler(
        MakeDelegate(this, &ZDataSetRunParameters::OnParameterChanged));
    m_following = false;
}

void ZDataSetRunParameters::OnParameterChanged(ZData::IDataParameterControl&,
                                               ZData::ZDataParameterValueChangedEventArgs& args)
{
    // Group, set and parameter must all match, since the manager's event also reports changes that
    // concern other data sets.
    if (args.GetGroupId() != m_dataSet.GetDataGroup() || args.GetSetId() != m_dataSet.GetDataSetID() ||
        args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    ZData::ZDataSetNameChangedEventArgs nameArgs(args.GetNewValue().toString());
    m_dataSet.NameChanged.Raise(m_dataSet, nameArgs);
}

QString ZDataSetRunParameters::GetRunName(uint32_t run)
{
    return RunParameter(run, ZData::RunParameterIds::RunName).toString();
}

bool ZDataSetRunParameters::SetRunName(uint32_t run, const QString& name)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // The existence test comes before the write, so an unknown run number changes nothing.
    if (!manager || !manager->RunNumberExists(run))
        return false;
    manager->SetRunParameterValue(run, ZData::RunParameterIds::RunName, name);
    return true;
}

QDateTime ZDataSetRunParameters::GetRunTime(uint32_t run, const QUuid& parameter)
{
    return RunParameter(run, parameter).toDateTime();
}

int32_t ZDataSetRunParameters::GetSamplingMode(const QUuid& dataSetId)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    QVariant mode;
    if (manager && manager->GetParameterValue(mode, dataSetId, ZData::RunParameterIds::SamplingMode) ==
                       ZData::ParameterDone)
        return mode.toInt();
    // A 0 can also be the stored mode, so callers cannot tell it from a failed read.
    return 0;
}
