// Loading and summarising a datasheet set of the maker's size (3 MB) beside a
// bare DOM parse of the same file, and unit-tag lookups beside a plain QHash
// lookup of the same tags.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one large datasheet set in a temporary folder and times four jobs that share it. Set()
// makes the set on first use, and each benchmark fetches it before its timed loop, so generating
// the XML is not counted. The load and the parse read the same file and report throughput over the
// same size. The two lookup loops walk the same tag list with the same index arithmetic, so what
// differs is the lookup itself. The generated sensor count doubles as the check that a load
// succeeded.
constexpr int kUnitGroups = 40;
constexpr int kUnitsPerGroup = 12;
// With 40 * 12 = 480 tags, one timed pass goes round the list 208 times and does 160 lookups more.
constexpr int kLookups = 100000;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Names a unit by its place: group 3, unit 7 gives unit3_7. Measurements, unit groups and the
// lookup list all take their tags from here, which keeps them in step.
QString UnitTag(int group, int unit)
{
    return QStringLiteral("unit%1_%2").arg(group).arg(unit);
}

// A set of about 3 MB: sensors with eight measurements each, unit groups with
// subsets, generic measurements, sensor groups, and the English strings.
class LargeSet
{
public:
    LargeSet()
    {
        // Replaces the handler for the whole process and does not put it back, so printing
        // messages does not add to the times measured later.
        qInstallMessageHandler(&Quiet);
        QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Datasheets>\n<Datasheets>\n"
                           "<Sensors>\n");
        QString strings = QStringLiteral("[SensorStrings]\n");
        int sensor = 0;
        // Sensors stop at 3145728 - 65536 = 3080192 characters, which leaves room for the units
        // and groups that follow. The text is plain ASCII, so characters and UTF-8 bytes count the
        // same.
        while (xml.size() < 3 * 1024 * 1024 - 64 * 1024) {
            // Counted up before use, so the first sensor has ID 10001.
            ++sensor;
            xml += QStringLiteral(
                       "<Sensor ID=\"%1\" Tag=\"Sensor%1\" ListNameTag=\"Sensor%1\" NameTag=\"Sensor%1\" "
                       "IconID=\"%2\" Version=\"1.%3\" NumInputs=\"%4\" DefaultRate=\"20Hz\" "
                       "MaxRate=\"50Hz\" MinRate=\"1s\">\n")
                       .arg(10000 + sensor)
                       .arg(sensor % 50)
                       .arg(sensor % 20)
                       .arg(1 + sensor % 2);
            for (int m = 0; m < 8; ++m) {
                // The unit comes from group (sensor + m) % 40: sensor 39 with m = 3 gives 42 % 40
                // = 2, so unit2_3. As m stays below 12, the unit is one that the loop further down
                // declares.
                xml += QStringLiteral(
                           "  <Measurement ID=\"%1\" NameTag=\"Measurement%1\" Type=\"RawDigital\" "
                           "DataSize=\"2\" UnitType=\"%2\" UnitGroup=\"Subset\" MeasType=\"Generic%3\" "
                           "Visible=\"1\" Precision=\"3\" Minimum=\"-10\" Maximum=\"10\"/>\n")
                           .arg(m)
                           .arg(UnitTag((sensor + m) % kUnitGroups, m))
                           .arg(m);
            }
            xml += QStringLiteral("</Sensor>\n");
            strings += QStringLiteral("Sensor%1=Sensor number %1\n").arg(10000 + sensor);
        }
        xml += QStringLiteral("</Sensors>\n<Units>\n");
        for (int g = 0; g < kUnitGroups; ++g) {
            xml += QStringLiteral("<UnitGroup ID=\"%1\" Tag=\"Group%1\" Default=\"%2\">\n")
                       .arg(g + 1)
                       .arg(UnitTag(g, 0));
            for (int u = 0; u < kUnitsPerGroup; ++u) {
                xml += QStringLiteral("  <Unit ID=\"%1\" Tag=\"%2\" Scale=\"%3\" Offset=\"0\"/>\n")
                           .arg(u)
                           .arg(UnitTag(g, u))
                           .arg(u + 1);
                // Kept in order of group, then unit, without duplicates; the hash benchmark relies
                // on that when it uses the position as the code.
                m_tags.append(UnitTag(g, u));
            }
            xml += QStringLiteral("  <Group Tag=\"Subset\" Units=\"%1,%2\"/>\n</UnitGroup>\n")
                       .arg(UnitTag(g, 0))
                       .arg(UnitTag(g, 1));
        }
        xml += QStringLiteral("</Units>\n<GenericMeasurements>\n");
        for (int m = 0; m < 8; ++m)
            xml += QStringLiteral("<Measurement ID=\"%1\" Tag=\"Generic%1\" UnitGroup=\"Group%1\"/>\n")
                       .arg(m + 1);
        xml += QStringLiteral(
            "</GenericMeasurements>\n<SensorGroups>\n"
            "<Group ID=\"1\" SensorIDs=\"10000-12000\"/><Group ID=\"16\" SensorIDs=\"10005\"/>\n"
            "</SensorGroups>\n</Datasheets>\n");
        Write(QStringLiteral("datasheets.xml"), xml.toUtf8());
        Write(QStringLiteral("DatasheetStrings_enu.txt"), strings.toUtf8());
        m_size = xml.toUtf8().size();
        m_sensors = sensor;
    }

    QString GetFolder() const { return m_folder.path(); }
    QString GetIndexPath() const { return QDir(m_folder.path()).filePath(QStringLiteral("datasheets.xml")); }
    const QStringList& GetTags() const { return m_tags; }
    qint64 GetSize() const { return m_size; }
    int GetSensorCount() const { return m_sensors; }

