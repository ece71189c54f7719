#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QUuid>

class IRecoverableConditionDataSourceListenerOwner;

namespace ZData {
class IRepository;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;
} // namespace ZData

// Keeps a condition's settings for a watched source that was deleted, so that
// undoing the deletion gives them back: while it listens, the source's return
// calls the owner's RestoreDataSource; a deletion of the source for good ends
// the listening. GUI thread.
class ZRecoverableConditionDataSourceListener : public ZEventHandlerHost
{
public:
    ZRecoverableConditionDataSourceListener(IRecoverableConditionDataSourceListenerOwner& owner,
                                            const QUuid& sourceId, int behavior, double threshold,
                                            bool keepPreData, double preDataLength, double postDataLength);
    ZRecoverableConditionDataSourceListener(const ZRecoverableConditionDataSourceListener&) = delete;
    ZRecoverableConditionDataSourceListener&
    operator=(const ZRecoverableConditionDataSourceListener&) = delete;
    ~ZRecoverableConditionDataSourceListener() override;

    // Starts or stops following the source's deletion and return.
    void Listen(bool listen);
    bool IsListening() const { return m_repository != nullptr; }
    const QUuid& GetSourceId() const { return m_sourceId; }

private:
    void OnSourceDeleted(ZData::IRepository& repository, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::IRepository& repository, ZData::ZDataSourceUndeletedEventArgs& args);

    IRecoverableConditionDataSourceListenerOwner& m_owner;
    QUuid m_sourceId;
    int m_behavior;
    double m_threshold;
    bool m_keepPreData;
    double m_preDataLength;
    double m_postDataLength;
    ZData::IRepository* m_repository = nullptr;
};
