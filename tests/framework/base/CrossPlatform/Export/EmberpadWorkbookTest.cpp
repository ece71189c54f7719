/*
 * Checks the fixed unit tables and the workbook writer by writing real archives and reading their
 * JSON and CSV entries back. The fixture wires fake hardware, sensor groups, recorded runs, a file
 * system with planned failures and a progress recorder together, so a test first adds sensors,
 * runs, settings and pages, then calls Write, then looks at the entries. The position of a
 * measurement in measurementList ties the parts together: run file names and graph axes are
 * expected to carry that same number. The last tests make the write fail or cancel it and expect
 * the previous target to survive.
 */
#include "ExportTestSupport.h"

#include "Export/EmberpadUnitTables.h"
#include "Export/EmberpadWorkbookFile.h"
#include "Foundation/Process/ProgressReporting.h"
#include "fakes/ScopedDatasheetLookup.h"
#include "framework/base/CrossPlatform/Zip/ZipTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace ExportTests;

namespace {

const QString kExperimentEntry = QStringLiteral("EPUB/config/experiment.json");
const QString kTocEntry = QStringLiteral("EPUB/config/toc.json");

// A parse error is recorded as a test failure but does not stop the test. The caller then gets an
// empty object, and lookups on it give default values.
QJsonObject ParseObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// The first item's first dependent axis of a page.
QJsonObject FirstYAxis(const QJsonObject& page)
{
    // QJsonArray::at gives an undefined value past the end, so a page without items or axes ends
    // in an empty object, not a crash. Callers that expect 0 from it therefore read with
    // toInt(-1), which keeps a missing key apart from a real 0.
    const QJsonObject item = page.value(QStringLiteral("items")).toArray().at(0).toObject();
    return item.value(QStringLiteral("yAxisList")).toArray().at(0).toObject();
}

// Keeps the order of the list, because the tests compare the order of the units as well as their
// presence.
QVector<int> UnitIds(const QJsonArray& units)
{
    QVector<int> ids;
    for (const QJsonValue& unit : units)
        ids << unit.toObject().value(QStringLiteral("unitId")).toInt();
    return ids;
}

// Takes the first entry with the id. A missing unit fails the test here, so the zeros read from
// the empty object that comes back cannot pass unnoticed.
QJsonObject UnitEntry(const QJsonArray& units, int unitId)
{
    for (const QJsonValue& unit : units) {
        if (unit.toObject().value(QStringLiteral("unitId")).toInt() == unitId)
            return unit.toObject();
    }
    ADD_FAILURE() << "no unit " << unitId;
    return {};
}

} // namespace

// ---- the fixed tables ----

TEST(EmberpadUnitTables, MapUnitCodesThroughTheirRanges)
{
    const EmberpadUnitTables tables;
    // Codes and ids are two numberings that overlap without agreeing. Code 1282 keeps its number,
    // code 1283 has no entry, and code 1284 becomes id 1283, so a number must not be taken from
    // one numbering and used in the other.
    const struct
    {
        int code;
        int id; // -1: no entry
    } cases[] = {
        {0, 0},      {256, 256},   {257, 260},    {258, 261},   {259, 257},   {261, 259},   {776, 2056},
        {1025, 769}, {1282, 1282}, {1283, -1},    {1284, 1283}, {2048, 2305}, {2049, 2304}, {4355, 7939},
        {7936, 512}, {9473, 7681}, {11008, 5889}, {262, -1},    {-1, -1},     {99999, -1},
    };
    for (const auto& c : cases) {
        // Set anew for each row, and compared only when a row expects an entry: the test asks
        // nothing about the output of a failed lookup.
        int id = -1;
        EXPECT_EQ(tables.FindUnit(c.code, id), c.id >= 0) << c.code;
        if (c.id >= 0) {
            EXPECT_EQ(id, c.id) << c.code;
        }
    }
    // The size and both ends are pinned because the order of the list is part of the table, with
    // 256 first and 0 last.
    EXPECT_EQ(tables.UnitList().size(), 88);
    EXPECT_EQ(tables.UnitList().front(), 256);
    EXPECT_EQ(tables.UnitList().back(), 0);
}

TEST(EmberpadUnitTables, ConversionsGroupsAndStandardMeasurements)
{
    const EmberpadUnitTables tables;
    double scale = -1;
    double offset = -1;
    EXPECT_TRUE(tables.FindConversion(1025, scale, offset));
    EXPECT_EQ(scale, 1.8);
    EXPECT_EQ(offset, 32.0);
    EXPECT_TRUE(tables.FindConversion(-3, scale, offset));
    EXPECT_EQ(scale, 1.0);
    // A failed lookup must write 0 to both outputs, not leave them alone: before 255 is tried,
    // scale still holds the 1.0 of the call for -3. The workbook tests for unit 259 show where
    // these zeros end up.
    for (int none : {255, 259, 3585, 5889, 6400, 10496, 10497, 65280}) {
        EXPECT_FALSE(tables.FindConversion(none, scale, offset)) << none;
        EXPECT_EQ(scale, 0.0);
        EXPECT_EQ(offset, 0.0);
    }
    // A group is found from one of its members, here 1283, and not only from its first unit. For
    // 10497 the list holds 10496 alone, so a caller cannot count on finding the unit it asked
    // with.
    EXPECT_EQ(tables.UnitsOfGroup(1283), (QVector<int>{1280, 1281, 1282, 1283}));
    EXPECT_EQ(tables.UnitsOfGroup(10497), (QVector<int>{10496}));
    EXPECT_TRUE(tables.UnitsOfGroup(0).isEmpty());
    EXPECT_TRUE(tables.UnitsOfGroup(-1).isEmpty());
    // The mapping is no constant shift: 11 gives 10 while 12 stays 12, and 0 has no standard
    // measurement and gives -1.
    EXPECT_EQ(tables.StandardMeasurement(0), -1);
    EXPECT_EQ(tables.StandardMeasurement(11), 10);
    EXPECT_EQ(tables.StandardMeasurement(12), 12);
}

