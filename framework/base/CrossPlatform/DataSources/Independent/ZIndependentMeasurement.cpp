/*
 * Implements a column whose own data sets are derived from those of the sources it is associated
 * with. A change to the associations runs SynchronizeDataSets, which makes, drops and refills own
 * data sets; a change to a source's samples arrives in OnAssociatedDataChanged and is merged in or
 * starts a partial or whole rebuild. Two helpers made per call do this work on the column's own
 * fields. While there is a parent, names, units, format and accuracy are read from and written to
 * it. Recording and undelete requests that come while data set events are deferred are queued for
 * RaiseQueuedEvent.
 */
#include "DataSources/Independent/ZIndependentMeasurement.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Independent/DataSetCache.h"
#include "DataSources/Independent/ZIndependentDataSetFiller.h"
#include "DataSources/Independent/ZIndependentDataSetSynchronizer.h"
#include "DataSources/Independent/ZPendingCreateAndFillDataSetAction.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>
#include <cfloat>
#include <cmath>

using ZData::DataError;

ZIndependentMeasurement::ZIndependentMeasurement(const QUuid& euid, int32_t independentKind,
                                                 bool forwardEveryChange, ZIndependentMeasurement* parent,
                                                 void* bundle)
    : ZDataMeasurement(euid), m_independentKind(independentKind), m_forwardEveryChange(forwardEveryChange),
      m_parent(parent), m_bundle(bundle)
{
    // The flag says that the accuracy was set explicitly; while it is true, the resolutions of the
    // sources do not change the accuracy.
    if (parent)
        m_usingGlobalDefaultAccuracy = parent->m_usingGlobalDefaultAccuracy;
    // The qualified call reads this column's own formatter. GetNumberFormatter of this class would
    // return the parent's when there is one, and the change below is meant for the own copy.
    ZNumberFormatter formatter = ZDataSource::GetNumberFormatter();
    formatter.SetOutputFormatMode(1);
    StoreNumberFormatter(formatter);
}

// Teardown has to run before this, while the object is still whole. The work buffers were built on
// data sets, so they are cleared here before the base class is destroyed.
ZIndependentMeasurement::~ZIndependentMeasurement()
{
    // The kind ran Teardown; what is left goes without calling into it.
    m_workBuffers.clear();
    m_associations.clear();
}

void ZIndependentMeasurement::Teardown()
{
    DropAllWorkBuffers();
    // A column that has no associations, queued events or listed data sets needs no further work,
    // so a second call does nothing more.
    if (!m_associations.empty() || GetQueuedEventCount() > 0 || CountDataSets(13) > 0) {
        DeleteAllDataSets();
        // RemoveAssociationAt ends in SynchronizeDataSets. The hold makes that return at once, so
        // the data sets just deleted are not made again from the associations still left.
        m_associationUpdateHeld = true;
        while (!m_associations.empty())
            RemoveAssociationAt(0, true);
        // Cleared directly and not through EndAssociationUpdate, which would synchronize.
        m_associationUpdateHeld = false;
    }
}

ZDataAssociation* ZIndependentMeasurement::GetAssociationAt(int index) const
{
    // An index out of range, negative included, gives null.
    return index >= 0 && index < int(m_associations.size()) ? m_associations[size_t(index)].get() : nullptr;
}

int ZIndependentMeasurement::IndexOf(const ZDataAssociation* association) const
{
    // Compares addresses, not sources or ids, so two associations with the same source stay
    // distinct. The result is -1 when it is not in the list.
    for (size_t i = 0; i < m_associations.size(); ++i) {
        if (m_associations[i].get() == association)
            return int(i);
    }
    return -1;
}

ZData::IDataSource* ZIndependentMeasurement::FindSource(const QUuid& euid) const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    // Without a repository no source can be found; AddAssociation then ignores the token.
    return repository ? repository->FindDataSource(euid) : nullptr;
}

// ---- associations ----------------------------------------------------------------------------

