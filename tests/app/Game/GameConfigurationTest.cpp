// The game's configuration over the real framework: the default document
// applied to the owners as a new game document is made, the controller's
// reading of the game elements, choosing profiles (which re-binds the score
// formulas), the game timers, and documents that lack parts or are no
// documents at all.
#include "GameFixture.h"

#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Game/KNProfileReader.h"
#include "GameTargetTable.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "Interfaces/TrellisInterface.h"
#include "ReproducibleZip.h"
#include "emulators/TrellisEmulator.h"

#include <QDomDocument>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Text of the first line in scope 1 of the calculator. A scope that is missing, of another type or
// without lines gives an empty string, so the comparison fails instead of the test crashing.
QString PositionFormula()
{
    ZCalcScopeContainer* scope = dynamic_cast<ZCalcScopeContainer*>(GetCalcManager()->GetScope(1));
    return scope && scope->GetExpressionCount() > 0 ? scope->GetLine(0)->GetText(0) : QString();
}

// An id the repository does not know gives an empty name.
QString SourceName(const QUuid& id)
{
    const ZData::IDataSource* source = ZDataRepository::Instance()->FindDataSource(id);
    return source ? source->GetLongName() : QString();
}

// The mini document's main.xml with the edit applied, written as a new
// archive in the folder.
QString EditedMini(const QTemporaryDir& folder, const std::function<void(QDomElement&)>& edit)
{
    // The edit works on root, which shares its nodes with document, so the changes are in the
    // bytes written below. The file name is fixed: a second call with the same folder writes to
    // the same path.
    QDomDocument document;
    EXPECT_TRUE(KNDefaultDocument::ReadDocument(MiniDocumentPath(), document));
    QDomElement root = document.documentElement();
    edit(root);
    const QString path = folder.filePath(QStringLiteral("edited.ini"));
    QString error;
    EXPECT_TRUE(ReproducibleZip::Write(path, {{QStringLiteral("main.xml"), document.toByteArray()}}, error))
        << error.toStdString();
    return path;
}

QString WriteArchive(const QTemporaryDir& folder, const QString& entry, const QByteArray& bytes)
{
    const QString path = folder.filePath(QStringLiteral("odd.ini"));
    QString error;
    EXPECT_TRUE(ReproducibleZip::Write(path, {{entry, bytes}}, error)) << error.toStdString();
    return path;
}

} // namespace

class GameConfiguration : public GameTest
{
protected:
    // Applies the document in two steps. The owners come first, because the ids the controller
    // reads from the same archive name objects that the owners hold. A failed ASSERT here returns
    // to the test, not out of it.
    void ApplyFull()
    {
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(controller.LoadGameConfigurationFrom(FullDocumentPath()));
    }

    KNController controller;
};

