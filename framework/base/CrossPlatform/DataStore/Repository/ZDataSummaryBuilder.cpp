/*
 * Turns a summary definition into a filled tree by walking both together: ConstructGroup reads the
 * children of a definition node, adds the matching summary nodes and recurses with that child as
 * the new definition. Columns and video groups go through AddColumns and AddVideoGroups, which
 * call ConstructGroup again for the nodes they add. What a column entry lists therefore depends on
 * the kind of the node above it. The same filters travel down the recursion, and only the
 * hidden-sources heading alters them, in a copy for its own subtree.
 */
#include "DataStore/Repository/ZDataSummaryBuilder.h"

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

using ZData::IDataSource;

namespace {

// The data-set filter that lists only data sets holding samples.
constexpr int kDataSetsWithData = 1;

// Sensors that are never offered as a choice of their own.
bool IsUnlistedSensor(int sensorId)
{
    return sensorId == 221 || sensorId == 1129 || sensorId == 266 || sensorId == 2055;
}

// Filter 0 passes visible sources, 1 the invisible ones, 2 and 3 both. A source marked hidden
// needs filter 3 whatever its visibility. Deleted sources are not tested here, so callers check
// that themselves.
bool Admits(const IDataSource& source, int filter)
{
    if (source.IsHidden() && filter != 3)
        return false;
    return source.IsVisible() ? filter != 1 : filter >= 1;
}

// Differs from Admits at filter 1, which here adds the invisible sources to the visible ones
// instead of replacing them. Deleted sources are turned away as well.
bool AdmitsInGroup(const IDataSource& source, int filter)
{
    return !ZDataSourceKinds::IsDeleted(source) && (source.IsVisible() || filter >= 1) &&
           (!source.IsHidden() || filter == 3);
}

bool Matches(const IDataSource& source, int genericType, int unit)
{
    if (genericType == -1)
        return true;
    // Units are compared by convertibility, so a column whose default unit differs from the wanted
    // one still matches if the two convert. With genericType -1 the unit is not looked at.
    return source.GetGenericType() == genericType &&
           (unit == -1 || ZUnitRegistry::AreConvertible(source.GetDefaultUnit(), unit));
}

bool IsSensorColumnOf(IDataSource& source, const Zuzer::ISensor& sensor)
{
    if (ZDataSourceKinds::IsDeleted(source))
        return false;
    ZData::ISensorMeasurement* column = ZDataSourceKinds::Sensor(&source);
    if (!column)
        return false;
    // Either link is enough: the live hardware measurement, or the stored sensor EUID when there
    // is no such measurement. The null test keeps a column that names no sensor from matching a
    // sensor whose EUID is null too.
    Zuzer::IMeasurement* measurement = column->GetHardwareMeasurement();
    return (measurement && measurement->GetSensor() == &sensor) ||
           (!column->GetSensorEUID().isNull() && column->GetSensorEUID() == sensor.GetEUID());
}

// Whether the source is an immediate calculation whose calculation flag has
// the wanted state; an immediate calculation without the calculator's side
// counts as one without the flag.
bool IsImmediateCalculationWithFlag(const IDataSource& source, bool flag)
{
    if (source.GetDataSourceType() != 101)
        return false;
    auto* calculation = dynamic_cast<const ZData::ICommonCalculationSource*>(&source);
    return (calculation && calculation->GetCalculationFlag()) == flag;
}

// The EUID of the video a video-analysis column was measured from; null for
// other sources.
QUuid VideoOf(const IDataSource& source)
{
    if (source.GetDataSourceType() != 1009)
        return QUuid();
    auto* analysis = dynamic_cast<const ZData::IVideoAnalysisMeasurement*>(&source);
    return analysis ? analysis->GetVideoSourceEUID() : QUuid();
}

} // namespace

ZDataSummaryBuilder::ZDataSummaryBuilder(const ZDataRepository& repository,
                                         const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources)
{
}

void ZDataSummaryBuilder::Fill(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                               const Filters& filters) const
{
    // Deletes the old nodes, so pointers taken from an earlier fill of this summary are no longer
    // valid.
    summary.Clear();
    ConstructGroup(summary, definition, filters);
}

void ZDataSummaryBuilder::BuildDefaultDefinition(ZDataSummaryDefinition& definition)
{
    definition.Clear();
    // The chained calls rely on AddChild returning a node, which holds because the kinds used here
    // all lie within 2 to 23.
    definition.AddChild(3)->AddChild(11);
    definition.AddChild(4)->AddChild(11);
    ZDataSummaryDefinition* video = definition.AddChild(21)->AddChild(6);
    video->AddChild(11);
    // The hidden-sources heading sits inside the video group, which lets AddColumns find the video
    // through the heading's parent.
    video->AddChild(23)->AddChild(11);
    definition.AddChild(16)->AddChild(11);
    ZDataSummaryDefinition* calculations = definition.AddChild(17);
    calculations->AddChild(7);
    calculations->AddChild(8);
    calculations->AddChild(9);
    definition.AddChild(22)->AddChild(11);
    definition.AddChild(14)->AddChild(11);
}

