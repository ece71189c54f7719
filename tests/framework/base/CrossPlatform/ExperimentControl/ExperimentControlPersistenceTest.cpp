/*
 * Checks how an experiment control is read from and written to an "ExperimentControl" XML element.
 * A test connects fake sensors, loads the fixture document or a text written in place, and asks
 * the control for its settings sets, runs and playback positions; several then save into a new
 * document and look at the elements. Sensors must be connected before the load, because their
 * settings are matched to connected sensors while reading and the rest are set aside. Much of the
 * input is deliberately unreadable, to fix what each value falls back to.
 */
#include "ExperimentControl/ZStartStopCondition.h"
#include "ExperimentControlFixture.h"

#include <QDomDocument>

#include <cmath>

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Puts n in as the last digit of the id, so n must be a single digit: 3 gives an id ending in
// 0003. The ids have to equal the sensor ids in the fixture document, or the load finds no match.
QUuid FixtureSensor(int n)
{
    return QUuid(QStringLiteral("{5e0e0000-0000-4000-8000-00000000000%1}").arg(n));
}

// Adds load and save helpers to the started control of the base fixture. The base has already
// connected one sensor of its own, so a test has that one besides those it connects itself.
class ControlPersistenceTest : public ExperimentControlTest
{
public:
    // Connects the fixture's seven sensors.
    void ConnectFixtureSensors()
    {
        // The sensors start at a rate of 0.1, while the tests expect 0.05 after loading, so a 0.05
        // can only have come from the document. The id is set here, ahead of any load, because
        // matching goes by id.
        for (int n = 1; n <= 7; ++n)
            hardware->ConnectWorkingSensor(2000 + n, 0.1)->SetEUID(FixtureSensor(n));
    }
    void LoadFixture()
    {
        // No timer id is passed, so the document keeps the one FixtureDataTimerId() returns, which
        // the start condition's data source is compared with.
        QDomDocument document;
        control->Load(LoadControlFixture(document));
    }
    // Loads an "ExperimentControl" element written as text.
    void LoadText(const QString& text)
    {
        QDomDocument document;
        // A fatal assertion leaves only this helper, not the test that called it. After malformed
        // text the test carries on with a control that loaded nothing.
        ASSERT_TRUE(document.setContent(text));
        control->Load(document.documentElement());
    }
    // The control saved into a new document.
    QDomElement Saved(QDomDocument& document)
    {
        // Save fills an element it is given, so the helper makes one and hangs it in the caller's
        // document first. The caller keeps that document, both to search the returned element and
        // to compare the whole text.
        QDomElement element = document.createElement(QStringLiteral("ExperimentControl"));
        document.appendChild(element);
        control->Save(element);
        return element;
    }
    // One settings set, with these children, in an "ExperimentControl" text.
    static QString WithSettings(const QString& children, const QString& id = QStringLiteral("1"))
    {
        // The id defaults to 1 to agree with the fixed ActiveSettingsId, which makes the one set
        // the active one. Passing both values in a single arg() call keeps a percent sign in the
        // children from being taken for a place marker.
        return QStringLiteral("<ExperimentControl><ExperimentSettingsCollection ActiveSettingsId='1'>"
                              "<ExperimentSettings SettingsId='%1'>%2</ExperimentSettings>"
                              "</ExperimentSettingsCollection></ExperimentControl>")
            .arg(id, children);
    }
};

