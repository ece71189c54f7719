// A render set's questions to the data repository about its tokens.
#include "Render/RenderSets/ZRenderSetLookups.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISnapshotSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <algorithm>
#include <iterator>

namespace {

// Data-group codes of the runs a render set shows.
constexpr int kRenderSetShownGroups[] = {1, 2, 3, 7, 10, 11, 12};
// Not among the shown groups because it passes under a condition: ListShownDataSets takes it only
// when the source type and the snapshot kind below both fit.
constexpr int kRenderSetFftSnapshotGroup = 8;
constexpr int kRenderSetSnapshotSourceType = 1010;
constexpr int kRenderSetFftSnapshotKind = 2;
// Listing every data set of a measurement.
constexpr int kRenderSetListAllDataSets = 13;
// Repository comparison levels.
constexpr int kRenderSetMeasurementLevel = ZData::IRepository::CompareSource;
// Used when the wanted token names a run. The fallback in TokensMatch mirrors it by comparing both
// ids.
constexpr int kRenderSetDataSetLevel = ZData::IRepository::CompareSource | ZData::IRepository::CompareDataSet;

// Searches by source id alone, so the token of a run and the token of its whole measurement lead
// to the same source.
ZData::IDataSource* FindTokenSource(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
}

} // namespace

bool ZRenderSetLookups::NamesMeasurementOnly(const ZDataToken& token)
{
    // A token with both ids null answers false too, which puts it at data-set level in
    // TokensMatch.
    return !token.GetEUID().isNull() && token.GetDataSetID().isNull();
}

ZData::IDataMeasurement* ZRenderSetLookups::FindMeasurement(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || token.GetEUID().isNull())
        return nullptr;
    // The cast gives null for an object that is no IDataMeasurement, so callers need one null test
    // for every kind of failure.
    return dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(token.GetEUID()));
}

bool ZRenderSetLookups::TokensMatch(const ZDataToken& wanted, const ZDataToken& other)
{
    // The level depends on the wanted token only, so the order of the arguments matters. By the id
    // comparison below, wanted {A, no run} matches {A, run 5}, but wanted {A, run 5} does not
    // match {A, no run}.
    const int level = NamesMeasurementOnly(wanted) ? kRenderSetMeasurementLevel : kRenderSetDataSetLevel;
    if (ZDataRepository* repository = ZDataRepository::Instance())
        return repository->CompareTokens(wanted, other, level);
    if (wanted.GetEUID() != other.GetEUID())
        return false;
    return level == kRenderSetMeasurementLevel || wanted.GetDataSetID() == other.GetDataSetID();
}

QList<ZData::IDataInfo*> ZRenderSetLookups::ListShownDataSets(ZData::IDataMeasurement& measurement)
{
    QList<ZData::IDataInfo*> listed;
    measurement.GetDataSets(listed, kRenderSetListAllDataSets);
    const auto* snapshot = dynamic_cast<const ZData::ISnapshotSource*>(&measurement);
    // Both conditions belong to the whole measurement, so they are settled once before the loop. A
    // source that is no ISnapshotSource leaves the flag false.
    const bool fftShown = measurement.GetDataSourceType() == kRenderSetSnapshotSourceType && snapshot &&
                          snapshot->GetSnapshotKind() == kRenderSetFftSnapshotKind;
    QList<ZData::IDataInfo*> shown;
    for (ZData::IDataInfo* dataSet : listed) {
        if (!dataSet)
            continue;
        const int group = dataSet->GetDataGroup();
        // With fftShown false, groups 1, 8, 12, 5 reduce to 1 and 12; with it true, 8 is kept as
        // well. The order of the listing is preserved, and ShowLatestDataSet relies on that when
        // it takes the last entry.
        const bool kept = std::find(std::begin(kRenderSetShownGroups), std::end(kRenderSetShownGroups),
                                    group) != std::end(kRenderSetShownGroups) ||
                          (group == kRenderSetFftSnapshotGroup && fftShown);
        if (kept)
            shown.append(dataSet);
    }
    return shown;
}

ZDataToken ZRenderSetLookups::DataSetToken(const ZData::IDataMeasurement& measurement,
                                           const ZData::IDataInfo& dataSet)
{
    // A copy is narrowed, so everything but the data set id comes from the measurement's own
    // token.
    ZDataToken token = measurement.GetDataToken();
    token.SetDataSetID(dataSet.GetDataSetID());
    return token;
}

QString ZRenderSetLookups::RendererDataSetName(const ZTwoDimensionDataRender* renderer)
{
    // The empty string stands alike for a token without a run, an unknown measurement and an
    // unknown run, so a caller cannot tell these cases apart by the result.
    const ZDataToken token = renderer->GetToken();
    if (token.GetDataSetID().isNull())
        return QString();
    ZData::IDataMeasurement* measurement = FindMeasurement(token);
    ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
    return dataSet ? dataSet->GetName() : QString();
}

QString ZRenderSetLookups::MeasurementName(const ZDataToken& token)
{
    ZData::IDataSource* source = FindTokenSource(token);
    return source ? source->GetMeasurementName() : QString();
}

QString ZRenderSetLookups::MeasurementSecondName(const ZDataToken& token)
{
    ZData::IDataSource* source = FindTokenSource(token);
    return source ? source->GetShortName() : QString();
}