void ZIndependentMeasurement::AddAssociation(const ZDataToken& token)
{
    // The checks from here to the pending test refuse a token silently and before anything has
    // been created, so a refused one leaves the column unchanged. Two of the source types are
    // accepted just for a column with a parent.
    const int32_t type = token.GetSourceType();
    const bool always = type == 1000 || type == 1007 || type == 1009 || type == 1011;
    const bool withParent = (type == 1002 || type == 1010) && m_parent;
    if (!always && !withParent)
        return;
    ZData::IDataSource* found = FindSource(token.GetEUID());
    // A column may not follow itself, as its data sets would then be rebuilt from themselves.
    if (!found || found == const_cast<ZIndependentMeasurement*>(this)->GetIDataSource())
        return;
    auto* source = dynamic_cast<ZData::IDataMeasurement*>(found);
    if (!source)
        return;
    // Time and date-time columns do not follow each other, in either direction. Other pairs of
    // kinds are left to the value type check that follows.
    if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(found)) {
        const int other = independent->GetIndependentKind();
        if ((m_independentKind == TimeKind && other == DateTimeKind) ||
            (m_independentKind == DateTimeKind && other == TimeKind))
            return;
    }
    // If the token names a data set the source knows, that data set's variable type is what
    // counts. With a null id or no information for it, the value type of the source as a whole is
    // compared.
    if (ZData::IDataInfo* info =
            token.GetDataSetID().isNull() ? nullptr : source->GetDataSetInfo(token.GetDataSetID())) {
        if (info->GetIndependentVariableType() != GetValueType())
            return;
    } else if (source->GetValueType() != GetValueType()) {
        return;
    }
    // A column with a parent may follow a pending source; one without may not.
    if (!m_parent && source->GetPendingFlag())
        return;
    auto association = std::make_unique<ZDataAssociation>(this);
    association->SetForwardEveryChange(m_forwardEveryChange);
    association->AttachToSource(source);
    association->SetDataSetId(token.GetDataSetID());
    // The accuracy follows the coarsest source: resolutions of 0.01 and then 0.1 raise it to 0.1,
    // and a later 0.001 leaves it there.
    if (!m_usingGlobalDefaultAccuracy && source->GetResolution() > GetDefaultAccuracy())
        SetDerivedDefaultAccuracy(source->GetResolution());
    // The hook runs while the association is not yet in the list. RemoveAssociationAt mirrors this
    // and calls its hook after the association has left the list.
    AssociationAdding(association.get());
    m_associations.push_back(std::move(association));
    SynchronizeDataSets();
}

void ZIndependentMeasurement::RemoveAssociationAt(int index, bool silent)
{
    if (index >= 0 && index < int(m_associations.size())) {
        // Moving the pointer out keeps the association alive through the hook and the detaching,
        // although the list no longer holds it. It is destroyed at the end of this block, before
        // the data sets are synchronized.
        std::unique_ptr<ZDataAssociation> association = std::move(m_associations[size_t(index)]);
        m_associations.erase(m_associations.begin() + index);
        AssociationRemoved(association.get(), silent);
        association->DetachFromSource();
    }
    // Runs for an invalid index as well, in which case nothing was removed.
    SynchronizeDataSets();
}

void ZIndependentMeasurement::RemoveAssociation(const ZDataToken& token)
{
    for (size_t i = 0; i < m_associations.size(); ++i) {
        const ZDataAssociation& association = *m_associations[i];
        // Both the source and the data set id have to match, because one source can be followed
        // through several associations. The first match is removed and the loop ends, as erasing
        // shifts the later positions.
        if (association.GetSource() && association.GetSource()->GetEUID() == token.GetEUID() &&
            association.GetDataSetId() == token.GetDataSetID()) {
            RemoveAssociationAt(int(i), false);
            break;
        }
    }
    // Starts again from zero, since the association that went may have been the one with the
    // coarsest resolution.
    RecomputeDefaultAccuracy();
}

void ZIndependentMeasurement::SetAssociationDataSet(const ZDataToken& token, const QUuid& newId)
{
    // Repoints the first matching association in place, so its position and source stay. A null
    // new id turns it into one that stands for the data sets its source lists.
    for (const auto& association : m_associations) {
        if (association->GetSource() && association->GetSource()->GetEUID() == token.GetEUID() &&
            association->GetDataSetId() == token.GetDataSetID()) {
            association->SetDataSetId(newId);
            SynchronizeDataSets();
            return;
        }
    }
}

void ZIndependentMeasurement::EndAssociationUpdate()
{
    // The hold has to be lifted first, or the synchronization would return without doing anything.
    m_associationUpdateHeld = false;
    SynchronizeDataSets();
}

void ZIndependentMeasurement::SetInactive(bool inactive)
{
    if (m_inactive == inactive)
        return;
    // Synchronizing with the flag set drops the own data sets; clearing it later makes them again
    // from the associations, so no samples have to be kept meanwhile.
    m_inactive = inactive;
    SynchronizeDataSets();
}

bool ZIndependentMeasurement::AreAssociationsIdle() const
{
    // True for a column without associations.
    return std::all_of(m_associations.begin(), m_associations.end(),
                       [](const auto& association) { return association->IsIdle(); });
}

bool ZIndependentMeasurement::FollowsDataSet(const QUuid& id) const
{
    // An association with a null id follows whatever data set its source has, so it matches any
    // id. Without associations the answer is false.
    return std::any_of(m_associations.begin(), m_associations.end(), [&](const auto& association) {
        return association->GetDataSetId().isNull() || association->GetDataSetId() == id;
    });
}

QList<QUuid> ZIndependentMeasurement::CandidateIds(const ZDataAssociation& association, const QUuid& id) const
{
    // An ordinary own data set shares its id with the source data sets, so the id itself is the
    // candidate. The standing data set has an id of its own and needs the id its association
    // names.
    if (id != m_standingDataSetId)
        return {id};
    if (m_parent && !association.GetDataSetId().isNull())
        return {association.GetDataSetId()};
    // Without a parent, or with an association that names no data set, the standing data set has
    // no candidates. CreateOrUpdateDataSet then finds nothing to decide on and leaves it alone.
    return {};
}