TEST_F(GameConfiguration, TheDefaultDocumentSetsUpTheOwnersForAContinuousTenSecondRun)
{
    // The flag is set before the load so that the check after it shows the load leaves it as it
    // was found.
    ZLocaleSettings::GetInstance().SetReadStoredNames(true);
    ApplyFull();
    EXPECT_TRUE(ZLocaleSettings::GetInstance().GetReadStoredNames()) << "restored after the load";

    ZExperimentSettings* settings = ZExperimentControl::Instance()->GetSettings(1);
    // The settings must be the experiment's own object and not the shared default one; otherwise
    // the values below would say nothing about this document.
    ASSERT_NE(settings, ZExperimentSettings::GetDefaultSettings());
    EXPECT_EQ(settings->GetRecordingMode(), 1);
    EXPECT_EQ(settings->GetToolMode(), int(ExperimentControls::ToolMode::Record));
    EXPECT_NEAR(settings->GetCommonSamplingRate().ToDouble(), 0.05, 1e-12);
    const ZStartStopCondition* start = settings->GetStartCondition();
    EXPECT_EQ(start->GetBehavior(), int(Conditions::ConditionBehavior::PositiveEdge));
    EXPECT_DOUBLE_EQ(start->GetThreshold().ToDouble(), 3.0);
    EXPECT_DOUBLE_EQ(start->GetOffset().ToDouble(), 3.0);
    // The start condition has to watch the repository's own data timer, so its threshold of 3 is a
    // time on that timer.
    EXPECT_EQ(start->GetDataSource(), repository->GetDataTimerSource()->GetEUID());
    EXPECT_DOUBLE_EQ(settings->GetStopCondition()->GetThreshold().ToDouble(), 10.0);

    // Every id of the game's elements names an object the owners now hold.
    ASSERT_EQ(controller.GetProfileSets().size(), 4u);
    // Both game timers must already exist as clock timers; the profiles below refer to them
    // through TimeId.
    for (const QUuid& timer : {controller.GetTime10SecondsId(), controller.GetTime5SecondsId()})
        EXPECT_NE(dynamic_cast<ZClockTimerMeasurement*>(repository->FindMeasurement(timer)), nullptr);
    // The same sensors in the same order as in the document, now looked up among the objects the
    // hardware owner made from it.
    const int sensorIds[] = {1130, 21130, 2048, 2027};
    for (size_t s = 0; s < 4; ++s) {
        const KNProfileSet& set = controller.GetProfileSets()[s];
        Zuzer::ISensor* sensor = hardware->FindSensorByEUID(set.GetId());
        ASSERT_NE(sensor, nullptr) << s;
        EXPECT_EQ(sensor->GetSensorId(), sensorIds[s]);
        // The set's three measurement ids must lead to measurements of three different kinds: 6
        // for position, 13 for velocity and 10 for acceleration.
        EXPECT_EQ(repository->FindMeasurement(set.GetPositionId())->GetGenericType(), 6);
        EXPECT_EQ(repository->FindMeasurement(set.GetVelocityId())->GetGenericType(), 13);
        EXPECT_EQ(repository->FindMeasurement(set.GetAccelerationId())->GetGenericType(), 10);
        for (int i = 0; i < 10; ++i) {
            // Takes the position and the velocity profile at the same index and follows their
            // links: UedId to a target column of type 1001, TimeId to a clock timer.
            for (const KNProfile& profile : {set.PositionProfileAt(i), set.VelocityProfileAt(i)}) {
                const ZData::IDataSource* target = repository->FindDataSource(profile.UedId);
                ASSERT_NE(target, nullptr) << s << " " << i;
                EXPECT_EQ(target->GetDataSourceType(), 1001);
                // The target must be of the same kind as the measurement the profile plays
                // against, so that the two can be compared.
                EXPECT_EQ(target->GetGenericType(), profile.DependentAxisId == set.GetPositionId() ? 6 : 13);
                auto* timer =
                    dynamic_cast<ZClockTimerMeasurement*>(repository->FindMeasurement(profile.TimeId));
                ASSERT_NE(timer, nullptr);
                const ZDataSet* times = timer->FindDataSet(2, 1);
                const auto* column = dynamic_cast<const ZDataMeasurement*>(target);
                ASSERT_NE(column, nullptr);
                const ZDataSet* values = column->FindDataSet(2, 1);
                ASSERT_NE(times, nullptr);
                ASSERT_NE(values, nullptr);
                // Target and timer must hold equally many samples, since they are paired by index.
                // Both ends count: a stop at 5 s with 0.05 s between samples gives 101, and a stop
                // at 10 s gives 201.
                EXPECT_EQ(values->GetDataCount(), times->GetDataCount()) << s << " " << i;
                EXPECT_EQ(times->GetDataCount(), profile.stopCondition == 5 ? 101u : 201u);
            }
        }
    }
    EXPECT_EQ(SourceName(controller.GetPositionScoreId()), QStringLiteral("Position Score"));
    EXPECT_EQ(SourceName(controller.GetVelocityScoreId()), QStringLiteral("Velocity Score"));
}