QString ZDataSummaryBuilder::HeadingOf(int kind) const
{
    switch (kind) {
    case 13:
        return m_repository.GetIndexName();
    case 14:
        return m_repository.GetClockName();
    case 15:
        return m_repository.GetFrequencyName();
    case 16:
        return m_repository.GetUserEnteredDataName();
    case 17:
    case 18:
        return m_repository.GetCalculationsName();
    case 19:
        return m_repository.GetExperimentConstantsName();
    case 20:
        return m_repository.GetVideoName();
    case 21:
        return m_repository.GetVideoAnalysisName();
    case 22:
        return m_repository.GetHistogramName();
    // Callers pass heading kinds only, so what is left for this branch is 23.
    default:
        return QStringLiteral("!Hidden Sources!");
    }
}

// The run and the wanted type may come from different columns of the sensor. A sensor without
// columns passes only if it is always listed and genericType is -1, because matches then starts
// out true.
bool ZDataSummaryBuilder::IsSensorAdmitted(Zuzer::ISensor& sensor, const Filters& filters) const
{
    bool holdsRun = false;
    bool matches = filters.genericType == -1;
    for (const auto& source : m_sources) {
        if (!IsSensorColumnOf(*source, sensor))
            continue;
        ZData::IDataMeasurement* column = ZDataSourceKinds::Measurement(source.get());
        // Once a run is found the count is not asked for again. Deleted columns never get this
        // far, as IsSensorColumnOf refuses them.
        holdsRun = holdsRun || (column && column->CountDataSets(ZData::IDataMeasurement::AllDataSets) > 0);
        matches = matches || Matches(*source, filters.genericType, filters.unit);
    }
    return (sensor.IsAlwaysListed() || holdsRun) && matches;
}