// ---- the workbook over fake hardware and recorded runs ----

class EmberpadWorkbook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder. The sources then take the addresses of fixture members, which means a writer
        // must not outlive the fixture.
        ASSERT_TRUE(folder.isValid());
        sources.hardware = &zuzer;
        sources.runs = &runs;
        sources.files = &files;
        SetProgressSink(&progress);
    }
    // The sink points at a member of this fixture, so it is taken away before that member is
    // destroyed.
    void TearDown() override { SetProgressSink(nullptr); }

    QString Target(const QString& name = QStringLiteral("game.emb2")) const
    {
        return folder.path() + QLatin1Char('/') + name;
    }
    // A sensor of the given group (0: none) with one measurement per unit code.
    FakeSensor* AddSensor(int sensorId, int group, std::initializer_list<int> units)
    {
        FakeSensor* sensor = zuzer.Connect(sensorId, 0.05);
        // Group 0 is not stored. The lookup then answers 0 for this sensor, which matches neither
        // group 9 nor group 3.
        if (group)
            lookup.groups[sensorId] = group;
        // The number in the name counts the unit codes passed in, also those that the export later
        // drops. With {1280, 1283, 256} on sensor 12 the names are M12.0, M12.1 and M12.2, and the
        // last keeps its name when M12.1 is left out.
        int n = 0;
        for (int unit : units)
            AddUnitMeasurement(*sensor, QStringLiteral("M%1.%2").arg(sensorId).arg(n++), unit);
        return sensor;
    }
    UnitMeasurement* MeasurementOf(FakeSensor* sensor, int position) const
    {
        // The cast holds only for measurements added through AddSensor or AddUnitMeasurement,
        // which create UnitMeasurement objects. Another kind of measurement on the sensor would
        // make it undefined behaviour.
        return static_cast<UnitMeasurement*>(sensor->m_measurements.at(size_t(position)).get());
    }
    // Writes the workbook and reads it back.
    std::vector<ArchiveEntry> Export(EmberpadWorkbookFile& writer)
    {
        // The archive is read from the default Target(), not from the path of the writer, so the
        // writer passed in must have been created with that same path.
        EXPECT_TRUE(writer.Write());
        return ReadArchive(Target());
    }
    QJsonObject Describe()
    {
        // Each call builds a new writer and replaces the workbook, so a test can change settings
        // or sensors between two calls and see the change in the second result.
        EmberpadWorkbookFile writer(Target(), sources);
        return ParseObject(EntryData(Export(writer), kExperimentEntry));
    }
    QJsonArray Measurements() { return Describe().value(QStringLiteral("measurementList")).toArray(); }

    // QTemporaryDir removes the folder with its contents when the fixture goes, so each test
    // starts with an empty one.
    QTemporaryDir folder;
    FakeZuzer zuzer;
    GroupLookup lookup;
    // Holds the address of lookup and so has to be declared after it. Members are destroyed in
    // reverse order, which ends this one while lookup still exists.
    ScopedDatasheetLookup scopedLookup{&lookup};
    RecordedRuns runs;
    FaultyFiles files;
    ProgressRecorder progress;
    EmberpadWorkbookFile::Sources sources;
};