TEST_F(ControlPersistenceTest, TheDefaultDocumentGivesTwoSetsTheFirstActive)
{
    ConnectFixtureSensors();
    // Taken before the load: the document has no Runs element, so the name must come through
    // unchanged.
    const QString monitorName = control->GetMonitorRunName();
    LoadFixture();
    EXPECT_EQ(1, control->GetActiveSettingsId());
    EXPECT_NE(nullptr, control->FindSettings(1));
    EXPECT_NE(nullptr, control->FindSettings(2));
    EXPECT_EQ(0, control->GetCurrentRunId().GetNumber()) << "no runs, no Runs element";
    EXPECT_EQ(monitorName, control->GetMonitorRunName());
    // The prefix is matched at the start of a line, so it covers both StateChanging and
    // StateChanged but not the ActiveSettings events.
    EXPECT_TRUE(events->Matching(QStringLiteral("State")).isEmpty()) << "reading changes no state";

    ZExperimentSettings* first = control->FindSettings(1);
    EXPECT_EQ(RecordingMode::Continuous, first->GetRecordingMode());
    EXPECT_EQ(ToolMode::Record, first->GetToolMode());
    EXPECT_FALSE(first->GetUseCommonSamplingRate());
    EXPECT_DOUBLE_EQ(0.05, first->GetCommonSamplingRate().ToDouble());
    EXPECT_EQ(256, first->GetCommonSamplingRate().GetUnit());
    EXPECT_EQ(FixtureSensor(3), first->GetTargetSensor());
    EXPECT_EQ(FixtureSensor(3), first->GetActiveSensorId());
    EXPECT_EQ(1, first->GetPlaybackRun().GetNumber());
    EXPECT_EQ((QList<int>{0, 1}), first->GetPlaybackPositions().keys());
    EXPECT_TRUE(std::isinf(first->GetPlaybackPosition(0)));
    EXPECT_TRUE(std::isinf(first->GetPlaybackPosition(1)));
    // Eight sensors are connected, the base fixture's and these seven, yet only those the document
    // names get an entry.
    EXPECT_EQ(7, first->GetSensorSettingsCollection()->GetCount());
    EXPECT_DOUBLE_EQ(0.05, first->GetSensorSettings(FixtureSensor(5))->GetSamplingRate().ToDouble());

    ZStartStopCondition* start = first->GetStartCondition();
    EXPECT_TRUE(start->IsActive());
    EXPECT_EQ(Conditions::ConditionBehavior::PositiveEdge, start->GetBehavior());
    EXPECT_DOUBLE_EQ(3.0, start->GetThreshold().ToDouble());
    EXPECT_DOUBLE_EQ(3.0, start->GetOffset().ToDouble());
    EXPECT_EQ(QUuid(FixtureDataTimerId()), start->GetDataSource());
    EXPECT_DOUBLE_EQ(10.0, first->GetStopCondition()->GetThreshold().ToDouble());

    ZStartStopCondition* secondStart = control->FindSettings(2)->GetStartCondition();
    EXPECT_FALSE(secondStart->IsActive());
    EXPECT_EQ(Conditions::ConditionBehavior::IsAbove, secondStart->GetBehavior());
    EXPECT_TRUE(secondStart->GetDataSource().isNull());
}

// Runs a full round trip twice: load, change, save, restart the control, load the saved element,
// save again. Run 2 is one of the two runs created; -4 is not, and it must still survive as the
// current run, sign included.
TEST_F(ControlPersistenceTest, SavingAndLoadingKeepsRunsIdsAndTheActiveSet)
{
    for (int currentRun : {2, -4}) {
        SCOPED_TRACE(currentRun);
        // Drops the runs of the previous pass, so each pass creates its two runs from a clean
        // start.
        Namespaces::ClearNamespaces();
        control->CreateRun();
        control->CreateRun();
        QDomDocument fixture;
        QDomElement element = LoadControlFixture(fixture);
        QDomElement runs = fixture.createElement(QStringLiteral("Runs"));
        runs.setAttribute(QStringLiteral("CurrentRunId"), QString::number(currentRun));
        runs.setAttribute(QStringLiteral("MonitorRunName"), QStringLiteral("Warm-up"));
        // The fixture has no Runs element, so one is added ahead of the settings to carry the
        // current run and the monitor run's name.
        element.insertBefore(runs, element.firstChild());
        control->Load(element);
        EXPECT_EQ(currentRun, control->GetCurrentRunId().GetNumber()) << "read as a signed number";
        EXPECT_EQ(QStringLiteral("Warm-up"), control->GetMonitorRunName());
        control->SetActiveSettingsId(2);
        // Set 2 gets its own speed and position, so the checks after the reload depend on what was
        // saved.
        control->GetSettings(2)->SetPlaybackSpeed(2);
        control->GetSettings(2)->SetPlaybackPosition(2, 1.5);

        QDomDocument document;
        const QDomElement saved = Saved(document);
        EXPECT_EQ(QString::number(currentRun),
                  saved.firstChildElement(QStringLiteral("Runs")).attribute(QStringLiteral("CurrentRunId")));

        control->StopSubsystem();
        control->StartSubsystem();
        // Proves that the restart forgot the loaded name. Without this, the check after the second
        // load could pass even if Load read nothing.
        ASSERT_NE(QStringLiteral("Warm-up"), control->GetMonitorRunName());
        control->Load(saved);
        EXPECT_EQ(currentRun, control->GetCurrentRunId().GetNumber());
        EXPECT_EQ(QStringLiteral("Warm-up"), control->GetMonitorRunName());
        EXPECT_EQ(2, control->GetActiveSettingsId());
        EXPECT_EQ(2, control->GetSettings(2)->GetPlaybackSpeed());
        EXPECT_DOUBLE_EQ(1.5, control->GetSettings(2)->GetPlaybackPosition(2));
        EXPECT_NE(nullptr, control->FindSettings(1));

        // Saving what was read writes the same document again.
        QDomDocument again;
        Saved(again);
        // Compares the whole text, so an element that is lost, added or moved by the second load
        // and save shows up here, even if no getter above covers it.
        EXPECT_EQ(document.toString(), again.toString());
        events = std::make_unique<ControlEventLog>(*control);
    }
}

