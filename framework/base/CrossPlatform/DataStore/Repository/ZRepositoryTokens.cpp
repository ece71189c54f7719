/*
 * Turns EUIDs and runs into tokens, compares tokens by flags, and resolves them back to runs and
 * data sets. Most lookups find the live source, narrow it to a recording measurement with
 * RunTracking and Recorder, and ask that for a data set; a step that fails ends in a default
 * token, a null or -1. The class keeps nothing but a reference to the source list and takes no
 * lock, so a caller outside the GUI thread must already hold the list's lock.
 */
#include "DataStore/Repository/ZRepositoryTokens.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <climits>
#include <optional>

using ZData::IDataSource;
using ZData::IRepository;

namespace {

// Drawn once per run of the program; CompareTokens matches it with any source.
const QUuid& AnySourceEUID()
{
    // A function-local static is initialised once even when two threads arrive together, which
    // matters because CompareTokens runs on both the GUI and the selection thread.
    static const QUuid euid = ZExperimentUIDManager::Instance().CreateUID();
    return euid;
}

// -1 for "no index", and for an index the data set does not hold: an
// index is never a failure code, since 12 is a valid index too.
int IndexOrMinusOne(const ZDataSet* dataSet, double value, bool after)
{
    if (!dataSet)
        return -1;
    const uint32_t index = dataSet->FindIndependentIndex(ZDataValue(value), after, false);
    // Besides NoIndex this rejects an index past the end and one that would not fit an int. With 5
    // values, index 4 is returned as 4 and index 5 gives -1.
    if (index == ZDataSet::NoIndex || index >= dataSet->GetDataCount() || index > uint32_t(INT32_MAX))
        return -1;
    return static_cast<int>(index);
}

} // namespace

ZRepositoryTokens::ZRepositoryTokens(const ZRepositorySourceList& sources) : m_sources(sources) {}

ZDataToken ZRepositoryTokens::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    // The placeholder is answered without the source list. Its token carries the data set id only
    // when the run parameters know that set.
    if (euid == ZDataRepository::PlaceholderEUID) {
        ZDataToken token;
        token.SetEUID(ZDataRepository::PlaceholderEUID);
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        if (manager && manager->HasParameterSet(dataSetId))
            token.SetDataSetID(dataSetId);
        return token;
    }
    IDataSource* source = m_sources.FindLive(euid);
    if (!source)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetDataToken();
    if (ZData::IRepositoryMeasurement* measurement =
            ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(source))) {
        // User-entered columns take the data set id even when they hold no such data set yet;
        // other recorders must have it, or the token keeps what the source gave it.
        if (source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::UserEntered) ||
            measurement->GetDataSet(dataSetId))
            token.SetDataSetID(dataSetId);
    }
    return token;
}

ZDataToken ZRepositoryTokens::MakeRunToken(const QUuid& euid, const ZData::ZRunSelector& run,
                                           int unitType) const
{
    if (euid == ZDataRepository::PlaceholderEUID)
        return ZDataToken::DefaultToken();
    IDataSource* source = m_sources.FindLive(euid);
    ZData::IRepositoryMeasurement* measurement =
        ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(source));
    // A missing source, measurement or data set all end in a null data set, so the one check below
    // covers them and source is used only after it.
    ZDataSet* dataSet = measurement ? measurement->FindDataSet(run.dataGroup, run.groupNumber) : nullptr;
    if (!dataSet)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetDataToken();
    token.SetDataSetID(dataSet->GetDataSetID());
    return SetTokenUnit(token, unitType);
}

ZDataToken ZRepositoryTokens::MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const
{
    // The unit is applied even when MakeToken falls back to the default token, so the result for
    // an unknown EUID still carries unitType.
    return SetTokenUnit(MakeToken(euid, dataSetId), unitType);
}

ZDataToken ZRepositoryTokens::SetTokenUnit(ZDataToken token, int unitType)
{
    return ZDataToken(token.GetEUID(), token.GetDataSetID(), token.GetSourceType(), unitType);
}

ZDataToken ZRepositoryTokens::MakeDataToken(int kind) const
{
    // Listed in the order of the kind numbers, not of the BuiltIn enum: kind 3 reads columns[2],
    // the index column. The range check below runs before the subscript, so 0 or 5 gives the
    // default token.
    static const ZRepositorySourceList::BuiltIn columns[] = {
        ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime,
        ZRepositorySourceList::Index, ZRepositorySourceList::Wavelength};
    IDataSource* source = kind >= 1 && kind <= 4 ? m_sources.GetBuiltIn(columns[kind - 1]) : nullptr;
    return source ? source->GetDataToken() : ZDataToken::DefaultToken();
}

ZDataToken ZRepositoryTokens::GetAnySourceToken()
{
    return ZDataToken(AnySourceEUID(), QUuid(), 0, -1);
}

