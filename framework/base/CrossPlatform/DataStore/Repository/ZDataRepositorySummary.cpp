// Data summaries of the repository: the trees of sensors, columns and runs
// that pickers list.
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "Hardware/Zuzer/IMeasurement.h"
#include "Hardware/Zuzer/ISensor.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Values/ZUnitRegistry.h"

#include <QDebug>
#include <algorithm>

using ZData::IDataSource;

// The choices of one FillDataSummary call, passed down the whole recursion. Only the
// hidden-sources group replaces them, with a copy that differs in filter.
struct ZDataRepository::SummaryFilters
{
    int filter;
    int dataSetFilter;
    int genericType;
    int unit;
    QList<int> excludedTypes;
};

namespace {

// Sensors that are never offered as a choice of their own.
bool IsUnlistedSensor(int sensorId)
{
    return sensorId == 221 || sensorId == 1129 || sensorId == 266 || sensorId == 2055;
}

// The filter code works as follows: 0 admits visible sources, 1 hidden ones, 2 both, and 3 both
// together with internal sources. An internal source is refused under every other code, whatever
// its visibility. The deleted mark is not tested here, so callers have to test it themselves.
bool Admits(const IDataSource& source, int filter)
{
    if (source.IsInternal() && filter != 3)
        return false;
    return source.IsVisible() ? filter != 1 : filter >= 1;
}

// Differs from Admits in two ways: it rejects deleted sources itself, and filter 1 adds the hidden
// sources to the visible ones instead of replacing them. A visible, non-internal column under
// filter 1 therefore passes here but fails in Admits.
bool AdmitsInGroup(const IDataSource& source, int filter)
{
    return !source.IsDeleted() && (source.IsVisible() || filter >= 1) &&
           (!source.IsInternal() || filter == 3);
}

// A generic type of -1 accepts every source, and the unit is then not looked at. Otherwise the
// type must be equal, while the unit only has to be convertible to the wanted one; a unit of -1
// accepts any unit of that type.
bool Matches(const IDataSource& source, int genericType, int unit)
{
    if (genericType == -1)
        return true;
    return source.GetGenericType() == genericType &&
           (unit == -1 || ZUnitRegistry::AreConvertible(source.GetUnitType(), unit));
}

bool IsSensorColumnOf(IDataSource& source, const Zuzer::ISensor& sensor)
{
    if (source.GetType() != 1000 || source.IsDeleted())
        return false;
    auto* column = dynamic_cast<ZData::ISensorMeasurement*>(&source);
    if (!column)
        return false;
    Zuzer::IMeasurement* measurement = column->GetHardwareMeasurement();
    // A column belongs to the sensor either through its current hardware measurement or through
    // the sensor EUID it carries, so a column without a hardware measurement is still found. The
    // null test keeps a column with no EUID from matching a sensor that has none either.
    return (measurement && measurement->GetSensor() == &sensor) ||
           (!column->GetSensorEUID().isNull() && column->GetSensorEUID() == sensor.GetEUID());
}

// Whether the source is an immediate calculation whose calculation flag has
// the wanted state; an immediate calculation without the calculator's side
// counts as one without the flag.
bool IsImmediateCalculationWithFlag(const IDataSource& source, bool flag)
{
    if (source.GetType() != 101)
        return false;
    auto* calculation = dynamic_cast<const ZData::ICommonCalculationSource*>(&source);
    return (calculation && calculation->GetCalculationFlag()) == flag;
}

// The EUID of the video a video-analysis column was measured from; null for
// other sources.
QUuid VideoOf(const IDataSource& source)
{
    if (source.GetType() != 1009)
        return QUuid();
    auto* analysis = dynamic_cast<const ZData::IVideoAnalysisMeasurement*>(&source);
    return analysis ? analysis->GetVideoSourceEUID() : QUuid();
}

// Kinds 17 and 18 share one heading. Kind 23 has no case of its own and gets its text from the
// default branch, so a new kind added without a case would appear as hidden sources too.
QString HeadingKey(int kind, const ZDataRepository& repository)
{
    switch (kind) {
    case 13:
        return repository.GetIndexName();
    case 14:
        return repository.GetClockName();
    case 15:
        return repository.GetFrequencyName();
    case 16:
        return repository.GetUserEnteredDataName();
    case 17:
    case 18:
        return repository.GetCalculationsName();
    case 19:
        return repository.GetExperimentConstantsName();
    case 20:
        return repository.GetVideoName();
    case 21:
        return repository.GetVideoAnalysisName();
    case 22:
        return repository.GetHistogramName();
    default:
        return QStringLiteral("!Hidden Sources!");
    }
}

} // namespace