TEST_F(ControlPersistenceTest, ANullActiveSensorIsWrittenAsTheCommonRate)
{
    control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    // A null id stands for no single active sensor. On saving, that choice shows twice:
    // UseCommonSamplingRate becomes 1 and the sensor id is written as the null id.
    control->GetSettings(1)->SetActiveSensorSettingsById(QUuid(), false);
    QDomDocument document;
    const QDomElement settings = Saved(document)
                                     .firstChildElement(QStringLiteral("ExperimentSettingsCollection"))
                                     .firstChildElement(QStringLiteral("ExperimentSettings"));
    EXPECT_EQ(QStringLiteral("1"), settings.attribute(QStringLiteral("SettingsId")));
    EXPECT_EQ(QStringLiteral("1"), settings.firstChildElement(QStringLiteral("UseCommonSamplingRate"))
                                       .attribute(QStringLiteral("Value")));
    EXPECT_EQ(QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
              settings.firstChildElement(QStringLiteral("ActiveSensorSettings"))
                  .attribute(QStringLiteral("SensorUid")));
    // Without settings only the runs are written.
    control->DeleteSettings(1, false);
    QDomDocument bare;
    const QDomElement element = Saved(bare);
    EXPECT_FALSE(element.firstChildElement(QStringLiteral("Runs")).isNull());
    // The collection element is left out altogether, not written empty.
    EXPECT_TRUE(element.firstChildElement(QStringLiteral("ExperimentSettingsCollection")).isNull());
}

