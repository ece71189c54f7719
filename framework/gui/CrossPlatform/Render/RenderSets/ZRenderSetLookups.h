#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QList>
#include <QString>

class ZTwoDimensionDataRender;

namespace ZData {
class IDataInfo;
class IDataMeasurement;
} // namespace ZData

// What a render set asks the data repository about its tokens: the
// measurement behind a token, whether two tokens name the same measurement
// or run, which runs of a measurement a plot shows, and the names shown for
// them. Answers nothing (null, empty) when no repository exists or it does
// not know the source. Holds no state; GUI thread only.
class ZRenderSetLookups
{
public:
    ZRenderSetLookups() = delete;

    // Whether the token names a measurement without naming one of its runs.
    static bool NamesMeasurementOnly(const ZDataToken& token);
    // The measurement a token's source is in the repository; null when unknown.
    static ZData::IDataMeasurement* FindMeasurement(const ZDataToken& token);
    // Whether the other token matches the wanted one, at measurement level
    // when the wanted token names no data set, else at data-set level.
    // Without a repository the ids are compared.
    static bool TokensMatch(const ZDataToken& wanted, const ZDataToken& other);
    // The runs of a measurement a plot shows, in the source's order: runs of
    // the recorded, calculated and entered groups, and spectrum snapshots of
    // a spectrum snapshot source.
    static QList<ZData::IDataInfo*> ListShownDataSets(ZData::IDataMeasurement& measurement);
    // The measurement's token narrowed to one of its runs.
    static ZDataToken DataSetToken(const ZData::IDataMeasurement& measurement,
                                   const ZData::IDataInfo& dataSet);
    // The name of the run a renderer draws; empty when it has none.
    static QString RendererDataSetName(const ZTwoDimensionDataRender* renderer);
    // The name of a token's measurement, or its second (short) name.
    static QString MeasurementName(const ZDataToken& token);
    static QString MeasurementSecondName(const ZDataToken& token);
};