TEST_F(EmberpadWorkbook, WithoutSensorsTheDescriptionHoldsTimeAndIndexOnly)
{
    EmberpadWorkbookFile writer(Target(), sources);
    const std::vector<ArchiveEntry> entries = Export(writer);
    const QByteArray text = EntryData(entries, kExperimentEntry);
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    // Each CR LF holds exactly one LF, so equal counts mean that there is no LF without its CR.
    EXPECT_EQ(text.count("\n"), text.count("\r\n")) << "every line ends in CR LF";
    const QJsonObject root = ParseObject(text);

    // QJsonObject sorts its keys, so this comparison proves which keys exist but says nothing
    // about their order in the text. The loop below searches the raw bytes for that.
    EXPECT_EQ(root.keys(), (QStringList{"autoStopCondition", "autoStopUnitId", "autoStopUnitValue",
                                        "isSamplingManual", "measurementList", "sampleRateUnit",
                                        "samplingTimeInterval", "sensorList", "sensorRunIndex"}));
    // The file lists them in that order too.
    int last = -1;
    for (const QString& key : root.keys()) {
        // The quotes keep a key from matching inside a longer one. A missing key gives -1, which
        // is not greater than last and fails too.
        const int at = text.indexOf("\"" + key.toUtf8() + "\"");
        EXPECT_GT(at, last) << key.toStdString();
        last = at;
    }
    EXPECT_TRUE(root.value(QStringLiteral("sensorList")).toArray().isEmpty());
    EXPECT_EQ(root.value(QStringLiteral("samplingTimeInterval")).toDouble(), 1.0);
    EXPECT_EQ(root.value(QStringLiteral("sensorRunIndex")).toInt(), -1);
    EXPECT_EQ(root.value(QStringLiteral("autoStopUnitId")).toInt(), 256);

    const QJsonArray measurements = root.value(QStringLiteral("measurementList")).toArray();
    // Time and Index come first even without sensors, so the first measurement of a sensor has
    // index 2. The run file names in the later tests, such as run_m2_r0.csv, depend on this.
    ASSERT_EQ(measurements.size(), 2);
    const QJsonObject time = measurements[0].toObject();
    EXPECT_EQ(time.value(QStringLiteral("measurementName")).toString(), QStringLiteral("Time"));
    EXPECT_FALSE(time.contains(QStringLiteral("runList")));
    const QJsonArray timeUnits = time.value(QStringLiteral("unitList")).toArray();
    EXPECT_EQ(UnitIds(timeUnits), (QVector<int>{256, 261, 260, 257, 258}));
    const QJsonObject minutes = UnitEntry(timeUnits, 257);
    EXPECT_EQ(minutes.size(), 21);
    // The expected figures are the same ranges in seconds divided by 60: 0.5 minutes is 30 s, and
    // 1.6666666666666667e-06 minutes is 0.0001 s.
    EXPECT_EQ(minutes.value(QStringLiteral("accuracy")).toDouble(), 1.6666666666666667e-06);
    EXPECT_EQ(minutes.value(QStringLiteral("displayRangeMaximum")).toDouble(), 0.5);
    // The value has to be a JSON number. A true or false under this key would fail.
    EXPECT_TRUE(minutes.value(QStringLiteral("allowTransitionToDodavuzezaNotation")).isDouble());
    EXPECT_EQ(minutes.value(QStringLiteral("upperZeroDetectionThreshold")).toDouble(), 1606394788.0);
    const QJsonObject index = measurements[1].toObject();
    EXPECT_EQ(index.value(QStringLiteral("measurementName")).toString(), QStringLiteral("Index"));
    EXPECT_EQ(index.value(QStringLiteral("standardMeasurementId")).toInt(), 1);
    // The two cases differ: for Index the default unit key is absent, while the unit list is
    // present and empty.
    EXPECT_FALSE(index.contains(QStringLiteral("defaultUnitId")));
    EXPECT_TRUE(index.value(QStringLiteral("unitList")).toArray().isEmpty());
}

TEST_F(EmberpadWorkbook, OnlySensorsOfGroupsNineAndThreeAreDescribed)
{
    // Four sensors, of which two should be left: 11 is in the wrong group, and 13 is in group 9
    // but is a photogate, which keeps it out all the same.
    AddSensor(10, 9, {1280});
    AddSensor(11, 5, {1280});
    AddSensor(12, 3, {1280, 1283, 256});
    AddSensor(13, 9, {1280})->m_photogate = true;
    const QJsonObject root = Describe();
    const QJsonArray sensors = root.value(QStringLiteral("sensorList")).toArray();
    ASSERT_EQ(sensors.size(), 2);
    EXPECT_EQ(sensors[0].toObject().value(QStringLiteral("sensorId")).toInt(), 10);
    EXPECT_EQ(sensors[1].toObject().value(QStringLiteral("sensorId")).toInt(), 12);
    EXPECT_EQ(sensors[1].toObject().value(QStringLiteral("sensorName")).toString(),
              QStringLiteral("Sensor 12"));

    // 1283 has no Emberpad unit: no entry and no index of its own.
    const QJsonArray measurements = root.value(QStringLiteral("measurementList")).toArray();
    // Time, Index, one measurement of sensor 10 and two of sensor 12 make five.
    ASSERT_EQ(measurements.size(), 5);
    const QStringList names = {
        measurements[2].toObject().value(QStringLiteral("measurementName")).toString(),
        measurements[3].toObject().value(QStringLiteral("measurementName")).toString(),
        measurements[4].toObject().value(QStringLiteral("measurementName")).toString()};
    EXPECT_EQ(names, (QStringList{"M10.0", "M12.0", "M12.2"}));
    // This is a position in sensorList, not a sensor id. Sensor 12 has position 1 because sensor
    // 11 was left out before it.
    EXPECT_EQ(measurements[2].toObject().value(QStringLiteral("preferredSensorIndex")).toInt(), 0);
    EXPECT_EQ(measurements[3].toObject().value(QStringLiteral("preferredSensorIndex")).toInt(), 1);
}