TEST_F(GameConfiguration, TheFirstSetIsCurrentWithPositionOneAndPlayedMeasurementsShown)
{
    ApplyFull();
    const KNProfileSet& set = controller.GetCurrentSet();
    EXPECT_EQ(set.GetId(), controller.GetProfileSets().front().GetId());
    EXPECT_TRUE(set.IsPositionChosen());
    EXPECT_EQ(set.GetCurrentIndex(), 0);
    EXPECT_EQ(set.CurrentProfile().IconName, QStringLiteral("P1.ico"));
    // True only for a measurement that is found, has a hardware measurement behind it and is
    // switched off. False therefore covers an unknown id as well as a measurement that is on.
    const auto switchedOff = [&](const QUuid& id) {
        auto* measurement = dynamic_cast<ZData::ISensorMeasurement*>(repository->FindSensorMeasurement(id));
        return measurement && measurement->GetHardwareMeasurement() &&
               !measurement->GetHardwareMeasurement()->IsSwitchedOn();
    };
    EXPECT_FALSE(switchedOff(set.GetPositionId()));
    EXPECT_TRUE(switchedOff(set.GetVelocityId()));
    EXPECT_TRUE(switchedOff(set.GetAccelerationId()));
    // The copy has its own choice of position or velocity, but the on and off state belongs to the
    // hardware measurements, which both sets reach by the same ids. That is why toggling the copy
    // shows up through the ids of the loaded set.
    KNProfileSet toggled = set;
    toggled.ToggleMeasurement();
    EXPECT_TRUE(switchedOff(set.GetPositionId()));
    EXPECT_FALSE(switchedOff(set.GetVelocityId()));
    EXPECT_TRUE(switchedOff(set.GetAccelerationId()));
}

TEST_F(GameConfiguration, ChoosingProfilesRebindsTheScoreFromThePreviousTarget)
{
    ApplyFull();
    // Taken by reference, so the selections below change the controller's own current set and not
    // a copy.
    KNProfileSet& set = controller.GetCurrentSet();
    // In the document this text names the measurement [Position, Ch X2 (m)]. Here it reads
    // [Position (m)], so the text is made from the bound columns' present names and not kept as
    // stored.
    EXPECT_EQ(PositionFormula(),
              QStringLiteral(
                  "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position (m)]))))*(1-avg(abs(["
                  "Position 1 (m)]-[Position (m)])))*100"))
        << "the loaded formula, with the measurement's name in the current language";
    // Asks by id whether the formula reads the target of a position profile, which does not depend
    // on what the columns are called.
    const auto reads = [&](int profile) {
        return PositionFormulaReads().contains(set.PositionProfileAt(profile).UedId);
    };
    EXPECT_TRUE(reads(0));
    // Choosing a profile must both bind the new target and let go of the old one, hence the pair
    // of checks.
    set.SelectProfileByIndex(2);
    EXPECT_TRUE(reads(2));
    EXPECT_FALSE(reads(0));
    // Each target keeps its own name: the runs are named after it.
    EXPECT_EQ(SourceName(set.PositionProfileAt(2).UedId), QStringLiteral("Position 3"));
    EXPECT_EQ(SourceName(set.PositionProfileAt(0).UedId), QStringLiteral("Position 1"));
    EXPECT_EQ(SourceName(set.VelocityProfileAt(2).UedId), QStringLiteral("Velocity 3"));
    // The second change starts from profile 2 and no longer from the target the document was
    // loaded with. A re-binding that searched for the loaded target would find nothing to replace
    // here.
    set.SelectProfileByIndex(4);
    EXPECT_TRUE(reads(4));
    EXPECT_FALSE(reads(2));

    // Profile 4, then velocity: velocity profile 4.
    set.SelectProfileByIndex(3);
    // Toggling switches to the other list but keeps the index, so index 3 now means the fourth
    // velocity profile.
    set.ToggleMeasurement();
    EXPECT_EQ(set.CurrentProfile().UedId, set.VelocityProfileAt(3).UedId);
    // An id of the other list changes nothing.
    set.SelectProfileById(set.PositionProfileAt(7).UedId);
    EXPECT_EQ(set.GetCurrentIndex(), 3);
    // The same index, 7, is accepted here because this id is in the velocity list, the one now
    // chosen.
    set.SelectProfileById(set.VelocityProfileAt(7).UedId);
    EXPECT_EQ(set.GetCurrentIndex(), 7);
    // Unlike toggling, this goes back to the first profile: the index drops from 7 to 0.
    set.SelectPosition();
    EXPECT_EQ(set.GetCurrentIndex(), 0);
    EXPECT_TRUE(set.IsPositionChosen());

    // With position chosen, the entries come from the ten position profiles in order, each pairing
    // the target's id with the address of its icon.
    const QVector<QPair<QUuid, QString>> icons = set.CollectProfileIcons();
    ASSERT_EQ(icons.size(), 10);
    EXPECT_EQ(icons[0],
              qMakePair(set.PositionProfileAt(0).UedId, QStringLiteral("qrc:/Resources/Images/P1.ico")));
    EXPECT_EQ(icons[9].second, QStringLiteral("qrc:/Resources/Images/P10.ico"));
}

