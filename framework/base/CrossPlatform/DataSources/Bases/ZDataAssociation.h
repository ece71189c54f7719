#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <memory>

class ZDataAssociationContainer;
class ZDataSet;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class IRepositoryMeasurement;
class ZDataChangedEventArgs;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSetsTrackRunsChangedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// A measurement's link to one source it computes from: the source and either
// one of its data sets (by id) or all of them (the null id). It follows the
// source's events and those of the followed data sets, keeps its
// subscriptions in step as data sets come, go, return or are replaced by a
// new one of the followed run, and hands every event to its owner. It holds
// no data set itself: each is found by id in the source when needed. The
// owner may delete the association inside any of its calls: the association
// touches nothing of itself after calling its owner. GUI thread.
class ZDataAssociation : public ZEventHandlerHost
{
public:
    explicit ZDataAssociation(ZDataAssociationContainer* container);
    ZDataAssociation(const ZDataAssociation&) = delete;
    ZDataAssociation& operator=(const ZDataAssociation&) = delete;
    // Leaves every subscription and calls nothing on the owner.
    ~ZDataAssociation() override;

    // Follows the source; nothing for a null source or when one is followed.
    void AttachToSource(ZData::IDataMeasurement* source);
    void DetachFromSource();
    // Follows one data set of the source, or every one for the null id.
    void SetDataSetId(const QUuid& dataSetId);
    // A new data set of this run number takes the place of the followed one;
    // 0 for none.
    void SetFollowedRunNumber(int32_t runNumber) { m_followedRunNumber = runNumber; }
    // Whether every data change goes to the owner, also those that accept or
    // discard preview values.
    void SetForwardEveryChange(bool forward) { m_forwardEveryChange = forward; }
    bool GetForwardEveryChange() const { return m_forwardEveryChange; }

    ZData::IDataMeasurement* GetSource() const { return m_source; }
    QUuid GetDataSetId() const { return m_dataSetId; }
    int32_t GetFollowedRunNumber() const { return m_followedRunNumber; }
    // False while a followed data set collects.
    bool IsIdle() const { return m_idle; }
    // The source's data set of the followed id; null for the null id or
    // without a source.
    ZDataSet* GetDataSet() const;
    ZDataSet* GetDataSetById(const QUuid& dataSetId) const;
    // The source's data-set ids that the flags select (13 every one).
    QList<QUuid> GetDataSetIds(int32_t flags) const;

private:
    void AttachToDataSet(const QUuid& dataSetId);
    void DetachFromDataSet(const QUuid& dataSetId);
    void AttachToFollowed();
    void DetachFromAllDataSets();
    bool Follows(const QUuid& dataSetId) const { return m_dataSetId.isNull() || m_dataSetId == dataSetId; }

    // The source's events.
    void OnSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs& args);
    void OnBaseUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnDataSetsTrackRunsChanged(ZData::IDataMeasurement& sender,
                                    ZData::ZDataSetsTrackRunsChangedEventArgs& args);
    void OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args);
    void OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args);
    void OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args);
    // The followed data sets' events.
    void OnDataChanged(ZDataSet& sender, ZData::ZDataChangedEventArgs& args);
    void OnDataRefreshed(ZDataSet& sender, ZData::ZDataChangedEventArgs& args);
    void OnCollectionStarted(ZDataSet& sender);
    void OnCollectionEnded(ZDataSet& sender);

    ZData::IDataMeasurement* m_source = nullptr;
    ZData::IRepositoryMeasurement* m_measurement = nullptr;
    QUuid m_dataSetId;
    int32_t m_followedRunNumber = 0;
    ZDataAssociationContainer* m_container;
    bool m_forwardEveryChange = false;
    bool m_idle = true;
    // Cleared by the destructor: a call into the owner that destroyed this
    // association is followed by nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
