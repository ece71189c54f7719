// The game controller over the real framework, without a window: its
// toolbar actions, the motion sensor it takes and loses, the players and
// their runs' names, the high scores it reads for a profile, the
// "Controller" element of a document, and the firmware registry's
// questions passed on. High scores go to a temporary settings folder.
#include "GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/IKinetraView.h"
#include "Game/KNController.h"
#include "Game/KNHighScoreTable.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Window/KNGameActions.h"
#include "Window/KNToolBar.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeFirmwareRegistry.h"
#include "fakes/FakeNorvaInterface.h"
#include "fakes/ScopedSettingsHome.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "support/TestTimeScale.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The game view as the controller sees it, recording what it is asked.
struct RecordingView : IKinetraView
{
    // Counted and nothing more. Later tests note a counter before the call they examine and
    // compare it afterwards, because loading a game and resetting it move the counters too.
    void BuildScene() override { ++scenes; }
    void ClearScene() override { ++clears; }
    // Keeps the last arguments and overwrites the earlier ones, so a test reads the state the view
    // was left in. The counter tells a repeated show of the same profile from no show at all,
    // which the stored values cannot.
    void ShowProfile(const KNProfile& profile, const QUuid& scoreSourceId,
                     const Namespaces::ZNumberedObjectID& runId) override
    {
        shown = profile;
        scoreSource = scoreSourceId;
        run = runId;
        ++shows;
    }
    // Appended rather than overwritten, unlike ShowProfile, so the order of the relays is kept;
    // tests read the last one.
    void RelayProfileChanged(const KNProfile& profile) override { relayed.append(profile); }

    int scenes = 0;
    int clears = 0;
    int shows = 0;
    KNProfile shown;
    QUuid scoreSource;
    // Stays as constructed until a profile is shown. The score tests read the number 0 here as "no
    // run given", so a real run must have another number.
    Namespaces::ZNumberedObjectID run;
    QList<KNProfile> relayed;
};

// An interface of a classic type that records where the game puts the
// digital-plug motion sensor.
class RecordingInterface : public FakeNorvaInterface
{
public:
    using FakeNorvaInterface::FakeNorvaInterface;
    // Makes no sensor: the call is noted in order and null is returned. A test that uses this
    // class can check where a sensor was asked for, but has no sensor to work with afterwards.
    INorvaSensor* AddSensorToChannel(Zuzer::IInterfaceChannel* channel, int sensorId, bool) override
    {
        added.append({channel, sensorId});
        return nullptr;
    }
    // The channel pointers are borrowed and compared by address, so they have meaning only while
    // the interface that handed them out is alive.
    QList<QPair<Zuzer::IInterfaceChannel*, int>> added;
};

// A sensor of the id with the EUID, on the channels.
std::unique_ptr<FakeNorvaSensor> MakeSensor(int sensorId, const QUuid& euid)
{
    // The constructor takes just the id, so the EUID goes in through Load, from an element with
    // that one attribute. The channels and the hardware interface are left to the caller: until
    // hardwareInterface is set, the game treats the sensor like one that a document merely
    // remembers.
    auto sensor = std::make_unique<FakeNorvaSensor>(sensorId);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    element.setAttribute(QStringLiteral("EUID"), euid.toString());
    sensor->Load(element);
    return sensor;
}

} // namespace

// Drives the controller from both ends: hardware events are raised by hand on the real hardware
// manager, and the answers are read from the toolbar actions, the controller's signals and the
// recording view. The raises are synchronous, so a test can check the result on the next line.
// Derived score tests build on the same set-up.
class Controller : public GameTest
{
protected:
    // The base comes first because it provides the hardware manager. If the settings folder is not
    // valid, the assertion returns before a controller exists; TearDown still runs then, and
    // resetting the empty pointers does nothing.
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(settingsHome.IsValid());
        // After the hardware manager, whose events it follows.
        MakeController();
    }
    // The reverse of SetUp: the controller goes while the hardware manager it listens to is still
    // there, then the actions that were attached to it, and the base fixture last.
    void TearDown() override
    {
        controller.reset();
        actions.reset();
        GameTest::TearDown();
    }
    // A controller with the toolbar actions it is played with, as the
    // window makes them.
    void MakeController()
    {
        // On a second call the new controller is built before the assignment destroys the old one,
        // so two exist for a moment; no event is raised in between. The actions are made anew as
        // well, since the old set was attached to the controller just destroyed. Spies on the old
        // controller hear nothing of the new one.
        controller = std::make_unique<KNController>(nullptr, &view);
        actions = std::make_unique<KNGameActions>();
        actions->Attach(*controller);
    }
    // The full default document applied as for a new game.
    void NewGame()
    {
        // Settings come first, then the profile sets, then the run parameters, and Refresh last to
        // bring the settings and the view in line with the result. An assertion that fails here
        // leaves this helper but not the calling test, which then goes on with a half-loaded game.
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(controller->LoadGameConfigurationFrom(FullDocumentPath()));
        controller->DefineRunParameters();
        controller->Refresh();
    }
    // The sensor the document remembers for the set: on no interface.
    Zuzer::ISensor* DocumentSensor(int set) const
    {
        // A set's id is the EUID of its sensor, which is what makes this lookup work. It needs a
        // loaded game and an index within the sets, as the index is not checked. Once a set has
        // moved onto a newly plugged sensor its id changes, and this no longer leads to the
        // document's sensor.
        return hardware->FindSensorByEUID(controller->GetProfileSets()[size_t(set)].GetId());
    }
    // The set's sensor plugged into an interface.
    Zuzer::ISensor* Plugged(int set)
    {
        // Made on the first request for a set and kept, so repeated calls give the same object and
        // "the same sensor again" can be tested. The id and EUID are those of the first request; a
        // set that later moves onto another sensor does not change the cached one.
        std::unique_ptr<FakeNorvaSensor>& sensor = plugged[set];
        if (!sensor) {
            sensor = MakeSensor(DocumentSensor(set)->GetSensorId(),
                                controller->GetProfileSets()[size_t(set)].GetId());
            // This is what separates a plugged sensor from the one in the document: same id and
            // EUID, but on an interface. Without it the controller would ignore the announcements.
            sensor->hardwareInterface = &device;
        }
        return sensor.get();
    }
    // Just the announcement: the sensor is not registered with the hardware manager, so looking up
    // its EUID there still finds the document's sensor, if any. The arguments live on the stack
    // and are valid for the length of the raise.
    void Added(Zuzer::ISensor* sensor)
    {
        Zuzer::SensorEventArgs args(sensor);
        hardware->SensorAdded.Raise(*hardware, args);
    }
    // The event for a sensor already known from a document or kept after a run, as opposed to
    // SensorAdded for one that is new to the hardware.
    void Connected(Zuzer::ISensor* sensor)
    {
        Zuzer::SensorEventArgs args(sensor);
        hardware->SensorConnected.Raise(*hardware, args);
    }
    // Stands for a sensor that goes for good. The fake itself lives on in its owner, so a test may
    // announce the same object again, which the controller must accept as a fresh find.
    void Removed(Zuzer::ISensor* sensor)
    {
        Zuzer::SensorEventArgs args(sensor);
        hardware->SensorRemoved.Raise(*hardware, args);
    }
    // Stands for a sensor that is kept because of its data. The controller reacts to it
    // differently from a removal: it holds on to its claim and refuses other motion sensors until
    // this one is back.
    void Disconnected(Zuzer::ISensor* sensor)
    {
        Zuzer::SensorEventArgs args(sensor);
        hardware->SensorDisconnected.Raise(*hardware, args);
    }
    QAction* Action(int key) const { return controller->GetAction(key); }

    // Declared before the controller, so the temporary folder is in place before any high score is
    // read or written and goes after everything that could still write one.
    ScopedSettingsHome settingsHome{QStringLiteral("KinetraControllerTest")};
    // The interface type is 4, one of the types for which the classic-interface test expects no
    // digital-plug sensor to be placed.
    FakeNorvaInterface device{4, 1};
    // Owns the fakes by set index. Raw pointers handed out by Plugged stay good for the whole
    // test, whatever the controller does with them.
    std::map<int, std::unique_ptr<FakeNorvaSensor>> plugged;
    FakeFirmwareRegistry firmware;
    // The controller holds a bare pointer to it, so it is declared first and destroyed later.
    RecordingView view;
    std::unique_ptr<KNController> controller;
    std::unique_ptr<KNGameActions> actions;
};

