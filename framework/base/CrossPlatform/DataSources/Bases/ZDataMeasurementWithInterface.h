/*
 * Joins the measurement base to a concrete measurement interface: calls arriving through the
 * interface go straight to Base, and announcements decided in ZDataMeasurement leave through the
 * interface's events. Base works out when an event is due, or queues it, and then calls one of the
 * Raise overrides here, which hands the arguments to Joined::Raise. Destruction has a fixed order:
 * queued events first, then the deletion of the data sets, then the source's own deleted event.
 * That order has to run while the Raise overrides are still reachable, which is why it starts in
 * this class and not in ZDataMeasurement.
 */
#pragma once

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"

#include <QDebug>

// ZDataSourceWithInterface for measurements: the measurement interface's
// operations forward to ZDataMeasurement (Base), its events are raised on
// the interface, and the listings of data sets are built from the
// measurement's own. A measurement that is destroyed announces what its
// deferred queue still holds, then deletes every data set with its event and
// raises its deleted event (see AnnounceDestruction).
template <class Interface, class Base = ZDataMeasurement>
class ZDataMeasurementWithInterface : public ZDataSourceWithInterface<Interface, Base>
{
    using Joined = ZDataSourceWithInterface<Interface, Base>;

public:
    using Joined::Joined;
    // By the time ZDataMeasurement's destructor runs, the Raise functions are pure virtual again,
    // so this is the last level at which deletions can still be announced. If a derived kind has
    // already made the call, the flag turns this one into a no-op.
    ~ZDataMeasurementWithInterface() override { AnnounceDestruction(); }

    // The implicit conversion compiles as long as Interface derives from ZData::IDataMeasurement,
    // which makes that a requirement on the template argument.
    ZData::IDataMeasurement* GetIDataMeasurement() override { return this; }

    // ZData::IDataMeasurement, forwarded.
    ZData::IDataRead* GetDataRead(const QUuid& id) override { return Base::GetDataRead(id); }
    // The Base:: qualifier in these forwarders switches off virtual dispatch. Without it each
    // function would call itself without end.
    ZData::IDataRead* GetLatestDataRead(int32_t group) override { return Base::GetLatestDataRead(group); }
    QUuid GetLatestDataSetID(int32_t group) const override { return Base::GetLatestDataSetID(group); }
    QUuid GetCurrentDataSetID() const override { return Base::GetCurrentDataSetID(); }
    ZData::IDataEdit* GetDataEdit(const QUuid& id) override { return Base::GetDataEdit(id); }
    ZData::IDataInfo* GetDataSetInfo(const QUuid& id) override { return Base::GetDataSetInfo(id); }
    ZData::IDataInfo* FindDataSetInfo(int32_t group, int32_t number) override
    {
        return Base::FindDataSetInfo(group, number);
    }
    int32_t CountDataSets(int32_t flags) const override { return Base::CountDataSets(flags); }
    ZDataAdapter* CreateDataSetAdapter(const QUuid& id) override { return Base::CreateDataSetAdapter(id); }
    int32_t GetMeasurementDataType() const override { return Base::GetMeasurementDataType(); }
    int32_t GetValueType() const override { return Base::GetValueType(); }
    bool IsHardwareReady() const override { return Base::IsHardwareReady(); }
    double GetHardwareRate() const override { return Base::GetHardwareRate(); }
    bool GetHardwareFlag(const QUuid& id) const override { return Base::GetHardwareFlag(id); }
    int32_t GetDataSetValueType(const QUuid& id) const override { return Base::GetDataSetValueType(id); }
    int32_t GetGroupValueType(int32_t group) const override { return Base::GetGroupValueType(group); }
    double GetResolution() const override { return Base::GetResolution(); }
    bool IsSensorless() const override { return Base::IsSensorless(); }
    double GetRunParameterValue(const QUuid& id) const override { return Base::GetRunParameterValue(id); }
    ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const override
    {
        return Base::GetValueRange(minimum, maximum);
    }
    void SetDataMeasNeverPreviews(bool never) override { Base::SetDataMeasNeverPreviews(never); }
    void SetDataMeasExpectsFramedData(bool expects) override { Base::SetDataMeasExpectsFramedData(expects); }
    void CreateDataSet(QUuid& id, const QString& name, int32_t number,
                       int32_t independentVariableType) override
    {
        Base::CreateDataSet(id, name, number, independentVariableType);
    }
    bool GetPendingFlag() const override { return Base::GetPendingFlag(); }
    void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>& symbols) override
    {
        Base::RestoreDataSetSymbols(symbols);
    }
    void ApplyPreferredColor(quint32 color) override { Base::ApplyPreferredColor(color); }

    // Built from the measurement's listing.
    void GetDataSetIDs(QList<QUuid>& ids, int32_t flags) const override { ids = Base::ListDataSetIDs(flags); }
    // The pointers handed out stay owned by the measurement, so a caller must not delete them or
    // keep them past the deletion of their data set.
    void GetDataSets(QList<ZData::IDataInfo*>& dataSets, int32_t flags) override
    {
        dataSets.clear();
        for (const QUuid& id : Base::ListDataSetIDs(flags)) {
            // The listing yields ids, so each one is looked up again; an id that finds no data set
            // is left out and no null pointer gets into the result.
            if (ZDataSet* dataSet = Base::GetDataSet(id))
                dataSets.append(dataSet);
        }
    }

    // The measurement's events.
    void RaiseDataSetAdded(ZData::ZDataSetAddedEventArgs& args) override
    {
        // The arguments are passed on by reference, so handlers work on the same object that Base
        // built or queued.
        Joined::Raise(Interface::DataSetAdded, args);
    }
    void RaiseDataSetDeleted(ZData::ZDataSetDeletedEventArgs& args) override
    {
        Joined::Raise(Interface::DataSetDeleted, args);
    }
    void RaiseDataSetUndeleted(ZData::ZDataSetUndeletedEventArgs& args) override
    {
        Joined::Raise(Interface::DataSetUndeleted, args);
    }
    void RaiseDataSetsTrackRunsChanged(ZData::ZDataSetsTrackRunsChangedEventArgs& args) override
    {
        Joined::Raise(Interface::DataSetsTrackRunsChanged, args);
    }

protected:
    // Announces what the deferred queue still holds, deletes every data set
    // for good with its event, then raises the source's deleted event; once.
    // A kind calls it first thing in its destructor.
    void AnnounceDestruction()
    {
        // A kind's destructor and this class's destructor both come through here; the second pass
        // must not raise the deleted event again.
        if (m_dataSetsReleased)
            return;
        m_dataSetsReleased = true;
        // Deferral alone is enough to enter, even with zero queued events.
        if (Base::AreDataSetEventsDeferred() || Base::GetQueuedEventCount() > 0) {
            qWarning() << "ZDataMeasurement: destroyed while its data-set events are deferred; announcing"
                       << Base::GetQueuedEventCount() << "queued events of" << Base::GetEUID();
            Base::FlushDataSetEvents();
        }
        // Runs after the queue is flushed, so a data set whose addition was still queued is
        // announced as added before it is announced as deleted.
        Base::DeleteAllDataSets();
        // Deletions are queued instead of raised if a handler has switched deferral on in the
        // meantime; this flush brings them out ahead of the source's deleted event.
        Base::FlushDataSetEvents();
        Joined::AnnounceDestruction();
    }

private:
    // Set before the first event goes out and not reset afterwards.
    bool m_dataSetsReleased = false;
};
