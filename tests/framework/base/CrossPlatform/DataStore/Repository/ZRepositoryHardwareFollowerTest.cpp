/*
 * Raises hardware events by hand on a fake manager and checks how the repository's columns follow
 * them: created, bound, soft-deleted, restored or purged. The fixture starts a repository beside
 * the manager, and its helpers wrap a measurement in event arguments, raise the event and look the
 * column up by the measurement's EUID. The fakes write to one shared log, which lets tests check
 * the order of calls and not just the outcome. Storage failures are reported later from the event
 * loop, so those tests wait for them.
 */
#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "HardwareInterfaces/IVideoMeasurement.h"
#include "HardwareInterfaces/IVideoSensor.h"
#include "fakes/FakeDataSource.h"
#include "fakes/FakeZuzer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

// Keeps every reported code in order of arrival, so a test can count reports as well as read them.
struct ErrorListener : ZEventHandlerHost
{
    void OnError(ZData::IRepository&, ZData::RepositoryErrorEventArgs& args) { codes.append(args.GetCode()); }
    QList<int> codes;
};

// Adds up the handlers of 25 events, so a repository subscribed once to each gives 25 and one that
// let go of everything gives 0. An event missing from this sum would go unnoticed by the tests
// that use it.
int TotalHandlers(const Zuzer::IZuzer& h)
{
    return h.InterfaceSubtypeChanged.GetHandlerCount() + h.SensorAdded.GetHandlerCount() +
           h.SensorConnected.GetHandlerCount() + h.SensorDisconnected.GetHandlerCount() +
           h.SensorListChanged.GetHandlerCount() + h.SensorInUseQuery.GetHandlerCount() +
           h.VideoSensorAdded.GetHandlerCount() + h.VideoSensorRemoved.GetHandlerCount() +
           h.VideoSensorChanged.GetHandlerCount() + h.VideoSensorQuery.GetHandlerCount() +
           h.VideoSensorConnected.GetHandlerCount() + h.VideoSensorDisconnected.GetHandlerCount() +
           h.MeasurementAdded.GetHandlerCount() + h.MeasurementRemoved.GetHandlerCount() +
           h.MeasurementRestored.GetHandlerCount() + h.MeasurementActivated.GetHandlerCount() +
           h.MeasurementDeactivated.GetHandlerCount() + h.MeasurementQuery.GetHandlerCount() +
           h.SensorMeasurementsAdding.GetHandlerCount() + h.SensorMeasurementsAdded.GetHandlerCount() +
           h.SensorMeasurementsRemoving.GetHandlerCount() + h.SensorMeasurementsRemoved.GetHandlerCount() +
           h.VideoMeasurementAdded.GetHandlerCount() + h.VideoMeasurementRemoved.GetHandlerCount() +
           h.VideoMeasurementChanged.GetHandlerCount();
}

} // namespace

// A hardware manager that exists before the repository starts, as in the
// application, and a sensor with two measurements.
class RepositoryHardwareTest : public ::testing::Test
{
protected:
    // The sensor's measurements exist after this but have no columns yet; a column appears only
    // once a test announces the measurement with Add. Until then the repository holds its 5
    // built-in sources.
    RepositoryHardwareTest()
        : hardware(std::make_unique<FakeZuzer>()), repository(std::make_unique<ZDataRepository>())
    {
        repository->Start();
        sensor = hardware->Connect(7, 0.1);
        position = sensor->AddMeasurement(QStringLiteral("Position"));
        velocity = sensor->AddMeasurement(QStringLiteral("Velocity"));
        // The fakes write these names into the log, which is how a test tells the two master
        // columns apart.
        AsFake(repository->GetMasterTimeMeasurement())->m_name = QStringLiteral("Time");
        AsFake(repository->GetMasterDateTimeMeasurement())->m_name = QStringLiteral("DateTime");
    }

    // Gives null for a null source and for one that isn't a fake, so lookups that find nothing
    // pass through it.
    static FakeDataSource* AsFake(ZData::IDataSource* source)
    {
        return dynamic_cast<FakeDataSource*>(source);
    }