TEST_F(Controller, TheToolbarActionsStartAsTheGameNeedsThem)
{
    // The icon column says whether there is an icon, not which one. Row 2, the Position or
    // Velocity switch, has a tip but neither text nor icon at this point; its text appears once a
    // game is refreshed.
    const struct
    {
        int key;
        const char* text;
        const char* tip;
        bool icon;
        bool checkable;
        bool enabled;
    } cases[] = {
        // Disabled without a sensor, Record says why.
        {0, "", "No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.", true, true,
         false},
        {1, "Unknown", "Select User or Edit Name", false, false, false},
        {2, "", "Select Position or Velocity Profiles", false, true, true},
        {3, "", "View All Profiles", true, false, true},
        {4, "", "Add New User", true, false, true},
        {5, "Edit User Name", "Edit User Name", false, false, true},
        {6, "", "Take Journal Snapshot", true, false, true},
        {7, "", "Share", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QAction* action = Action(c.key);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(!action->icon().isNull(), c.icon);
        EXPECT_EQ(action->isCheckable(), c.checkable);
        EXPECT_EQ(action->isEnabled(), c.enabled);
    }
    // Checked stands for Position and unchecked for Velocity, so the game starts on Position.
    EXPECT_TRUE(Action(2)->isChecked());
    // Keys run from 0 to 7; an unknown key gives null instead of a new action.
    EXPECT_EQ(Action(8), nullptr);
    EXPECT_EQ(Action(1)->menu(), actions->GetUserMenu());
    EXPECT_EQ(KNToolBar::DisabledIconPath(":/Resources/Images/NewUser.ico"),
              QStringLiteral(":/Resources/Images/NewUser_Disabled.ico"));
    // The name is cut at its first dot, not its last: "a.b.ico" gives "a_Disabled.ico" and the "b"
    // is lost. A name without a dot gives an empty path.
    EXPECT_EQ(KNToolBar::DisabledIconPath("a.b.ico"), QStringLiteral("a_Disabled.ico"));
    EXPECT_TRUE(KNToolBar::DisabledIconPath("NoExtension").isEmpty());
}

TEST_F(Controller, TheFirstMotionSensorIsTakenAndASecondIsIgnoredWhileItIsHeld)
{
    NewGame();
    QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
    QSignalSpy disconnected(controller.get(), &KNController::MotionSensorDisconnected);
    // The document's sensor has the right id and EUID but no interface. Taking it would enable
    // Record with nothing plugged in.
    Added(DocumentSensor(0));
    EXPECT_EQ(connected.size(), 0) << "a sensor the document only remembers";
    Zuzer::ISensor* first = Plugged(0);
    Zuzer::ISensor* wireless = Plugged(2);
    // These pin the sensors behind sets 0 and 2 of the test document. They are two different
    // accepted kinds, so the refusal below comes from a sensor being held, not from an unsuitable
    // kind.
    ASSERT_EQ(first->GetSensorId(), 1130);
    ASSERT_EQ(wireless->GetSensorId(), 2048);

    Added(first);
    ASSERT_EQ(connected.size(), 1);
    EXPECT_EQ(connected[0][0].toString(), first->GetEUID().toString(QUuid::WithBraces));
    EXPECT_TRUE(Action(0)->isEnabled());
    EXPECT_EQ(Action(0)->toolTip(), QStringLiteral("Record"));
    EXPECT_EQ(controller->GetMotionSensorId(), first->GetEUID());

    Added(wireless);
    // The removal of a sensor that was not taken must be as silent as its arrival. If the
    // controller compared kinds or ignored the sender's identity, the player would lose Record
    // here while the held sensor is still plugged.
    Removed(wireless);
    EXPECT_EQ(connected.size(), 1) << "a second motion sensor is ignored";
    EXPECT_EQ(disconnected.size(), 0);
    EXPECT_EQ(controller->GetMotionSensorId(), first->GetEUID());

    // Pressed as if a recording were wanted when the plug is pulled. The loss has to release the
    // button as well as disable it; otherwise it would come back pressed with the next sensor.
    Action(0)->setChecked(true);
    Removed(first);
    ASSERT_EQ(disconnected.size(), 1);
    EXPECT_EQ(disconnected[0][0].toString(), first->GetEUID().toString(QUuid::WithBraces));
    // The third argument of the signal is the interface's name, so the controller must read it
    // while the leaving sensor still knows its interface.
    EXPECT_EQ(disconnected[0][2].toString(), device.GetName());
    EXPECT_FALSE(Action(0)->isChecked());
    EXPECT_FALSE(Action(0)->isEnabled());
    EXPECT_EQ(Action(0)->toolTip(),
              QStringLiteral("No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit."));
    EXPECT_FALSE(controller->HasMotionSensor()) << "a removed sensor is let go";
}

// The hardware deletes a sensor without recorded data when its device goes
// and makes a new one, with a new EUID, when it is plugged again: the game
// takes whichever motion sensor comes next, as at the start. Each case
// plugs and removes twice, so the set that moved onto a new sensor is found
// again the next time.
TEST_F(Controller, AMotionSensorRemovedWithoutDataLetsTheNextOneBeTaken)
{
    // nextSet is the index of the set whose sensor comes after the loss. With newSensor it is a
    // fresh object of that kind under a new EUID, otherwise the cached fake with the document's
    // EUID.
    const struct
    {
        const char* name;
        int nextSet;
        bool newSensor;
    } cases[] = {
        {"the same kind plugged again", 0, true},
        {"another accepted kind", 2, false},
        {"the same sensor announced again", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller and a reloaded game keep one case's held sensor and moved set out of
        // the next. The spies follow, since they must be tied to the new controller.
        MakeController();
        NewGame();
        QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
        QSignalSpy disconnected(controller.get(), &KNController::MotionSensorDisconnected);
        // Read before anything is plugged. The lookup goes through the set's id, and in the first
        // case that id moves onto the new sensor's random EUID, which the hardware manager does
        // not know.
        const int kind = DocumentSensor(c.nextSet)->GetSensorId();
        Zuzer::ISensor* held = Plugged(0);
        Added(held);
        // Keeps the earlier sensors alive until the case ends. The vector holds pointers, so its
        // growth does not move the sensors that held and the controller refer to.
        std::vector<std::unique_ptr<FakeNorvaSensor>> replugged;
        // The first plug gives one connection. Round 1 brings losses to 1 and connections to 2,
        // round 2 brings them to 2 and 3, which are the totals checked after the loop. A second
        // round catches a set that can be found by its original EUID but not by the one it moved
        // onto.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            Removed(held);
            ASSERT_EQ(disconnected.size(), round);
            ASSERT_FALSE(Action(0)->isEnabled());
            if (c.newSensor) {
                replugged.push_back(MakeSensor(kind, QUuid::createUuid()));
                replugged.back()->hardwareInterface = &device;
                held = replugged.back().get();
            } else {
                held = Plugged(c.nextSet);
            }
            Added(held);
            ASSERT_EQ(connected.size(), round + 1);
            EXPECT_EQ(connected.last()[0].toString(), held->GetEUID().toString(QUuid::WithBraces));
            EXPECT_TRUE(Action(0)->isEnabled());
            EXPECT_EQ(controller->GetMotionSensorId(), held->GetEUID());
            // The id alone would not show that the right set was chosen: the kind and the number
            // of position profiles must match the set that was meant for this sensor.
            EXPECT_EQ(controller->GetCurrentSet().GetSensorKind(), kind);
            EXPECT_EQ(controller->GetCurrentSet().GetPositionProfiles().size(),
                      controller->GetProfileSets()[size_t(c.nextSet)].GetPositionProfiles().size());
        }
        // Picks a set other than the one held: 3 when the case plays with 2, and 2 when it plays
        // with 0.
        Zuzer::ISensor* second = Plugged(c.nextSet == 2 ? 3 : 2);
        Added(second);
        EXPECT_EQ(connected.size(), 3) << "a second motion sensor is ignored while the new one is held";
        Removed(second);
        EXPECT_EQ(disconnected.size(), 2);
        EXPECT_TRUE(Action(0)->isEnabled());
    }
}

// The real hardware path: a device with the cart's position sensor plugged,
// pulled out before anything was recorded, and plugged again. The new
// sensor's columns take the place of the lost ones in the profiles and the
// view, the profile keeps its high-score table, and the velocity is
// smoothed on the new sensor as on the first.
TEST_F(Controller, ADevicePluggedAgainBringsItsNewSensorsColumnsIntoTheGame)
{
    NewGame();
    QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
    QSignalSpy disconnected(controller.get(), &KNController::MotionSensorDisconnected);
    // The USB list takes ownership of the device, so the raw pointer is taken before the move. The
    // sensor is put on before plugging and Rescan is called after it, so the hardware finds a
    // complete device. The local names hide the fixture's device and plugged members.
    auto plug = [this]() {
        auto device = std::make_unique<TrellisEmulator>(5, 2);
        device->AttachSensor(0, EmulatedMotionCart::CartPositionSensor([](double) { return 0.5; }));
        TrellisEmulator* plugged = device.get();
        usbDevices->Plug(std::move(device));
        hardware->Rescan();
        return plugged;
    };
    TrellisEmulator* cart = plug();
    ASSERT_EQ(connected.size(), 1);
    ASSERT_TRUE(Action(0)->isEnabled());
    // A copy, not a reference: the controller's own set is about to be moved onto another sensor,
    // and the old ids are needed for the comparison.
    const KNProfileSet first = controller->GetCurrentSet();
    ASSERT_EQ(first.GetSensorKind(), EmulatedMotionCart::kCartPositionSensor);
    ASSERT_NE(repository->FindMeasurement(first.GetPositionId()), nullptr);
    const KNProfile target = first.CurrentProfile();
    // Entered under the first sensor's column id. After the second plug the profile has a
    // different column id, so finding this entry again proves that the table does not hang on the
    // id of the moment.
    ASSERT_TRUE(KNHighScoreTable(target.DependentAxisId, target.UedId)
                    .Add(QStringLiteral("Ann"), QUuid::createUuid(), 75.0, QStringLiteral("Unknown")));

    // The device is pulled, then taken out of the list, and the rescan makes the hardware notice.
    // The pointer is not used after this.
    cart->Unplug();
    usbDevices->Unplug(cart);
    hardware->Rescan();
    EXPECT_EQ(disconnected.size(), 1) << "disconnected, then deleted: one loss";
    EXPECT_FALSE(Action(0)->isEnabled());
    EXPECT_EQ(repository->FindMeasurement(first.GetPositionId()), nullptr) << "its columns went with it";

    plug();
    ASSERT_EQ(connected.size(), 2);
    EXPECT_TRUE(Action(0)->isEnabled());
    const KNProfileSet again = controller->GetCurrentSet();
    // A new sensor means a new EUID, so the set has a new id. The checks that follow go through
    // the ids of the new set to be sure that none of them still names a column that was deleted.
    EXPECT_NE(again.GetId(), first.GetId());
    EXPECT_EQ(connected[1][0].toString(), again.GetId().toString(QUuid::WithBraces));
    Zuzer::ISensor* sensor = hardware->FindSensorByEUID(again.GetId());
    ASSERT_NE(sensor, nullptr);
    EXPECT_NE(sensor->GetInterface(), nullptr);
    ASSERT_NE(repository->FindMeasurement(again.GetPositionId()), nullptr);
    ASSERT_NE(repository->FindMeasurement(again.GetVelocityId()), nullptr);
    EXPECT_EQ(again.CurrentProfile().DependentAxisId, again.GetPositionId());
    // Velocity is checked although Position is being shown: both lists of profiles must move to
    // the new columns, or switching the measurement later would draw a missing one.
    EXPECT_EQ(again.VelocityProfileAt(0).DependentAxisId, again.GetVelocityId());
    EXPECT_EQ(view.shown.DependentAxisId, again.GetPositionId()) << "the graph draws the new column";
    std::multimap<double, QString> scores;
    controller->ReadCurrentHighScores(scores);
    ASSERT_EQ(scores.size(), 1u) << "the profile's table is the one of the first sensor's column";
    EXPECT_EQ(scores.begin()->second, QStringLiteral("Ann"));
    NorvaMeasurement* velocity = nullptr;
    // Found by id among the sensor's own measurements. A wrong type leaves the pointer null just
    // as a missing column does, and the assertion below catches both.
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        if (measurement->GetEUID() == again.GetVelocityId())
            velocity = dynamic_cast<NorvaMeasurement*>(measurement);
    }
    ASSERT_NE(velocity, nullptr);
    ASSERT_NE(velocity->GetMacro(), nullptr);
    // The new sensor has a velocity measurement with a macro of its own, so a setting made on the
    // first sensor's macro would not carry over by itself.
    EXPECT_EQ(velocity->GetMacro()->GetAveraging(), 7);
}