// Refills the summary from nothing: earlier nodes are cleared, then the definition tree is walked
// from its root. The root summary's own kind matters, because a kind 11 child at the top level
// chooses its columns by it.
void ZDataRepository::FillDataSummary(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                                      int filter, int dataSetFilter, int genericType, int unit,
                                      const QList<int>& excludedTypes)
{
    summary.Clear();
    // The values are matched to the fields by position. Four of them are plain ints, so a change
    // in the order of the fields would mix them up without a compile error.
    const SummaryFilters filters{filter, dataSetFilter, genericType, unit, excludedTypes};
    ConstructDataSummaryGroup(summary, definition, filters);
}

// Describes the default tree that ConstructDataSummaryGroup later follows. Kind 11 stands wherever
// columns are to be listed under a node; kinds 7, 8 and 9 go without it because their cases add
// the columns themselves.
void ZDataRepository::BuildDefaultSummaryDefinition(ZDataSummaryDefinition& definition) const
{
    definition.Clear();
    definition.AddChild(3)->AddChild(11);
    definition.AddChild(4)->AddChild(11);
    // Kind 6 has to sit directly under 21, since the builder opens video groups under that heading
    // only. Each video then gets its columns (11) and a hidden-sources group (23) with columns of
    // its own.
    ZDataSummaryDefinition* video = definition.AddChild(21)->AddChild(6);
    video->AddChild(11);
    video->AddChild(23)->AddChild(11);
    definition.AddChild(16)->AddChild(11);
    ZDataSummaryDefinition* calculations = definition.AddChild(17);
    calculations->AddChild(7);
    calculations->AddChild(8);
    calculations->AddChild(9);
    definition.AddChild(22)->AddChild(11);
    definition.AddChild(14)->AddChild(11);
}