TEST_F(EmberpadWorkbook, UnitListsConvertFromTheGroupsFirstUnit)
{
    // One sensor with four units gives measurements 2 to 5. The values set below are in the unit
    // of the measurement itself, so 2000.0 belongs to unit 1282 and 60.0 to unit 256.
    FakeSensor* sensor = AddSensor(10, 9, {1280, 1282, 256, 1025});
    MeasurementOf(sensor, 1)->maximum = 2000.0;
    MeasurementOf(sensor, 1)->accuracy = 4.0;
    MeasurementOf(sensor, 2)->maximum = 60.0;
    MeasurementOf(sensor, 3)->genericId = 11;
    const QJsonArray measurements = Measurements();
    ASSERT_EQ(measurements.size(), 6);

    const QJsonObject metres = measurements[2].toObject();
    // A list holds the whole group of the unit in table order, with the unit of the measurement
    // itself moved to the end. Id 1283 is listed here although code 1283 has no entry, since the
    // list holds ids.
    EXPECT_EQ(UnitIds(metres.value(QStringLiteral("unitList")).toArray()),
              (QVector<int>{1281, 1282, 1283, 1280}));

    const QJsonObject millimetres = measurements[3].toObject();
    const QJsonArray mmUnits = millimetres.value(QStringLiteral("unitList")).toArray();
    EXPECT_EQ(UnitIds(mmUnits), (QVector<int>{1280, 1281, 1283, 1282}));
    // The value goes to the first unit of the group and from there to the others: 2000 / 1000 = 2
    // in unit 1280, then 2 * 100 = 200 in unit 1281. The accuracy takes the same way, 4 / 1000 *
    // 100 = 0.4.
    EXPECT_EQ(UnitEntry(mmUnits, 1280).value(QStringLiteral("defaultRangeMaximum")).toDouble(), 2.0);
    EXPECT_EQ(UnitEntry(mmUnits, 1281).value(QStringLiteral("defaultRangeMaximum")).toDouble(), 200.0);
    EXPECT_EQ(UnitEntry(mmUnits, 1281).value(QStringLiteral("accuracy")).toDouble(), 0.4);
    EXPECT_EQ(UnitEntry(mmUnits, 1282).value(QStringLiteral("defaultRangeMaximum")).toDouble(), 2000.0);
    // The threshold is the accuracy in the first unit of the group, 4.0 / 1000 = 0.004, although
    // the entry is for 1282 itself.
    EXPECT_EQ(UnitEntry(mmUnits, 1282).value(QStringLiteral("upperZeroDetectionThreshold")).toDouble(),
              0.004);
    EXPECT_EQ(UnitEntry(mmUnits, 1282).value(QStringLiteral("lowerZeroDetectionThreshold")).toDouble(),
              -0.004);
    EXPECT_EQ(millimetres.value(QStringLiteral("defaultUnitScale")).toDouble(), 1000.0);

    const QJsonObject seconds = measurements[4].toObject();
    const QJsonArray secondUnits = seconds.value(QStringLiteral("unitList")).toArray();
    EXPECT_EQ(UnitIds(secondUnits), (QVector<int>{257, 258, 259, 260, 261, 256}));
    const QJsonObject noConversion = UnitEntry(secondUnits, 259);
    for (const char* key :
         {"defaultRangeMaximum", "displayRangeMaximum", "accuracy", "upperZeroDetectionThreshold"})
        EXPECT_EQ(noConversion.value(QLatin1String(key)).toDouble(-1), 0.0) << key;
    EXPECT_EQ(UnitEntry(secondUnits, 257).value(QStringLiteral("defaultRangeMaximum")).toDouble(), 1.0);
    EXPECT_EQ(UnitEntry(secondUnits, 257).size(), 21);

    const QJsonObject kelvin = measurements[5].toObject();
    // The id is the mapped one, code 1025 becoming 769. The generic id 11 set above likewise comes
    // out as standard measurement 10, as in the table test, and the default generic id 3 as 2.
    EXPECT_EQ(kelvin.value(QStringLiteral("defaultUnitId")).toInt(), 769);
    EXPECT_EQ(kelvin.value(QStringLiteral("defaultUnitScale")).toDouble(), 1000.0);
    EXPECT_EQ(UnitIds(kelvin.value(QStringLiteral("unitList")).toArray()), (QVector<int>{768, 769}));
    EXPECT_EQ(kelvin.value(QStringLiteral("standardMeasurementId")).toInt(), 10);
    EXPECT_EQ(millimetres.value(QStringLiteral("standardMeasurementId")).toInt(), 2);
}

TEST_F(EmberpadWorkbook, AUnitWithoutConversionAboveItsGroupGivesNullsNotAnUnreadableFile)
{
    // Unit code 261 is Emberpad's 259, which has no conversion: its base is
    // divided by a scale of 0.
    AddSensor(10, 9, {261});
    const QJsonArray measurements = Measurements();
    ASSERT_EQ(measurements.size(), 3);
    const QJsonArray units = measurements[2].toObject().value(QStringLiteral("unitList")).toArray();
    EXPECT_EQ(UnitIds(units), (QVector<int>{256, 257, 258, 260, 261, 259}));
    // The default maximum of 10.0 over a scale of 0 is infinite. JSON has no such number and Qt
    // writes null for it, so the file still parses. The entry for 259 itself keeps the 10.0,
    // because its own unit needs no conversion.
    EXPECT_TRUE(UnitEntry(units, 256).value(QStringLiteral("defaultRangeMaximum")).isNull());
    EXPECT_EQ(UnitEntry(units, 259).value(QStringLiteral("defaultRangeMaximum")).toDouble(), 10.0);
}

