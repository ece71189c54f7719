#pragma once

#include <vector>

class QReadWriteLock;

namespace ZData {
class IDataSource;
class ZDataChangedEventArgs;
class ZIndependentVariableTypeChangedEventArgs;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceTypeChangingArgs;
class ZDataStatsEventArgs;
class ZErrorOptionsChangedEventArgs;
class ZUnitChangedEventArgs;
class ZUserEnteredDataTypeChangedEventArgs;
} // namespace ZData
class ZDataInput;
class ZNumberFormatter;

// What a bundle input tells the bundle that owns it: the changes of its
// column and the events of its source, each with the input. An owner
// overrides what it follows; the rest is ignored. GUI thread, except
// OnInputDataChanged, which comes on the thread that changed the column.
class IInputOwner
{
public:
    virtual ~IInputOwner() = default;

    virtual void OnDataChanged(ZDataInput&, ZData::ZDataChangedEventArgs&) {}
    virtual void OnBurstStarted(ZDataInput&) {}
    virtual void OnBurstEnded(ZDataInput&) {}
    virtual void OnDataSetAdded(ZDataInput&, ZData::ZDataSetAddedEventArgs&) {}
    // Only for the data set the input reads.
    virtual void OnDataSetDeleted(ZDataInput&, ZData::ZDataSetDeletedEventArgs&) {}
    virtual void OnDataSourceDeleted(ZDataInput&, ZData::ZDataSourceDeletedEventArgs&) {}
    virtual void OnDataSourceTypeChanging(ZDataInput&, ZData::ZDataSourceTypeChangingArgs&) {}
    // The column the input reads is typed in by the user and now holds
    // numbers or text (its evaluated data type changed).
    virtual void OnUserEnteredTypeChanged(ZDataInput&, ZData::ZUserEnteredDataTypeChangedEventArgs&) {}
    virtual void OnSourceUnitChanged(ZDataInput&, ZData::ZUnitChangedEventArgs&) {}
    // The measurement's independent variable changed (old and new value
    // type, as GetValueType answers: 1 time, 2 row index, 6 wavelength).
    virtual void OnIndependentTypeChanged(ZDataInput&, ZData::ZIndependentVariableTypeChangedEventArgs&) {}
    // The independent columns the repository made for the owner, which the
    // input tells of every change of the column it reads; the owner's list
    // is not changed.
    virtual void GetGenericTokenSources(std::vector<ZData::IDataSource*>& sources) const { sources.clear(); }
    virtual void OnErrorOptionsChanged(ZDataInput&, ZData::ZErrorOptionsChangedEventArgs&) {}
    // The input's number format changed from the old one to its current one.
    virtual void OnNumberFormatterChanged(ZDataInput&, const ZNumberFormatter&) {}
    // A statistics result of the input's column, completed with its marks.
    virtual void OnStatisticsCalculated(ZDataInput&, ZData::ZDataStatsEventArgs&) {}
    // Whether changes are still waiting to be handled (the statistics read
    // a column as live while they are).
    virtual bool IsChangeQueueEmpty() const { return true; }
    // The lock that holds the adapter chains of the owner's inputs still
    // while a worker reads through them: the owner's thread takes it for
    // writing around each change of a chain or of an adapter in it, the
    // statistics workers for reading around each block they read. Null: the
    // chains are read on the owner's thread only.
    virtual QReadWriteLock* GetChainLock() const { return nullptr; }
};
