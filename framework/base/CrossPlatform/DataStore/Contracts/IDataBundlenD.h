#pragma once

// The bundle that lines up the inputs of one run of a calculated column, row
// by row. The column sets its inputs up, follows its data-changed event and
// hands its row source to the expression's evaluation. GUI thread, except the
// row source, which the column's calculation thread reads.

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QString>
#include <QUuid>

#include <cstdint>

class ICalcRowSource;
class ZDataToken;

namespace ZData {

class IDataInfo;
class IDataMeasurement;

class IDataBundlenD : public IDataBundle
{
public:
    ~IDataBundlenD() override = default;

    // Set-up, in this order: reset, alignment, stop updates, inputs.
    virtual void ResetBundleInputs() = 0;
    virtual void SetUserDataAlignment(bool align) = 0;
    // 1 by row index, 3 by time.
    virtual void SetAlignmentMode(int32_t mode) = 0;
    virtual int32_t GetAlignmentMode() const = 0;
    virtual void StopUpdates() = 0;
    virtual void BeginInputs() = 0;
    // Appends an input reading the token's column and data set; its index.
    virtual int32_t AddInput(const ZDataToken& token) = 0;
    virtual void RegisterInput(int32_t index) = 0;
    virtual void SetInputUnit(int32_t index, int32_t unit) = 0;
    virtual void SetInputDataSet(int32_t index, const QUuid& dataSetId) = 0;
    virtual void GetInputToken(ZDataToken& token, int32_t index) const = 0;
    virtual void EndInputs() = 0;

    virtual int32_t GetInputCount() const = 0;
    // The data set input index reads, or null. Any thread.
    virtual IDataInfo* GetInputDataInfo(int32_t index) const = 0;
    virtual IDataMeasurement* GetInputMeasurement(int32_t index) const = 0;
    // The inputs are being recorded.
    virtual bool IsLive() const = 0;
    // Delivers every row again on ProcessRequest, through DataChanged.
    virtual void RequestAllRows(bool all) = 0;
    virtual void ProcessRequest() = 0;
    virtual void DescribeBundle(QString& text, int32_t detail) const = 0;

    // The lined-up rows as the expression's evaluation reads them.
    virtual const ICalcRowSource* GetRowSource() const = 0;

    ZEvent<IDataBundlenD&, ZBundleDataChangedEventArgs&> DataChanged;
};

} // namespace ZData