    // With restore set, a column kept from an earlier removal is brought back; if there is none, a
    // new one is made.
    void Add(Zuzer::IMeasurement* measurement, bool restore = false)
    {
        Zuzer::MeasurementAddedEventArgs args(measurement, restore);
        hardware->MeasurementAdded.Raise(*hardware, args);
    }
    // With keep set, the column is soft-deleted and can be restored. Without it the column is
    // purged, unless it holds a run, in which case it stays live but unbound.
    void Remove(Zuzer::IMeasurement* measurement, bool keep)
    {
        Zuzer::MeasurementRemovedEventArgs args(measurement, keep);
        hardware->MeasurementRemoved.Raise(*hardware, args);
    }
    // The answer travels back in the event arguments. It stays true when no column objects, as for
    // a measurement the repository doesn't know.
    bool MayRemove(Zuzer::IMeasurement* measurement)
    {
        Zuzer::MeasurementQueryEventArgs args(measurement);
        hardware->MeasurementQuery.Raise(*hardware, args);
        return args.GetAnswer();
    }
    // Finds live columns only; a soft-deleted one gives null here and has to be looked up with
    // FindDeletedDataSource.
    FakeDataSource* Column(Zuzer::IMeasurement* measurement) const
    {
        return AsFake(repository->FindDataSource(measurement->GetEUID()));
    }

    // Declared first, so it is built before the repository creates any source and destroyed after
    // it. The columns log through a pointer into this object, so it has to outlive them.
    ScopedFakeSourceKinds kinds;
    std::unique_ptr<FakeZuzer> hardware;
    std::unique_ptr<ZDataRepository> repository;
    FakeSensor* sensor = nullptr;
    FakeMeasurement* position = nullptr;
    FakeMeasurement* velocity = nullptr;
};

TEST_F(RepositoryHardwareTest, StartCreatesTheBuiltInSourcesAndFollowsEveryHardwareEventOnce)
{
    // The loop below reads five sources by index, so a wrong count has to stop the test here.
    ASSERT_EQ(repository->GetSourceCount(), 5);
    QList<int32_t> types;
    for (int i = 0; i < 5; ++i)
        types.append(repository->GetSourceAt(i)->GetDataSourceType());
    EXPECT_EQ(types, (QList<int32_t>{1012, 1006, 1002, 1002, 1004}));
    EXPECT_EQ(TotalHandlers(*hardware), 25);
    // The sum alone could hide one event followed twice and another not at all, so two events are
    // checked on their own.
    EXPECT_EQ(hardware->SensorConnected.GetHandlerCount(), 1);
    EXPECT_EQ(hardware->SensorDisconnected.GetHandlerCount(), 1);

    // Starting again must not subscribe a second time, which would raise the sum above 25.
    repository->Start();
    EXPECT_EQ(TotalHandlers(*hardware), 25);
    repository->Shutdown();
    EXPECT_EQ(TotalHandlers(*hardware), 0);
}

TEST_F(RepositoryHardwareTest, MeasurementsGetSensorColumnsThatFollowRemovalAndRestoring)
{
    Add(position);
    Add(velocity);
    FakeDataSource* column = Column(position);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetDataSourceType(), 1000);
    EXPECT_EQ(column->GetHardwareMeasurement(), position);
    // Five built-in sources and the two new columns.
    EXPECT_EQ(repository->GetSourceCount(), 7);
    EXPECT_TRUE(MayRemove(position));
    // A referenced column counts as in use, and that alone turns the answer to no; the reference
    // is released so the removals below run on an unused column.
    column->AddReference();
    EXPECT_FALSE(MayRemove(position));
    column->ReleaseReference();

    // Kept: soft-deleted, unbound, and forgotten by the master columns first.
    kinds.log.clear();
    Remove(position, true);
    EXPECT_EQ(repository->FindDataSource(position->GetEUID()), nullptr);
    ASSERT_EQ(repository->FindDeletedDataSource(position->GetEUID()), column);
    EXPECT_EQ(column->GetHardwareMeasurement(), nullptr);
    const QString unregister = QStringLiteral("unregister %1 from Time").arg(position->GetEUID().toString());
    // This has to be certain before the positions are compared: indexOf gives -1 for a missing
    // entry, which would pass as coming first.
    ASSERT_TRUE(kinds.log.contains(unregister));
    EXPECT_LT(kinds.log.indexOf(unregister), kinds.log.indexOf(QStringLiteral("unbind ") + column->m_name));

    // Announced again as a restore: the same column comes back, bound.
    Add(position, true);
    EXPECT_EQ(Column(position), column);
    EXPECT_EQ(column->GetHardwareMeasurement(), position);

    // Not kept: purged.
    Remove(velocity, false);
    EXPECT_EQ(repository->FindDataSource(velocity->GetEUID()), nullptr);
    EXPECT_EQ(repository->FindDeletedDataSource(velocity->GetEUID()), nullptr);
}