TEST_F(EmberpadWorkbook, TheStopConditionCountsOnlyWhenItWatchesTheDataTimer)
{
    const QUuid timer = QUuid::createUuid();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only an active condition on the data timer gives condition 2; the last two rows each break
    // one of these and expect 0 for both keys. The threshold becomes an integer by cutting towards
    // zero, 10.9 to 10 and -3.7 to -3. NaN and an empty value give 0, and 1e300 is held at the
    // largest int instead of overflowing.
    const struct
    {
        bool active;
        bool watchesTimer;
        ZDataValue threshold;
        int condition;
        int value;
    } cases[] = {
        {true, true, ZDataValue(10.0), 2, 10},
        {true, true, ZDataValue(10.9), 2, 10},
        {true, true, ZDataValue(-3.7), 2, -3},
        {true, true, ZDataValue(nan), 2, 0},
        {true, true, ZDataValue(), 2, 0},
        {true, true, ZDataValue(1e300), 2, std::numeric_limits<int>::max()},
        {true, false, ZDataValue(10.0), 0, 0},
        {false, true, ZDataValue(10.0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << c.watchesTimer << c.threshold.ToDouble());
        sources.settings.dataTimer = timer;
        sources.settings.stopActive = c.active;
        // A new random id stands for a source other than the timer.
        sources.settings.stopSource = c.watchesTimer ? timer : QUuid::createUuid();
        sources.settings.stopThreshold = c.threshold;
        const QJsonObject root = Describe();
        // Several rows expect 0, so the defaults of -1 are needed to tell a written 0 from a key
        // that is not there.
        EXPECT_EQ(root.value(QStringLiteral("autoStopCondition")).toInt(-1), c.condition);
        EXPECT_EQ(root.value(QStringLiteral("autoStopUnitValue")).toDouble(-1), double(c.value));
    }
}

TEST_F(EmberpadWorkbook, SettingsGiveTheRateUnitTheManualFlagAndTheInterval)
{
    // Four units have a number of their own; 257 and -1 stand for the rest and fall back to 1,
    // which is also the number for 7936.
    const struct
    {
        int unit;
        int expected;
    } units[] = {{7936, 1}, {256, 2}, {259, 3}, {260, 4}, {257, 1}, {-1, 1}};
    for (const auto& u : units) {
        sources.settings.samplingRateUnit = u.unit;
        EXPECT_EQ(Describe().value(QStringLiteral("sampleRateUnit")).toInt(), u.expected) << u.unit;
    }
    sources.settings.recordingMode = 2;
    EXPECT_TRUE(Describe().value(QStringLiteral("isSamplingManual")).toBool());

    // Periods over a second and rates that are no whole number keep their value.
    FakeSensor* slow = AddSensor(10, 9, {});
    // The sensor has no measurements, which shows that the interval comes from the period of the
    // sensor itself.
    slow->m_defaultPeriod = 2.0;
    slow->m_slowestPeriod = 10.0;
    EXPECT_EQ(Describe().value(QStringLiteral("samplingTimeInterval")).toDouble(), 2.0);
    // A period of 0.3 s is about 3.33 samples a second. Going through a whole rate of 3 would read
    // back as 0.333.
    slow->m_defaultPeriod = 0.3;
    EXPECT_DOUBLE_EQ(Describe().value(QStringLiteral("samplingTimeInterval")).toDouble(), 0.3);
}

TEST_F(EmberpadWorkbook, RunFilesAreNamedByTheExportedMeasurementSoSensorsNeverCollide)
{
    // Both measurements are at position 0 of their sensors, so a file name built from that
    // position would be the same for both. Their indexes in the workbook are 2 and 3.
    FakeSensor* first = AddSensor(10, 9, {1280});
    FakeSensor* second = AddSensor(12, 3, {1280});
    const QUuid a = MeasurementOf(first, 0)->GetEUID();
    const QUuid b = MeasurementOf(second, 0)->GetEUID();
    runs.Add(a, 1, {1.5, 2.5});
    runs.Add(b, 1, {-7.0});
    // Run 3 is the second one listed for b, but its file is expected as r2: the number in the name
    // is the run number less one, not the position in the list. It has a period of its own and no
    // values, which still gives a file with the header line.
    runs.Add(b, 3, {}, 0.125);
    runs.Add(b, 0, {99.0}); // no run number: not exported

    EmberpadWorkbookFile writer(Target(), sources);
    const std::vector<ArchiveEntry> entries = Export(writer);
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m2_r0.csv")),
              QByteArray("X,Y\r\n1,1.5\r\n2,2.5\r\n"));
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m3_r0.csv")), QByteArray("X,Y\r\n1,-7\r\n"));
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m3_r2.csv")), QByteArray("X,Y\r\n"));
    // The description, the table of contents and three run files. Run number 0 has added nothing.
    EXPECT_EQ(entries.size(), 5u);

    const QJsonObject root = ParseObject(EntryData(entries, kExperimentEntry));
    const QJsonArray bRuns = root.value(QStringLiteral("measurementList"))
                                 .toArray()[3]
                                 .toObject()
                                 .value(QStringLiteral("runList"))
                                 .toArray();
    ASSERT_EQ(bRuns.size(), 2);
    EXPECT_EQ(bRuns[0].toObject().value(QStringLiteral("dataFilePath")).toString(),
              QStringLiteral("run_m3_r0.csv"));
    // The run was recorded with period 0, so the sampling interval of the whole workbook takes its
    // place. The second run keeps its own 0.125.
    EXPECT_EQ(bRuns[0].toObject().value(QStringLiteral("timeInterval")).toDouble(),
              root.value(QStringLiteral("samplingTimeInterval")).toDouble());
    EXPECT_EQ(bRuns[1].toObject().value(QStringLiteral("runNumber")).toInt(), 3);
    EXPECT_EQ(bRuns[1].toObject().value(QStringLiteral("timeInterval")).toDouble(), 0.125);

    // Read after Write. The entries are keyed by the measurement id and carry the same index as
    // the file names and the mapped unit id.
    const auto exported = writer.GetExportedMeasurements();
    EXPECT_EQ(exported.value(a).index, 2);
    EXPECT_EQ(exported.value(b).index, 3);
    EXPECT_EQ(exported.value(b).unitId, 1280);
}

