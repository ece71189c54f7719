/*
 * Each seed replays one fixed sequence of 300 operations on the manager: a single generator picks
 * the operation and then its arguments, so one draw more or fewer changes all that follows. After
 * each step CheckModel balances the objects made against those still held plus those destroyed,
 * and destroying the manager at the end must settle the account.
 */
#include "HardwareFixture.h"

#include <random>

namespace {

// Random sequences of what the program and the devices do to the hardware
// manager (plug, place sensors, run, poll with and without a device trigger,
// rescan, suspend, jump the clock, unplug everything), checked after every
// step against a model of what must hold: every interface is listed or was
// deleted exactly once, every sensor sits in the manager or was deleted
// exactly once, and a run never survives a stop, a removal or a suspension.
class HardwareModelTest : public HardwareTest, public ::testing::WithParamInterface<unsigned>
{
protected:
    // Both bounds are inclusive, so Pick(4) gives 0 to 3. The count must be at least 1, which is
    // why AnyListed and AnySensor test for an empty list first.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    FakeNorvaInterface* AnyListed()
    {
        const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
        return listed.isEmpty() ? nullptr : dynamic_cast<FakeNorvaInterface*>(listed[Pick(listed.size())]);
    }
    FakeNorvaSensor* AnySensor()
    {
        const QVector<Zuzer::ISensor*> sensors = hardware->GetAllSensors();
        return sensors.isEmpty() ? nullptr : dynamic_cast<FakeNorvaSensor*>(sensors[Pick(sensors.size())]);
    }
    void CheckModel(int step)
    {
        // Only the size of made is read, as its pointers may already dangle: with 5 made and 2
        // destroyed, 3 must be listed. An interface dropped from the list without being deleted
        // breaks the sum.
        ASSERT_EQ(int(made.size()), hardware->GetInterfaces().size() + interfacesDestroyed)
            << "step " << step;
        ASSERT_EQ(sensorsMade, hardware->GetAllSensors().size() + sensorsDestroyed) << "step " << step;
        for (Zuzer::ISensor* sensor : hardware->GetAllSensors())
            ASSERT_NE(sensor, nullptr);
    }

    std::mt19937 random;
    // These two counters hide the fixture's members of the same names, so they cover just the
    // sensors this test makes itself.
    int sensorsMade = 0;
    int sensorsDestroyed = 0;
};

TEST_P(HardwareModelTest, RandomUseKeepsEveryObjectAccountedFor)
{
    random.seed(GetParam());
    const int types[] = {3, 4, 5, 9, 11, 13, 17, 18, 22, 23, 1029, 1042};
    bool reportTrigger = false;
    for (int step = 0; step < 300; ++step) {
        switch (Pick(14)) {
        case 0:
            Add(types[Pick(std::size(types))]);
            break;
        case 1:
            if (FakeNorvaInterface* hardwareInterface = AnyListed()) {
                FakeNorvaSensor* sensor =
                    hardwareInterface->AddChannelSensor(21000 + Pick(200), 0.05, &sensorsDestroyed);
                sensor->AddMeasurement(QStringLiteral("Value"));
                ++sensorsMade;
                // The flag is captured by reference and read at poll time, so the value drawn by a
                // poll step counts for every interface hooked earlier.
                hardwareInterface->onPollForData = [&reportTrigger, this] {
                    if (reportTrigger)
                        hardware->GetNorvaTriggerState().SetFired(true);
                };
            }
            break;
        case 2:
            Unattached(1000 + Pick(100), &sensorsDestroyed)->AddMeasurement(QStringLiteral("Loose"));
            ++sensorsMade;
            break;
        case 3:
            if (hardware->StartSampling(false) != Zuzer::ZuzerError::Ok) {
                ASSERT_FALSE(hardware->IsSampling());
            }
            break;
        case 4:
            hardware->StopSampling(Pick(2) == 1, false);
            ASSERT_FALSE(hardware->IsSampling());
            break;
        case 5:
            reportTrigger = Pick(3) == 0;
            hardware->Run().Poll();
            break;
        case 6:
            if (FakeNorvaSensor* sensor = AnySensor())
                sensor->frameComplete = !sensor->frameComplete;
            break;
        case 7:
            hardware->Rescan();
            break;
        case 8:
            // Thinned to one step in 56 on average (14 times 4), so that interfaces can pile up
            // between removals.
            if (Pick(4) == 0) {
                hardware->RemoveAllInterfaces();
                ASSERT_FALSE(hardware->IsSampling());
            }
            break;
        case 9:
            if (Pick(2) == 0) {
                // A second suspend does nothing, not even stop a run begun since.
                const bool wasSuspended = hardware->IsSuspended();
                hardware->Suspend();
                if (!wasSuspended) {
                    ASSERT_FALSE(hardware->IsSampling());
                }
            } else {
                hardware->Resume();
            }
            break;
        case 10:
            clock.AdvanceMs(Pick(400000));
            break;
        case 11: {
            FakeNorvaSensor* sensor = AnySensor();
            // front() needs at least one measurement, which holds because steps 1 and 2 add one to
            // each sensor they make.
            Zuzer::IMeasurement* measurement =
                sensor && Pick(2) == 0 ? sensor->GetMeasurements().front() : nullptr;
            hardware->GetNorvaTriggerState().SetTriggerMeasurement(measurement);
            break;
        }
        case 12:
            if (FakeNorvaInterface* hardwareInterface = AnyListed()) {
                hardwareInterface->connected = Pick(4) != 0;
                hardwareInterface->startResult = Pick(6) != 0;
                hardwareInterface->prepareResult = Pick(6) != 0;
            }
            break;
        case 13:
            Fire(Pick(2) ? hardware->GetPollTimer() : hardware->GetRescanTimer());
            break;
        }
        CheckModel(step);
        // An ASSERT that fails in CheckModel or Fire leaves only that helper, so the loop has to
        // stop itself.
        if (HasFatalFailure())
            return;
    }
    // Destroyed here rather than left to the fixture, so that the counters can still be compared
    // afterwards.
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(interfacesDestroyed, int(made.size()));
    EXPECT_EQ(sensorsDestroyed, sensorsMade);
}

// The upper bound is excluded: the seeds are 1 to 16.
INSTANTIATE_TEST_SUITE_P(Seeds, HardwareModelTest, ::testing::Range(1u, 17u));

} // namespace