// A device that brings back the sensor the document remembers announces it
// as connected, not added: the game must take it all the same, and after a
// loss the same sensor gives Record back without undoing the player's choices.
TEST_F(Controller, ARememberedSensorDetectedAgainIsTakenAndComesBackWithTheChoicesKept)
{
    NewGame();
    QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
    Connected(DocumentSensor(0));
    EXPECT_EQ(connected.size(), 0) << "still on no interface";
    Zuzer::ISensor* first = Plugged(0);
    Connected(first);
    ASSERT_EQ(connected.size(), 1);
    EXPECT_EQ(controller->GetMotionSensorId(), first->GetEUID());
    EXPECT_TRUE(Action(0)->isEnabled());

    // The third profile is chosen because a reset would fall back to index 0 and be seen at the
    // end. The choice is passed as the profile's id in text form.
    controller->SlotPickProfile(controller->GetCurrentSet().PositionProfileAt(2).UedId.toString());
    Disconnected(first);
    ASSERT_FALSE(Action(0)->isEnabled());
    // After a disconnection the claim stays with the first sensor. After a removal the same plug
    // would have been accepted, as the test of replugged sensors shows.
    Connected(Plugged(2));
    EXPECT_FALSE(Action(0)->isEnabled()) << "another motion sensor does not replace one kept for its data";
    Connected(first);
    // Two in total, the first take and the return, so the other sensor's attempt in between raised
    // no signal either.
    EXPECT_EQ(connected.size(), 2);
    EXPECT_TRUE(Action(0)->isEnabled());
    EXPECT_EQ(controller->GetCurrentSet().GetCurrentIndex(), 2);
}

// After a recorded run the hardware keeps the unplugged sensor with its data
// and only says it was disconnected: the game is lost all the same, and the
// same sensor connected again brings it back.
TEST_F(Controller, ASensorKeptForItsDataIsLostWhenDisconnected)
{
    NewGame();
    QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
    QSignalSpy disconnected(controller.get(), &KNController::MotionSensorDisconnected);
    Zuzer::ISensor* first = Plugged(0);
    Added(first);
    ASSERT_EQ(connected.size(), 1);
    Zuzer::ISensor* other = Plugged(2);
    // The kind is acceptable, but the identity is not that of the held sensor, so the game must go
    // on undisturbed.
    Disconnected(other);
    EXPECT_EQ(disconnected.size(), 0) << "a motion sensor the game did not take";

    Action(0)->setChecked(true);
    Disconnected(first);
    ASSERT_EQ(disconnected.size(), 1);
    EXPECT_EQ(disconnected[0][0].toString(), first->GetEUID().toString(QUuid::WithBraces));
    EXPECT_FALSE(Action(0)->isChecked());
    EXPECT_FALSE(Action(0)->isEnabled());
    Added(other);
    EXPECT_EQ(connected.size(), 1) << "the game waits for the sensor that holds its data";

    // Noted after the loss, so that the increase below comes from the reconnection alone.
    const int shows = view.shows;
    Connected(first);
    EXPECT_EQ(connected.size(), 2);
    EXPECT_TRUE(Action(0)->isEnabled());
    // The view shows the profile again: a run cut short by the loss is
    // drawn once the sensor's columns are back.
    EXPECT_GT(view.shows, shows);
}

TEST_F(Controller, TheDigitalPlugSensorCountsOnlyOnTwoChannelsWithoutPlugDetection)
{
    NewGame();
    // Set 1 of the document belongs to the digital-plug sensor. Its EUID is given to the fakes, so
    // a refusal in the loop cannot come from a set that is not found.
    const QUuid digitalSet = controller->GetProfileSets()[1].GetId();
    // Both channels must lack plug detection. One alone is not enough, as the second row shows.
    const struct
    {
        bool firstUndetecting;
        bool secondUndetecting;
        bool taken;
    } cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstUndetecting << c.secondUndetecting);
        // A bare controller without view or actions: just its signal and its state are read here.
        // A new one for each row keeps a sensor taken in the first row from blocking the others.
        controller = std::make_unique<KNController>();
        ASSERT_TRUE(controller->LoadGameConfigurationFrom(FullDocumentPath()));
        FakeNorvaInterface device(9, 1);
        FakeChannel a(&device, 1);
        FakeChannel b(&device, 2);
        a.noPlugDetect = c.firstUndetecting;
        b.noPlugDetect = c.secondUndetecting;
        std::unique_ptr<FakeNorvaSensor> sensor = MakeSensor(21130, digitalSet);
        // The sensor borrows the two channels and the device. They are declared before it and so
        // outlive it within the pass.
        sensor->channels = {&a, &b};
        sensor->hardwareInterface = &device;
        QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
        Added(sensor.get());
        EXPECT_EQ(connected.size(), c.taken ? 1 : 0);
        EXPECT_EQ(controller->HasMotionSensor(), c.taken);
    }
    // Any other sensor id is not a motion sensor.
    std::unique_ptr<FakeNorvaSensor> other = MakeSensor(1131, digitalSet);
    // Uses the fixture's interface, since the loop's own is gone. The last row took no sensor, so
    // the controller starts empty here and a wrong acceptance would show.
    other->hardwareInterface = &device;
    Added(other.get());
    EXPECT_FALSE(controller->HasMotionSensor());
}

TEST_F(Controller, ClassicInterfacesGetTheDigitalPlugSensorOnTheirFirstDigitalChannel)
{
    for (int type : {9, 10, 13, 22, 4, 0}) {
        SCOPED_TRACE(type);
        RecordingInterface device(type, 1);
        // The second argument is what makes a channel digital here. Channel 1 is not digital and
        // has to be skipped, channel 2 is the first that is, and channel 3 would fit too but comes
        // too late.
        device.AddChannel(1, 2);
        Zuzer::IInterfaceChannel* wanted = device.AddChannel(2, 1);
        device.AddChannel(3, 1);
        Zuzer::InterfaceEventArgs args(&device);
        // No game is loaded: placing the sensor depends on the interface type and its channels,
        // not on a document.
        hardware->InterfaceAdded.Raise(*hardware, args);
        const bool classic = type == 9 || type == 10 || type == 13 || type == 22;
        ASSERT_EQ(device.added.size(), classic ? 1 : 0);
        if (classic) {
            EXPECT_EQ(device.added[0].first, wanted);
            EXPECT_EQ(device.added[0].second, 21130);
        }
    }
}