// Gives the source data sets that feed an own one, in the order of the associations. TargetsOf
// answers the opposite question, and the two have to agree on how the standing data set is fed.
QList<ZDataSet*> ZIndependentMeasurement::SourceDataSetsOf(const ZDataSet& own) const
{
    QList<ZDataSet*> sources;
    const QUuid id = own.GetDataSetID();
    const bool standing = !m_standingDataSetId.isNull() && id == m_standingDataSetId;
    for (const auto& association : m_associations) {
        ZDataSet* source = nullptr;
        if (!standing) {
            source = association->GetDataSetById(id);
        } else if (m_parent && !association->GetDataSetId().isNull()) {
            source = association->GetDataSetById(association->GetDataSetId());
            // The data set is named by the association and not found by a shared id, so its
            // variable type is checked here before its values may be mixed in.
            if (source && source->GetIndependentVariableType() != GetValueType())
                source = nullptr;
        }
        // Two associations can lead to the same data set; it is listed once so that its samples
        // are not taken twice.
        if (source && !sources.contains(source))
            sources.append(source);
    }
    return sources;
}

QList<ZDataSet*> ZIndependentMeasurement::TargetsOf(const ZDataAssociation& association,
                                                    const ZDataSet& source) const
{
    QList<ZDataSet*> targets;
    // One source data set can feed two own ones: the one with the same id and, when this
    // association names it, the standing one. The result is empty when the column has neither.
    if (ZDataSet* own = GetDataSet(source.GetDataSetID()))
        targets.append(own);
    if (!m_standingDataSetId.isNull() && m_parent && association.GetDataSetId() == source.GetDataSetID()) {
        ZDataSet* standing = GetStandingDataSet();
        if (standing && !targets.contains(standing))
            targets.append(standing);
    }
    return targets;
}

// ---- data sets --------------------------------------------------------------------------------

void ZIndependentMeasurement::SynchronizeDataSets()
{
    ZIndependentDataSetSynchronizer(*this).Synchronize();
}

void ZIndependentMeasurement::CreateOrUpdateDataSet(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                                    const QString& name, bool restart)
{
    ZIndependentDataSetSynchronizer(*this).CreateOrUpdate(id, dataGroup, runNumber, name, restart);
}

void ZIndependentMeasurement::RefillDataSet(const QUuid& id)
{
    ZIndependentDataSetSynchronizer(*this).Refill(id);
}

bool ZIndependentMeasurement::IsWholeMultiple(double a, double b)
{
    return ZIndependentDataSetSynchronizer::IsWholeMultiple(a, b);
}

double ZIndependentMeasurement::GetFinestSamplePeriod() const
{
    // The helper wants a column it may change, but the method called here is const and just reads.
    return ZIndependentDataSetSynchronizer(const_cast<ZIndependentMeasurement&>(*this))
        .GetFinestSamplePeriod();
}

// ---- filling ----------------------------------------------------------------------------------

DataSetCache* ZIndependentMeasurement::GetWorkBuffer(ZDataSet& dataSet)
{
    // The subscript makes an empty slot for an unknown id, which is then filled, so there is one
    // buffer per data set id. The column owns it; the returned pointer is good until
    // DropWorkBuffer removes the entry.
    auto& slot = m_workBuffers[dataSet.GetDataSetID()];
    if (!slot)
        slot = std::make_unique<DataSetCache>(dataSet);
    return slot.get();
}

void ZIndependentMeasurement::DropAllWorkBuffers()
{
    // Takes the first entry again on each round, because DropWorkBuffer erases it and an iterator
    // kept across the call would be invalid.
    while (!m_workBuffers.empty())
        DropWorkBuffer(m_workBuffers.begin()->first);
}

void ZIndependentMeasurement::DropWorkBuffer(const QUuid& id)
{
    // The id may be a reference to the key inside this very map, as DropAllWorkBuffers passes it.
    // It must not be used once the entry is erased.
    auto found = m_workBuffers.find(id);
    if (found == m_workBuffers.end())
        return;
    // Taken out first, so that the buffer is destroyed after the map has let go of the entry.
    std::unique_ptr<DataSetCache> buffer = std::move(found->second);
    m_workBuffers.erase(found);
}

void ZIndependentMeasurement::UpdateDataSet(ZDataSet* dataSet, const ZDataValue& from)
{
    ZIndependentDataSetFiller(*this).UpdateDataSet(dataSet, from);
}

void ZIndependentMeasurement::MergeNewData(ZDataSet* own, ZDataSet* source, uint32_t first, uint32_t last)
{
    ZIndependentDataSetFiller(*this).MergeNewData(own, source, first, last);
}

uint32_t ZIndependentMeasurement::FindIndependentIndex(DataSetCache& buffer, ZDataValue& v, uint32_t hint,
                                                       bool& found, bool& pastEnd)
{
    return ZIndependentDataSetFiller(*this).FindIndependentIndex(buffer, v, hint, found, pastEnd);
}

