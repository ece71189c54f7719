/*
 * Waits for one deleted data source to be restored and then hands the condition settings kept for
 * it to the owner. Listen subscribes to the current repository's deletion and undeletion events,
 * and m_repository records which repository holds the subscriptions, null meaning none. A deletion
 * that cannot be undone ends the listening and clears the source id, while an undeletion of the
 * source ends in the owner's RestoreDataSource.
 */
#include "ExperimentControl/ZRecoverableConditionDataSourceListener.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/IRepository.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/IRecoverableConditionDataSourceListenerOwner.h"

ZRecoverableConditionDataSourceListener::ZRecoverableConditionDataSourceListener(
    IRecoverableConditionDataSourceListenerOwner& owner, const QUuid& sourceId, int behavior,
    double threshold, bool keepPreData, double preDataLength, double postDataLength)
    : m_owner(owner), m_sourceId(sourceId), m_behavior(behavior), m_threshold(threshold),
      m_keepPreData(keepPreData), m_preDataLength(preDataLength), m_postDataLength(postDataLength)
{
}

ZRecoverableConditionDataSourceListener::~ZRecoverableConditionDataSourceListener()
{
    Listen(false);
}

void ZRecoverableConditionDataSourceListener::Listen(bool listen)
{
    // Old subscriptions are removed even when listen is true, so repeated calls do not add the
    // handlers twice.
    ZData::IRepository* current = ConditionSourceAccess::Repository();
    // A repository that is gone took the subscriptions with it.
    if (m_repository && m_repository == current) {
        current->DataSourceDeleted.RemoveHandler(
            MakeDelegate(this, &ZRecoverableConditionDataSourceListener::OnSourceDeleted));
        current->DataSourceUndeleted.RemoveHandler(
            MakeDelegate(this, &ZRecoverableConditionDataSourceListener::OnSourceUndeleted));
    }
    m_repository = nullptr;
    // With a null id or without a repository, a request to listen is dropped silently and
    // IsListening stays false.
    if (!listen || m_sourceId.isNull() || !current)
        return;
    current->DataSourceDeleted.AddHandler(
        MakeDelegate(this, &ZRecoverableConditionDataSourceListener::OnSourceDeleted));
    current->DataSourceUndeleted.AddHandler(
        MakeDelegate(this, &ZRecoverableConditionDataSourceListener::OnSourceUndeleted));
    m_repository = current;
}

void ZRecoverableConditionDataSourceListener::OnSourceDeleted(ZData::IRepository&,
                                                              ZData::ZDataSourceDeletedEventArgs& args)
{
    // Deleted for good: nothing will come back.
    if (args.GetCanUndelete() || args.GetSource().GetEUID() != m_sourceId)
        return;
    Listen(false);
    // With the id cleared, a later Listen(true) subscribes to nothing.
    m_sourceId = QUuid();
}

void ZRecoverableConditionDataSourceListener::OnSourceUndeleted(ZData::IRepository&,
                                                                ZData::ZDataSourceUndeletedEventArgs& args)
{
    // The null test keeps a cleared listener from matching a source whose own id is null.
    if (m_sourceId.isNull() || args.GetSource().GetEUID() != m_sourceId)
        return;
    // The owner takes this listener off its stack: the call gets copies and
    // nothing here is touched after it.
    const QUuid sourceId = m_sourceId;
    IRecoverableConditionDataSourceListenerOwner& owner = m_owner;
    owner.RestoreDataSource(sourceId, m_behavior, m_threshold, m_keepPreData, m_preDataLength,
                            m_postDataLength);
}
