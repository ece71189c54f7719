#pragma once

#include "DataStore/DataSet/ZDataSetNameChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSymbolChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {

class IDataRead;

// Description of one column of samples of one data group: identity, name,
// run times, spacing of its values and its state flags.
class IDataInfo
{
public:
    virtual ~IDataInfo() = default;

    virtual QUuid GetDataSetID() const = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetStartTime(const QDateTime& time) = 0;
    virtual QDateTime GetStartTime() const = 0;
    virtual QDateTime GetStopTime() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsRunDataSet() const = 0;
    virtual IDataRead* GetDataRead() = 0;
    // The colour (ARGB) of the symbol GetSymbol answers.
    virtual quint32 GetSymbolColor() = 0;
    virtual void SetSymbol(const ZDataSymbol& symbol) = 0;
    // The data set's symbol, made from the default sequence on first request.
    virtual ZDataSymbol* GetSymbol() = 0;
    virtual int32_t GetIndependentVariableType() const = 0;
    virtual bool HasUniformIndependentSpacing() const = 0;
    virtual bool IsEditable() const = 0;
    virtual double GetIndependentSpacing() const = 0;
    virtual bool IsDependentStrictlyIncreasing() const = 0;
    virtual bool HasUniformDependentSpacing() const = 0;
    virtual double GetDependentSpacing() const = 0;
    virtual bool IsLive() const = 0;
    virtual bool IsGrowing() const = 0;
    virtual bool IsReplayActive() const = 0;
    virtual int32_t GetDataGroup() const = 0;
    virtual uint32_t GetDataGroupNumber() const = 0;
    virtual uint64_t GetCollectionCounter() const = 0;
    virtual bool HasData() const = 0;
    virtual bool HasExcludedData() const = 0;
    virtual bool HasExcludedDataIn(uint32_t first, uint32_t last) const = 0;
    virtual bool HasIncludedDataIn(uint32_t first, uint32_t last) const = 0;
    virtual int32_t GetSamplingMode() const = 0;
    virtual bool IndependentHasOffset() const = 0;
    virtual bool DependentHasOffset() const = 0;
    virtual double GetIndependentOffset() const = 0;
    virtual double GetDependentOffset() const = 0;
    // The data set still waits for samples of a run being recorded, or for
    // rows a calculation is computing. Any thread (a calculated column's
    // worker asks whether its inputs are settled); false for kinds that never
    // wait.
    virtual bool IsRecordingPending() const { return false; }
    virtual bool IsCalculationPending() const { return false; }
    // A range the data set is made for (the span of a fixed-length run), in
    // the column's unit; none for kinds that have none.
    virtual bool HasFixedRange() const { return false; }
    virtual double GetFixedRange() const { return 0.0; }
    // The data set holds the values as they were taken, untouched by any
    // calculation (the bundle's IsInputRaw asks); false for kinds that
    // never say so.
    virtual bool IsRawData() const { return false; }

    ZEvent<IDataInfo&, ZDataSetNameChangedEventArgs&> NameChanged;
    ZEvent<IDataInfo&, ZDataSymbolChangedEventArgs&> SymbolChanged;
};

} // namespace ZData