private:
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(m_folder.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Deletes the folder when the set is destroyed, so the set has to outlive every load from it.
    QTemporaryDir m_folder;
    QStringList m_tags;
    qint64 m_size = 0;
    int m_sensors = 0;
};

const LargeSet& Set()
{
    // A function-local static, so the set is built once and lives until the program ends.
    static const LargeSet set;
    return set;
}

int LoadAndSummarize(const LargeSet& set)
{
    // A new manager for each call, so nothing one manager has loaded can shorten the next pass.
    DatasheetManager manager;
    manager.SetDatasheetFolder(set.GetFolder());
    manager.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    return manager.SummarizeSensors();
}

bool Parse(const LargeSet& set)
{
    QFile file(set.GetIndexPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The document is local, so the time includes tearing down the tree as well as reading and
    // parsing.
    QDomDocument document;
    return document.setContent(file.readAll());
}

void BM_LoadAndSummarizeSensors(benchmark::State& state)
{
    const LargeSet& set = Set();
    // Untimed: the first load also pays for the file cache and Qt's own start-up.
    LoadAndSummarize(set);
    for (auto _ : state) {
        const int count = LoadAndSummarize(set);
        if (count != set.GetSensorCount())
            state.SkipWithError("the set did not load");
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * set.GetSize());
    state.counters["sensors"] = set.GetSensorCount();
}
BENCHMARK(BM_LoadAndSummarizeSensors)->Unit(benchmark::kMillisecond);

void BM_BareDomParse(benchmark::State& state)
{
    const LargeSet& set = Set();
    Parse(set);
    for (auto _ : state) {
        if (!Parse(set))
            state.SkipWithError("the set did not parse");
    }
    state.SetBytesProcessed(state.iterations() * set.GetSize());
}
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond);

void BM_UnitTagLookups(benchmark::State& state)
{
    const LargeSet& set = Set();
    DatasheetManager manager;
    manager.SetDatasheetFolder(set.GetFolder());
    // Done ahead of the clock, so the loop times lookups on a manager that has already gone
    // through the set.
    manager.SummarizeSensors();
    const QStringList& tags = set.GetTags();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += manager.GetUnitTypeFromTag(tags[i % tags.size()]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnitTagLookups)->Unit(benchmark::kMicrosecond);

void BM_QHashLookups(benchmark::State& state)
{
    const QStringList& tags = Set().GetTags();
    QHash<QString, int> codes;
    for (int i = 0; i < tags.size(); ++i)
        codes.insert(tags[i], i);
    for (auto _ : state) {
        int sum = 0;
        // Every tag was inserted above, so the -1 for a missing tag does not come up and each
        // lookup is a hit.
        for (int i = 0; i < kLookups; ++i)
            sum += codes.value(tags[i % tags.size()], -1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_QHashLookups)->Unit(benchmark::kMicrosecond);

} // namespace