TEST_F(ControlPersistenceTest, ModesAndRatesReadWithTheirFallbacks)
{
    struct Case
    {
        // Children of the one settings element; the other fields are what must be read from them.
        // Modes are accepted by name or number, so '2' gives Manual, while 'Burst', '99' and '-1'
        // give None. Tool mode names are case-sensitive: 'playback' falls back to Record. An
        // unknown unit such as 5 keeps the value 0.1 but counts it in unit 256.
        const char* children;
        int recordingMode;
        double rate;
        int unit;
        int toolMode;
    } cases[] = {
        {"<RecordingMode Value='Burst'/>", RecordingMode::None, 0.05, 256, ToolMode::Record},
        {"<RecordingMode Value='2'/>", RecordingMode::Manual, 0.05, 256, ToolMode::Record},
        {"<RecordingMode Value='FastMonitor'/><ToolMode Value='Playback'/>", RecordingMode::FastMonitor, 0.05,
         256, ToolMode::Playback},
        {"<RecordingMode Value='99'/><ToolMode Value='playback'/>", RecordingMode::None, 0.05, 256,
         ToolMode::Record},
        {"<RecordingMode Value='-1'/>", RecordingMode::None, 0.05, 256, ToolMode::Record},
        // A rate without units is a period in seconds.
        {"<CommonSamplingRate Value='0.02'/>", RecordingMode::Continuous, 0.02, 256, ToolMode::Record},
        {"<CommonSamplingRate Value='50' Units='7936'/>", RecordingMode::Continuous, 50.0, 7936,
         ToolMode::Record},
        {"<CommonSamplingRate Value='0.1' Units='5'/>", RecordingMode::Continuous, 0.1, 256,
         ToolMode::Record},
        // Rates no sensor can take leave the rate the settings have.
        {"<CommonSamplingRate/>", RecordingMode::Continuous, 0.05, 256, ToolMode::Record},
        {"<CommonSamplingRate Value='inf' Units='256'/>", RecordingMode::Continuous, 0.05, 256,
         ToolMode::Record},
        {"<CommonSamplingRate Value='nan'/>", RecordingMode::Continuous, 0.05, 256, ToolMode::Record},
        {"<CommonSamplingRate Value='-2'/>", RecordingMode::Continuous, 0.05, 256, ToolMode::Record},
        {"<CommonSamplingRate Value='fast'/>", RecordingMode::Continuous, 0.05, 256, ToolMode::Record},
    };
    // A new set takes the default settings' rate (the sensor's 0.05 s) before it is read.
    for (const Case& c : cases) {
        // Each pass loads set 1 anew. The row after '-1' expects Continuous again, not the None
        // just loaded, so nothing may carry over from the load before.
        LoadText(WithSettings(QLatin1String(c.children)));
        ZExperimentSettings* settings = control->FindSettings(1);
        ASSERT_NE(nullptr, settings) << c.children;
        EXPECT_EQ(c.recordingMode, settings->GetRecordingMode()) << c.children;
        EXPECT_DOUBLE_EQ(c.rate, settings->GetCommonSamplingRate().ToDouble()) << c.children;
        EXPECT_EQ(c.unit, settings->GetCommonSamplingRate().GetUnit()) << c.children;
        EXPECT_EQ(c.toolMode, settings->GetToolMode()) << c.children;
    }
}

// A playback run of 0 is replaced by the last run, here 2 of the two created. Positions are kept
// by run number even for runs 3 and 4, which do not exist, but an id that is no number, 'x', is
// dropped.
TEST_F(ControlPersistenceTest, PlaybackRunsAndPositions)
{
    control->CreateRun();
    control->CreateRun();
    LoadText(WithSettings(QStringLiteral(
        "<PlaybackRuns Value='0'><PlaybackRun Id='1' Position='2.5'/><PlaybackRun Id='x' Position='1'/>"
        "<PlaybackRun Id='2' Position='nan'/><PlaybackRun Id='3' Position='inf'/>"
        "<PlaybackRun Id='4' Position='soon'/></PlaybackRuns>")));
    ZExperimentSettings* settings = control->FindSettings(1);
    EXPECT_EQ(2, settings->GetPlaybackRun().GetNumber()) << "no playback run: the last run";
    EXPECT_EQ((QList<int>{1, 2, 3, 4}), settings->GetPlaybackPositions().keys());
    EXPECT_DOUBLE_EQ(2.5, settings->GetPlaybackPosition(1));
    // 'nan' and 'soon' end up the same as a written 'inf': an unreadable position becomes
    // infinity, not zero.
    for (int run : {2, 3, 4})
        EXPECT_TRUE(std::isinf(settings->GetPlaybackPosition(run))) << run;

    QDomDocument document;
    const QDomElement runs = Saved(document)
                                 .firstChildElement(QStringLiteral("ExperimentSettingsCollection"))
                                 .firstChildElement(QStringLiteral("ExperimentSettings"))
                                 .firstChildElement(QStringLiteral("PlaybackRuns"));
    // The run found while loading is what gets saved, so the 0 of the input comes back as 2.
    EXPECT_EQ(QStringLiteral("2"), runs.attribute(QStringLiteral("Value")));
    // Infinity goes out as the text 'inf', which the load above has shown to be readable again.
    EXPECT_EQ(QStringLiteral("inf"), runs.lastChildElement().attribute(QStringLiteral("Position")));
}