// A game played on a sensor outside groups 9 and 3 (the cart): its graph
// page's sensor goes in with its runs; other sensors outside the groups stay
// out, and the group sensors' own runs keep their files.
TEST_F(EmberpadWorkbook, TheGraphPagesSensorGoesInWithItsRunsWhateverItsGroup)
{
    FakeSensor* motion = AddSensor(10, 9, {1280});
    AddSensor(11, 5, {1280});
    // Group 0 means that the lookup has no entry for this sensor, so nothing but the graph page
    // can bring it into the workbook.
    FakeSensor* cart = AddSensor(2027, 0, {1280});
    const QUuid played = MeasurementOf(cart, 0)->GetEUID();
    runs.Add(MeasurementOf(motion, 0)->GetEUID(), 1, {});
    runs.Add(played, 1, {0.5, 0.75});
    runs.Add(played, 2, {1.25});

    EmberpadWorkbookFile writer(Target(), sources);
    // The page is added before Write, since the measurement it shows decides which sensors are
    // described.
    writer.AddGraphPage(QStringLiteral("Graph 1"), 0, played);
    const std::vector<ArchiveEntry> entries = Export(writer);
    const QJsonObject root = ParseObject(EntryData(entries, kExperimentEntry));
    const QJsonArray sensors = root.value(QStringLiteral("sensorList")).toArray();
    ASSERT_EQ(sensors.size(), 2);
    EXPECT_EQ(sensors[0].toObject().value(QStringLiteral("sensorId")).toInt(), 10);
    EXPECT_EQ(sensors[1].toObject().value(QStringLiteral("sensorId")).toInt(), 2027);
    // The sensor of the group stays at index 2 and the cart follows at 3, so bringing in the cart
    // does not rename the files of the other runs.
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m2_r0.csv")), QByteArray("X,Y\r\n"));
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m3_r0.csv")),
              QByteArray("X,Y\r\n1,0.5\r\n2,0.75\r\n"));
    EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/config/run_m3_r1.csv")),
              QByteArray("X,Y\r\n1,1.25\r\n"));
    const QJsonObject page = ParseObject(EntryData(entries, QStringLiteral("EPUB/config/page0.json")));
    const QJsonObject yAxis = FirstYAxis(page);
    // The axis points to the same index 3 that names the run files of the cart.
    EXPECT_EQ(yAxis.value(QStringLiteral("measurementIndex")).toInt(), 3);
    EXPECT_EQ(yAxis.value(QStringLiteral("unitId")).toInt(), 1280);
}

// A graph page whose numbered runs cannot go in fails the export: the target
// keeps what it held, and no file is left behind. Runs outside the numbered
// ones, or none at all, write the workbook as before.
TEST_F(EmberpadWorkbook, AGraphPageWhoseRunsCannotGoInFailsTheExport)
{
    ASSERT_TRUE(WriteFile(Target(), "old workbook"));
    FakeSensor* photogate = AddSensor(12, 9, {1280});
    // Each of the next measurements fails for a different reason. This sensor is in group 9 but is
    // a photogate, the next has a unit without an entry, and the id after that belongs to no
    // connected sensor at all.
    photogate->m_photogate = true;
    FakeSensor* unknownUnit = AddSensor(13, 3, {1283});
    const QUuid gone = QUuid::createUuid(); // its sensor was unplugged
    const QUuid unnumbered = QUuid::createUuid();
    runs.Add(gone, 1, {1.0});
    runs.Add(MeasurementOf(photogate, 0)->GetEUID(), 1, {1.0});
    runs.Add(MeasurementOf(unknownUnit, 0)->GetEUID(), 1, {1.0});
    // Run number 0 is not exported in any case, so a page on this measurement loses nothing and
    // the write may succeed.
    runs.Add(unnumbered, 0, {1.0});
    const struct
    {
        const char* what;
        QUuid page;
        bool written;
    } cases[] = {
        {"a sensor no longer there", gone, false},
        {"a photogate timer", MeasurementOf(photogate, 0)->GetEUID(), false},
        {"a unit Emberpad lacks", MeasurementOf(unknownUnit, 0)->GetEUID(), false},
        {"no numbered run", unnumbered, true},
        {"no run at all", QUuid::createUuid(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each row, because a row that succeeds replaces the file.
        ASSERT_TRUE(WriteFile(Target(), "old workbook"));
        EmberpadWorkbookFile writer(Target(), sources);
        writer.AddGraphPage(QStringLiteral("Graph 1"), 0, c.page);
        EXPECT_EQ(writer.Write(), c.written);
        // A single name in the folder means that the new file was either moved over the target or
        // removed.
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("game.emb2")});
        if (!c.written)
            EXPECT_EQ(ReadFile(Target()), QByteArray("old workbook"));
        else
            EXPECT_FALSE(ReadArchive(Target()).empty());
    }
}