// A measurement that goes for good while its column holds a recorded run
// (its device was unplugged) leaves the column in place, unbound, with its
// run; announced again, the measurement binds the same column.
TEST_F(RepositoryHardwareTest, AColumnHoldingARunOutlivesItsMeasurementAndIsBoundAgain)
{
    Add(position);
    FakeDataSource* column = Column(position);
    ASSERT_NE(column, nullptr);
    // The run is put straight into the column without a collection; holding one is enough to keep
    // the column from being purged.
    column->m_dataSets.push_back(std::make_unique<ZDataSet>(nullptr));

    Remove(position, false);
    ASSERT_EQ(repository->FindDataSource(position->GetEUID()), column);
    EXPECT_EQ(column->GetHardwareMeasurement(), nullptr);
    EXPECT_EQ(column->CountDataSets(0), 1);

    Add(position);
    EXPECT_EQ(Column(position), column);
    EXPECT_EQ(column->GetHardwareMeasurement(), position);
    // Five built-in sources plus the one column, which was found by its EUID and bound again.
    EXPECT_EQ(repository->GetSourceCount(), 6) << "no second column";
}

TEST_F(RepositoryHardwareTest, RestoreWithoutAKeptColumnCreatesOneAndFailedBindingsAddNothing)
{
    Add(position, true);
    EXPECT_NE(Column(position), nullptr);

    // From here on new columns of type 1000 refuse to be bound. Position's column was made before
    // this and isn't affected.
    ZDataSourceFactory::Register(1000, [this](const ZDataSourceFactory::Args& args) {
        auto source = std::make_unique<FakeDataSource>(1000, args, &kinds.log);
        source->m_refuseBinding = true;
        return std::unique_ptr<ZData::IDataSource>(std::move(source));
    });
    Add(velocity);
    EXPECT_EQ(Column(velocity), nullptr);
    // Five built-in sources plus Position. The column that refused its measurement is not left
    // behind unbound.
    EXPECT_EQ(repository->GetSourceCount(), 6);
}

TEST_F(RepositoryHardwareTest, EventsForUnknownHardwareChangeNothing)
{
    FakeSensor* stranger = hardware->Connect(9, 1.0);
    // This measurement is never announced with Add, so no column carries its EUID and each event
    // below has nothing to act on.
    FakeMeasurement* unknown = stranger->AddMeasurement(QStringLiteral("Unknown"));
    Remove(unknown, true);
    Remove(unknown, false);
    Zuzer::MeasurementEventArgs restored(unknown);
    hardware->MeasurementRestored.Raise(*hardware, restored);
    hardware->MeasurementActivated.Raise(*hardware, restored);
    // Events may also carry no measurement at all, and the handlers have to cope with null.
    Zuzer::MeasurementEventArgs none(nullptr);
    hardware->MeasurementActivated.Raise(*hardware, none);
    Add(nullptr);
    EXPECT_TRUE(MayRemove(unknown));
    Zuzer::SensorQueryEventArgs query(stranger);
    hardware->SensorInUseQuery.Raise(*hardware, query);
    EXPECT_TRUE(query.GetAnswer());
    EXPECT_EQ(repository->GetSourceCount(), 5);
}

TEST_F(RepositoryHardwareTest, SensorEventsReachTheColumnsOfTheirMeasurements)
{
    Add(position);
    Zuzer::SensorQueryEventArgs query(sensor);
    // Without this reference the sensor would count as free and the query would answer yes.
    Column(position)->AddReference();
    hardware->SensorInUseQuery.Raise(*hardware, query);
    EXPECT_FALSE(query.GetAnswer());

    kinds.log.clear();
    Zuzer::SensorEventArgs args(sensor);
    hardware->SensorMeasurementsAdding.Raise(*hardware, args);
    hardware->SensorConnected.Raise(*hardware, args);
    hardware->SensorMeasurementsAdded.Raise(*hardware, args);
    // The adding event makes both master columns put off their associations, the connection
    // reaches the sensor's column, and the added event lets both masters resume. The deferral
    // therefore spans everything that happens between the two events.
    EXPECT_EQ(kinds.log, (QStringList{QStringLiteral("defer associations Time"),
                                      QStringLiteral("defer associations DateTime"),
                                      QStringLiteral("sensor event ") + Column(position)->m_name,
                                      QStringLiteral("resume associations Time"),
                                      QStringLiteral("resume associations DateTime")}));

    // The column doesn't see the rename by itself; it takes over the new name when the sensor list
    // is reported as changed.
    position->m_name = QStringLiteral("Distance");
    hardware->SensorListChanged.Raise(*hardware, args);
    EXPECT_EQ(Column(position)->GetSensorName(), QStringLiteral("Distance"));
}