// Walks the definition's children in index order and adds the matching nodes to the summary, then
// recurses with the new node and that child's definition. The definition thus sets the depth of
// the tree, while the kind of the summary node passed in tells the nested cases where they are.
void ZDataRepository::ConstructDataSummaryGroup(ZDataSummary& summary,
                                                const ZDataSummaryDefinition& definition,
                                                const SummaryFilters& filters)
{
    Zuzer::IZuzer* hardware = GetHardwareManager();
    for (int c = 0; c < definition.GetChildCount(); ++c) {
        const ZDataSummaryDefinition& child = *definition.Child(c);
        const int kind = child.GetKind();
        // A sensor is listed when it is always listed or one of its columns has a data set, and
        // when no type is asked for or one of its columns matches. Different columns may meet the
        // two conditions: if A has runs but the wrong type and B matches but has no runs, the
        // sensor still passes. Visibility and excluded types are not considered, so a listed
        // sensor can end up without columns.
        auto sensorAdmitted = [&](Zuzer::ISensor& sensor) {
            bool holdsRun = false;
            bool matches = filters.genericType == -1;
            for (const auto& source : m_sources) {
                if (!IsSensorColumnOf(*source, sensor))
                    continue;
                ZData::IDataMeasurement* column = MeasurementFromSource(source.get());
                holdsRun =
                    holdsRun || (column && column->DataSetCount(ZData::IDataMeasurement::AllDataSets) > 0);
                matches = matches || Matches(*source, filters.genericType, filters.unit);
            }
            return (sensor.IsAlwaysListed() || holdsRun) && matches;
        };
        switch (kind) {
        // Both kinds produce nodes of kind 2. They differ only in that kind 3 leaves out the
        // sensors that have a second listing.
        case 2:
        case 3:
            if (!hardware)
                break;
            for (Zuzer::ISensor* sensor : hardware->GetAvailableChannelSensors()) {
                if (!sensor || IsUnlistedSensor(sensor->GetSensorId()) ||
                    (kind == 3 && sensor->HasSecondListing()) || !sensorAdmitted(*sensor))
                    continue;
                ZDataSummary* node = summary.AddChild(2);
                node->SetSensor(sensor);
                ConstructDataSummaryGroup(*node, child, filters);
            }
            break;
        case 4:
            // This group holds a single sensor, found by its fixed id. Without hardware, or when
            // the sensor is not found, no node is added.
            if (Zuzer::ISensor* sensor = hardware ? hardware->FindSensorById(33002) : nullptr) {
                if (sensorAdmitted(*sensor)) {
                    ZDataSummary* node = summary.AddChild(4);
                    node->SetSensor(sensor);
                    ConstructDataSummaryGroup(*node, child, filters);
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
            // The node is added before any column is looked for, so this group appears even when
            // it is empty, unlike kinds 8 to 10. The wanted generic type is compared directly, and
            // the wanted unit plays no part.
            ZDataSummary* node = summary.AddChild(7);
            for (const auto& source : m_sources) {
                const int32_t type = source->GetType();
                const bool listed =
                    type == 1007 || type == 1005 || IsImmediateCalculationWithFlag(*source, true);
                if (!listed || !AdmitsInGroup(*source, filters.filter) ||
                    filters.excludedTypes.contains(source->GetGenericType()) ||
                    !(filters.genericType == -1 || source->GetGenericType() == filters.genericType))
                    continue;
                ZDataSummary* column = node->AddChild(11);
                column->SetSource(source.get());
                ConstructDataSummaryGroup(*column, child, filters);
            }
            break;
        }
        case 8:
        case 9:
        case 10: {
            const int32_t listed = kind == 9 ? 100 : 101;
            const int32_t gate = kind == 8 ? 101 : 100;
            // The immediate-calculations group leaves those listed with the
            // calculations (flag set) to the calculations group.
            auto inGroup = [kind](const IDataSource& source, int32_t type) {
                return source.GetType() == type &&
                       (kind != 8 || IsImmediateCalculationWithFlag(source, false));
            };
            bool any = false;
            // The group's node is created only if at least one source of the gate type passes the
            // filters. For kind 9 both type codes are 100, so without an admitted, matching source
            // of type 100 no empty group appears.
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
                // Kind 9 ignores the excluded types; the other two kinds honour them.
                if (kind != 9 && filters.excludedTypes.contains(source->GetGenericType()))
                    continue;
                // For kind 8 the type and unit decide only whether the group opens. With one
                // matching column and two others that are admitted and not excluded, all three are
                // listed.
                if (kind != 8 && !Matches(*source, filters.genericType, filters.unit))
                    continue;
                // These columns are leaves: definition children below kinds 8 to 10 are not
                // followed, whereas kind 7 recurses for each column.
                node->AddChild(11)->SetSource(source.get());
            }
            break;
        }
        // Adds no group node; the columns go straight under the current summary node, whose kind
        // decides which sources are chosen.
        case 11:
            AddSummaryColumns(summary, child, filters);
            break;
        // Data sets can only be listed under a node that holds a column with a run side; under any
        // other node the case logs and adds nothing. Empty data sets are left out only for the
        // DataSetsWithData filter, and any other value lists them all.
        case 12: {
            IDataSource* source = summary.GetColumn();
            ZData::IDataMeasurement* column = MeasurementFromSource(source);
            if (!column) {
                qDebug() << QStringLiteral(
                                "ZDataRepository::ConstructDataSummaryGroup: Unexpected data summary "
                                "type %1 in data summary for data set.")
                                .arg(summary.GetKind());
                break;
            }
            for (ZDataSet* dataSet : column->GetDataSets()) {
                if (filters.dataSetFilter == ZData::IDataMeasurement::DataSetsWithData && !dataSet->HasData())
                    continue;
                summary.AddChild(12)->SetDataSet(dataSet);
            }
            break;
        }
        case 23: {
            ZDataSummary* node = summary.AddChild(23);
            node->SetHeading(HeadingKey(23, *this));
            // The link must be set before the recursion, because AddSummaryColumns reads it to
            // find the video this group stands under.
            node->SetParentSummary(&summary);
            SummaryFilters hidden = filters;
            // Filter 1 admits hidden sources only. It also drops internal ones, even when the
            // caller's filter is 3. The change is made on a copy, so the sibling groups keep the
            // caller's filter.
            hidden.filter = 1;
            ConstructDataSummaryGroup(*node, child, hidden);
            break;
        }
        default:
            // Headings are added whether or not anything is found below them. Their kind is what
            // the recursion checks next, for example 21 before it opens video groups.
            if (kind >= 13 && kind <= 22) {
                ZDataSummary* node = summary.AddChild(kind);
                node->SetHeading(HeadingKey(kind, *this));
                ConstructDataSummaryGroup(*node, child, filters);
            } else {
                qDebug() << QStringLiteral("ZDataRepository::ConstructDataSummaryGroup: Unexpected summary "
                                           "type %1 for childDef")
                                .arg(kind);
            }
            break;
        }
    }
}