TEST_F(Controller, PlayersAreNamedOnceAndListedInStringOrder)
{
    NewGame();
    // Loading a game does not name a player. The name is empty until Reset puts "Unknown" there,
    // and the two states are kept apart.
    EXPECT_EQ(controller->CurrentUserName(), QString());
    const int clears = view.clears;
    controller->Reset();
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("Unknown"));
    EXPECT_FALSE(Action(1)->isEnabled());
    // The view lets go of what it showed of the experiment about to go.
    EXPECT_EQ(view.clears, clears + 1);

    // Reserved and empty names are dropped without a trace: no list entry, and no modified mark
    // that would make the user save for nothing.
    for (const char* refused : {"Unknown", ""})
        controller->AddUser(QString::fromUtf8(refused));
    EXPECT_TRUE(controller->UserNames().isEmpty());
    EXPECT_FALSE(controller->IsModified());

    // Adding a player also makes that player the current one, gives an id and enables the player
    // button, which is off for "Unknown".
    controller->AddUser(QStringLiteral("ann"));
    const QUuid annId = controller->CurrentUserId();
    EXPECT_FALSE(annId.isNull());
    EXPECT_TRUE(controller->IsModified());
    EXPECT_TRUE(Action(1)->isEnabled());
    EXPECT_EQ(Action(1)->text(), QStringLiteral("ann"));
    controller->AddUser(QStringLiteral("Zed"));
    // The name is already there, so the list stays at two players and the id found for "ann"
    // further down is the first one.
    controller->AddUser(QStringLiteral("ann"));
    EXPECT_EQ(controller->UserNames().size(), 2);

    controller->PopulateNameSelector();
    QStringList entries;
    for (QAction* entry : actions->GetUserMenu()->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    // Plain string order puts capitals before small letters, so "Zed" comes before "ann". A
    // comparison that ignores case would turn them round.
    EXPECT_EQ(entries, (QStringList{"Edit User Name", "-", "Zed", "ann"}));
    actions->GetUserMenu()->actions().last()->trigger();
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("ann"));
    EXPECT_EQ(controller->CurrentUserId(), annId);

    // "Zed" belongs to another player and "Unknown" is the reserved name. Both calls must leave
    // the current player as it was.
    controller->RenameUser(QStringLiteral("Zed"));
    controller->RenameUser(QStringLiteral("Unknown"));
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("ann")) << "taken and reserved names refused";
    // A change of case alone is a real rename: the names are compared exactly, so "Ann" is not
    // taken by "ann".
    controller->RenameUser(QStringLiteral("Ann"));
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("Ann"));
    EXPECT_EQ(controller->CurrentUserId(), annId) << "the id stays with the player";
    EXPECT_FALSE(controller->UserNames().contains(QStringLiteral("ann")));
    EXPECT_EQ(Action(1)->text(), QStringLiteral("Ann"));
}

// Buttons and menus take an ampersand for a shortcut mark; a player's name
// shows there as typed, and picking it from the menu picks that player.
TEST_F(Controller, NamesWithAmpersandsAreShownAsTyped)
{
    NewGame();
    controller->Reset();
    const QString tom = QStringLiteral("Tom & Jerry");
    const QString rock = QStringLiteral("R&&B");
    controller->AddUser(rock);
    controller->AddUser(tom);
    // Qt derives iconText from the text by removing the shortcut marks. It reads "Tom & Jerry"
    // only if the text holds "Tom && Jerry", so the check covers the doubling of the ampersand.
    EXPECT_EQ(Action(1)->iconText(), tom);

    controller->PopulateNameSelector();
    QStringList shown;
    for (QAction* entry : actions->GetUserMenu()->actions()) {
        if (!entry->isSeparator() && entry != Action(5))
            shown << entry->iconText();
    }
    EXPECT_EQ(shown, (QStringList{rock, tom}));
    // Entry 0 is the edit command and entry 1 the separator, so entry 2 is the first player. The
    // controller must end up with the name as typed, not with the doubled form used for display.
    actions->GetUserMenu()->actions().at(2)->trigger();
    EXPECT_EQ(controller->CurrentUserName(), rock);
    EXPECT_EQ(Action(1)->iconText(), rock);

    controller->RenameUser(QStringLiteral("Q&A"));
    EXPECT_EQ(Action(1)->iconText(), QStringLiteral("Q&A"));
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("Q&A"));
}

// The player menu is one choice: as it opens it marks the current player,
// and only that one; picking another moves the mark.
TEST_F(Controller, ThePlayerMenuMarksTheCurrentPlayerOnly)
{
    NewGame();
    controller->Reset();
    // Added out of order on purpose. The last one added, "Bo", is current, while in the sorted
    // menu it stands in the middle, so marking the first or last entry would not pass.
    for (const char* name : {"Cy", "Ann", "Bo"})
        controller->AddUser(QString::fromUtf8(name));
    QMenu* menu = actions->GetUserMenu();
    ASSERT_NE(menu, nullptr);
    // Reads the menu afresh on each call, because opening the menu replaces its entries. A pointer
    // to an entry kept from before an opening must not be used after it.
    const auto marked = [menu] {
        QStringList checked;
        for (QAction* entry : menu->actions()) {
            if (entry->isChecked())
                checked << entry->text();
        }
        return checked;
    };
    const auto entry = [menu](const QString& name) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (action->text() == name)
                return action;
        }
        return nullptr;
    };

    // The signal Qt sends before a menu opens, sent by hand, as no window is shown. The menu is
    // filled and marked in answer to it.
    emit menu->aboutToShow();
    EXPECT_EQ(marked(), QStringList{"Bo"});
    ASSERT_NE(entry(QStringLiteral("Ann")), nullptr);
    EXPECT_TRUE(entry(QStringLiteral("Ann"))->isCheckable());
    EXPECT_FALSE(Action(5)->isCheckable()) << "Edit User Name is a command, not a player";
    entry(QStringLiteral("Ann"))->trigger();
    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("Ann"));
    EXPECT_EQ(marked(), QStringList{"Ann"}) << "exclusive: the old mark goes at once";

    // Opened again (after a rename too) it marks the player of the moment.
    controller->RenameUser(QStringLiteral("Anna"));
    emit menu->aboutToShow();
    EXPECT_EQ(marked(), QStringList{"Anna"});
    // Opened twice in a row without handling events in between. A group left over from an earlier
    // opening, even one merely scheduled for deletion, would be counted in the next check.
    emit menu->aboutToShow();
    EXPECT_EQ(menu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "each opening replaces the menu's choice, it does not add to it";
}

TEST_F(Controller, TheDefaultDocumentStartsAnUnknownPlayerOnItsFirstProfileWithTheRunParameters)
{
    // As the workspace does for New: the built-in document's settings first.
    ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings());
    ASSERT_EQ(controller->CurrentUserName(), QString());
    ASSERT_TRUE(controller->GetProfileSets().empty());
    const int shows = view.shows;
    // Does in one call what NewGame does in steps, and also names the player: before it there are
    // neither a name nor profile sets.
    controller->ApplyDefaultDocument();

    EXPECT_EQ(controller->CurrentUserName(), QStringLiteral("Unknown"));
    // The document's four sensors' profile sets, Position first.
    ASSERT_EQ(controller->GetProfileSets().size(), 4u);
    const KNProfile first = controller->GetCurrentSet().CurrentProfile();
    EXPECT_FALSE(first.DependentAxisId.isNull());
    EXPECT_TRUE(Action(2)->isChecked());
    EXPECT_EQ(Action(2)->text(), QStringLiteral("Position"));
    // Refreshed: the view shows the profile and its score, the run stops at its thresholds.
    EXPECT_GT(view.shows, shows);
    EXPECT_EQ(view.shown, first);
    EXPECT_EQ(view.scoreSource, controller->GetPositionScoreId());
    // The thresholds are compared with those of the shown profile rather than with fixed numbers,
    // so an edited default document does not break the test.
    ZExperimentSettings* settings = ZExperimentControl::Instance()->GetActiveSettings();
    EXPECT_DOUBLE_EQ(settings->GetStartCondition()->GetThreshold().ToDouble(), first.startCondition);
    EXPECT_DOUBLE_EQ(settings->GetStopCondition()->GetThreshold().ToDouble(), first.stopCondition);

    // Every run will carry the player, measurement and profile: the parameters
    // are defined under the ids the saved game keeps.
    QDomDocument document;
    QDomElement parent = document.createElement(QStringLiteral("Document"));
    document.appendChild(parent);
    // Save appends its element to the parent it is given, so the first child read below is the
    // controller's.
    controller->Save(parent);
    const QDomElement saved = parent.firstChildElement();
    EXPECT_EQ(saved.attribute(QStringLiteral("CurrentUser")), QStringLiteral("Unknown"));
    const struct
    {
        const char* attribute;
        const char* parameter;
    } parameters[] = {
        {"NameID", "KNUserName"}, {"MeasurementID", "KNMeasurement"}, {"ProfileID", "KNProfile"}};
    for (const auto& p : parameters) {
        SCOPED_TRACE(p.attribute);
        const QUuid id(saved.attribute(QString::fromLatin1(p.attribute)));
        ASSERT_FALSE(id.isNull());
        // Looked up by the id from the saved element, not by name. If saving wrote an id that
        // differs from the defined one, a game opened again could not find its players' runs.
        const ZParameterGroup::Definition* definition =
            ZDataParameterManager::Instance()->GetGroup()->FindDefinition(id);
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->name, QString::fromLatin1(p.parameter));
    }
}

TEST_F(Controller, RefreshPutsTheProfilesThresholdsIntoTheSettingsAndNamesTheMeasurement)
{
    NewGame();
    Added(Plugged(3));
    ASSERT_EQ(controller->GetMotionSensorId(), controller->GetProfileSets()[3].GetId());
    ASSERT_EQ(Plugged(3)->GetSensorId(), 2027);
    const KNProfile cartFirst = controller->GetCurrentSet().CurrentProfile();
    // Checks the profile's own number first, so that a failure of the fixed 3.0 and 5.0 below
    // points at the transfer into the settings and not at a changed document.
    ASSERT_EQ(cartFirst.stopCondition, 5);
    ZExperimentSettings* settings = ZExperimentControl::Instance()->GetActiveSettings();
    EXPECT_DOUBLE_EQ(settings->GetStartCondition()->GetThreshold().ToDouble(), 3.0);
    EXPECT_DOUBLE_EQ(settings->GetStopCondition()->GetThreshold().ToDouble(), 5.0);
    EXPECT_EQ(view.shown, cartFirst);
    EXPECT_EQ(view.scoreSource, controller->GetPositionScoreId());
    EXPECT_EQ(Action(2)->text(), QStringLiteral("Position"));

    // The slot flips the measurement, from Position to Velocity here; a second call would flip it
    // back. Text, check mark, score source and relayed profile must all follow.
    controller->SlotPickMeasurement();
    EXPECT_FALSE(Action(2)->isChecked());
    EXPECT_EQ(Action(2)->text(), QStringLiteral("Velocity"));
    EXPECT_EQ(view.scoreSource, controller->GetVelocityScoreId());
    ASSERT_FALSE(view.relayed.isEmpty());
    EXPECT_EQ(view.relayed.last(), controller->GetCurrentSet().VelocityProfileAt(0));

    controller->SlotPickProfile(controller->GetCurrentSet().VelocityProfileAt(2).UedId.toString());
    // The third velocity profile ends at 10 where the first position profile ended at 5, so a stop
    // condition left over from the earlier choice is seen.
    EXPECT_DOUBLE_EQ(settings->GetStopCondition()->GetThreshold().ToDouble(), 10.0);
    EXPECT_EQ(view.shown, controller->GetCurrentSet().VelocityProfileAt(2));
}