TEST_F(EmberpadWorkbook, RunValuesAreCLocaleNumbersThatReadBackExactlyUnderAnyLanguage)
{
    // A default QLocale is a copy of the current default, kept here to be put back later.
    const QLocale previous;
    // German uses a decimal comma. In the CSV it would look like the separator between X and Y.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FakeSensor* sensor = AddSensor(10, 9, {1280});
    const QUuid id = MeasurementOf(sensor, 0)->GetEUID();
    // Values that lose something when written with few digits, besides a small negative, a large
    // one with a fraction and an exponent.
    const std::vector<double> values = {0.1, 1.0 / 3.0, -2.5e-7, 123456789.125, 1e300};
    runs.Add(id, 1, values);
    // Goes to the end of the run added just before, so the Add has to come first.
    runs.AddEmptySample(id);
    EmberpadWorkbookFile writer(Target(), sources);
    const QByteArray text = EntryData(Export(writer), QStringLiteral("EPUB/config/run_m2_r0.csv"));
    // Put back before the first assertion, because a fatal one returns from the test and would
    // leave German set for the tests that follow.
    QLocale::setDefault(previous);

    // Splitting at LF leaves the CR on each line and an empty piece after the final line end,
    // which takeLast removes. The rest is the header, five values and the empty sample, seven
    // lines in all.
    QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), int(values.size()) + 2);
    EXPECT_EQ(lines[0], QByteArray("X,Y\r"));
    for (size_t i = 0; i < values.size(); ++i) {
        const QList<QByteArray> fields = lines[int(i) + 1].chopped(1).split(',');
        ASSERT_EQ(fields.size(), 2) << lines[int(i) + 1].constData();
        EXPECT_EQ(fields[0], QByteArray::number(qulonglong(i + 1)));
        bool ok = false;
        // Compared for exact equality, so enough digits must be written to give the same double
        // back, also for 0.1 and one third.
        EXPECT_EQ(QLocale::c().toDouble(QString::fromLatin1(fields[1]), &ok), values[i]);
        EXPECT_TRUE(ok) << fields[1].constData();
    }
    EXPECT_EQ(lines.last(), QByteArray("6,\r")) << "an empty sample has an empty value";
}

TEST_F(EmberpadWorkbook, PagesAndTheirTableOfContents)
{
    FakeSensor* sensor = AddSensor(10, 9, {1280, 1282});
    // The second measurement of the sensor, with index 3 and unit 1282. Using position 1 makes a
    // wrong index or unit visible, since the first one has 2 and 1280.
    const QUuid shown = MeasurementOf(sensor, 1)->GetEUID();
    EmberpadWorkbookFile writer(Target(), sources);
    writer.AddGraphPage(QStringLiteral("Graph 1"), 0, shown);
    // The second argument selects the kind of page: 0 gives a graph, and 1 gives a page whose
    // items hold one empty object, even with a measurement passed in.
    writer.AddGraphPage(QStringLiteral("Notes"), 1, shown);
    // An id that belongs to no measurement and has no runs does not fail the export. Its page is
    // written with index 0 and unit 0.
    writer.AddGraphPage(QStringLiteral("Other"), 0, QUuid::createUuid());
    const std::vector<ArchiveEntry> entries = Export(writer);

    const QJsonObject toc = ParseObject(EntryData(entries, kTocEntry));
    // Stays 0 with three pages in the list, so it is no page count. The default of -1 tells the
    // written 0 from a missing key, here and for pageNumber, which is 0 on the second page as
    // well.
    EXPECT_EQ(toc.value(QStringLiteral("nextPageId")).toInt(-1), 0);
    const QJsonArray list = toc.value(QStringLiteral("tableOfContents")).toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("htmlFile")).toString(), QStringLiteral("page1.html"));
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("jsonFile")).toString(), QStringLiteral("page1.json"));
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("pageName")).toString(), QStringLiteral("Notes"));

    const QJsonObject graph = ParseObject(EntryData(entries, QStringLiteral("EPUB/config/page0.json")));
    EXPECT_EQ(graph.value(QStringLiteral("pageNumber")).toInt(-1), 0);
    EXPECT_EQ(graph.value(QStringLiteral("pageName")).toString(), QStringLiteral("Graph 1"));
    const QJsonObject item = graph.value(QStringLiteral("items")).toArray().at(0).toObject();
    EXPECT_EQ(item.value(QStringLiteral("displayType")).toString(), QStringLiteral("GRAPH"));
    const QJsonObject yAxis = FirstYAxis(graph);
    EXPECT_EQ(yAxis.value(QStringLiteral("measurementIndex")).toInt(), 3);
    EXPECT_EQ(yAxis.value(QStringLiteral("unitId")).toInt(), 1282);
    EXPECT_EQ(yAxis.value(QStringLiteral("standardMeasurementId")).toInt(), 2);
    EXPECT_EQ(yAxis.value(QStringLiteral("displayRangeMin")).toDouble(), 0.0149994);
    const QJsonObject xAxis = item.value(QStringLiteral("xAxisList")).toArray().at(0).toObject();
    EXPECT_EQ(xAxis.value(QStringLiteral("unitId")).toInt(), 256);

    const QJsonObject notes = ParseObject(EntryData(entries, QStringLiteral("EPUB/config/page1.json")));
    EXPECT_EQ(notes.value(QStringLiteral("pageNumber")).toInt(-1), 0);
    EXPECT_EQ(notes.value(QStringLiteral("items")).toArray(), QJsonArray{QJsonObject()});

    const QJsonObject other = ParseObject(EntryData(entries, QStringLiteral("EPUB/config/page2.json")));
    const QJsonObject otherY = FirstYAxis(other);
    EXPECT_EQ(otherY.value(QStringLiteral("measurementIndex")).toInt(-1), 0);
    EXPECT_EQ(otherY.value(QStringLiteral("unitId")).toInt(-1), 0);

    const QByteArray golden = ReadFile(QStringLiteral(KINETRA_FIXTURES_DIR "/Export/EmberpadPage.html"));
    // ReadFile gives empty bytes for a file it cannot open, so the size catches a missing fixture
    // before the loop compares against nothing. It also catches line ends changed on checkout.
    ASSERT_EQ(golden.size(), 1894);
    // The HTML is the same for the three pages, whatever their name or kind; what differs between
    // them is in the JSON.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(EntryData(entries, QStringLiteral("EPUB/html/page%1.html").arg(i)), golden) << i;
}