// ---- accuracy ------------------------------------------------------------------------------

void ZIndependentMeasurement::RecomputeDefaultAccuracy()
{
    // The maximum is built up from zero, so an accuracy left by a source that is gone does not
    // survive. It has no effect while an explicit accuracy is in force.
    SetDerivedDefaultAccuracy(0.0);
    for (const auto& association : m_associations) {
        ZData::IDataMeasurement* source = association->GetSource();
        if (source && GetDefaultAccuracy() < source->GetResolution())
            SetDerivedDefaultAccuracy(source->GetResolution());
    }
}

void ZIndependentMeasurement::SetDerivedDefaultAccuracy(double accuracy)
{
    if (!m_usingGlobalDefaultAccuracy)
        ZDataMeasurement::SetDefaultAccuracy(accuracy);
}

void ZIndependentMeasurement::SetDefaultAccuracy(double accuracy)
{
    // From now on derived accuracies are ignored, until ResetDisplayDefaults clears the flag. With
    // a parent the call goes on to it, so its flag is set as well.
    m_usingGlobalDefaultAccuracy = true;
    if (m_parent)
        m_parent->SetDefaultAccuracy(accuracy);
    else
        ZDataMeasurement::SetDefaultAccuracy(accuracy);
}

void ZIndependentMeasurement::ResetDisplayDefaults()
{
    ZDataMeasurement::ResetDisplayDefaults();
    // The flag has to be cleared before the recomputation, which would otherwise be ignored by
    // SetDerivedDefaultAccuracy.
    m_usingGlobalDefaultAccuracy = false;
    RecomputeDefaultAccuracy();
}

// ---- the parent ----------------------------------------------------------------------------

void ZIndependentMeasurement::WatchParentDeletion()
{
    // The column holds a plain pointer to its parent, so it has to hear of the deletion to let go
    // in time. DetachFromParent removes this same handler.
    if (m_parent)
        m_parent->GetIDataSource()->DataSourceDeleted.AddHandler(
            MakeDelegate(this, &ZIndependentMeasurement::OnParentDeleted));
}

void ZIndependentMeasurement::OnParentDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs&)
{
    if (m_parent && &sender == m_parent->GetIDataSource())
        DetachFromParent();
}

void ZIndependentMeasurement::DetachFromParent()
{
    if (!m_parent)
        return;
    // The last mirrored values stay as this column's own.
    StoreLongName(m_parent->GetLongName());
    // These copies have to be made while m_parent is still set, because from then on the getters
    // return the column's own stored values.
    StoreShortName(m_parent->GetShortName());
    StoreSymbolName(m_parent->GetSymbolName());
    StoreBaseUnit(m_parent->GetBaseUnit());
    StoreDefaultUnit(m_parent->GetDefaultUnit());
    StoreNumberFormatter(m_parent->GetNumberFormatter());
    StoreDefaultAccuracy(m_parent->GetDefaultAccuracy());
    // Removed through the parent, so it comes before the pointer is cleared.
    m_parent->GetIDataSource()->DataSourceDeleted.RemoveHandler(
        MakeDelegate(this, &ZIndependentMeasurement::OnParentDeleted));
    m_parent = nullptr;
}