TEST_F(Controller, TheControllerElementComesBackWithTheSavedMeasurementAndTarget)
{
    NewGame();
    Added(Plugged(0));
    controller->AddUser(QStringLiteral("Ann"));
    controller->AddUser(QStringLiteral("Bob"));
    controller->SlotPickMeasurement();
    // Selects directly in the controller's own set, so the view is not shown anything new. For
    // this test it is enough that Save reads the set.
    controller->GetCurrentSet().SelectProfileByIndex(3);
    const KNProfile velocity4 = controller->GetCurrentSet().CurrentProfile();
    QDomDocument document;
    QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
    document.appendChild(workspace);
    controller->Save(workspace);
    EXPECT_FALSE(controller->IsModified());
    const QDomElement saved = workspace.firstChildElement(QStringLiteral("Controller"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.attribute("CurrentMeasurement"), velocity4.DependentAxisId.toString(QUuid::WithBraces));
    EXPECT_EQ(saved.attribute("HasInitialConnection"), QStringLiteral("1"));
    EXPECT_EQ(saved.elementsByTagName(QStringLiteral("UserName")).size(), 2);

    // A second controller without a view. No sensor event is raised for it, so what it knows about
    // a motion sensor comes from the saved "HasInitialConnection".
    KNController loaded;
    KNGameActions loadedActions;
    loadedActions.Attach(loaded);
    loaded.Load(workspace);
    EXPECT_EQ(loaded.CurrentUserName(), QStringLiteral("Bob"));
    EXPECT_EQ(loaded.UserId(QStringLiteral("Ann")), controller->UserId(QStringLiteral("Ann")));
    EXPECT_FALSE(loaded.IsPositionChosen()) << "the velocity profile saved is played again";
    EXPECT_EQ(loaded.GetCurrentSet().GetId(), controller->GetCurrentSet().GetId());
    EXPECT_EQ(loaded.GetCurrentSet().CurrentProfile(), velocity4);
    EXPECT_EQ(loaded.GetNameParameterId(), controller->GetNameParameterId());
    EXPECT_TRUE(loaded.GetAction(1)->isEnabled());
    EXPECT_TRUE(loaded.HasMotionSensor());

    // "CurrentProfile" wins over the id, in the saved measurement; an index
    // outside the lists changes nothing, and a text that is no number leaves
    // the choice to the id, whose list gives the measurement.
    const struct
    {
        const char* index;
        int chosen;
        bool position;
    } cases[] = {{"4", 4, false}, {"-5", 0, false}, {"99", 0, false}, {"abc", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // A deep copy for each row, so that the attributes changed or removed here do not carry
        // over to the next row or to the saved element.
        QDomElement element = saved.cloneNode(true).toElement();
        // The id names position profile 3, index 2, while the saved measurement is Velocity. "4"
        // gives velocity index 4. "-5" and "99" count as numbers, so the id is not asked and index
        // 0 stays. "abc" is no number, so the id decides and brings index 2 together with
        // Position.
        element.setAttribute("CurrentProfileID",
                             controller->GetCurrentSet().PositionProfileAt(2).UedId.toString());
        element.setAttribute("CurrentProfile", QString::fromUtf8(c.index));
        element.removeAttribute("HasInitialConnection");
        element.setAttribute("NameID", "{not an id}");
        QDomElement parent = document.createElement(QStringLiteral("Workspace"));
        parent.appendChild(element);
        KNController again;
        // Defined before the load, so there is a good id to fall back on when the element's
        // "NameID" cannot be read.
        again.DefineRunParameters();
        const QUuid defined = again.GetNameParameterId();
        again.Load(parent);
        EXPECT_EQ(again.GetCurrentSet().GetCurrentIndex(), c.chosen);
        EXPECT_EQ(again.IsPositionChosen(), c.position);
        EXPECT_TRUE(again.HasMotionSensor()) << "defaults to 1";
        EXPECT_EQ(again.GetNameParameterId(), defined) << "a damaged id keeps the defined one";
    }

    // Without the element nothing changes.
    QDomElement empty = document.createElement(QStringLiteral("Workspace"));
    loaded.Load(empty);
    EXPECT_EQ(loaded.CurrentUserName(), QStringLiteral("Bob"));
}

// A game opened again brings its formulas back as they were saved, reading
// the targets chosen then. Whatever was chosen, the formulas, the current
// profile and the view agree after the load.
TEST_F(Controller, AfterALoadTheFormulasReadTheTargetsOfTheProfileShown)
{
    NewGame();
    Added(Plugged(0));
    controller->AddUser(QStringLiteral("Ann"));
    // A copy, so the expected profiles do not change with the choices made in the loop.
    const KNProfileSet set = controller->GetCurrentSet();
    // Indices count from 0 while the names count from 1: "velocity 3" is index 2. A value of -1 in
    // the last field leaves the saved document as it is; otherwise it is the index of a position
    // profile.
    const struct
    {
        const char* name;
        bool positionPlayed;
        int played;
        // The profile the document names, when it differs from the one
        // played before the save (an edited or older document).
        int named;
    } cases[] = {{"velocity 3", false, 2, -1},
                 {"position 5", true, 4, -1},
                 {"velocity 1", false, 0, -1},
                 {"position 1", true, 0, -1},
                 {"velocity 3 named position 6", false, 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Flips only when the measurement differs, because the slot toggles: an unconditional call
        // would go to the wrong one in every second case.
        if (controller->IsPositionChosen() != c.positionPlayed)
            controller->SlotPickMeasurement();
        const KNProfile played =
            c.positionPlayed ? set.PositionProfileAt(c.played) : set.VelocityProfileAt(c.played);
        controller->SlotPickProfile(played.UedId.toString());
        ASSERT_EQ(controller->GetCurrentSet().CurrentProfile(), played);
        // One index drives both formulas. Choosing velocity 3 points the position formula at
        // position 3 as well, which is why both are checked whatever is being played.
        ASSERT_TRUE(PositionFormulaReads().contains(set.PositionProfileAt(c.played).UedId));
        ASSERT_TRUE(VelocityFormulaReads().contains(set.VelocityProfileAt(c.played).UedId));

        QDomDocument document;
        QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
        document.appendChild(workspace);
        controller->Save(workspace);
        const int shown = c.named < 0 ? c.played : c.named;
        if (c.named >= 0)
            workspace.firstChildElement(QStringLiteral("Controller"))
                .setAttribute(QStringLiteral("CurrentProfileID"),
                              set.PositionProfileAt(shown).UedId.toString());
        // An edited id names a position profile, so the measurement becomes Position whatever was
        // played. In the last case velocity 3 was saved, but position 6 at index 5 is expected,
        // with both formulas moved from index 2 to 5.
        const bool positionShown = c.named < 0 ? c.positionPlayed : true;

        // The calculator holds the formulas as the document brings them back.
        RecordingView reopenedView;
        // Given a view of its own, so that what it shows is not mixed up with what the first
        // controller shows. The view is declared first and so outlives it.
        KNController reopened(nullptr, &reopenedView);
        reopened.Load(workspace);
        const KNProfile expected =
            positionShown ? set.PositionProfileAt(shown) : set.VelocityProfileAt(shown);
        EXPECT_EQ(reopened.IsPositionChosen(), positionShown);
        EXPECT_EQ(reopened.GetCurrentSet().CurrentProfile(), expected);
        EXPECT_EQ(reopenedView.shown, expected) << "the graph draws another target";
        const QSet<QUuid> position = PositionFormulaReads();
        const QSet<QUuid> velocity = VelocityFormulaReads();
        // Goes through all ten targets of both measurements: the one shown must be read and the
        // nine others must not. Testing the right one alone would miss a formula that still reads
        // the old target too.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(position.contains(set.PositionProfileAt(i).UedId), i == shown) << "position " << i + 1;
            EXPECT_EQ(velocity.contains(set.VelocityProfileAt(i).UedId), i == shown) << "velocity " << i + 1;
        }
        EXPECT_TRUE(position.contains(set.GetPositionId()));
        EXPECT_TRUE(velocity.contains(set.GetVelocityId()));
        // The game goes on from there: the next choice re-targets from it.
        reopened.SlotPickProfile(reopened.GetCurrentSet().CurrentProfile().UedId.toString());
        // Both controllers work on the same calculator. The reopened one may have moved the
        // formulas, so the first takes over its set; otherwise its next choice would re-target
        // from an index the formulas no longer have.
        controller->GetCurrentSet() = reopened.GetCurrentSet();
    }
}

// A game opened while its motion sensor is plugged finds that sensor again:
// the player's measurement and profile stay, and so do the formulas' targets.
TEST_F(Controller, TheSensorInUseFoundAgainKeepsTheChosenProfile)
{
    NewGame();
    Added(Plugged(0));
    const KNProfileSet set = controller->GetCurrentSet();
    controller->SlotPickMeasurement();
    // A velocity profile with an index other than 0, so that falling back to Position or to the
    // first profile would both be noticed.
    controller->SlotPickProfile(set.VelocityProfileAt(2).UedId.toString());
    // The same object is announced a second time. A sensor taken for the first time starts its set
    // at the first profile; this one is already in use, so the choice has to survive.
    Added(Plugged(0));
    EXPECT_FALSE(controller->IsPositionChosen());
    EXPECT_FALSE(Action(2)->isChecked());
    EXPECT_EQ(controller->GetCurrentSet().CurrentProfile(), set.VelocityProfileAt(2));
    EXPECT_EQ(view.shown, set.VelocityProfileAt(2));
    EXPECT_TRUE(VelocityFormulaReads().contains(set.VelocityProfileAt(2).UedId));
    EXPECT_TRUE(PositionFormulaReads().contains(set.PositionProfileAt(2).UedId));
}

TEST_F(Controller, PlayersWithoutAnIdOrNameInADocumentGetOneOrAreDropped)
{
    QDomDocument document;
    // Four players come in. Ann has no id and Bob an unreadable one, so both get new ids. The
    // third has a good id but no name, and the fourth has the reserved name, so both are dropped.
    // The unreadable measurement id must not stop the load.
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<Workspace><Controller CurrentUser='Ann' CurrentMeasurement='{junk}'>"
                       "<UserName Name='Ann'/><UserName Name='Bob' ID='junk'/><UserName Name='' "
                       "ID='{6b1e7a00-0d0c-4000-8000-"
                       "000000000001}'/><UserName Name='Unknown'/></Controller></Workspace>")));
    controller->Load(document.documentElement());
    ASSERT_EQ(controller->UserNames().size(), 2);
    const QUuid ann = controller->UserId(QStringLiteral("Ann"));
    const QUuid bob = controller->UserId(QStringLiteral("Bob"));
    EXPECT_FALSE(ann.isNull());
    EXPECT_FALSE(bob.isNull());
    EXPECT_NE(ann, bob);
    EXPECT_EQ(controller->CurrentUserId(), ann);
}

