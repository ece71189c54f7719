#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <QString>
#include <QUuid>

class ZDataBundle;
class ZDataInput;
class ZUnitConversion;

namespace ZData {
class IDataSource;
} // namespace ZData

// Storing a bundle's computed pair of columns (a spectrum or a histogram) as
// snapshot columns of the repository.
class ZBundleResultColumns
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleResultColumns(ZDataBundle& bundle);
    ZBundleResultColumns(const ZBundleResultColumns&) = delete;
    ZBundleResultColumns& operator=(const ZBundleResultColumns&) = delete;

    // Stores the pair of result inputs (kind 1 histogram: bins and counts;
    // kind 2 spectrum: frequencies and amplitudes) as a new data set of each
    // of two snapshot columns related to the analysed source, made on the
    // first store and found again later. The x values are shifted by xShift;
    // values go back through the conversions given. id receives the new data
    // sets' id (null when none). InvalidValue for another kind or inputs of
    // different lengths, NoDataConnection without a source or repository.
    ZData::DataError StoreResultColumns(QUuid& id, int kind, int runNumber, const QString& nameTemplate,
                                        ZData::IDataSource* analysed, double xShift, ZDataInput* yInput,
                                        ZDataInput* xInput, const ZUnitConversion* yConversion,
                                        const ZUnitConversion* xConversion);

private:
    friend class ZDataBundle;

    ZDataBundle& m_bundle;
};
