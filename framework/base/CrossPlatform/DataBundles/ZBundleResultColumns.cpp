/*
 * Stores a computed pair of x and y values in two snapshot columns that are tied to the analysed
 * source by relationship records. Those records let a later store find the same columns and add a
 * data set to each instead of making new columns. Both inputs are read and checked before anything
 * is created in the repository, so a failed read leaves no trace there. The values are then
 * shifted, converted back and appended under common row indexes.
 */
#include "DataBundles/ZBundleResultColumns.h"

#include "DataBundles/ZDataBundle.h"

#include "DataBundles/ZDataInput.h"
#include "DataSources/Bases/ZDataSource.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZUnitConversion.h"

#include <QVariantList>

using ZData::DataError;

namespace {

// The relationship records between an analysed source and its result columns.
constexpr int32_t kResultOf = 0;
// Ties the x and y columns to each other; it is written in both directions.
constexpr int32_t kPartnerOf = 2;
constexpr int32_t kXColumn = 0;
constexpr int32_t kYColumn = 1;
constexpr int32_t kCountsGenericType = 69;
constexpr int32_t kFrequencyGenericType = 3;
constexpr int kHertz = 0x1F00;

// Histogram and spectrum columns of one source share the relationship and the column number, so
// the kind must match too. Ids that no longer lead to a snapshot column fail the cast and are
// passed over.
ZSnapshotMeasurement* FindColumn(ZDataRepository& repository, ZDataSource& analysed, int32_t column, int kind)
{
    for (const QUuid& id : analysed.GetRelationshipIDs(kResultOf, column)) {
        auto* snapshot = dynamic_cast<ZSnapshotMeasurement*>(repository.FindDataSource(id));
        if (snapshot && snapshot->GetSnapshotKind() == kind)
            return snapshot;
    }
    return nullptr;
}

// A format "Bins of %1" with the text "Force" gives "Bins of Force"; a format without "%1" gives
// just "Force".
QString Named(const QString& format, const QString& text)
{
    return format.contains(QLatin1String("%1")) ? QString(format).replace(QLatin1String("%1"), text) : text;
}

// The x of a histogram and the y of a spectrum keep the generic type and unit of the analysed
// source, as they hold values of the same quantity. Counts and frequencies get their own.
ZSnapshotMeasurement* CreateColumn(ZDataRepository& repository, ZData::IDataSource& analysed, int32_t column,
                                   int kind)
{
    const bool histogram = kind == ZSnapshotMeasurement::HistogramSnapshot;
    QString format;
    int32_t genericType = analysed.GetGenericType();
    ZData::UnitType unit = analysed.GetDefaultUnit();
    if (histogram && column == kXColumn) {
        format = repository.GetBinsNameFormat();
    } else if (histogram) {
        format = repository.GetCountsNameFormat();
        genericType = kCountsGenericType;
        unit = ZData::UnitType(0);
    } else if (column == kXColumn) {
        format = repository.GetFrequencyNameFormat();
        genericType = kFrequencyGenericType;
        unit = ZData::UnitType(kHertz);
    } else {
        format = repository.GetFftNameFormat();
    }
    const ZDataToken token = repository.CreateSnapshotMeasurement(
        kind, Named(format, analysed.GetLongName()), QVariantList{genericType, analysed.GetEUID()}, false);
    auto* snapshot = dynamic_cast<ZSnapshotMeasurement*>(repository.FindDataSource(token.GetEUID()));
    if (!snapshot)
        return nullptr;
    snapshot->SetShortName(Named(format, analysed.GetShortName()));
    snapshot->SetSymbolName(Named(format, analysed.GetSymbolName()));
    snapshot->SetGenericTypeAndUnit(genericType, unit, true, false, 0);
    // This record is what FindColumn looks for; without it the next store would create the column
    // again.
    if (auto* record = dynamic_cast<ZData::IRepositorySource*>(&analysed))
        record->AddRelationship(kResultOf, column, snapshot->GetEUID());
    return snapshot;
}

} // namespace

ZBundleResultColumns::ZBundleResultColumns(ZDataBundle& bundle) : m_bundle(bundle) {}

