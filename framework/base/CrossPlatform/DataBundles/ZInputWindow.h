#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

class ZDataInput;

// A bundle input's window of values: in window mode the input reads a
// block of values and independents around the index asked and answers
// from it until a read falls outside.
class ZInputWindow
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputWindow(ZDataInput& input);
    ZInputWindow(const ZInputWindow&) = delete;
    ZInputWindow& operator=(const ZInputWindow&) = delete;

    // Window mode: reads of the source go through a window of WindowSize
    // values that starts WindowLead before the index asked for.
    void SetWindowMode(bool on);
    ZData::DataError ReadWindowValue(uint32_t index, ZDataValue& value);
    ZData::DataError ReadWindowIndependent(uint32_t index, ZDataValue& value);
    // The first independent value not below x, its index and dependent value.
    ZData::DataError FindWindowValue(const ZDataValue& x, uint32_t& index, ZDataValue& value);
    ZData::DataError LoadWindow(uint32_t index);
    // A window read of the dependent or the independent values.
    ZData::DataError ReadWindow(uint32_t index, ZDataValue& value, bool independent);

private:
    friend class ZDataInput;
    friend class ZInputAlignedCaches;

    ZDataInput& m_input;
    bool m_windowMode = false;
    QVector<ZDataValue> m_windowValues;
    QVector<ZDataValue> m_windowIndependents;
    uint32_t m_windowFirst = ZDataAdapter::NoIndex;
};