TEST_F(GameConfiguration, NamingCountsTargetsThatAreMissing)
{
    ApplyFull();
    const KNProfileSet& loaded = controller.GetCurrentSet();
    std::vector<KNProfile> positions = loaded.GetPositionProfiles();
    // A fresh id that no data source has, so the fourth position target cannot be found.
    positions[3].UedId = QUuid::createUuid();
    KNProfileSet set(loaded.GetId(), positions, loaded.GetVelocityProfiles());
    set.NameTargetSources();
    EXPECT_EQ(SourceName(positions[0].UedId), QStringLiteral("Position 1"));
    // The name comes from the place in the list and not from a count of the targets found: index 4
    // is Position 5, although just three targets before it exist.
    EXPECT_EQ(SourceName(positions[4].UedId), QStringLiteral("Position 5"));
    EXPECT_EQ(SourceName(positions[9].UedId), QStringLiteral("Position 10"));
    EXPECT_EQ(SourceName(loaded.VelocityProfileAt(9).UedId), QStringLiteral("Velocity 10"));
}

TEST_F(GameConfiguration, AMissingGameTimerIsMadeAndAPresentOneIsKept)
{
    ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(MiniDocumentPath()));
    // The owners' load has made both timers already, so the controller's load must not add
    // another. A second pair would leave the game with two sources for one id.
    const int before = repository->CountDataSources(ZClockTimerMeasurement::TypeCode);
    controller.LoadGameConfigurationFrom(MiniDocumentPath());
    EXPECT_EQ(repository->CountDataSources(ZClockTimerMeasurement::TypeCode), before) << "both present";

    QTemporaryDir folder;
    // A made-up id for the short timer. The edit changes the attribute that refers to the timer
    // and leaves the timers in the repository alone.
    const QUuid missing("{0badc0de-0000-4000-8000-000000000005}");
    const QString edited = EditedMini(folder, [&](QDomElement& root) {
        root.firstChildElement("Time").setAttribute("Time5Seconds", missing.toString());
    });
    // The edited document is read by the controller alone and not applied to the owners, so the
    // timer found below can only have been made by the controller.
    ASSERT_TRUE(controller.LoadGameConfigurationFrom(edited));
    auto* timer = dynamic_cast<ZClockTimerMeasurement*>(repository->FindMeasurement(missing));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetLongName(), QStringLiteral("Kinetra Time"));
    EXPECT_DOUBLE_EQ(timer->GetPeriod(), 0.05);
    EXPECT_FALSE(timer->GetTracksRuns());
    EXPECT_TRUE(timer->GetUseFixedLengthDataSets());
    EXPECT_EQ(timer->FindDataSet(2, 2), nullptr) << "one data set";
    const ZDataSet* dataSet = timer->FindDataSet(2, 1);
    ASSERT_NE(dataSet, nullptr);
    EXPECT_EQ(dataSet->GetName(), QStringLiteral("Set #1"));
    // Five seconds at 0.05 s with both ends counted, the same length as the short targets.
    EXPECT_EQ(dataSet->GetDataCount(), 101u);
}