// This and the getters below ask the parent on each call and keep no copy, so a change there shows
// at once. The column's own values come into use without a parent or after DetachFromParent.
QString ZIndependentMeasurement::GetDisplayName(int32_t convention, int32_t flags) const
{
    return m_parent ? m_parent->GetDisplayName(convention, flags)
                    : ZDataMeasurement::GetDisplayName(convention, flags);
}
QString ZIndependentMeasurement::GetGenericTypeName() const
{
    return m_parent ? m_parent->GetGenericTypeName() : ZDataMeasurement::GetGenericTypeName();
}
QString ZIndependentMeasurement::GetMeasurementName() const
{
    return m_parent ? m_parent->GetMeasurementName() : ZDataMeasurement::GetMeasurementName();
}
QString ZIndependentMeasurement::GetLongName() const
{
    return m_parent ? m_parent->GetLongName() : ZDataMeasurement::GetLongName();
}
QString ZIndependentMeasurement::GetDisplayLongName() const
{
    return m_parent ? m_parent->GetDisplayLongName() : ZDataMeasurement::GetDisplayLongName();
}
QString ZIndependentMeasurement::GetShortName() const
{
    return m_parent ? m_parent->GetShortName() : ZDataMeasurement::GetShortName();
}
QString ZIndependentMeasurement::GetDisplayShortName() const
{
    return m_parent ? m_parent->GetDisplayShortName() : ZDataMeasurement::GetDisplayShortName();
}
QString ZIndependentMeasurement::GetSymbolName() const
{
    return m_parent ? m_parent->GetSymbolName() : ZDataMeasurement::GetSymbolName();
}
bool ZIndependentMeasurement::GetShowMeasurementSymbol() const
{
    return m_parent ? m_parent->GetShowMeasurementSymbol() : ZDataMeasurement::GetShowMeasurementSymbol();
}
QString ZIndependentMeasurement::GetUnitName() const
{
    return m_parent ? m_parent->GetUnitName() : ZDataMeasurement::GetUnitName();
}
ZData::UnitType ZIndependentMeasurement::GetBaseUnit() const
{
    return m_parent ? m_parent->GetBaseUnit() : ZDataMeasurement::GetBaseUnit();
}
ZData::UnitType ZIndependentMeasurement::GetDefaultUnit() const
{
    return m_parent ? m_parent->GetDefaultUnit() : ZDataMeasurement::GetDefaultUnit();
}
void ZIndependentMeasurement::GetAvailableUnits(ZData::IDataSource::UnitList& units) const
{
    if (m_parent)
        m_parent->GetAvailableUnits(units);
    else
        ZDataMeasurement::GetAvailableUnits(units);
}
ZNumberFormatter ZIndependentMeasurement::GetNumberFormatter() const
{
    return m_parent ? m_parent->GetNumberFormatter() : ZDataMeasurement::GetNumberFormatter();
}
double ZIndependentMeasurement::GetDefaultAccuracy() const
{
    return m_parent ? m_parent->GetDefaultAccuracy() : ZDataMeasurement::GetDefaultAccuracy();
}
// The setters write to the parent's data source and store nothing here; the new value comes back
// through the getters. A change made on this column therefore shows on the parent and on others
// that mirror it.
void ZIndependentMeasurement::SetLongName(const QString& name)
{
    m_parent ? m_parent->GetIDataSource()->SetLongName(name) : ZDataMeasurement::SetLongName(name);
}
void ZIndependentMeasurement::SetShortName(const QString& name)
{
    m_parent ? m_parent->GetIDataSource()->SetShortName(name) : ZDataMeasurement::SetShortName(name);
}
void ZIndependentMeasurement::SetSymbolName(const QString& name)
{
    m_parent ? m_parent->GetIDataSource()->SetSymbolName(name) : ZDataMeasurement::SetSymbolName(name);
}
void ZIndependentMeasurement::SetShowMeasurementSymbol(bool show)
{
    m_parent ? m_parent->GetIDataSource()->SetShowMeasurementSymbol(show)
             : ZDataMeasurement::SetShowMeasurementSymbol(show);
}
void ZIndependentMeasurement::SetDefaultUnit(ZData::UnitType unit)
{
    m_parent ? m_parent->GetIDataSource()->SetDefaultUnit(unit) : ZDataMeasurement::SetDefaultUnit(unit);
}
void ZIndependentMeasurement::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    m_parent ? m_parent->GetIDataSource()->SetNumberFormatter(formatter)
             : ZDataMeasurement::SetNumberFormatter(formatter);
}

// ---- XML ----------------------------------------------------------------------------------

void ZIndependentMeasurement::Save(QDomElement& element)
{
    // A column with a parent writes nothing, not even the base attributes, since what it shows
    // belongs to the parent.
    if (m_parent)
        return;
    ZDataSource::Save(element);
    element.setAttribute(QStringLiteral("UsingGlobalDefaultAccuracy"), m_usingGlobalDefaultAccuracy ? 1 : 0);
}

void ZIndependentMeasurement::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    ReadBoolAttribute(element, QStringLiteral("UsingGlobalDefaultAccuracy"), m_usingGlobalDefaultAccuracy);
}

// ---- recording --------------------------------------------------------------------------------

bool ZIndependentMeasurement::IsHardwareReady() const
{
    // Even spacing serves as the sign here because CreateOrUpdateDataSet chooses interval stores
    // just for hardware-timed sources. The recording data set is asked first, then the standing
    // one; with neither the answer is false.
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        dataSet = GetStandingDataSet();
    return dataSet && dataSet->HasUniformIndependentSpacing();
}

void ZIndependentMeasurement::SetRecordingFlags(ZDataSet* dataSet, bool collecting)
{
    // Callers pass the result of GetDataSet directly, which is null when no source allowed the
    // data set to be made.
    if (!dataSet)
        return;
    if (collecting)
        dataSet->SetLive(true);
    else
        dataSet->SetGrowing(true);
}