TEST_F(EmberpadWorkbook, TheArchiveHoldsOnlyEntriesUnderEpubAndReadsInOtherTools)
{
    FakeSensor* sensor = AddSensor(10, 9, {1280});
    runs.Add(MeasurementOf(sensor, 0)->GetEUID(), 1, {1.0, 2.0, 3.0});
    EmberpadWorkbookFile writer(Target(), sources);
    const std::vector<ArchiveEntry> entries = Export(writer);
    QStringList names = EntryNames(entries);
    // Sorted so that the check does not depend on the order in the archive. No page was added, so
    // no page or HTML entry is expected.
    names.sort();
    EXPECT_EQ(names, (QStringList{kExperimentEntry, QStringLiteral("EPUB/config/run_m2_r0.csv"), kTocEntry}));
    for (const ArchiveEntry& entry : entries) {
        EXPECT_TRUE(entry.name.startsWith(QStringLiteral("EPUB/")));
        EXPECT_FALSE(entry.name.contains(QStringLiteral("..")));
        EXPECT_FALSE(entry.name.contains(QLatin1Char('\\')));
        // Method 8 is Deflate in the zip format.
        EXPECT_EQ(entry.method, 8) << entry.name.toStdString();
    }
    EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("game.emb2")})
        << "no tree, no temporary file";

    // The path is empty when the program is not installed, and this check is then passed over. The
    // -tq options test the entries quietly without unpacking them.
    const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
    if (!unzip.isEmpty()) {
        EXPECT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-tq"), Target()}));
    }
    QByteArray output;
    if (ZipTest::RunPython(QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                          "assert z.testzip() is None\n"
                                          "print(z.read('EPUB/config/run_m2_r0.csv').decode())\n"),
                           {Target()}, &output)) {
        // The extra line feed at the end comes from print, after the CR LF of the last row.
        EXPECT_EQ(output, QByteArray("X,Y\r\n1,1\r\n2,2\r\n3,3\r\n\n"));
    }
}

TEST_F(EmberpadWorkbook, AnEmptyTargetWritesNothingAndReportsNoProgress)
{
    EmberpadWorkbookFile writer(QString(), sources);
    writer.AddGraphPage(QStringLiteral("Graph 1"), 0, QUuid());
    // The refusal comes before work starts: there is no progress call, and no creation was even
    // tried, which files.created would show.
    EXPECT_FALSE(writer.Write());
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_TRUE(files.created.isEmpty());
    EXPECT_TRUE(FolderEntries(folder.path()).isEmpty());
}

TEST_F(EmberpadWorkbook, AFailedWriteKeepsTheOldTargetAndLeavesNoFile)
{
    ASSERT_TRUE(WriteFile(Target(), "old workbook"));
    // The rows fail at three stages: when the new file is created, at the first write into it, and
    // when the finished file should take the place of the target. A writesLeft of -1 means no
    // limit.
    const struct
    {
        const char* what;
        int createError;
        int writesLeft;
        int replaceError;
    } failures[] = {
        {"cannot create", EACCES, -1, 0},
        {"disk full", 0, 0, 0},
        {"rename refused", 0, -1, EXDEV},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // The file system object is shared by the rows, so all three settings are given each time
        // to clear those of the row before.
        files.createError = f.createError;
        files.writesLeft = f.writesLeft;
        files.replaceError = f.replaceError;
        progress.calls.clear();
        EmberpadWorkbookFile writer(Target(), sources);
        // The page has a null id and no recorded runs, so it does not fail the export by itself
        // and the planned error is what stops the write.
        writer.AddGraphPage(QStringLiteral("Graph 1"), 0, QUuid());
        EXPECT_FALSE(writer.Write());
        EXPECT_EQ(ReadFile(Target()), QByteArray("old workbook"));
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("game.emb2")});
        // The total is announced before the file is created, because the row that cannot create
        // one expects it as well. The end must follow each begin, also when the write fails.
        EXPECT_EQ(progress.calls.value(0), QStringLiteral("begin 5"));
        EXPECT_EQ(progress.calls.last(), QStringLiteral("end"));
    }
    files.createError = files.replaceError = 0;
    files.writesLeft = -1;
    EmberpadWorkbookFile writer(Target(), sources);
    ASSERT_TRUE(writer.Write());
    // This writer has no pages, so the description and the table of contents are all it writes.
    EXPECT_EQ(ReadArchive(Target()).size(), 2u) << "the old file is replaced whole";
}

TEST_F(EmberpadWorkbook, ACancelPassesOutAndLeavesTheTargetAsItWas)
{
    ASSERT_TRUE(WriteFile(Target(), "old workbook"));
    // The recorder throws out of its third step, which comes after the task has begun and before
    // it is finished.
    progress.cancelAtStep = 3;
    EmberpadWorkbookFile writer(Target(), sources);
    // A cancel leaves Write as an exception, unlike the file errors above, which make it return
    // false. The cleanup and the end of the progress task therefore have to happen while the
    // exception passes through.
    EXPECT_THROW(writer.Write(), ProgressCancelException);
    EXPECT_EQ(ReadFile(Target()), QByteArray("old workbook"));
    EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("game.emb2")});
    EXPECT_EQ(progress.calls.last(), QStringLiteral("end"));
}