TEST_F(Controller, ReleasingARefusedRecordGivesTheToolbarBack)
{
    NewGame();
    Added(Plugged(0));
    controller->AddUser(QStringLiteral("Ann"));
    // Created after the sensor and the player are in place, so it counts just the changes caused
    // by Record.
    QSignalSpy toolbar(controller.get(), &KNController::ChangeStateOfToolBar);
    ZExperimentControl* control = ZExperimentControl::Instance();
    ASSERT_FALSE(control->CanRecord()) << "no sensor delivers data";
    const QList<int> runs = control->GetRunNumbers();
    // Checking the action stands for pressing the button. The experiment control refuses, so no
    // run appears, but the toolbar is locked all the same until the button is released.
    Action(0)->setChecked(true);
    EXPECT_EQ(control->GetState(), ExperimentControls::Stopped);
    EXPECT_EQ(control->GetRunNumbers(), runs);
    ASSERT_EQ(toolbar.size(), 1);
    EXPECT_FALSE(toolbar[0][0].toBool());
    // Record itself is missing from the list because it must stay usable: releasing it is the way
    // back.
    for (int key : {1, 2, 3, 4, 5, 6, 7})
        EXPECT_FALSE(Action(key)->isEnabled()) << key;
    Action(0)->setChecked(false);
    ASSERT_EQ(toolbar.size(), 2);
    EXPECT_TRUE(toolbar[1][0].toBool());
    for (int key : {1, 2, 3, 4, 5, 6, 7})
        EXPECT_TRUE(Action(key)->isEnabled()) << key;
}

TEST_F(Controller, FirmwareQuestionsArePassedOnAndAnEndedUpgradeFreesTheSensorChoice)
{
    NewGame();
    Added(Plugged(0));
    ASSERT_TRUE(controller->HasMotionSensor());
    // The arguments are passed by reference and the connection is direct, so the lambda writes
    // into the very object the registry raised.
    QObject::connect(controller.get(), &KNController::FirmwareUpdateRequest,
                     [](NorvaFirmwareUpgradeRequestEventArgs& args) { args.accepted = true; });
    NorvaFirmwareUpgradeRequestEventArgs request(QStringLiteral("dev"), 3, false);
    firmware.UpgradeRequested.Raise(firmware, request);
    EXPECT_TRUE(request.accepted) << "the answer is in the arguments when the raise returns";

    QSignalSpy status(controller.get(), &KNController::FirmwareUpdateStatus);
    NorvaFirmwareUpgradeStatusEventArgs progress;
    // An upgrade still under way keeps the sensor. The one marked done lets it go, so the two
    // raises together show that the flag decides and not the mere arrival of a status.
    progress.progress = 40;
    firmware.UpgradeStatus.Raise(firmware, progress);
    EXPECT_TRUE(controller->HasMotionSensor());
    progress.done = true;
    firmware.UpgradeStatus.Raise(firmware, progress);
    EXPECT_FALSE(controller->HasMotionSensor());
    EXPECT_EQ(status.size(), 2);
    QSignalSpy connected(controller.get(), &KNController::MotionSensorConnected);
    Added(Plugged(2));
    EXPECT_EQ(connected.size(), 1) << "another sensor may be taken now";
}

namespace {

// The run's values of the column: count values, the last one last.
void FillRun(const QUuid& columnId, int run, int count, double last)
{
    auto* column = dynamic_cast<ZDataMeasurement*>(ZDataRepository::Instance()->FindMeasurement(columnId));
    ASSERT_NE(column, nullptr);
    // A second data set for the same run would make later lookups ambiguous. Mind the order: the
    // lookup takes the 1 first and the run second, while the ZDataSet constructor takes the run
    // first.
    ASSERT_EQ(column->FindDataSet(1, run), nullptr) << "the run is new to the column";
    std::vector<double> times;
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        times.push_back(0.05 * i);
        values.push_back(i + 1 == count ? last : 0.0);
    }
    ASSERT_TRUE(column->AddDataSet(
        std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                   datasettest::Numbers(times), datasettest::Numbers(values), column)));
}

} // namespace

// Adds a held sensor, the player Ann and ready-made runs to the controller fixture. A test makes a
// run with MakeRun, lets it end with RunEnds and reads the outcome with Table, all of them for the
// profile held in the fixture.
class ControllerScores : public Controller
{
protected:
    // The profile is read last, because taking the sensor may choose the set and its first
    // profile. It is a copy, so later choices in the controller do not change it.
    void SetUp() override
    {
        Controller::SetUp();
        NewGame();
        Added(Plugged(0));
        controller->AddUser(QStringLiteral("Ann"));
        profile = controller->GetCurrentSet().CurrentProfile();
    }
    // A run of the player with count measured values and the score, as the
    // experiment control and the calculator leave it.
    int MakeRun(int count, double score)
    {
        ZExperimentControl* control = ZExperimentControl::Instance();
        const int run = control->CreateRun();
        FillRun(profile.DependentAxisId, run, count, 0.5);
        FillRun(controller->GetPositionScoreId(), run, count, score);
        ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
        for (const auto& [id, value] : controller->BuildRunParameters(profile.DependentAxisId, profile.UedId,
                                                                      controller->CurrentUserName()))
            parameters->SetRunParameterValue(uint32_t(run), id, value);
        return run;
    }
    // The experiment control's end of a run as the controller hears it.
    void RunEnds(bool byStopCondition)
    {
        ZExperimentControl* control = ZExperimentControl::Instance();
        ExperimentControls::ZExperimentControlEventArgs args(control->GetCurrentRunId(), 2, 0, 1,
                                                             byStopCondition);
        controller->OnExperimentControlEvent(*control, args);
        QElapsedTimer waited;
        waited.start();
        while (controller->IsPollingScore() && waited.elapsed() < ScaledMs(5000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_FALSE(controller->IsPollingScore());
    }
    // Reads the table afresh from the settings on each call, so it shows what was stored and not
    // what the controller remembers. The order is that of the table, highest score first.
    QVector<double> Table() const
    {
        QVector<double> scores;
        for (const KNHighScoreTable::Entry& entry :
             KNHighScoreTable(profile.DependentAxisId, profile.UedId).Read())
            scores << entry.score;
        return scores;
    }

    // Decides which columns MakeRun fills and which table Table reads. A test that picks another
    // profile or makes a new controller must set it again.
    KNProfile profile;
};

TEST_F(ControllerScores, ARunEndedByTheStopWithinOneValueOfTheTargetIsScored)
{
    // 201 values cover the target, so 200 and 202 are within one value and 199 is not. A full
    // count without the stop condition does not count, nor does a score that is not a number. The
    // refused scores of 99 would stand at the top if they got in.
    const struct
    {
        int count;
        bool stopped;
        double score;
        bool entered;
    } cases[] = {
        {201, true, 87.5, true},  {200, true, 80.0, true},   {202, true, 70.0, true},
        {199, true, 99.0, false}, {201, false, 99.0, false}, {201, true, std::nan(""), false},
    };
    // Grows with the rows, as the table is not emptied in between: 87.5, then 80 and 70 below it,
    // and the last three rows leave it unchanged.
    QVector<double> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.stopped << " " << c.score);
        MakeRun(c.count, c.score);
        RunEnds(c.stopped);
        if (c.entered)
            expected << c.score;
        std::sort(expected.begin(), expected.end(), std::greater<double>());
        EXPECT_EQ(Table(), expected);
    }
    EXPECT_FALSE(Action(0)->isChecked());
    EXPECT_EQ(Action(0)->toolTip(), QStringLiteral("Record"));
}