TEST(KNProfileSetAlone, LookupsOutsideTheListsGiveTheDefaultProfileAndUnevenListsRefuseChanges)
{
    KNProfile a;
    a.UedId = QUuid::createUuid();
    a.IconName = QStringLiteral("P1.ico");
    KNProfile b = a;
    b.UedId = QUuid::createUuid();
    // Two position profiles against one velocity profile: index 1 exists in the first list but not
    // in the second, which the selections below depend on.
    KNProfileSet set(QUuid(), {a, b}, {a});
    const KNProfile defaults;
    EXPECT_EQ(defaults.scaleXMin, -3.0);
    EXPECT_EQ(defaults.scaleXMax, 10.0);
    EXPECT_EQ(defaults.scaleYMin, 0.0);
    EXPECT_EQ(defaults.scaleYMax, 2.0);
    EXPECT_EQ(defaults.startCondition, 3);
    EXPECT_EQ(defaults.stopCondition, 10);
    EXPECT_TRUE(defaults.UedId.isNull() && defaults.TimeId.isNull() && defaults.DependentAxisId.isNull());
    EXPECT_TRUE(defaults.IconName.isEmpty());
    // Covers an index below the range, one just past the end and one far outside; lookups answer
    // these with the default profile.
    for (int index : {-1, 2, 99})
        EXPECT_EQ(set.PositionProfileAt(index), defaults) << index;
    // A set without profiles has no current index, shown as -1, and its current profile is the
    // default one.
    EXPECT_EQ(KNProfileSet().CurrentProfile(), defaults);
    EXPECT_EQ(KNProfileSet().GetCurrentIndex(), -1);
    EXPECT_EQ(set.CurrentProfile(), a);

    // A selection needs the current index to be valid in both lists, and choosing by index asks
    // the same of the new one. Index 1 is refused here. The id search may still move to it from 0,
    // and from then on even index 0 is refused, because the current index 1 has no velocity
    // profile.
    set.SelectProfileByIndex(1);
    EXPECT_EQ(set.GetCurrentIndex(), 0) << "index 1 is not valid in the velocity list";
    set.SelectProfileById(b.UedId);
    EXPECT_EQ(set.GetCurrentIndex(), 1) << "an id search needs only the current index valid in both";
    set.SelectProfileByIndex(0);
    EXPECT_EQ(set.GetCurrentIndex(), 1) << "the current index is no longer valid in both";
}

TEST(KNProfileReaderTable, AttributesReadAsNumbersOrTheDefaults)
{
    // Text that is no number reads as 0, so abc with 5 gives the range 0 to 5. A range with an end
    // that is not finite, or with its ends reversed, is replaced as a whole by -3 to 10, even if
    // the other end was good. A type that cannot be read becomes 0.
    const struct
    {
        const char* xMin;
        const char* xMax;
        const char* type;
        double readMin;
        double readMax;
        int readType;
    } cases[] = {
        {"-2", "5", "6", -2.0, 5.0, 6},      {"-0", "5", "13", -0.0, 5.0, 13},
        {"abc", "5", "0", 0.0, 5.0, 0},      {"1e400", "5", "7", -3.0, 10.0, 7},
        {"nan", "5", "abc", -3.0, 10.0, 0},  {"5", "-2", "6", -3.0, 10.0, 6},
        {"inf", "-inf", "6", -3.0, 10.0, 6}, {"", "", "", -3.0, 10.0, 0},
    };
    QDomDocument document;
    for (const auto& c : cases) {
        QDomElement element = document.createElement(QStringLiteral("Profile"));
        element.setAttribute(QStringLiteral("scaleXMin"), QString::fromLatin1(c.xMin));
        element.setAttribute(QStringLiteral("scaleXMax"), QString::fromLatin1(c.xMax));
        element.setAttribute(QStringLiteral("ProfileType"), QString::fromLatin1(c.type));
        // Starts at a value none of the cases expects, so a reader that left it untouched would be
        // noticed.
        int type = -1;
        const KNProfile profile = KNProfileReader::Read(element, type);
        EXPECT_EQ(profile.scaleXMin, c.readMin) << c.xMin << ".." << c.xMax;
        EXPECT_EQ(profile.scaleXMax, c.readMax) << c.xMin << ".." << c.xMax;
        EXPECT_EQ(type, c.readType) << c.type;
        // The vertical range is given by no attribute here, yet it must still be finite and in
        // rising order.
        EXPECT_TRUE(std::isfinite(profile.scaleYMin) && profile.scaleYMin < profile.scaleYMax);
    }
}