int32_t ZIndependentMeasurement::BeginRecording(const QUuid& dataSetId, int32_t dataGroup,
                                                int32_t dataGroupNumber, int32_t recordingState,
                                                double startTime, bool startSet, double stopValue,
                                                bool collecting)
{
    ZDataMeasurement::BeginRecording(dataSetId, dataGroup, dataGroupNumber, recordingState, startTime,
                                     startSet, stopValue, collecting);
    // The base class has noted the recording already; a column that is inactive or does not follow
    // this run makes no data set for it. The recording state is handed back unchanged on each
    // path.
    if (m_inactive || !FollowsDataSet(dataSetId))
        return recordingState;
    // The request keeps what is needed to make the data set later. RaiseQueuedEvent then repeats
    // the steps below, including the check for associations, which may have changed by then.
    if (AreDataSetEventsDeferred()) {
        EnqueueDataSetEvent(NewRunRequest, std::make_unique<ZPendingCreateAndFillDataSetAction>(
                                               dataSetId, dataGroup, dataGroupNumber, false, collecting));
        return recordingState;
    }
    if (m_associations.empty())
        return recordingState;
    CreateOrUpdateDataSet(dataSetId, dataGroup, dataGroupNumber, QString(), false);
    RefillDataSet(dataSetId);
    // Looked up after creation and refill, since the data set may not have existed before. It can
    // still be null.
    ZDataSet* dataSet = GetDataSet(dataSetId);
    SetRecordingDataSetPointer(dataSet);
    SetRecordingFlags(dataSet, collecting);
    if (ZDataSet* standing = GetStandingDataSet()) {
        standing->SetLive(true);
        // Just a column without a parent writes the sampling mode, so the dependent ones do not
        // repeat it.
        if (!m_parent)
            if (ZDataParameterManager* parameters = ZDataParameterManager::Instance())
                parameters->SetParameterValue(ZData::ReservedDataSetID, ZData::RunParameterIds::SamplingMode,
                                              recordingState, true);
    }
    return recordingState;
}

void ZIndependentMeasurement::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    // The base class goes first, so that the recording data set asked for below is the new one.
    ZDataMeasurement::SetRecordingDataSet(dataSetId, recordingState);
    if (m_associations.empty())
        return;
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->SetLive(true);
    if (ZDataSet* standing = GetStandingDataSet())
        standing->SetLive(true);
}

void ZIndependentMeasurement::ClearRecordingState(double stopValue)
{
    // The live flags are cleared while the recording pointer still leads to the data set. Without
    // a recording data set the standing one keeps its flag.
    if (ZDataSet* dataSet = GetRecordingDataSet()) {
        dataSet->SetLive(false);
        SetRecordingDataSetPointer(nullptr);
        if (ZDataSet* standing = GetStandingDataSet())
            standing->SetLive(false);
    }
    ZDataMeasurement::ClearRecordingState(stopValue);
}

void ZIndependentMeasurement::BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl* source)
{
    ZDataMeasurement::BeginPreview(dataSetId, source);
    if (!GetRecordingDataSet() || m_standingDataSetId.isNull())
        return;
    // Asks for an association that names this data set. One with a null id does not count here,
    // unlike in FollowsDataSet, because the standing data set is fed from named data sets alone.
    const bool followed =
        std::any_of(m_associations.begin(), m_associations.end(),
                    [&](const auto& association) { return association->GetDataSetId() == dataSetId; });
    ZDataSet* standing = GetStandingDataSet();
    // If the standing data set is itself the recording one, it is left out here.
    if (followed && standing && standing != GetRecordingDataSet())
        standing->BeginReplay(source);
}

void ZIndependentMeasurement::EndPreview()
{
    ZDataMeasurement::EndPreview();
    // BeginPreview may have left the standing data set out, so it is asked before its replay is
    // ended.
    if (ZDataSet* standing = GetStandingDataSet())
        if (standing->IsReplayActive())
            standing->EndReplay();
}

void ZIndependentMeasurement::UndeleteDataSet(const QUuid& dataSetId)
{
    // Three cases follow: the data set is there and nothing is done; it is among the deleted ones
    // and comes back through the base class; or a source has it and it is made anew.
    if (GetDataSet(dataSetId))
        return;
    int32_t group = 0;
    int32_t run = -1;
    if (ZDataSet* deleted = GetDeletedDataSet(dataSetId)) {
        // Group and run are read before the base class restores the data set, as the pointer was
        // obtained from the deleted ones.
        group = deleted->GetDataGroup();
        run = ZIndependentDataSetSynchronizer::RunOf(*deleted);
        ZDataMeasurement::UndeleteDataSet(dataSetId);
        // The sources may have changed while the data set was deleted, so its storage is decided
        // again and its samples are fetched anew.
        if (!AreDataSetEventsDeferred()) {
            CreateOrUpdateDataSet(dataSetId, group, run, QString(), false);
            RefillDataSet(dataSetId);
        }
        return;
    }
    // The first association whose source has the data set supplies group and run; -1 stands for
    // none found.
    for (const auto& association : m_associations) {
        if (ZDataSet* source = association->GetDataSetById(dataSetId)) {
            group = source->GetDataGroup();
            run = ZIndependentDataSetSynchronizer::RunOf(*source);
            break;
        }
    }
    if (run == -1)
        return;
    if (AreDataSetEventsDeferred()) {
        EnqueueDataSetEvent(UndeleteRequest, std::make_unique<ZPendingCreateAndFillDataSetAction>(
                                                 dataSetId, group, run, true, false));
        return;
    }
    CreateOrUpdateDataSet(dataSetId, group, run, QString(), false);
    RefillDataSet(dataSetId);
    // The base class had nothing to restore on this path, so the event is raised here.
    ZData::ZDataSetUndeletedEventArgs args(dataSetId, GetDataSet(dataSetId));
    RaiseDataSetUndeleted(args);
}