TEST_F(ControllerScores, TheFinishedRunIsNamedAndScoredForThePlayerAndProfileOfItsEnd)
{
    const int run = MakeRun(201, 87.5);
    ZExperimentControl* control = ZExperimentControl::Instance();
    ExperimentControls::ZExperimentControlEventArgs args(control->GetCurrentRunId(), 2, 0, 1, true);
    // The handler is called here instead of RunEnds, which would wait for the poll to finish and
    // leave no time for the changes below.
    controller->OnExperimentControlEvent(*control, args);
    // The player and the measurement change before the poll ends.
    controller->AddUser(QStringLiteral("Bob"));
    controller->SlotPickMeasurement();
    // Makes sure that the changes really fell into the poll. If it had already ended, the test
    // would pass without showing anything.
    ASSERT_TRUE(controller->IsPollingScore());
    while (controller->IsPollingScore())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QVector<KNHighScoreTable::Entry> entries =
        KNHighScoreTable(profile.DependentAxisId, profile.UedId).Read();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(entries[0].id, controller->UserId(QStringLiteral("Ann")));
    EXPECT_DOUBLE_EQ(entries[0].score, 87.5);
    // The run's name uses the player and measurement of its end, although Bob and Velocity are
    // current by now. The map leads from the run's number to the id that the name is looked up by.
    EXPECT_EQ(control->GetRunName(control->GetRunIdMap().value(run)), QStringLiteral("Ann - Position 1"));
}

TEST_F(ControllerScores, AnAbandonedAttemptStaysUntilTheNextOneCompletes)
{
    const int good = MakeRun(201, 60.0);
    RunEnds(true);
    // With 80 values and no stop condition this attempt has no place in the table, but it must not
    // push out the good run either.
    const int abandoned = MakeRun(80, 10.0);
    RunEnds(false);
    ZExperimentControl* control = ZExperimentControl::Instance();
    EXPECT_TRUE(control->GetRunNumbers().contains(good));
    EXPECT_TRUE(control->GetRunNumbers().contains(abandoned));
    EXPECT_EQ(view.run.GetNumber(), abandoned) << "the view shows the newest attempt";
    const int better = MakeRun(201, 75.0);
    RunEnds(true);
    EXPECT_FALSE(control->GetRunNumbers().contains(good));
    EXPECT_FALSE(control->GetRunNumbers().contains(abandoned));
    EXPECT_TRUE(control->GetRunNumbers().contains(better));
    // Both scores remain although the run behind the 60 is gone: the table does not depend on the
    // runs.
    EXPECT_EQ(Table(), (QVector<double>{75.0, 60.0}));
}

// The view is given the chosen player's newest run of the chosen profile and
// nothing else: with no such run, no run at all, whoever else played the
// profile and whatever the player played elsewhere. The graph, the meters,
// and so the journal's snapshots and their prints, show what it is given.
TEST_F(ControllerScores, TheViewIsGivenOnlyThePlayersOwnRunOfTheProfile)
{
    const KNProfile first = profile;
    const KNProfile second = controller->GetCurrentSet().PositionProfileAt(1);
    ASSERT_NE(second.UedId, first.UedId);
    const int annRun = MakeRun(201, 90.0);
    RunEnds(true);
    // Goes through the menu as a player would. Opening it first rebuilds the entries, so that
    // names added since the last opening are there to be triggered.
    const auto pickPlayer = [&](const QString& name) {
        QMenu* menu = actions->GetUserMenu();
        emit menu->aboutToShow();
        for (QAction* entry : menu->actions())
            if (entry->text() == name)
                entry->trigger();
        ASSERT_EQ(controller->CurrentUserName(), name);
    };
    // Keeps the fixture's profile in step with the controller, so that the next MakeRun fills and
    // labels a run of the picked profile.
    const auto pickProfile = [&](const KNProfile& picked) {
        controller->SlotPickProfile(picked.UedId.toString());
        profile = picked;
    };

    controller->AddUser(QStringLiteral("Bob"));
    EXPECT_EQ(view.run.GetNumber(), 0) << "Bob is shown Ann's run";
    pickProfile(second);
    EXPECT_EQ(view.run.GetNumber(), 0) << "Ann's run is shown for another profile";
    const int bobRun = MakeRun(201, 70.0);
    RunEnds(true);
    // Bob's finished run replaces earlier attempts of his own at this profile. That Ann's run is
    // still found further down shows that the clearing does not reach other players' runs.
    EXPECT_EQ(view.run.GetNumber(), bobRun);
    pickProfile(first);
    EXPECT_EQ(view.run.GetNumber(), 0) << "Bob is shown his run of another profile, or Ann's";

    pickPlayer(QStringLiteral("Ann"));
    EXPECT_EQ(view.run.GetNumber(), annRun);
    EXPECT_EQ(view.scoreSource, controller->GetPositionScoreId());
    pickProfile(second);
    EXPECT_EQ(view.run.GetNumber(), 0) << "Ann is shown Bob's run";
}

// A run stopped early scores only the part it covered, which may be a
// perfect match: the score display must not show it, while a run that
// covered the target shows its score.
TEST_F(ControllerScores, ARunCutShortShowsNoScore)
{
    // Coverage alone decides here: 200 values or more show the score, even when the player stopped
    // by hand. That differs from the high-score table, which also asks for the stop condition. All
    // runs have a score of 100, so a short one would look perfect.
    const struct
    {
        int count;
        bool byStop;
        bool scoreShown;
    } cases[] = {{45, false, false}, {1, false, false},  {199, true, false},
                 {200, true, true},  {201, false, true}, {201, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " values, by stop " << c.byStop);
        const int run = MakeRun(c.count, 100.0);
        RunEnds(c.byStop);
        ASSERT_EQ(view.run.GetNumber(), run);
        // A null score source is how the view is told to show no score. The run itself is still
        // handed over, so its curve is drawn.
        EXPECT_EQ(view.scoreSource.isNull(), !c.scoreShown);
        if (c.scoreShown)
            EXPECT_EQ(view.scoreSource, controller->GetPositionScoreId());
    }
}

// The runs the game named after the player ("Ann - Position 1") carry the
// new name; a name given by hand is left as it is.
TEST_F(ControllerScores, RenamingAPlayerRenamesTheRunsNamedAfterThePlayer)
{
    const int named = MakeRun(201, 50.0);
    RunEnds(true);
    ZExperimentControl* control = ZExperimentControl::Instance();
    ASSERT_EQ(control->GetRunName(control->GetRunIdMap().value(named)), QStringLiteral("Ann - Position 1"));
    // Moves to a velocity profile for the second run. MakeRun writes position scores, so this run
    // is put together by hand with ten values and the velocity ids.
    controller->SlotPickMeasurement();
    const KNProfile velocity = controller->GetCurrentSet().CurrentProfile();
    const int typed = control->CreateRun();
    FillRun(velocity.DependentAxisId, typed, 10, 0.5);
    for (const auto& [id, value] :
         controller->BuildRunParameters(velocity.DependentAxisId, velocity.UedId, QStringLiteral("Ann")))
        ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(typed), id, value);
    auto* column = dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(velocity.DependentAxisId));
    // The typed name begins with the player's name on purpose. The run is also labelled as Ann's
    // in its parameters, so it is the pattern of the game's own names that has to decide, not the
    // beginning of the text or the owner.
    column->FindDataSet(1, typed)->SetName(QStringLiteral("Ann's best try"));

    controller->RenameUser(QStringLiteral("Anna"));
    EXPECT_EQ(control->GetRunName(control->GetRunIdMap().value(named)), QStringLiteral("Anna - Position 1"));
    EXPECT_EQ(control->GetRunName(control->GetRunIdMap().value(typed)), QStringLiteral("Ann's best try"));
}

TEST_F(ControllerScores, RenamingAPlayerRenamesTheTableEntriesAndKeepsTheId)
{
    MakeRun(201, 50.0);
    RunEnds(true);
    const QUuid id = controller->CurrentUserId();
    controller->RenameUser(QStringLiteral("Anna"));
    const QVector<KNHighScoreTable::Entry> entries =
        KNHighScoreTable(profile.DependentAxisId, profile.UedId).Read();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(entries[0].id, id);
    // Read a second time the way the controller hands the scores out, keyed by score, to be sure
    // that both ways give the new name.
    std::multimap<double, QString> read;
    controller->ReadCurrentHighScores(read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.begin()->second, QStringLiteral("Anna"));
    controller->ClearHighScores();
    EXPECT_TRUE(Table().isEmpty());
}