// Gathers the sources that suit the kind of the summary node, then adds a node of kind 11 for each
// and recurses. The columns keep the order of m_sources, except for the master columns under kind
// 14.
void ZDataRepository::AddSummaryColumns(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                                        const SummaryFilters& filters)
{
    std::vector<IDataSource*> selected;
    auto admitted = [&](IDataSource& source) {
        return !source.IsDeleted() && Admits(source, filters.filter) &&
               !filters.excludedTypes.contains(source.GetGenericType()) &&
               Matches(source, filters.genericType, filters.unit);
    };
    const int parent = summary.GetKind();
    auto isMaster = [&](IDataSource* source) {
        return (source == m_masterTimeMeasurement || source == m_masterDateTimeMeasurement);
    };
    // Maps a heading's kind to the one source type it lists, for example 21 to 1009. Kinds 17 and
    // 18 are absent because they take several types or share one, and have their own case above
    // the default. A new single-type heading needs an entry here, or its columns are logged as
    // unexpected and not listed.
    static const QHash<int, int32_t> headingTypes{{13, 1006}, {14, 1002}, {15, 1008}, {16, 1001},
                                                  {19, 100},  {20, 200},  {21, 1009}, {22, 1010}};
    switch (parent) {
    case 2:
    case 3:
    case 4:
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
                // VideoOf gives a null EUID for sources of other types, so a video with an EUID of
                // its own collects only the columns measured from it.
                if (VideoOf(*source) == video->GetEUID() && admitted(*source))
                    selected.push_back(source.get());
            }
        }
        break;
    case 23: {
        // Under a video's group the hidden video-analysis columns are those of that video.
        const ZDataSummary* parentNode = summary.GetParentSummary();
        const IDataSource* video = parentNode ? parentNode->GetVideo() : nullptr;
        for (const auto& source : m_sources) {
            if (!admitted(*source))
                continue;
            // Only video-analysis columns are compared with the video; other admitted types pass.
            // Without a video above the group, nothing is dropped here.
            if (video && source->GetType() == 1009 && VideoOf(*source) != video->GetEUID())
                continue;
            selected.push_back(source.get());
        }
        break;
    }
    case 17:
    case 18:
        for (const auto& source : m_sources) {
            const int32_t type = source->GetType();
            // Kind 18 is the narrower list, with type 1007 alone; kind 17 adds types 101 and 1005.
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
        // The master columns come first, time before date and time, and the loop below skips them
        // so that neither is listed twice. With sources a, master time, b, all of type 1002, the
        // result is master time, a, b.
        if (parent == 14) {
            for (IDataSource* source : {m_masterTimeMeasurement, m_masterDateTimeMeasurement}) {
                if (source && admitted(*source))
                    selected.push_back(source);
            }
        }
        for (const auto& source : m_sources) {
            if (source->GetType() == headingTypes.value(parent) && !isMaster(source.get()) &&
                admitted(*source))
                selected.push_back(source.get());
        }
        break;
    }
    for (IDataSource* source : selected) {
        ZDataSummary* node = summary.AddChild(11);
        node->SetSource(source);
        // Lets the definition go on below a column; a kind 12 child, for instance, lists that
        // column's data sets.
        ConstructDataSummaryGroup(*node, definition, filters);
    }
}

void ZDataRepository::AddVideoGroups(ZDataSummary& heading, const ZDataSummaryDefinition& definition,
                                     const SummaryFilters& filters)
{
    // One group per video, in the order its first listed column is met: a
    // column that the filters leave out opens no group of its own, so every
    // group lists at least one column.
    std::vector<IDataSource*> videos;
    for (const auto& source : m_sources) {
        // These conditions are the same as the admitted test in AddSummaryColumns. The two have to
        // change together, or a video could get a group without columns.
        if (source->GetType() != 1009 || source->IsDeleted() || !Admits(*source, filters.filter) ||
            filters.excludedTypes.contains(source->GetGenericType()) ||
            !Matches(*source, filters.genericType, filters.unit))
            continue;
        const QUuid videoId = VideoOf(*source);
        IDataSource* video = videoId.isNull() ? nullptr : FindVideoSource(videoId);
        // Several columns can come from one video, so it is added only once. A column whose video
        // is not found opens no group.
        if (video && std::find(videos.begin(), videos.end(), video) == videos.end())
            videos.push_back(video);
    }
    for (IDataSource* video : videos) {
        ZDataSummary* node = heading.AddChild(6);
        node->SetSource(video);
        ConstructDataSummaryGroup(*node, definition, filters);
    }
}