DataError ZBundleResultColumns::StoreResultColumns(QUuid& id, int kind, int runNumber,
                                                   const QString& nameTemplate, ZData::IDataSource* analysed,
                                                   double xShift, ZDataInput* yInput, ZDataInput* xInput,
                                                   const ZUnitConversion* yConversion,
                                                   const ZUnitConversion* xConversion)
{
    // Cleared first, so each return before the data sets exist leaves a null id.
    id = QUuid();
    if (kind != ZSnapshotMeasurement::HistogramSnapshot && kind != ZSnapshotMeasurement::FFTSnapshot)
        return DataError::InvalidValue;
    ZDataRepository* repository = ZDataRepository::Instance();
    auto* analysedSource = dynamic_cast<ZDataSource*>(analysed);
    if (!repository || !analysedSource || !yInput || !xInput)
        return DataError::NoDataConnection;
    const QString name = QString(nameTemplate).replace(QLatin1String("%1"), QString::number(runNumber));

    // The y input alone sets the length; an x input of another length is caught by the comparison
    // after the reads.
    const uint32_t n = yInput->GetDataCount();
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    if (n > 0) {
        uint32_t xCount = n;
        uint32_t yCount = n;
        DataError error = xInput->GetDataAtIndices(0, xCount, xs);
        if (error != DataError::NoError)
            return error;
        error = yInput->GetDataAtIndices(0, yCount, ys);
        if (error != DataError::NoError)
            return error;
        // Two columns of different lengths are no pair of results.
        if (xCount != n || yCount != n || uint32_t(xs.size()) != n || uint32_t(ys.size()) != n)
            return DataError::InvalidValue;
    }
    // Three rows give the indexes 0, 1, 2. Both appends use them, which keeps x and y of a row
    // together.
    QVector<ZDataValue> indexes;
    indexes.reserve(int(n));
    for (uint32_t i = 0; i < n; ++i)
        indexes.append(ZDataValue(double(i)));
    // Only real numbers are shifted; other states pass unchanged. The shift comes before
    // ConvertBack, so xShift counts in the unit the input delivers: 1.0 with a shift of 0.5
    // becomes 1.5 and is converted after that.
    for (ZDataValue& x : xs) {
        if (x.GetState() == ZDataValue::Real)
            x = ZDataValue(x.ToDouble() + xShift);
    }

    ZSnapshotMeasurement* xColumn = FindColumn(*repository, *analysedSource, kXColumn, kind);
    ZSnapshotMeasurement* yColumn = FindColumn(*repository, *analysedSource, kYColumn, kind);
    // Must be taken before the missing columns are made. If just one was missing, the new column
    // is linked with the one already there.
    const bool created = !xColumn || !yColumn;
    if (!xColumn)
        xColumn = CreateColumn(*repository, *analysed, kXColumn, kind);
    if (!yColumn)
        yColumn = CreateColumn(*repository, *analysed, kYColumn, kind);
    if (!xColumn || !yColumn)
        return DataError::NoDataConnection;
    if (created) {
        yColumn->AddRelationship(kPartnerOf, kXColumn, xColumn->GetEUID());
        xColumn->AddRelationship(kPartnerOf, kYColumn, yColumn->GetEUID());
    }

    QUuid made;
    xColumn->CreateSnapshotDataSet(name, made, runNumber);
    ZData::IDataEdit* xData = made.isNull() ? nullptr : xColumn->GetDataEdit(made);
    if (!xData)
        return DataError::StorageBufferError;
    // The id from the x column is passed on, and the caller gets one id for both data sets.
    yColumn->CreateSnapshotDataSet(name, made, runNumber);
    ZData::IDataEdit* yData = yColumn->GetDataEdit(made);
    if (!yData)
        return DataError::StorageBufferError;
    id = made;
    // An empty result is no error: the two data sets exist without rows and id names them.
    if (n == 0)
        return DataError::NoError;
    if (yConversion) {
        for (ZDataValue& y : ys)
            yConversion->ConvertBack(y);
    }
    if (xConversion) {
        for (ZDataValue& x : xs)
            xConversion->ConvertBack(x);
    }
    DataError error = xData->AppendDataBlock(indexes, xs);
    if (error != DataError::NoError)
        return error;
    error = yData->AppendDataBlock(indexes, ys);
    if (error != DataError::NoError) {
        QUuid record;
        // Takes back the x rows so that the two columns do not end with different lengths. For n =
        // 3 these are rows 0 to 2; n is above zero here, so n - 1 cannot wrap.
        xData->DeleteDataRangeAtIndex(record, 0, n - 1, false);
    }
    return error;
}
