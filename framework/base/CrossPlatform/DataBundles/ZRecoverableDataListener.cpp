/*
 * Subscribes to a data source's events after a change to it, filters them, and reports the undo or
 * the final form of that change to one owner. A Watch call stores the kind, the source and the
 * saved data, and Follow then adds the handlers that kind needs; Follow with false takes the same
 * ones off. Kind and source must therefore stay as they are while handlers are attached. The
 * handlers only call the owner and change nothing here.
 */
#include "DataBundles/ZRecoverableDataListener.h"

#include "DataBundles/IRecoverableDataListenerOwner.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceUndeletedEventArgs.h"

ZRecoverableDataListener::ZRecoverableDataListener(IRecoverableDataListenerOwner* owner, int inputIndex)
    : m_owner(owner), m_inputIndex(inputIndex)
{
}

ZRecoverableDataListener::~ZRecoverableDataListener()
{
    Drop();
}

void ZRecoverableDataListener::WatchDataSetDeleted(ZData::IDataSource* source, const QUuid& deletedId,
                                                   std::unique_ptr<QDomDocument> state)
{
    Watch(DataSetDeleted, source, deletedId, std::move(state), -1);
}

// The data set id is only kept for GetSavedId: the restore handler of this kind does not compare
// it, since the subscription is already to the one source.
void ZRecoverableDataListener::WatchSourceDeleted(ZData::IDataSource* source, const QUuid& dataSetId,
                                                  std::unique_ptr<QDomDocument> state)
{
    Watch(SourceDeleted, source, dataSetId, std::move(state), -1);
}

void ZRecoverableDataListener::WatchTypeChanging(ZData::IDataSource* newSource,
                                                 std::unique_ptr<QDomDocument> state)
{
    Watch(SourceTypeChanging, newSource, QUuid(), std::move(state), -1);
}

void ZRecoverableDataListener::WatchUnitChanged(ZData::IDataSource* source, int savedUnit)
{
    Watch(UnitChanged, source, QUuid(), nullptr, savedUnit);
}

void ZRecoverableDataListener::Watch(int kind, ZData::IDataSource* source, const QUuid& savedId,
                                     std::unique_ptr<QDomDocument> state, int savedUnit)
{
    // Must come before the fields are overwritten: Drop uses the old kind, source and suspended
    // flag to find the handlers to remove. With the new kind in place, the old kind's handlers
    // would stay attached.
    Drop();
    m_kind = kind;
    m_source = source;
    m_savedId = savedId;
    m_state = std::move(state);
    m_savedUnit = savedUnit;
    m_suspended = false;
    Follow(true);
}

void ZRecoverableDataListener::Suspend()
{
    // Only the undo subscription is affected. The source's deletion is still followed while
    // suspended, so the owner hears of a final deletion.
    if ((m_kind != UnitChanged && m_kind != SourceTypeChanging) || m_suspended)
        return;
    m_suspended = true;
    FollowUndo(false);
}

void ZRecoverableDataListener::Resume()
{
    if ((m_kind != UnitChanged && m_kind != SourceTypeChanging) || !m_suspended)
        return;
    m_suspended = false;
    FollowUndo(true);
}

void ZRecoverableDataListener::Drop()
{
    // Kind, source and saved state stay readable afterwards. Following must end while the source
    // still exists, because Follow calls into it through a plain pointer.
    if (m_following)
        Follow(false);
}