// Appends to the summary in the order of the definition's children and leaves nodes already there
// alone; clearing is up to Fill.
void ZDataSummaryBuilder::ConstructGroup(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                                         const Filters& filters) const
{
    Zuzer::IZuzer* hardware = m_repository.GetHardwareManager();
    for (int c = 0; c < definition.GetChildCount(); ++c) {
        const ZDataSummaryDefinition& child = *definition.Child(c);
        const int kind = child.GetKind();
        switch (kind) {
        case 2:
        case 3:
            // Without a hardware manager the sensor kinds add nothing, while the kinds that read
            // the source list still work.
            if (!hardware)
                break;
            for (Zuzer::ISensor* sensor : hardware->GetAvailableChannelSensors()) {
                if (!sensor || IsUnlistedSensor(sensor->GetSensorId()) ||
                    (kind == 3 && sensor->HasSecondListing()) || !IsSensorAdmitted(*sensor, filters))
                    continue;
                // Definition kinds 2 and 3 both produce nodes of kind 2; they differ only in that
                // 3 skips sensors that have a second listing.
                ZDataSummary* node = summary.AddChild(2);
                node->SetSensor(sensor);
                ConstructGroup(*node, child, filters);
            }
            break;
        case 4:
            // Kind 4 stands for one particular sensor, looked up by its id, and the node keeps
            // kind 4.
            if (Zuzer::ISensor* sensor = hardware ? hardware->FindSensorById(33002) : nullptr) {
                if (IsSensorAdmitted(*sensor, filters)) {
                    ZDataSummary* node = summary.AddChild(4);
                    node->SetSensor(sensor);
                    ConstructGroup(*node, child, filters);
                }
            }
            break;
        case 5:
            // The hardware has no video sensors to list.
            break;
        case 6:
            // Videos are groups of the video-analysis heading only.
            if (summary.GetKind() == 21)
                AddVideoGroups(summary, child, filters);
            break;
        case 7: {
            // This group is added even when no source qualifies, unlike kinds 8 to 10, which first
            // look for a matching source.
            ZDataSummary* node = summary.AddChild(7);
            for (const auto& source : m_sources) {
                const int32_t type = source->GetDataSourceType();
                const bool listed =
                    type == 1007 || type == 1005 || IsImmediateCalculationWithFlag(*source, true);
                if (!listed || !AdmitsInGroup(*source, filters.filter) ||
                    filters.excludedTypes.contains(source->GetGenericType()) ||
                    !(filters.genericType == -1 || source->GetGenericType() == filters.genericType))
                    continue;
                ZDataSummary* column = node->AddChild(11);
                column->SetSource(source.get());
                ConstructGroup(*column, child, filters);
            }
            break;
        }
        case 8:
        case 9:
        case 10: {
            // gate is the source type that makes the group appear, listed the type it holds. Kind
            // 8 uses 101 for both and kind 9 uses 100 for both; kind 10 appears on a 100 source
            // and lists the 101 sources.
            const int32_t listed = kind == 9 ? 100 : 101;
            const int32_t gate = kind == 8 ? 101 : 100;
            // The immediate-calculations group leaves those listed with the
            // calculations (flag set) to the calculations group.
            auto inGroup = [kind](const IDataSource& source, int32_t type) {
                return source.GetDataSourceType() == type &&
                       (kind != 8 || IsImmediateCalculationWithFlag(source, false));
            };
            // Excluded types are not part of this test, so the group can appear and still hold no
            // column.
            bool any = false;
            for (const auto& source : m_sources) {
                any = any || (inGroup(*source, gate) && AdmitsInGroup(*source, filters.filter) &&
                              Matches(*source, filters.genericType, filters.unit));
            }
            if (!any)
                break;
            ZDataSummary* node = summary.AddChild(kind);
            for (const auto& source : m_sources) {
                if (!inGroup(*source, listed) || !AdmitsInGroup(*source, filters.filter))
                    continue;
                if (kind != 9 && filters.excludedTypes.contains(source->GetGenericType()))
                    continue;
                // Kind 8 skips this test: one matching calculation opens the group, and its other
                // admitted calculations are then listed whatever their type or unit.
                if (kind != 8 && !Matches(*source, filters.genericType, filters.unit))
                    continue;
                // Columns of these groups are leaves: the definition below the group is not
                // followed.
                node->AddChild(11)->SetSource(source.get());
            }
            break;
        }
        case 11:
            AddColumns(summary, child, filters);
            break;
        case 12: {
            // Data sets belong under a column node; GetColumn gives null for a node of another
            // kind.
            IDataSource* source = summary.GetColumn();
            ZData::IDataMeasurement* column = ZDataSourceKinds::Measurement(source);
            if (!column) {
                qDebug() << QStringLiteral(
                                "ZDataRepository::ConstructDataSummaryGroup: Unexpected data summary "
                                "type %1 in data summary for data set.")
                                .arg(summary.GetKind());
                break;
            }
            for (ZDataSet* dataSet : ZDataSourceKinds::DataSetsOf(source)) {
                if (filters.dataSetFilter == kDataSetsWithData && !dataSet->HasData())
                    continue;
                summary.AddChild(12)->SetDataSet(dataSet);
            }
            break;
        }
        case 23: {
            ZDataSummary* node = summary.AddChild(23);
            node->SetHeading(HeadingOf(23));
            // Has to be set before the recursion, where AddColumns asks this node for its parent
            // to find the video.
            node->SetParentSummary(&summary);
            // Filters are copied so that the switch to invisible sources holds for this subtree
            // alone; siblings that follow keep the caller's filter.
            Filters hidden = filters;
            hidden.filter = 1;
            ConstructGroup(*node, child, hidden);
            break;
        }
        default:
            if (kind >= 13 && kind <= 22) {
                // A heading stays in the tree even when nothing ends up below it.
                ZDataSummary* node = summary.AddChild(kind);
                node->SetHeading(HeadingOf(kind));
                ConstructGroup(*node, child, filters);
            } else {
                qDebug() << QStringLiteral("ZDataRepository::ConstructDataSummaryGroup: Unexpected summary "
                                           "type %1 for childDef")
                                .arg(kind);
            }
            break;
        }
    }
}