// The motion sensor unplugged while the score of a whole run is still being
// calculated: the score still reaches the table, and Record stays off until
// a sensor is back.
TEST_F(ControllerScores, AnUnplugWhileTheScoreIsPolledStillScoresTheWholeRun)
{
    const int run = MakeRun(201, 87.5);
    auto* score =
        dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(controller->GetPositionScoreId()));
    ZDataSet* rows = score->FindDataSet(1, run);
    ASSERT_NE(rows, nullptr);
    // A calculation marked as pending holds the poll open, which gives the test a moment in which
    // to pull the sensor.
    rows->SetCalculationPending(true);
    ZExperimentControl* control = ZExperimentControl::Instance();
    ExperimentControls::ZExperimentControlEventArgs ended(control->GetCurrentRunId(), 2, 0, 1, true);
    controller->OnExperimentControlEvent(*control, ended);
    ASSERT_TRUE(controller->IsPollingScore());

    Removed(Plugged(0));
    EXPECT_FALSE(Action(0)->isEnabled());
    EXPECT_TRUE(controller->IsPollingScore()) << "the run's score is still wanted";
    QElapsedTimer waited;
    waited.start();
    // Lets the poll run while the calculation is still pending. The 87.5 is already in the column,
    // so taking it too early would fill the table here.
    while (waited.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(Table().isEmpty());

    rows->SetCalculationPending(false);
    waited.restart();
    while (controller->IsPollingScore() && waited.elapsed() < ScaledMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(controller->IsPollingScore());
    EXPECT_EQ(Table(), QVector<double>{87.5});
    // Finishing the score normally gives Record back. Without a sensor it must not, or the player
    // could start a run with nothing to measure.
    EXPECT_FALSE(Action(0)->isEnabled());
}

TEST_F(ControllerScores, ACalculationThatNeverEndsIsGivenUpWithoutAScore)
{
    MakeRun(201, 50.0);
    auto* score =
        dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(controller->GetPositionScoreId()));
    ZExperimentControl* control = ZExperimentControl::Instance();
    score->FindDataSet(1, control->GetCurrentRunId().GetNumber())->SetCalculationPending(true);
    // Far below the time RunEnds is ready to wait, so the end of the poll comes from the
    // controller's own limit and not from the test's.
    controller->SetScorePollLimit(50);
    RunEnds(true);
    EXPECT_TRUE(Table().isEmpty());
}

// The calculation may be idle while the run's last rows still wait for the
// score's bundle to line them up: the table must get the score of the whole
// run, not of the rows calculated so far.
TEST_F(ControllerScores, TheScoreIsTakenOnlyOnceItCoversEveryRowOfTheRun)
{
    ZExperimentControl* control = ZExperimentControl::Instance();
    const int run = control->CreateRun();
    FillRun(profile.DependentAxisId, run, 201, 0.5);
    // The measured column has 201 rows and the score column 150, whose last value is 70. A score
    // taken now would be that 70, a plausible but wrong number that the checks below would reveal.
    FillRun(controller->GetPositionScoreId(), run, 150, 70.0);
    for (const auto& [id, value] : controller->BuildRunParameters(profile.DependentAxisId, profile.UedId,
                                                                  controller->CurrentUserName()))
        ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(run), id, value);
    ExperimentControls::ZExperimentControlEventArgs ended(control->GetCurrentRunId(), 2, 0, 1, true);
    controller->OnExperimentControlEvent(*control, ended);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(controller->IsPollingScore()) << "rows are still missing";
    EXPECT_TRUE(Table().isEmpty());

    // The remaining rows arrive; the last one holds the run's score.
    auto* score =
        dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(controller->GetPositionScoreId()));
    ZDataSet* rows = score->FindDataSet(1, run);
    ASSERT_NE(rows, nullptr);
    // Continues the times where the first 150 rows stopped, 7.5 up to 10.0, which brings the
    // column to 201 rows. The row with index 200 holds the final score.
    for (int i = 150; i < 201; ++i)
        ASSERT_EQ(rows->AppendData(ZDataValue(0.05 * i), ZDataValue(i == 200 ? 82.5 : 0.0)),
                  ZData::DataError::NoError);
    waited.restart();
    while (controller->IsPollingScore() && waited.elapsed() < ScaledMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(controller->IsPollingScore());
    EXPECT_EQ(Table(), (QVector<double>{82.5}));
}

TEST_F(ControllerScores, TheFirstPlayerTakesTheRunsMadeBeforeAnyoneWasNamed)
{
    // The fixture already named Ann, so a new controller is needed to get back to the unknown
    // player. The sensor is announced again for it and the profile is read anew.
    MakeController();
    NewGame();
    controller->Reset();
    Added(Plugged(0));
    profile = controller->GetCurrentSet().CurrentProfile();
    ASSERT_EQ(controller->CurrentUserName(), QStringLiteral("Unknown"));
    const int run = MakeRun(201, 66.0);
    RunEnds(true);
    EXPECT_TRUE(Table().isEmpty()) << "no entry for the unknown player";
    // Naming the first player changes what is already there: the run's name parameter goes from
    // "Unknown" to "Ann", and the score that was held back is entered in the table.
    controller->AddUser(QStringLiteral("Ann"));
    QVariant name;
    ZDataParameterManager::Instance()->GetRunParameterValue(name, uint32_t(run),
                                                            controller->GetNameParameterId());
    EXPECT_EQ(name.toString(), QStringLiteral("Ann"));
    EXPECT_EQ(Table(), (QVector<double>{66.0}));
}

TEST_F(Controller, TheSensorsSetIsBoundFromTheTargetChosenBeforeIt)
{
    NewGame();
    const KNProfileSet& first = controller->GetProfileSets()[0];
    // Chosen while no sensor is held, so the formulas read position 5 before the sensor arrives.
    // Taking the sensor goes back to the first profile, and the formulas have to be led from the
    // target they really have, not from an assumed first one.
    controller->SlotPickProfile(first.PositionProfileAt(4).UedId.toString());
    ASSERT_TRUE(PositionFormulaReads().contains(first.PositionProfileAt(4).UedId));
    Added(Plugged(0));
    EXPECT_EQ(controller->GetCurrentSet().GetCurrentIndex(), 0);
    EXPECT_EQ(view.shown, first.PositionProfileAt(0));
    const QSet<QUuid> reads = PositionFormulaReads();
    EXPECT_TRUE(reads.contains(first.PositionProfileAt(0).UedId)) << "the score follows the graph's target";
    EXPECT_FALSE(reads.contains(first.PositionProfileAt(4).UedId));
    EXPECT_TRUE(reads.contains(controller->GetCurrentSet().GetPositionId()));
}

TEST_F(ControllerScores, ASettingsFileThatIsAFolderCostsTheScoreButNotTheGame)
{
    // A folder with the name of the settings file makes writing impossible on any platform,
    // without changing permissions.
    ASSERT_TRUE(QDir().mkpath(ZSettings().fileName()));
    MakeRun(201, 50.0);
    RunEnds(true);
    EXPECT_TRUE(Table().isEmpty());
    // The toolbar must come back although the score could not be stored; the failure is not
    // allowed to leave the game locked.
    EXPECT_TRUE(Action(3)->isEnabled());
    EXPECT_TRUE(QFileInfo(ZSettings().fileName()).isDir());
}

// Record pressed while the experiment is not set for a continuous run only
// stops the experiment control: in the manual mode nothing is recorded and,
// during a playback, the playback ends without naming or scoring the run it
// showed. Either way the toolbar waits for the button's release and comes
// back with it.
TEST_F(ControllerScores, RecordThenStopOutsideTheContinuousModeRecordsAndScoresNothing)
{
    ZExperimentControl* control = ZExperimentControl::Instance();
    ZExperimentSettings* settings = control->GetActiveSettings();
    ASSERT_NE(settings, nullptr);
    // A complete run with a good score, but its end is not announced, so it is neither named nor
    // scored yet. If Record or Stop treated it as just finished, the table and the name would
    // change.
    const int played = MakeRun(201, 87.5);
    ZDataSet* runData = nullptr;
    {
        auto* column = dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(profile.DependentAxisId));
        ASSERT_NE(column, nullptr);
        runData = column->FindDataSet(1, played);
        ASSERT_NE(runData, nullptr);
    }
    const QString playedName = runData->GetName();
    const QList<int> runs = control->GetRunNumbers();

    struct Mode
    {
        const char* name;
        std::function<void()> prepare;
        int stateBeforeRecord;
    };
    // prepare brings the experiment control into the state in which Record is pressed. An
    // assertion that fails inside the lambda leaves just the lambda, so the state is checked again
    // in the loop before the button is used.
    const Mode modes[] = {
        {"manual", [&] { settings->SetRecordingMode(ExperimentControls::RecordingMode::Manual); },
         ExperimentControls::Stopped},
        {"playback",
         [&] {
             settings->SetRecordingMode(ExperimentControls::RecordingMode::Continuous);
             ASSERT_TRUE(control->StartPlayback());
         },
         ExperimentControls::PlayingBack},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        mode.prepare();
        ASSERT_EQ(int(control->GetState()), mode.stateBeforeRecord);
        // A new spy for each mode starts counting at zero: one change for the press and one for
        // the release.
        QSignalSpy toolbar(controller.get(), &KNController::ChangeStateOfToolBar);

        Action(0)->setChecked(true); // Record
        EXPECT_EQ(control->GetState(), ExperimentControls::Stopped);
        EXPECT_EQ(control->GetRunNumbers(), runs) << "no run is made";
        EXPECT_FALSE(controller->IsPollingScore());
        ASSERT_EQ(toolbar.size(), 1);
        EXPECT_FALSE(toolbar[0][0].toBool());
        EXPECT_TRUE(Action(0)->isEnabled()) << "the button can be released";

        Action(0)->setChecked(false); // Stop
        EXPECT_EQ(control->GetState(), ExperimentControls::Stopped);
        ASSERT_EQ(toolbar.size(), 2);
        EXPECT_TRUE(toolbar[1][0].toBool());
        for (int key : {1, 2, 3, 4, 5, 6, 7})
            EXPECT_TRUE(Action(key)->isEnabled()) << key;
        EXPECT_EQ(Action(0)->toolTip(), QStringLiteral("Record"));
        EXPECT_FALSE(controller->IsPollingScore());
        EXPECT_TRUE(Table().isEmpty()) << "nothing is scored";
        EXPECT_EQ(runData->GetName(), playedName) << "the shown run keeps its name";
        EXPECT_EQ(control->GetRunNumbers(), runs);
    }
}