TEST_F(GameConfiguration, ADocumentMissingAnElementLeavesNullIdsAndFailsNothing)
{
    // A case without an attribute name removes the elements with that tag; a case with one keeps
    // the elements and strips that attribute from them.
    const struct
    {
        const char* removed;
        const char* attribute;
    } cases[] = {
        {"Time", nullptr},           {"PositionScore", nullptr}, {"VelocityScore", nullptr},
        {"ProfileSet", nullptr},     {"Profile", "scaleYMax"},   {"Hardware", nullptr},
        {"DataRepository", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        QTemporaryDir folder;
        const QString tag = QString::fromLatin1(c.removed);
        const QString edited = EditedMini(folder, [&](QDomElement& root) {
            if (c.attribute) {
                const QDomNodeList profiles = root.elementsByTagName(tag);
                for (int i = 0; i < profiles.size(); ++i)
                    profiles.at(i).toElement().removeAttribute(QString::fromLatin1(c.attribute));
                return;
            }
            // Loops until none is left, because a tag may occur more than once under the root.
            while (!root.firstChildElement(tag).isNull())
                root.removeChild(root.firstChildElement(tag));
        });
        KNController fresh;
        // The complete document is read first, so the controller holds real ids. The null ids
        // checked below then show that reading the edited document clears them, not merely that
        // they were never set.
        ASSERT_TRUE(fresh.LoadGameConfigurationFrom(MiniDocumentPath()));
        EXPECT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(edited));
        ASSERT_TRUE(fresh.LoadGameConfigurationFrom(edited));
        if (tag == QLatin1String("ProfileSet")) {
            // The list of sets follows the new document and is empty, but the current set is not
            // part of that emptying: it remains the one read from the complete document, with its
            // single position profile.
            EXPECT_TRUE(fresh.GetProfileSets().empty());
            EXPECT_EQ(fresh.GetCurrentSet().GetPositionProfiles().size(), 1u)
                << "the previous current set stays";
        } else {
            ASSERT_EQ(fresh.GetProfileSets().size(), 1u);
        }
        if (tag == QLatin1String("Time")) {
            EXPECT_TRUE(fresh.GetTime10SecondsId().isNull() && fresh.GetTime5SecondsId().isNull());
        }
        if (tag == QLatin1String("PositionScore")) {
            EXPECT_TRUE(fresh.GetPositionScoreId().isNull() && fresh.GetInitialPositionUed().isNull());
        }
        if (tag == QLatin1String("VelocityScore")) {
            EXPECT_TRUE(fresh.GetVelocityScoreId().isNull() && fresh.GetInitialVelocityId().isNull());
        }
        // With one end of the range missing, the reader falls back to the default vertical range,
        // whose upper end is 2.
        if (c.attribute) {
            EXPECT_EQ(fresh.GetCurrentSet().CurrentProfile().scaleYMax, 2.0) << "the default range";
        }
    }
}

