#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QDomDocument>
#include <QUuid>

#include <memory>

class IRecoverableDataListenerOwner;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceTypeChangingArgs;
class ZDataSourceUndeletedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// Watches a source for the undo (or the final form) of a change that took a
// bundle input's column away or changed it: a data set deleted (kind 1), the
// source deleted (2), the source replaced by one of another type (3, watched
// on the new source) or its unit changed (4). It holds the input's save state
// from before the change (kinds 1 to 3) or the input's shown unit (4), and
// calls its owner back when the change is undone or made final. The owner
// (the bundle) owns it. GUI thread.
class ZRecoverableDataListener : public ZEventHandlerHost
{
public:
    enum Kind
    {
        DataSetDeleted = 1,
        SourceDeleted = 2,
        SourceTypeChanging = 3,
        UnitChanged = 4
    };

    ZRecoverableDataListener(IRecoverableDataListenerOwner* owner, int inputIndex);
    // Drops every subscription; the document goes with the listener.
    ~ZRecoverableDataListener() override;
    ZRecoverableDataListener(const ZRecoverableDataListener&) = delete;
    ZRecoverableDataListener& operator=(const ZRecoverableDataListener&) = delete;

    // Each form drops what the listener followed before and follows the
    // source as its kind says.
    void WatchDataSetDeleted(ZData::IDataSource* source, const QUuid& deletedId,
                             std::unique_ptr<QDomDocument> state);
    void WatchSourceDeleted(ZData::IDataSource* source, const QUuid& dataSetId,
                            std::unique_ptr<QDomDocument> state);
    void WatchTypeChanging(ZData::IDataSource* newSource, std::unique_ptr<QDomDocument> state);
    void WatchUnitChanged(ZData::IDataSource* source, int savedUnit);
    // Kinds 3 and 4 stop and start following the change's undo; the other
    // kinds ignore both.
    void Suspend();
    void Resume();
    // Follows nothing any more (the owner is done with it).
    void Drop();

    int GetKind() const { return m_kind; }
    int GetInputIndex() const { return m_inputIndex; }
    void SetInputIndex(int index) { m_inputIndex = index; }
    ZData::IDataSource* GetSource() const { return m_source; }
    const QUuid& GetSavedId() const { return m_savedId; }
    int GetSavedUnit() const { return m_savedUnit; }
    // The "BundleInputSaveState" element; null when there is none.
    const QDomDocument* GetSaveState() const { return m_state.get(); }
    bool IsSuspended() const { return m_suspended; }

private:
    void Watch(int kind, ZData::IDataSource* source, const QUuid& savedId,
               std::unique_ptr<QDomDocument> state, int savedUnit);
    void Follow(bool follow);
    void FollowUndo(bool follow);
    void OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args);
    void OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs& args);
    void OnSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void OnUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnTypeChanging(ZData::IDataSource& sender, ZData::ZDataSourceTypeChangingArgs& args);

    IRecoverableDataListenerOwner* m_owner;
    int m_kind = 0;
    int m_inputIndex;
    ZData::IDataSource* m_source = nullptr;
    QUuid m_savedId;
    std::unique_ptr<QDomDocument> m_state;
    int m_savedUnit = -1;
    bool m_following = false;
    bool m_suspended = false;
};
