#pragma once

class ZRecoverableDataListener;

namespace ZData {
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceTypeChangingArgs;
class ZDataSourceUndeletedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// What a recoverable-data listener tells the bundle that made it: the change
// it watches was undone, became final, or its source went. Each call hands
// over the listener and the arguments of the event that fired it; the owner
// then takes the listener out of its list. GUI thread.
class IRecoverableDataListenerOwner
{
public:
    virtual ~IRecoverableDataListenerOwner() = default;

    virtual void OnDataSetRestored(ZRecoverableDataListener& listener,
                                   ZData::ZDataSetUndeletedEventArgs& args) = 0;
    virtual void OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                         ZData::ZDataSetDeletedEventArgs& args) = 0;
    virtual void OnDataSourceRestored(ZRecoverableDataListener& listener,
                                      ZData::ZDataSourceUndeletedEventArgs& args) = 0;
    virtual void OnDataSourceDeletedFinally(ZRecoverableDataListener& listener,
                                            ZData::ZDataSourceDeletedEventArgs& args) = 0;
    virtual void OnTypeChangeUndone(ZRecoverableDataListener& listener,
                                    ZData::ZDataSourceTypeChangingArgs& args) = 0;
    virtual void OnUnitChangeUndone(ZRecoverableDataListener& listener,
                                    ZData::ZUnitChangedEventArgs& args) = 0;
    virtual void OnWatchedSourceDeleted(ZRecoverableDataListener& listener) = 0;
};