TEST_F(RepositoryHardwareTest, InterfaceSubtypeRecoloursItsSensorColumns)
{
    struct Case
    {
        int interfaceType, oldSubtype, newSubtype;
        quint32 color;
    };
    // Only interface type 1029 recolours, and only between subtypes 1 and 2: 1 to 2 gives
    // 0xFF0000FF, 2 to 1 gives 0xFFFF0000. The other rows start from subtype 0, end in 3 or use
    // another interface type, and keep the starting colour 0xFF00FF00.
    const Case cases[] = {
        {1029, 1, 2, 0xFF0000FFu}, {1029, 2, 1, 0xFFFF0000u}, {1029, 0, 2, 0xFF00FF00u},
        {1029, 1, 3, 0xFF00FF00u}, {1, 1, 2, 0xFF00FF00u},
    };
    Add(position);
    for (const Case& c : cases) {
        FakeInterface hardwareInterface(0, c.interfaceType);
        sensor->m_interface = &hardwareInterface;
        // Set afresh for each case, or the colour left by the case before could pass for a result
        // of this one.
        Column(position)->m_preferredColor = 0xFF00FF00u;
        Zuzer::InterfaceSubtypeChangedEventArgs args(&hardwareInterface, c.oldSubtype, c.newSubtype);
        hardware->InterfaceSubtypeChanged.Raise(*hardware, args);
        EXPECT_EQ(Column(position)->m_preferredColor, c.color) << c.interfaceType << c.oldSubtype;
        // The interface lives only for this round of the loop, so the sensor must let go of its
        // pointer before the round ends.
        sensor->m_interface = nullptr;
    }
}

TEST_F(RepositoryHardwareTest, StorageFailuresAreReportedOncePerCollection)
{
    ErrorListener listener;
    repository->RepositoryError.AddHandler(MakeDelegate(&listener, &ErrorListener::OnError));
    repository->ReportStorageFailure();
    repository->ReportStorageFailure();
    EXPECT_TRUE(listener.codes.isEmpty()); // never from inside the failing call
    ASSERT_TRUE(WaitUntil([&] { return !listener.codes.isEmpty(); }));
    repository->ReportStorageFailure();
    // Gives a surplus report time to arrive; checking at once would pass even if one were still on
    // its way.
    SpinEventLoop(20);
    EXPECT_EQ(listener.codes, QList<int>{1});

    // A new collection allows one more report, so the next failure brings the number of codes to
    // 2.
    repository->BeginDataCollection(2, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    repository->ReportStorageFailure();
    ASSERT_TRUE(WaitUntil([&] { return listener.codes.size() == 2; }));
    repository->EndDataCollection();
    repository->RepositoryError.RemoveHandler(MakeDelegate(&listener, &ErrorListener::OnError));
}

TEST_F(RepositoryHardwareTest, NewExperimentKeepsFollowingTheHardwareAndReportingFailures)
{
    const int subscribed = TotalHandlers(*hardware);
    // Two resets in a row show both possible mistakes: handlers lost by a reset would lower the
    // sum, handlers added again would raise it.
    repository->ResetForNewExperiment();
    repository->ResetForNewExperiment();
    EXPECT_EQ(TotalHandlers(*hardware), subscribed); // once, not lost and not doubled

    Add(position);
    EXPECT_NE(Column(position), nullptr);

    ErrorListener listener;
    repository->RepositoryError.AddHandler(MakeDelegate(&listener, &ErrorListener::OnError));
    // The failure still has to reach listeners after the resets, and still just once.
    repository->ReportStorageFailure();
    ASSERT_TRUE(WaitUntil([&] { return !listener.codes.isEmpty(); }));
    SpinEventLoop(20);
    EXPECT_EQ(listener.codes, QList<int>{1});
    repository->RepositoryError.RemoveHandler(MakeDelegate(&listener, &ErrorListener::OnError));
}

TEST_F(RepositoryHardwareTest, ShutdownAfterTheHardwareManagerIsGoneStillEndsAndRemovesEverything)
{
    Add(position);
    repository->BeginDataCollection(2, 1, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
    // The manager goes in the middle of a collection. The repository has to drop its pointer by
    // itself, and the shutdown that follows has to end the collection and remove all sources
    // without a manager to unsubscribe from.
    hardware.reset();
    EXPECT_EQ(repository->GetHardwareManager(), nullptr);
    repository->Shutdown();
    EXPECT_FALSE(repository->IsCollecting());
    EXPECT_EQ(repository->GetSourceCount(), 0);
    // Shows that the running collection was ended in the master column too, not merely forgotten.
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("clear recording Time")));
}