TEST_F(GameConfiguration, AnUnreadableDocumentAppliesNothingAndKeepsTheConfiguration)
{
    // Gives the controller a good configuration to keep, so that a failed load which cleared it
    // would be noticed.
    ASSERT_TRUE(controller.LoadGameConfigurationFrom(MiniDocumentPath()));
    const QUuid setId = controller.GetCurrentSet().GetId();
    QTemporaryDir folder;
    const QString notZip = folder.filePath(QStringLiteral("plain.ini"));
    {
        // The inner block closes the file before it is used, so its bytes are on disk when the
        // loader opens it.
        QFile file(notZip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SubSystems, but not a zip");
    }
    const QString paths[] = {
        folder.filePath(QStringLiteral("absent.ini")),
        notZip,
        WriteArchive(folder, QStringLiteral("other.xml"), "<SubSystems/>"),
        WriteArchive(folder, QStringLiteral("main.xml"), "<SubSystems><Time"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Set again in each round, since the flag must also be restored on the way out of a failed
        // load.
        ZLocaleSettings::GetInstance().SetReadStoredNames(true);
        // The number of target columns is taken before the load; finding it unchanged afterwards
        // shows that nothing was added to the repository.
        const int sources = repository->CountDataSources(1001);
        EXPECT_FALSE(KNDefaultDocument::LoadDefaultDocumentSettings(path));
        EXPECT_TRUE(ZLocaleSettings::GetInstance().GetReadStoredNames());
        EXPECT_EQ(repository->CountDataSources(1001), sources);
        // Reading fails as well, and the single set from the first load stays current under its
        // old id.
        EXPECT_FALSE(controller.LoadGameConfigurationFrom(path));
        EXPECT_EQ(controller.GetProfileSets().size(), 1u);
        EXPECT_EQ(controller.GetCurrentSet().GetId(), setId);
    }
}

TEST_F(GameConfiguration, AMotionSensorPluggedInAfterTheLoadIsItsSetsSensor)
{
    ApplyFull();
    const KNProfileSet& digitalSet = controller.GetProfileSets()[1];
    // Before anything is plugged in, the second set's id already leads to a sensor with this
    // sensor id, made from the document.
    ASSERT_EQ(hardware->FindSensorByEUID(digitalSet.GetId())->GetSensorId(), 21130);
    constexpr int kDynamoProduct = 5;
    auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
    EmulatedSensor plugged;
    // The emulated sensor's memory carries the same sensor id as the document's sensor. That is
    // how the hardware can recognise it as the one the set belongs to.
    plugged.memory = EmulatedSensor::MakeMemory(21130, QByteArray("DS"));
    device->AttachSensor(1, plugged);
    // Ownership of the emulated device passes to usbDevices, so it must be fully prepared before
    // this line. The interface is looked up after the rescan.
    usbDevices->Plug(std::move(device));
    hardware->Rescan();
    auto* dynamo = dynamic_cast<TrellisInterface*>(hardware->GetInterfaces().value(0));
    ASSERT_NE(dynamo, nullptr);
    // Channel 1 is where the emulated sensor was attached.
    Zuzer::ISensor* sensor = dynamo->GetChannel(1)->GetSensor();
    ASSERT_NE(sensor, nullptr);
    // The connected sensor must answer to the EUID from the document. A new id would cut the set,
    // which holds nothing but that id, off from its sensor.
    EXPECT_EQ(sensor->GetEUID(), digitalSet.GetId());
    // Built again for the connected sensor, the set finds its measurements.
    const KNProfileSet rebuilt(digitalSet.GetId(), digitalSet.GetPositionProfiles(),
                               digitalSet.GetVelocityProfiles());
    // Rebuilding from the same set id gives the same position measurement, so runs and formulas
    // tied to that id still fit.
    EXPECT_EQ(rebuilt.GetPositionId(), digitalSet.GetPositionId());
    EXPECT_FALSE(rebuilt.GetVelocityId().isNull());

    KNProfileSet smoothed = rebuilt;
    // Called on a copy of the set, but the effect is on the sensor's velocity measurement, which
    // is fetched from the sensor below to check it.
    smoothed.SetVelocityWindow();
    NorvaMeasurement* velocity = nullptr;
    // The profiles name their measurement by DependentAxisId, so the match is made on that id and
    // not on the measurement's kind or place in the list.
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        if (measurement->GetEUID() == rebuilt.VelocityProfileAt(0).DependentAxisId)
            velocity = dynamic_cast<NorvaMeasurement*>(measurement);
    }
    ASSERT_NE(velocity, nullptr);
    ASSERT_NE(velocity->GetMacro(), nullptr);
    // The window is kept in the measurement's macro, as an averaging of 7.
    EXPECT_EQ(velocity->GetMacro()->GetAveraging(), 7);
}

TEST(KNControllerReading, ProfileTypeSixIsPositionAndEveryOtherTypeVelocity)
{
    QDomDocument document;
    // Five profiles in mixed order, one of them of type 6. The last has no type at all, which
    // reads as 0 and so counts as velocity.
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<SubSystems><ProfileSet ProfileSetId='{6b1e7a00-0d0c-4000-8000-000000000001}'>"
                       "<Profile ProfileType='13' IconName='a'/><Profile ProfileType='6' IconName='b'/>"
                       "<Profile ProfileType='0' IconName='c'/><Profile ProfileType='7' IconName='d'/>"
                       "<Profile IconName='e'/></ProfileSet></SubSystems>")));
    // Needs no fixture: the element is handed to the controller directly, without an archive or
    // any owner having loaded a document.
    KNController controller;
    controller.ReadGameConfiguration(document.documentElement());
    ASSERT_EQ(controller.GetProfileSets().size(), 1u);
    const KNProfileSet& set = controller.GetCurrentSet();
    EXPECT_EQ(set.GetId(), QUuid("{6b1e7a00-0d0c-4000-8000-000000000001}"));
    ASSERT_EQ(set.GetPositionProfiles().size(), 1u);
    EXPECT_EQ(set.GetPositionProfiles()[0].IconName, QStringLiteral("b"));
    QStringList velocity;
    for (const KNProfile& profile : set.GetVelocityProfiles())
        velocity << profile.IconName;
    // Splitting the profiles by type keeps the document's order within the velocity list.
    EXPECT_EQ(velocity, (QStringList{"a", "c", "d", "e"}));
    EXPECT_TRUE(set.IsPositionChosen());
    // Position is chosen at index 0 although the document's first profile is a velocity one.
    EXPECT_EQ(set.GetCurrentIndex(), 0);
}