bool ZIndependentMeasurement::IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const
{
    if (a.kind != b.kind)
        return false;
    if (a.kind != UndeleteRequest && a.kind != NewRunRequest)
        return ZDataMeasurement::IsSameQueuedEvent(a, b);
    auto* first = dynamic_cast<const ZPendingCreateAndFillDataSetAction*>(a.args.get());
    auto* second = dynamic_cast<const ZPendingCreateAndFillDataSetAction*>(b.args.get());
    // Group, run and collecting flag are not compared: two requests of one kind for the same data
    // set and undelete flag count as the same event. A record without the expected arguments
    // matches nothing.
    return first && second && first->dataSetId == second->dataSetId && first->undelete == second->undelete;
}

void ZIndependentMeasurement::RaiseQueuedEvent(QueuedEvent& record)
{
    auto* request = dynamic_cast<ZPendingCreateAndFillDataSetAction*>(record.args.get());
    // Other kinds of events, and records that carry other arguments, belong to the base class.
    if ((record.kind != UndeleteRequest && record.kind != NewRunRequest) || !request) {
        ZDataMeasurement::RaiseQueuedEvent(record);
        return;
    }
    if (record.kind == UndeleteRequest) {
        // The data set may be among the deleted ones by now, in which case it is restored before
        // its stores are renewed.
        if (request->undelete && GetDeletedDataSet(request->dataSetId))
            ZDataMeasurement::UndeleteDataSet(request->dataSetId);
        CreateOrUpdateDataSet(request->dataSetId, request->dataGroup, request->runNumber, QString(), false);
        RefillDataSet(request->dataSetId);
        if (request->undelete) {
            ZData::ZDataSetUndeletedEventArgs args(request->dataSetId, GetDataSet(request->dataSetId));
            RaiseDataSetUndeleted(args);
        }
        return;
    }
    // The associations may have gone since the request was queued.
    if (m_associations.empty())
        return;
    CreateOrUpdateDataSet(request->dataSetId, request->dataGroup, request->runNumber, QString(), false);
    RefillDataSet(request->dataSetId);
    ZDataSet* dataSet = GetDataSet(request->dataSetId);
    SetRecordingDataSetPointer(dataSet);
    SetRecordingFlags(dataSet, request->collecting);
    if (ZDataSet* standing = GetStandingDataSet()) {
        SetRecordingFlags(standing, request->collecting);
        // The request does not carry the recording state that BeginRecording was given, so the
        // sampling mode is read from the data set, which therefore must exist.
        if (!m_parent && dataSet)
            if (ZDataParameterManager* parameters = ZDataParameterManager::Instance())
                parameters->SetParameterValue(ZData::ReservedDataSetID, ZData::RunParameterIds::SamplingMode,
                                              dataSet->GetSamplingMode(), true);
    }
}

// ---- the followed data sets -----------------------------------------------------------------

void ZIndependentMeasurement::OnAssociatedDataSetAdded(ZDataAssociation&, ZData::IDataMeasurement&,
                                                       ZData::ZDataSetAddedEventArgs& args)
{
    const int32_t group = args.GetDataGroup();
    // Additions in other groups are ignored here; a run that is being recorded comes in through
    // BeginRecording.
    if (!ZIndependentDataSetSynchronizer::IsSnapshotGroup(group) &&
        group != ZDataMeasurement::CreatedDataGroup)
        return;
    const QString name = args.GetDataSet() ? args.GetDataSet()->GetName() : QString();
    CreateOrUpdateDataSet(args.GetDataSetID(), group, args.GetDataGroupNumber(), name, false);
    RefillDataSet(args.GetDataSetID());
}

void ZIndependentMeasurement::OnAssociatedDataSetDeleted(ZDataAssociation& association,
                                                         ZData::IDataMeasurement&,
                                                         ZData::ZDataSetDeletedEventArgs& args)
{
    const QUuid id = args.GetDataSetID();
    // When the deleted data set is the one this association names, the standing data set may have
    // been built from it and has to be rebuilt afterwards.
    const bool renewStanding = !m_standingDataSetId.isNull() && association.GetDataSetId() == id;
    // Dropped even if the column has no data set with this id, and before the data set it was
    // built on is deleted.
    DropWorkBuffer(id);
    if (GetDataSet(id))
        DeleteDataSet(id, args.GetCanUndelete());
    if (renewStanding) {
        // Decides the storage again from the sources that remain. If none does, the stores stay as
        // they are, but the refill still empties them.
        CreateOrUpdateDataSet(m_standingDataSetId, 1, m_standingRunNumber, QString(), false);
        RefillDataSet(m_standingDataSetId);
    }
}

void ZIndependentMeasurement::OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource&,
                                              ZData::ZDataSourceDeletedEventArgs&)
{
    const int index = IndexOf(&association);
    // Removal destroys the association this method was given by reference, so it must not be
    // touched after this call.
    if (index >= 0)
        RemoveAssociationAt(index, false);
}

