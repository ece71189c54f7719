#pragma once

#include "Foundation/Events/ZEvent.h"

#include <QUuid>

namespace ZData {

class ZBundleDataChangedEventArgs;
class ZDataBundleDeletedEventArgs;
class ZDataStatsEventArgs;
class ZErrorOptionsChangedEventArgs;
class ZFindNearestPointEventArgs;
class ZInputAdapterChangedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSetDeletedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZInputDataSourceDeletedEventArgs;
class ZInputDataSourceReplacedEventArgs;
class ZInputDataSourceTypeChangingEventArgs;
class ZInputNumberFormatterChangedEventArgs;
class ZInputUnitChangedEventArgs;
class ZInterpolatedValuesResultArgs;
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;

// A bundle of columns that feeds a display or a condition, as the repository
// and the owners see it: it registers bundles by EUID, tells them of replaced
// sources and retires them before their deferred deletion; owners follow the
// events below, each raised with the bundle as sender. GUI thread.
class IDataBundle
{
public:
    virtual ~IDataBundle() = default;

    virtual QUuid GetEUID() const = 0;
    // The teardown before the deferred deletion: the bundle stops following
    // its sources and timers and raises nothing more.
    virtual void Retire() = 0;
    // Moves the inputs reading the old source to the new one (when the owner
    // accepts replacements).
    virtual void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) = 0;
    // Set when every source is removed from the repository under the bundle.
    virtual void SetDetached(bool detached) = 0;

    // The events, in their fixed order.
    ZEvent<IDataBundle&, ZDataBundleDeletedEventArgs&> BundleDeleted;
    ZEvent<IDataBundle&, ZInputDataSourceDeletedEventArgs&> InputDataSourceDeleted;
    ZEvent<IDataBundle&, ZInputDataSourceTypeChangingEventArgs&> InputDataSourceTypeChanging;
    ZEvent<IDataBundle&, ZInputDataSourceChangedEventArgs&> InputDataSourceChanged;
    ZEvent<IDataBundle&, ZInputDataSourceReplacedEventArgs&> InputDataSourceReplaced;
    ZEvent<IDataBundle&, ZInputDataSetChangedEventArgs&> InputDataSetChanged;
    ZEvent<IDataBundle&, ZInputUnitChangedEventArgs&> InputSourceUnitChanged;
    ZEvent<IDataBundle&, ZInputUnitChangedEventArgs&> InputUnitChanged;
    ZEvent<IDataBundle&, ZBundleDataChangedEventArgs&> BundleDataChanged;
    ZEvent<IDataBundle&, ZDataStatsEventArgs&> InputStatisticsChanged;
    ZEvent<IDataBundle&, ZFindNearestPointEventArgs&> NearestPointFound;
    ZEvent<IDataBundle&, ZErrorOptionsChangedEventArgs&> ErrorOptionsChanged;
    ZEvent<IDataBundle&, ZInputDataSourceChangedEventArgs&> InputDataSourceSet;
    ZEvent<IDataBundle&, ZInputDataSourceChangedEventArgs&> InputDataSourceCleared;
    ZEvent<IDataBundle&, ZInputDataSetChangedEventArgs&> InputDataSetSet;
    ZEvent<IDataBundle&, ZInputDataSetChangedEventArgs&> InputDataSetCleared;
    ZEvent<IDataBundle&, ZInputDataSetChangedEventArgs&> InputDataSetFollowed;
    ZEvent<IDataBundle&, ZInputDataSetDeletedEventArgs&> InputDataSetDeleted;
    ZEvent<IDataBundle&, ZInputDataSetChangedEventArgs&> InputDataSetRestored;
    ZEvent<IDataBundle&, ZInputDataSourceChangedEventArgs&> InputDataSourceRestored;
    ZEvent<IDataBundle&, ZInputNumberFormatterChangedEventArgs&> InputNumberFormatterChanged;
    ZEvent<IDataBundle&, ZInputAdapterChangedEventArgs&> InputAdapterChanged;
    // Two value events the kinds may use.
    ZEvent<IDataBundle&, double&> KindValueEvent1;
    ZEvent<IDataBundle&, double&> KindValueEvent2;
    ZEvent<IDataBundle&, ZSelectionEventArgs&> SelectionAdded;
    ZEvent<IDataBundle&, ZSelectionUpdatedEventArgs&> SelectionUpdated;
    ZEvent<IDataBundle&, ZSelectionEventArgs&> SelectionChanged;
    ZEvent<IDataBundle&, ZSelectionEventArgs&> SelectionDeactivated;
    ZEvent<IDataBundle&, ZSelectionEventArgs&> SelectionRemoved;
    ZEvent<IDataBundle&, ZInterpolatedValuesResultArgs&> InterpolatedValuesReady;
};

} // namespace ZData