TEST_F(GameConfiguration, TheCalculatorIsReadFromTheRootFirstThenFromTheRepository)
{
    QTemporaryDir folder;
    const struct
    {
        // The nested calculator has two lines and the copy placed at the root has one, so the line
        // count tells which was read. With both present the answer is 1, meaning that the root's
        // was used and the nested one was not added to it.
        bool atRoot;
        bool nested;
        int lines;
    } cases[] = {{false, true, 2}, {true, false, 1}, {true, true, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "root " << c.atRoot << " nested " << c.nested);
        const QString edited = EditedMini(folder, [&](QDomElement& root) {
            QDomElement repositoryElement = root.firstChildElement("DataRepository");
            QDomElement nested = repositoryElement.firstChildElement("CalculationManager");
            // The clone is deep, so taking lines out of it leaves the nested calculator with both
            // of its own.
            if (c.atRoot) {
                // A saved document's calculator, with only the position line.
                QDomElement copy = nested.cloneNode(true).toElement();
                for (QDomElement container = copy.firstChildElement("Container"); !container.isNull();
                     container = container.nextSiblingElement("Container")) {
                    // The second Expression of a container is the one removed; a container with
                    // fewer than two gives a null element and is left as it is.
                    const QDomElement second =
                        container.firstChildElement("Expression").nextSiblingElement("Expression");
                    if (!second.isNull())
                        container.removeChild(second);
                }
                root.appendChild(copy);
            }
            // Comes after the copy, which is cloned from the nested element.
            if (!c.nested)
                repositoryElement.removeChild(nested);
        });
        // The calculator is shared by all four cases. Without the reset, lines from an earlier
        // case would still be counted, above all in the last case, which expects none.
        GetCalcManager()->Reset();
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(edited));
        auto* scope = dynamic_cast<ZCalcScopeContainer*>(GetCalcManager()->GetScope(1));
        ASSERT_NE(scope, nullptr);
        // Empty lines are left out of the count, so a scope that holds a blank line still counts
        // as having no formula.
        int lines = 0;
        for (int i = 0; i < scope->GetExpressionCount(); ++i)
            lines += scope->IsExpressionEmpty(i) ? 0 : 1;
        EXPECT_EQ(lines, c.lines);
    }
}