namespace {

// A video source column bound to a video measurement of the hardware.
class VideoColumn : public FakeDataSource, public ZData::IVideoDataSource
{
public:
    VideoColumn(const ZDataSourceFactory::Args& args, QStringList* log) : FakeDataSource(200, args, log) {}

    QUuid GetEUID() const override { return m_euid; }
    ZDataToken GetDataToken() const override { return FakeDataSource::GetDataToken(); }
    bool HasVideoSensor() const override { return false; }
    QUuid GetVideoSensorId() const override { return {}; }
    QString GetVideoSensorDescription() const override { return {}; }
    bool GetDataSetCreationFollowsRuns() const override { return true; }
    bool HoldsRun(int, int) const override { return false; }
    void BeginCollection(const QUuid&, int, int, int) override {}
    void StartTriggeredRecording(double, bool, int) override {}
    void EndCollection() override {}
    void DeleteRun(const QUuid&, bool) override {}
    void UndeleteRun(const QUuid&) override {}
    void BeginReplay(const QUuid&) override {}
    void EndReplay() override {}
    // Records the measurement and accepts anything but null, so the test can see in bound what the
    // repository attached.
    bool AttachVideoMeasurement(Zuzer::IVideoMeasurement* measurement) override
    {
        bound = measurement;
        return measurement != nullptr;
    }
    void DetachVideoMeasurement() override { bound = nullptr; }

    // Not owned; null whenever no measurement is attached.
    Zuzer::IVideoMeasurement* bound = nullptr;
};

// Plays the video sensor and its only measurement in one object with one EUID, so the same camera
// can be passed to sensor events and measurement events alike.
class Camera : public Zuzer::IVideoMeasurement, public Zuzer::IVideoSensor
{
public:
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Camera"); }
    std::vector<Zuzer::IVideoMeasurement*> GetVideoMeasurements() const override
    {
        // The method is const but has to hand out a pointer that isn't, hence the cast; the test's
        // camera is not a const object.
        return {const_cast<Camera*>(this)};
    }

private:
    // Drawn once per camera and then fixed, as the column is found by it through removal and
    // return.
    QUuid m_euid = QUuid::createUuid();
};

} // namespace

TEST_F(RepositoryHardwareTest, VideoMeasurementsGetVideoSourcesThatFollowRemovalAndRestoring)
{
    // Type 200 has to create a VideoColumn here, or the cast below would give null and there would
    // be nothing to bind a video measurement to.
    ZDataSourceFactory::Register(200, [this](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<VideoColumn>(args, &kinds.log));
    });
    Camera camera;
    Zuzer::VideoMeasurementEventArgs added(&camera);
    hardware->VideoMeasurementAdded.Raise(*hardware, added);
    auto* video = dynamic_cast<VideoColumn*>(repository->FindDataSource(camera.GetEUID()));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetLongName(), QStringLiteral("Camera"));
    EXPECT_EQ(video->bound, &camera);

    // The camera is passed as a sensor this time; the reference is held on the column of its
    // measurement, and that makes the answer no.
    Zuzer::VideoSensorQueryEventArgs query(&camera);
    video->AddReference();
    hardware->VideoSensorQuery.Raise(*hardware, query);
    EXPECT_FALSE(query.GetAnswer());
    video->ReleaseReference();

    Zuzer::VideoMeasurementRemovedEventArgs kept(&camera, true);
    hardware->VideoMeasurementRemoved.Raise(*hardware, kept);
    EXPECT_EQ(repository->FindDeletedDataSource(camera.GetEUID()), video);
    EXPECT_EQ(video->bound, nullptr);
    // A change notice is enough to bring a soft-deleted video column back and bind it; no separate
    // restore event is raised.
    hardware->VideoMeasurementChanged.Raise(*hardware, added);
    EXPECT_EQ(repository->FindDataSource(camera.GetEUID()), video);
    EXPECT_EQ(video->bound, &camera);

    Zuzer::VideoMeasurementRemovedEventArgs purged(&camera, false);
    hardware->VideoMeasurementRemoved.Raise(*hardware, purged);
    // Carries out deletions that are still waiting. The column may be destroyed from here on, so
    // the checks go by EUID and no longer touch the video pointer.
    repository->FlushPendingDeletions();
    EXPECT_EQ(repository->FindDataSource(camera.GetEUID()), nullptr);
    EXPECT_EQ(repository->FindDeletedDataSource(camera.GetEUID()), nullptr);
}