void ZIndependentMeasurement::OnAssociatedDataChanged(ZDataAssociation& association, ZDataSet& source,
                                                      ZData::ZDataChangedEventArgs& args)
{
    // Changes of the dependent values alone leave the stamps as they were;
    // those of a replay and those the source's owner makes while it records
    // (its run start and stop) are not the column's to follow.
    if (m_inactive || args.IsDependentOnly() || args.IsReplay() || args.GetOwnerFlag() ||
        !GetDataSet(source.GetDataSetID()))
        return;
    m_replaceFlag = false;
    for (ZDataSet* target : TargetsOf(association, source)) {
        const QUuid targetId = target->GetDataSetID();
        // With the flag set, storage is decided again and the data set refilled before the change
        // itself is handled. The pointer is then fetched anew, and a target that is gone is
        // skipped.
        if (m_previewFlag) {
            CreateOrUpdateDataSet(targetId, target->GetDataGroup(),
                                  ZIndependentDataSetSynchronizer::RunOf(*target), QString(), false);
            RefillDataSet(targetId);
            target = GetDataSet(targetId);
            if (!target)
                continue;
        }
        const ZData::DataChangeType kind = args.GetChangeType();
        const uint32_t first = args.GetFirstIndex();
        const uint32_t last = args.GetLastIndex();
        // Computed, evenly spaced stores cannot hold the values of an uneven source, so the target
        // is switched to stored values before such samples go in.
        const auto makeExplicitIfNeeded = [&] {
            if (target->HasUniformIndependentSpacing() && !source.HasUniformIndependentSpacing())
                target->ConvertCalculatedStores();
        };
        switch (kind) {
        case ZData::DataChangeType::Appended:
            MergeNewData(target, &source, first, last);
            break;
        case ZData::DataChangeType::Inserted:
            makeExplicitIfNeeded();
            MergeNewData(target, &source, first, last);
            break;
        case ZData::DataChangeType::Modified:
        case ZData::DataChangeType::Deleted: {
            makeExplicitIfNeeded();
            // Rebuilds from the last unchanged sample on: a change at index 5 takes the source's
            // value at index 4 as the start. A value is used and not an index, because the target
            // may merge several sources and its positions then differ.
            if (first != ZDataSet::NoIndex && first > 0) {
                ZDataValue from;
                // If the value cannot be read, the start stays empty and the data set is rebuilt
                // whole.
                if (Failed(source.GetFullIndependentAtIndex(first - 1, from)))
                    from.Clear();
                UpdateDataSet(target, from);
            } else {
                // The change reaches the first sample or has no known start, so nothing can be
                // kept: buffer and samples go before the whole rebuild.
                DropWorkBuffer(targetId);
                target->ClearAllData(true);
                UpdateDataSet(target, ZDataValue());
            }
            break;
        }
        case ZData::DataChangeType::Attribute_Preview: {
            // Passed on with the same range and kind; the samples of the target do not change.
            ZData::ZDataChangedEventArgs notice(first, last, kind);
            target->DataSetChanged.Raise(*target, notice);
            break;
        }
        default:
            break;
        }
    }
    // Both flags hold for one notification and are cleared after the last target, so that each
    // target sees the same preview flag.
    m_replaceFlag = false;
    m_previewFlag = false;
}

void ZIndependentMeasurement::OnAssociatedDataSetRefreshed(ZDataAssociation& association, ZDataSet& source,
                                                           ZData::ZDataChangedEventArgs& args)
{
    // A replay shows samples that are already there, so it gives no reason for a rebuild. Other
    // refreshes rebuild the targets whole.
    if (args.IsReplay())
        return;
    for (ZDataSet* target : TargetsOf(association, source))
        UpdateDataSet(target, ZDataValue());
}

void ZIndependentMeasurement::OnAssociatedCollectionStarted(ZDataAssociation& association, ZDataSet& source)
{
    if (m_inactive || !GetDataSet(source.GetDataSetID()))
        return;
    for (ZDataSet* target : TargetsOf(association, source)) {
        // Another source may have started the collection already, so it is begun once.
        if (!target->IsCollecting())
            target->BeginDataCollection();
        // The restart flag lets an existing data set with explicit storage keep its stores. No
        // refill follows, so samples already there are not fetched again.
        CreateOrUpdateDataSet(target->GetDataSetID(), target->GetDataGroup(),
                              ZIndependentDataSetSynchronizer::RunOf(*target), QString(), true);
    }
}

void ZIndependentMeasurement::OnAssociatedCollectionEnded(ZDataAssociation& association, ZDataSet& source)
{
    // A target can be fed by several sources. Its collection ends when the last of them has
    // stopped; until then the other associations are not idle and this returns early.
    if (m_inactive || !AreAssociationsIdle() || !GetDataSet(source.GetDataSetID()))
        return;
    for (ZDataSet* target : TargetsOf(association, source))
        target->EndDataCollection();
}