bool ZRepositoryTokens::CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const
{
    // The optional is tested for having a value, not for being true: a verdict of false ends the
    // comparison here too.
    if (const std::optional<bool> verdict = ZSelectionTokenServices::CompareNullEUIDs(a, b))
        return *verdict;

    // CompareSource outranks CompareGenericType: when both flags are set, the generic type is not
    // looked at.
    if (flags & IRepository::CompareSource) {
        if (ZSelectionTokenServices::IsIndependentType(a.GetSourceType())) {
            if (!ZSelectionTokenServices::IsIndependentType(b.GetSourceType()))
                return false;
            // Independent columns match by kind, so two time columns with different EUIDs can be
            // equal. Both must still be live; if either is not found the answer is false, even for
            // identical EUIDs.
            auto* first = dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.FindLive(a.GetEUID()));
            auto* second = dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.FindLive(b.GetEUID()));
            if (!first || !second || first->GetIndependentKind() != second->GetIndependentKind())
                return false;
        } else {
            const bool any = a.GetEUID() == AnySourceEUID() || b.GetEUID() == AnySourceEUID();
            if (!any && a.GetEUID() != b.GetEUID())
                return false;
        }
    } else if (flags & IRepository::CompareGenericType) {
        IDataSource* first = m_sources.FindLive(a.GetEUID());
        IDataSource* second = m_sources.FindLive(b.GetEUID());
        if (!first || !second || first->GetGenericType() != second->GetGenericType())
            return false;
    }

    // The same data set is the stricter test and replaces the run number test when both flags are
    // set.
    if (flags & IRepository::CompareDataSet) {
        if (a.GetDataSetID() != b.GetDataSetID())
            return false;
    } else if (flags & IRepository::CompareRunNumber) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        if (!manager)
            return false;
        QVariant first, second;
        // GetParameterValue answers 0 on success. Different data sets match when both have, say,
        // run number 3; a run number that is not valid never matches, not even another such one.
        if (manager->GetParameterValue(first, a.GetDataSetID(), ZData::RunParameterIds::RunNumber) != 0 ||
            manager->GetParameterValue(second, b.GetDataSetID(), ZData::RunParameterIds::RunNumber) != 0 ||
            !first.isValid() || first != second)
            return false;
    }

    if ((flags & IRepository::CompareUnit) && a.GetUnitType() != b.GetUnitType())
        return false;
    return true;
}

ZDataSet* ZRepositoryTokens::RunDataSetOf(const QUuid& euid, const QUuid& dataSetId) const
{
    ZData::IRepositoryMeasurement* measurement =
        ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(m_sources.FindLive(euid)));
    return measurement ? measurement->GetDataSet(dataSetId) : nullptr;
}

QUuid ZRepositoryTokens::GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const
{
    IDataSource* source = m_sources.FindLive(euid);
    ZData::IRepositoryMeasurement* measurement =
        ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(source));
    // A video source may record runs without passing the two kind helpers, so it is cast directly.
    if (!measurement && source && source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Video))
        measurement = dynamic_cast<ZData::IRepositoryMeasurement*>(source);
    ZDataSet* dataSet = measurement ? measurement->FindDataSet(dataGroup, groupNumber) : nullptr;
    return dataSet ? dataSet->GetDataSetID() : QUuid();
}

void ZRepositoryTokens::GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const
{
    // Both outputs are set first, so every early return leaves "no group" and -1 rather than the
    // caller's old values.
    dataGroup = ZData::ToCode(ZData::DataGroup::None);
    groupNumber = -1;
    IDataSource* source = m_sources.FindLive(token.GetEUID());
    if (!source)
        return;
    if (ZData::IRepositoryMeasurement* measurement =
            ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(source))) {
        if (ZDataSet* dataSet = measurement->GetDataSet(token.GetDataSetID())) {
            dataGroup = dataSet->GetDataGroup();
            groupNumber = static_cast<int>(dataSet->GetDataGroupNumber());
        }
        // A recorder whose data set is not found stops here with the defaults; only sources that
        // are not recorders report their own group below, with the number left at -1.
        return;
    }
    dataGroup = source->GetDataGroup();
}

ZDataSet* ZRepositoryTokens::GetDataSetOfToken(const ZDataToken& token) const
{
    if (token.GetDataSetID().isNull())
        return nullptr;
    return RunDataSetOf(token.GetEUID(), token.GetDataSetID());
}

QUuid ZRepositoryTokens::GetMonitoringRunId()
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // Converted to unsigned, -4 becomes 4294967292, which no run number held in a non-negative int
    // can equal.
    return manager ? manager->GetParameterSetId(static_cast<uint32_t>(-4)) : QUuid();
}

bool ZRepositoryTokens::GetRunName(QString& name, const ZDataToken& token) const
{
    name.clear();
    if (token.GetDataSetID().isNull())
        return false;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance()) {
        QVariant value;
        // The name in the run parameters comes first, and an empty but non-null one is accepted.
        // The data set's own name is only the fallback.
        if (manager->GetParameterValue(value, token.GetDataSetID(), ZData::RunParameterIds::RunName) == 0 &&
            value.isValid() && !value.isNull()) {
            name = value.toString();
            return true;
        }
    }
    if (token.GetEUID().isNull())
        return false;
    ZDataSet* dataSet = RunDataSetOf(token.GetEUID(), token.GetDataSetID());
    if (!dataSet)
        return false;
    name = dataSet->GetName();
    return true;
}

int ZRepositoryTokens::IndexAtValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
{
    return IndexOrMinusOne(RunDataSetOf(euid, dataSetId), value, false);
}

int ZRepositoryTokens::IndexAfterValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
{
    return IndexOrMinusOne(RunDataSetOf(euid, dataSetId), value, true);
}