// Selects columns by the kind of the node they go under, then adds each as a kind 11 node and
// follows the definition below it. Selected columns keep the order of the source list, except that
// the clock heading puts the built-in time columns first.
void ZDataSummaryBuilder::AddColumns(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                                     const Filters& filters) const
{
    std::vector<IDataSource*> selected;
    // The common test for every parent kind. AddVideoGroups repeats the same conditions, so the
    // two must change together, or a video group could open without a column to list.
    auto admitted = [&](IDataSource& source) {
        return !ZDataSourceKinds::IsDeleted(source) && Admits(source, filters.filter) &&
               !filters.excludedTypes.contains(source.GetGenericType()) &&
               Matches(source, filters.genericType, filters.unit);
    };
    const int parent = summary.GetKind();
    IDataSource* masterTime = m_sources.GetBuiltIn(ZRepositorySourceList::MasterTime);
    IDataSource* masterDateTime = m_sources.GetBuiltIn(ZRepositorySourceList::MasterDateTime);
    // Headings whose columns share a single data source type; 17 and 18 have their own case below.
    // A parent kind found in neither place is reported and gets no columns.
    static const QHash<int, int32_t> headingTypes{{13, 1006}, {14, 1002}, {15, 1008}, {16, 1001},
                                                  {19, 100},  {20, 200},  {21, 1009}, {22, 1010}};
    switch (parent) {
    case 2:
    case 3:
    case 4:
        // A sensor node without a sensor simply selects nothing.
        if (Zuzer::ISensor* sensor = summary.GetSensor()) {
            for (const auto& source : m_sources) {
                if (IsSensorColumnOf(*source, *sensor) && admitted(*source))
                    selected.push_back(source.get());
            }
        }
        break;
    case 1:
        for (const auto& source : m_sources) {
            if (admitted(*source))
                selected.push_back(source.get());
        }
        break;
    case 6:
        if (IDataSource* video = summary.GetVideo()) {
            for (const auto& source : m_sources) {
                // VideoOf gives a null EUID for sources of other types, which keeps them out of
                // the group of a video that has an EUID.
                if (VideoOf(*source) == video->GetEUID() && admitted(*source))
                    selected.push_back(source.get());
            }
        }
        break;
    case 23: {
        // Under a video's group the hidden video-analysis columns are those of that video.
        const ZDataSummary* parentNode = summary.GetParentSummary();
        // GetVideo answers only when the heading sits directly under a video group. Elsewhere
        // video is null, and every admitted source is listed.
        const IDataSource* video = parentNode ? parentNode->GetVideo() : nullptr;
        for (const auto& source : m_sources) {
            if (!admitted(*source))
                continue;
            // Only video-analysis columns are narrowed to the video; admitted sources of other
            // types pass whatever the video is.
            if (video && source->GetDataSourceType() == 1009 && VideoOf(*source) != video->GetEUID())
                continue;
            selected.push_back(source.get());
        }
        break;
    }
    case 17:
    case 18:
        for (const auto& source : m_sources) {
            const int32_t type = source->GetDataSourceType();
            const bool listed = parent == 18 ? type == 1007 : (type == 1007 || type == 101 || type == 1005);
            if (listed && admitted(*source))
                selected.push_back(source.get());
        }
        break;
    default:
        if (!headingTypes.contains(parent)) {
            qDebug() << QStringLiteral("ZDataRepository::ConstructDataSummaryGroup: Unexpected data summary "
                                       "type %1 in data summary")
                            .arg(parent);
            return;
        }
        if (parent == 14) {
            // The built-in time columns lead the clock heading wherever they stand in the list.
            // Each may be null, so it is tested before use.
            for (IDataSource* source : {masterTime, masterDateTime}) {
                if (source && admitted(*source))
                    selected.push_back(source);
            }
        }
        for (const auto& source : m_sources) {
            // Leaving out both built-in columns here keeps the clock heading from listing them
            // twice.
            if (source->GetDataSourceType() == headingTypes.value(parent) && source.get() != masterTime &&
                source.get() != masterDateTime && admitted(*source))
                selected.push_back(source.get());
        }
        break;
    }
    for (IDataSource* source : selected) {
        ZDataSummary* node = summary.AddChild(11);
        node->SetSource(source);
        ConstructGroup(*node, definition, filters);
    }
}

void ZDataSummaryBuilder::AddVideoGroups(ZDataSummary& heading, const ZDataSummaryDefinition& definition,
                                         const Filters& filters) const
{
    // One group per video, in the order its first listed column is met: a
    // column that the filters leave out opens no group of its own, so every
    // group lists at least one column.
    std::vector<IDataSource*> videos;
    for (const auto& source : m_sources) {
        // Mirrors the tests AddColumns applies to a column under a video node.
        if (source->GetDataSourceType() != 1009 || ZDataSourceKinds::IsDeleted(*source) ||
            !Admits(*source, filters.filter) || filters.excludedTypes.contains(source->GetGenericType()) ||
            !Matches(*source, filters.genericType, filters.unit))
            continue;
        const QUuid videoId = VideoOf(*source);
        // A column with a null video EUID, or one for which the repository finds no video, opens
        // no group.
        IDataSource* video = videoId.isNull() ? nullptr : m_repository.FindVideoSource(videoId);
        // The linear search keeps the order of first meeting: columns of videos B, A and B give
        // the groups B, then A.
        if (video && std::find(videos.begin(), videos.end(), video) == videos.end())
            videos.push_back(video);
    }
    for (IDataSource* video : videos) {
        ZDataSummary* node = heading.AddChild(6);
        node->SetSource(video);
        // The video has to be set on the node before this call, since AddColumns compares the
        // columns with it.
        ConstructGroup(*node, definition, filters);
    }
}