void ZRecoverableDataListener::Follow(bool follow)
{
    if (!m_source)
        return;
    // Set before the handlers are touched: FollowUndo(true) refuses to subscribe unless following
    // is already on. A null source returns above, so following stays false and a later Drop does
    // nothing.
    m_following = follow;
    // Every kind follows the source's deletion; OnSourceDeleted tells the cases apart by kind.
    const auto deleted = MakeDelegate(this, &ZRecoverableDataListener::OnSourceDeleted);
    if (follow)
        m_source->DataSourceDeleted.AddHandler(deleted);
    else
        m_source->DataSourceDeleted.RemoveHandler(deleted);
    if (m_kind == DataSetDeleted) {
        // A source that is no measurement has no data set events to follow, so only its own
        // deletion is watched.
        if (auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(m_source)) {
            const auto undeleted = MakeDelegate(this, &ZRecoverableDataListener::OnDataSetUndeleted);
            const auto setDeleted = MakeDelegate(this, &ZRecoverableDataListener::OnDataSetDeleted);
            if (follow) {
                measurement->DataSetUndeleted.AddHandler(undeleted);
                measurement->DataSetDeleted.AddHandler(setDeleted);
            } else {
                measurement->DataSetUndeleted.RemoveHandler(undeleted);
                measurement->DataSetDeleted.RemoveHandler(setDeleted);
            }
        }
    } else if (m_kind == SourceDeleted) {
        const auto undeleted = MakeDelegate(this, &ZRecoverableDataListener::OnSourceUndeleted);
        if (follow)
            m_source->DataSourceUndeleted.AddHandler(undeleted);
        else
            m_source->DataSourceUndeleted.RemoveHandler(undeleted);
    } else if ((m_kind == UnitChanged || m_kind == SourceTypeChanging) && !m_suspended) {
        FollowUndo(follow);
    }
}

void ZRecoverableDataListener::FollowUndo(bool follow)
{
    // Dropping (following ends) must unsubscribe too.
    if (!m_source || (follow && !m_following))
        return;
    if (m_kind == SourceTypeChanging) {
        const auto changing = MakeDelegate(this, &ZRecoverableDataListener::OnTypeChanging);
        if (follow)
            m_source->DataSourceTypeChanging.AddHandler(changing);
        else
            m_source->DataSourceTypeChanging.RemoveHandler(changing);
        return;
    }
    const auto changed = MakeDelegate(this, &ZRecoverableDataListener::OnUnitChanged);
    if (follow)
        m_source->UnitChanged.AddHandler(changed);
    else
        m_source->UnitChanged.RemoveHandler(changed);
}

void ZRecoverableDataListener::OnDataSetUndeleted(ZData::IDataMeasurement&,
                                                  ZData::ZDataSetUndeletedEventArgs& args)
{
    if (m_owner && args.GetDataSetID() == m_savedId)
        m_owner->OnDataSetRestored(*this, args);
}

void ZRecoverableDataListener::OnDataSetDeleted(ZData::IDataMeasurement&,
                                                ZData::ZDataSetDeletedEventArgs& args)
{
    // A deletion that can still be undone is not reported, so the listener keeps waiting for
    // either the restore or the final deletion of the same id.
    if (m_owner && args.GetDataSetID() == m_savedId && !args.GetCanUndelete())
        m_owner->OnDataSetDeletedFinally(*this, args);
}

void ZRecoverableDataListener::OnSourceUndeleted(ZData::IDataSource&,
                                                 ZData::ZDataSourceUndeletedEventArgs& args)
{
    if (m_owner)
        m_owner->OnDataSourceRestored(*this, args);
}

void ZRecoverableDataListener::OnSourceDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs& args)
{
    if (!m_owner || args.GetCanUndelete())
        return;
    // For kind 2 this is the awaited change made final. For kinds 1, 3 and 4 the source itself has
    // gone while another change was being watched, which the owner gets as a separate call.
    if (m_kind == SourceDeleted)
        m_owner->OnDataSourceDeletedFinally(*this, args);
    else
        m_owner->OnWatchedSourceDeleted(*this);
}

void ZRecoverableDataListener::OnUnitChanged(ZData::IDataSource&, ZData::ZUnitChangedEventArgs& args)
{
    // A unit change with flag 0 is ignored. The saved unit is not applied here; the owner can read
    // it from the listener passed along.
    if (m_owner && args.GetFlag() != 0)
        m_owner->OnUnitChangeUndone(*this, args);
}

void ZRecoverableDataListener::OnTypeChanging(ZData::IDataSource&, ZData::ZDataSourceTypeChangingArgs& args)
{
    if (m_owner && args.IsUndo())
        m_owner->OnTypeChangeUndone(*this, args);
}
