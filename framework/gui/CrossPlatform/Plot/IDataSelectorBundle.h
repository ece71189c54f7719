#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QString>

namespace ZData {
class IDataInfo;
class IDataMeasurement;
class IDataSource;
} // namespace ZData

// What a measurement label reads of one input (channel) of its data bundle:
// the source, its run, its token and unit, and the texts that name them.
// Every query answers "nothing" (null, false, empty, -1) for an input that
// does not exist. GUI thread.
class IDataSelectorBundle
{
public:
    virtual ~IDataSelectorBundle() = default;

    virtual bool HasDataSource(int input) const = 0;
    // The input reads one run (data set) of its source rather than whichever
    // run the source records next.
    virtual bool HasDataSetSource(int input) const = 0;
    virtual ZDataToken GetToken(int input) const = 0;
    virtual int GetUnit(int input) const = 0;
    virtual QString GetUnitName(int input) const = 0;
    // The source's name under the naming convention, with the name flags
    // (1 the channel designation, 8 the measurement symbol).
    virtual QString GetInputName(int input, int convention, int flags) const = 0;
    // The input's name built from a text the owner gives.
    virtual QString GetInputNameWithText(int input, const QString& text, int flags) const = 0;
    virtual QString GetInputUnitText(int input, int flags) const = 0;
    // The input's source when it is a measurement (types 1000 to 1012).
    virtual ZData::IDataMeasurement* GetMeasurement(int input) const = 0;
    virtual ZData::IDataSource* GetDataSource(int input) const = 0;
    virtual ZData::IDataInfo* GetDataSet(int input) const = 0;
};