TEST_F(ControlPersistenceTest, SettingsOfAbsentSensorsAreKeptAndWrittenBack)
{
    std::vector<FakeSensor*> sensors;
    // Every sensor is connected once to get its id, then four are disconnected. The vector keeps
    // them in order, sensor n at index n - 1, so that one can be reconnected later.
    for (int n = 1; n <= 7; ++n) {
        sensors.push_back(hardware->ConnectWorkingSensor(2000 + n, 0.1));
        sensors.back()->SetEUID(FixtureSensor(n));
    }
    // Only the first three are there when the document is read.
    for (int n = 4; n <= 7; ++n)
        hardware->Disconnect(sensors[n - 1]);
    LoadFixture();
    ZExperimentSettings* settings = control->FindSettings(1);
    // Three connected plus four set aside make the document's seven; the base fixture's sensor is
    // in neither count.
    EXPECT_EQ(3, settings->GetSensorSettingsCollection()->GetCount());
    EXPECT_EQ(4, settings->GetUnmatchedSensorSettingsCount());

    QDomDocument again;
    const QDomElement collection = Saved(again)
                                       .firstChildElement(QStringLiteral("ExperimentSettingsCollection"))
                                       .firstChildElement(QStringLiteral("ExperimentSettings"))
                                       .firstChildElement(QStringLiteral("SensorSettingsCollection"));
    QStringList written;
    for (QDomElement e = collection.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        written.append(e.attribute(QStringLiteral("SensorUid")));
    QStringList expected;
    for (int n = 1; n <= 7; ++n)
        expected.append(FixtureSensor(n).toString());
    // Entries 1 to 3 come from connected sensors and 4 to 7 from the ones set aside, so saving has
    // to join the two groups without gaps or duplicates.
    EXPECT_EQ(expected, written) << "nothing lost, in sensor order";

    // A kept sensor that connects takes its settings.
    FakeSensor* fifth = sensors[4];
    hardware->Reconnect(fifth);
    // The test tells the settings about the sensor itself. The stored entry then moves over: the
    // rate is the document's 0.05, not the 0.1 the sensor was connected with, and the four entries
    // set aside become three.
    settings->OnSensorAdded(fifth);
    EXPECT_DOUBLE_EQ(0.05, settings->GetSensorSettings(FixtureSensor(5))->GetSamplingRate().ToDouble());
    EXPECT_EQ(3, settings->GetUnmatchedSensorSettingsCount());
}

TEST_F(ControlPersistenceTest, BadSettingsIdsArePassedOver)
{
    // The sets with bad ids below carry Manual, so a default changed by mistake would no longer
    // read Continuous.
    ZExperimentSettings::GetDefaultSettings()->SetRecordingMode(RecordingMode::Continuous);
    // Ids 'x', 0 and -3 must yield no set, the first 4 wins over the second, and 6 is created
    // although it has no children.
    LoadText(QStringLiteral(
        "<ExperimentControl><Runs CurrentRunId='seven' MonitorRunName=''/>"
        "<ExperimentSettingsCollection ActiveSettingsId='nine'>"
        "<ExperimentSettings SettingsId='x'><RecordingMode Value='Manual'/></ExperimentSettings>"
        "<ExperimentSettings SettingsId='0'><RecordingMode Value='Manual'/></ExperimentSettings>"
        "<ExperimentSettings SettingsId='-3'><RecordingMode Value='Manual'/></ExperimentSettings>"
        "<ExperimentSettings SettingsId='4'><RecordingMode Value='FastMonitor'/></ExperimentSettings>"
        "<ExperimentSettings SettingsId='4'><RecordingMode Value='Manual'/></ExperimentSettings>"
        "<ExperimentSettings SettingsId='6'/>"
        "</ExperimentSettingsCollection></ExperimentControl>"));
    EXPECT_EQ(nullptr, control->FindSettings(0));
    EXPECT_EQ(RecordingMode::FastMonitor, control->FindSettings(4)->GetRecordingMode())
        << "a repeated id does not load over the first";
    EXPECT_NE(nullptr, control->FindSettings(6));
    EXPECT_EQ(RecordingMode::Continuous, ZExperimentSettings::GetDefaultSettings()->GetRecordingMode())
        << "the default settings are not loaded into";
    // The smallest of 4 and 6. Had -3 been accepted as a set, it would have been chosen instead.
    EXPECT_EQ(4, control->GetActiveSettingsId()) << "an unreadable active id: the smallest";
    EXPECT_EQ(0, control->GetCurrentRunId().GetNumber());

    // An active id and a current run that name nothing fall back too.
    control->CreateRun();
    // Run 12 does not exist, so the only run, 1, becomes current; the -4 of the round-trip test
    // was kept, so the fallback does not cover negative numbers. Active id 8 gives way to 3, the
    // smaller of the two sets.
    LoadText(QStringLiteral("<ExperimentControl><Runs CurrentRunId='12'/>"
                            "<ExperimentSettingsCollection ActiveSettingsId='8'>"
                            "<ExperimentSettings SettingsId='3'/><ExperimentSettings SettingsId='5'/>"
                            "</ExperimentSettingsCollection></ExperimentControl>"));
    EXPECT_EQ(3, control->GetActiveSettingsId());
    EXPECT_EQ(1, control->GetCurrentRunId().GetNumber());
    // An empty collection leaves no settings active.
    LoadText(QStringLiteral("<ExperimentControl><ExperimentSettingsCollection/></ExperimentControl>"));
    EXPECT_EQ(0, control->GetActiveSettingsId());
}

TEST_F(ControlPersistenceTest, GarbageAttributesFallBack)
{
    // One unreadable value per setting, each with a fallback of its own: 'yes' reads as false,
    // 'fast' as speed 0, threshold 'x' as 0, and bad ids as null. The repeat value '7' is a
    // readable number other than zero and counts as true.
    LoadText(WithSettings(QStringLiteral(
        "<UseCommonSamplingRate Value='yes'/><TargetSensor Value='not an id'/><PlaybackSpeed Value='fast'/>"
        "<PlaybackRepeat Value='7'/><ActiveSensorSettings SensorUid='{zz}'/>"
        "<StartStopConditions><StartCondition Threshold='x' Behavior='PositiveEdge' "
        "Active='1'/></StartStopConditions>"
        "<SensorSettingsCollection><SensorSettings SensorUid=''/><SensorSettings SensorUid='garbage'/>"
        "<SensorSettings SamplingRate='nan' SensorUid='{11111111-2222-3333-4444-555555555555}'/>"
        "</SensorSettingsCollection>")));
    ZExperimentSettings* settings = control->FindSettings(1);
    ASSERT_NE(nullptr, settings);
    EXPECT_FALSE(settings->GetUseCommonSamplingRate());
    EXPECT_TRUE(settings->GetTargetSensor().isNull());
    EXPECT_EQ(0, settings->GetPlaybackSpeed());
    EXPECT_TRUE(settings->GetPlaybackRepeat());
    EXPECT_TRUE(settings->GetActiveSensorId().isNull());
    EXPECT_DOUBLE_EQ(0.0, settings->GetStartCondition()->GetThreshold().ToDouble());
    EXPECT_EQ(0, settings->GetSensorSettingsCollection()->GetCount());
    // The third element has a proper id but no connected sensor, so it is set aside despite its
    // 'nan' rate.
    EXPECT_EQ(1, settings->GetUnmatchedSensorSettingsCount()) << "only an element with an id is kept";
}

TEST_F(ControlPersistenceTest, ASensorsRateWithoutUnitsIsInSecondsAndAnUnusableOneKeepsItsDefault)
{
    FakeSensor* first = hardware->ConnectWorkingSensor(3001, 0.2);
    FakeSensor* second = hardware->ConnectWorkingSensor(3002, 0.2);
    // Both ids are taken from the connected fakes, so the two entries find their sensors during
    // the load.
    LoadText(WithSettings(QStringLiteral("<SensorSettingsCollection>"
                                         "<SensorSettings SamplingRate='0.02' SensorUid='%1'/>"
                                         "<SensorSettings SamplingRate='0' Units='256' SensorUid='%2'/>"
                                         "</SensorSettingsCollection>")
                              .arg(first->GetEUID().toString(), second->GetEUID().toString())));
    ZExperimentSettings* settings = control->FindSettings(1);
    const SamplingRate firstRate = settings->GetSensorSettings(first->GetEUID())->GetSamplingRate();
    EXPECT_DOUBLE_EQ(0.02, firstRate.ToDouble());
    EXPECT_EQ(256, firstRate.GetUnit());
    // The unit is valid here, so it is the zero that is refused. What stays is the sensor's own
    // 0.2, not the 0.05 of the default settings.
    EXPECT_DOUBLE_EQ(0.2, settings->GetSensorSettings(second->GetEUID())->GetSamplingRate().ToDouble());
}

} // namespace
