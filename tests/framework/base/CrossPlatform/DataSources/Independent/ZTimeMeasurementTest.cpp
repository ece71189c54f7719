/*
 * Checks the time, date-and-time and wavelength columns that stand beside measured data. A time
 * column holds one data set per run of the sources it follows, plus a standing one for the
 * automatic run, and a child column takes its names from a parent that may be destroyed first. The
 * tests add stamped sources to the fixture's repository, fetch the built-in columns from it and
 * check names, start offsets and saved elements. The last test takes the repository through save,
 * reset and load, after which the built-in columns must be there again.
 */
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"

#include <QDateTime>
#include <QDomDocument>

namespace {

} // namespace

// Adds nothing to the shared fixture; the derived class gives these tests a suite name of their
// own.
class TimeMeasurementTest : public SensorTimeTest
{
};

TEST_F(TimeMeasurementTest, ThePrimaryColumnHasTheAutomaticRunAtRateOne)
{
    ZTimeMeasurement* time = MasterTime();
    ASSERT_NE(time, nullptr);
    // No run has been added yet, so the one data set is the standing one found under the reserved
    // ID.
    EXPECT_EQ(time->CountDataSets(13), 1);
    ZDataSet* standing = time->GetDataSet(ZData::ReservedDataSetID);
    ASSERT_NE(standing, nullptr);
    // The cast makes this a signed comparison: -2 held in 32 unsigned bits would read as
    // 4294967294.
    EXPECT_EQ(int32_t(standing->GetDataGroupNumber()), -2);
    EXPECT_DOUBLE_EQ(time->GetHardwareRate(), 1.0);
    EXPECT_FALSE(time->IsHidden());
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    QVariant name, mode;
    // Run parameters are stored by data set ID, so the automatic run has its name and sampling
    // mode under the reserved ID like an ordinary run.
    parameters->GetParameterValue(name, ZData::ReservedDataSetID, ZData::RunParameterIds::RunName);
    parameters->GetParameterValue(mode, ZData::ReservedDataSetID, ZData::RunParameterIds::SamplingMode);
    EXPECT_EQ(name.toString(), QStringLiteral("!Auto!"));
    EXPECT_EQ(mode.toInt(), 1);
    ZDataValue minimum, maximum;
    EXPECT_EQ(time->GetValueRange(minimum, maximum), ZData::DataError::NoError);
    EXPECT_DOUBLE_EQ(maximum.ToDouble(), 10.0);
}

TEST_F(TimeMeasurementTest, AChildMirrorsItsParentUntilTheParentGoes)
{
    auto parent = std::make_unique<ZTimeMeasurement>(QUuid::createUuid(), false);
    parent->SetLongName(QStringLiteral("Clock"));
    // Having a parent makes the column hidden and keeps it out of documents. Its rate is 0.1 where
    // the primary column has 1.0, and the standing data set's spacing follows that rate.
    ZTimeMeasurement child(QUuid::createUuid(), false, parent.get(), nullptr);
    EXPECT_TRUE(child.IsHidden());
    EXPECT_FALSE(child.IsPersistent());
    EXPECT_DOUBLE_EQ(child.GetHardwareRate(), 0.1);
    ZDataSet* standing = child.GetDataSet(ZData::ReservedDataSetID);
    ASSERT_NE(standing, nullptr);
    EXPECT_TRUE(standing->HasUniformIndependentSpacing());
    EXPECT_DOUBLE_EQ(standing->GetIndependentSpacing(), 0.1);

    // The log is attached after the child has taken its first name, so the rename below is the
    // single event it should hold. The change is made on the parent but has to be announced by the
    // child.
    SourceEventLog log(child);
    parent->SetLongName(QStringLiteral("Stopwatch"));
    EXPECT_EQ(child.GetLongName(), QStringLiteral("Stopwatch"));
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("name 2 Clock->Stopwatch")});
    EXPECT_EQ(log.foreignSenders, 0);
    child.SetShortName(QStringLiteral("sw"));
    EXPECT_EQ(parent->GetShortName(), QStringLiteral("sw")) << "a child's setters reach the parent";

    // The parent is destroyed before the child on purpose. The child must clear its pointer and
    // keep copies of the last names, since there is nothing left to ask.
    parent.reset();
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(child.GetLongName(), QStringLiteral("Stopwatch")) << "the last names stay";
}

// The four shared time names: measurement, long and short name are taken
// over when the language is set up; the fourth names a plain time column
// under the generic-type convention, for its children too, from then on.
TEST_F(TimeMeasurementTest, TheFourthSharedTimeTextNamesPlainTimeColumnsByTheirGenericType)
{
    struct Restore
    {
        // The shared texts outlive a single test. Resetting them in a destructor also covers an
        // early return from a failed ASSERT, which would skip a plain call at the end.
        ~Restore() { ZDataSourceTexts::ResetAll(); }
    } restore;
    ZTimeMeasurement* time = MasterTime();
    ASSERT_NE(time, nullptr);
    // Made before any text is changed, so the names checked later show that an existing child
    // follows along.
    auto child = NewChild();
    ZTimeMeasurement dateTime(QUuid::createUuid(), true);
    // Both type names are noted before the texts change; they are the references for the rejected
    // key and for the date-and-time column, which must stay as it was.
    const QString typeName = time->GetGenericTypeName();
    const QString dateTimeTypeName = dateTime.GetGenericTypeName();
    EXPECT_NE(typeName, QStringLiteral("Zeitachse"));

    Repository().SetTimeText4(QStringLiteral("!Time!"));
    EXPECT_EQ(time->GetGenericTypeName(), typeName) << "an untranslated key is no name";

    Repository().SetTimeText1(QStringLiteral("Zeit"));
    Repository().SetTimeText2(QStringLiteral("Zeit lang"));
    Repository().SetTimeText3(QStringLiteral("Zeit kurz"));
    Repository().SetTimeText4(QStringLiteral("Zeitachse"));
    // Takes over the first three texts. The four texts all differ, so a naming convention that
    // reads the wrong one shows up in the loop below.
    time->AdoptSharedNames();
    const struct
    {
        int convention;
        const char* name;
    } cases[] = {{ZData::NamingConventionID::GenericTypeName, "Zeitachse"},
                 {ZData::NamingConventionID::MeasurementName, "Zeit"},
                 {ZData::NamingConventionID::LongName, "Zeit lang"},
                 {ZData::NamingConventionID::ShortName, "Zeit kurz"}};
    ZData::IDataSource* seen = time->GetIDataSource();
    for (const auto& c : cases) {
        EXPECT_EQ(seen->GetDisplayName(c.convention, 0), QString::fromUtf8(c.name)) << c.convention;
        EXPECT_EQ(child->GetIDataSource()->GetDisplayName(c.convention, 0), QString::fromUtf8(c.name))
            << "a bundle's child, convention " << c.convention;
    }
    EXPECT_EQ(dateTime.GetGenericTypeName(), dateTimeTypeName) << "the date-and-time column keeps its own";
}

TEST_F(TimeMeasurementTest, DateTimeValuesReadWithTheRunsStartKeepingMilliseconds)
{
    const QUuid runId = QUuid::createUuid();
    auto source = std::make_unique<StampSource>(false);
    source->AddStamps(runId, 1, {0.0, 12.5});
    StampSource* raw = Add(std::move(source));
    auto* dateTime = dynamic_cast<ZTimeMeasurement*>(Repository().GetMasterDateTimeMeasurement());
    ASSERT_NE(dateTime, nullptr);
    // Following the run gives the date-and-time column a data set of its own under the same run
    // ID, with its own start time.
    dateTime->AddAssociation(RunToken(*raw, runId));
    ZDataSet* own = dateTime->GetDataSet(runId);
    ASSERT_NE(own, nullptr);
    struct Case
    {
        // The start is in milliseconds and the readings are in seconds: 1600000000700 ms is
        // 1600000000.7 s, and adding the stamp of 12.5 gives 1600000013.2. Dropping the
        // milliseconds would give 1600000012.5, the same as the first case.
        qint64 startMs;
        double read;
    } cases[] = {{1600000000000, 1600000012.5}, {1600000000700, 1600000013.2}};
    for (const Case& c : cases) {
        own->SetStartTime(QDateTime::fromMSecsSinceEpoch(c.startMs, Qt::UTC));
        double offset = 0.0;
        ASSERT_TRUE(dateTime->GetStartOffset(runId, offset));
        ZDataValue value;
        ASSERT_EQ(own->GetFullIndependentAtIndex(1, value), ZData::DataError::NoError);
        // The absolute time is formed by adding the offset outside the column. Doubles near 1.6e9
        // lie about 2.4e-7 apart, so the tolerance of 1e-6 is tight but reachable.
        EXPECT_NEAR(value.ToDouble() + offset, c.read, 1e-6);
        EXPECT_DOUBLE_EQ(value.ToDouble(), 12.5) << "the column itself keeps run time";
    }
    double offset = 0.0;
    // An unknown run is reported by the return value; an offset of 0 alone would not reveal it.
    EXPECT_FALSE(dateTime->GetStartOffset(QUuid::createUuid(), offset));
    EXPECT_EQ(MasterTime()->GetIndependentKind(), 1);
    // The one association counted afterwards was there before this call, so the refused token
    // leaves the list unchanged.
    MasterTime()->AddAssociation(ZDataToken(dateTime->GetEUID(), QUuid(), 1002, -1));
    EXPECT_EQ(MasterTime()->GetAssociationCount(), 1) << "a time column never follows a date-and-time one";
}

TEST_F(TimeMeasurementTest, ThreeRunsSaveThreeAttributeElementsAndTheirSymbolsReturn)
{
    auto source = std::make_unique<StampSource>(false);
    QList<QUuid> runs;
    for (int run = 1; run <= 3; ++run) {
        runs.append(QUuid::createUuid());
        source->AddStamps(runs.back(), run, {0.0, 0.1 * run});
    }
    Add(std::move(source));
    ZTimeMeasurement* time = MasterTime();
    // Three runs and the automatic one make four data sets, but three elements are expected in the
    // saved form below.
    ASSERT_EQ(time->CountDataSets(13), 4);
    ZDataSymbol symbol;
    symbol.SetColor(0x123456);
    // Index 1 is the run with group number 2, which is the key that its colour must be found under
    // after loading.
    time->GetDataSet(runs[1])->SetSymbol(symbol);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("MasterTimeMeasurement"));
    time->Save(element);
    QList<uint32_t> saved;
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSetAttributes")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSetAttributes")))
        saved.append(child.attribute(QStringLiteral("DataGroupNumber")).toUInt());
    EXPECT_EQ(saved, (QList<uint32_t>{1, 2, 3})) << "one per run, none for the automatic run";

    // Loaded into a fresh column, garbled elements included.
    QDomElement garbled = document.createElement(QStringLiteral("DataSetAttributes"));
    // "two" does not parse as a number and yields 0, so the garbled element is stored under key 0.
    // Together with runs 1, 2 and 3 this makes the four symbols expected below.
    garbled.setAttribute(QStringLiteral("DataGroupNumber"), QStringLiteral("two"));
    element.appendChild(garbled);
    // The fresh column has no runs to apply symbols to, so it keeps them by group number. Run IDs
    // would not help here, as the lookup goes by number.
    ZTimeMeasurement loaded(QUuid::createUuid(), false);
    loaded.Load(element);
    const auto& symbols = loaded.GetStoredSymbols();
    EXPECT_EQ(symbols.size(), 4);
    EXPECT_TRUE(symbols.contains(0u));
    EXPECT_EQ(symbols.value(2u).GetColor(), 0x123456u);
}

TEST_F(TimeMeasurementTest, WavelengthColumnsFollowSpectraOnlyAndDropADeletedParent)
{
    auto* builtIn = dynamic_cast<ZWavelengthMeasurement*>(Repository().GetWavelengthMeasurement());
    ASSERT_NE(builtIn, nullptr);
    // With no spectrum to follow, the built-in wavelength column is inactive and has no data sets,
    // not even a standing one as a time column has.
    EXPECT_TRUE(builtIn->IsInactive());
    EXPECT_EQ(builtIn->CountDataSets(13), 0);

    auto parent = std::make_unique<ZWavelengthMeasurement>(QUuid::createUuid(), nullptr, nullptr);
    EXPECT_EQ(parent->CountDataSets(13), 0);
    EXPECT_DOUBLE_EQ(parent->GetHardwareRate(), 0.0);
    EXPECT_EQ(parent->GetValueType(), 6);
    parent->SetLongName(QStringLiteral("Lambda"));
    // One name serves for both here: setting the long name also changes the measurement name.
    EXPECT_EQ(parent->GetMeasurementName(), QStringLiteral("Lambda"));
    // The token names a time column, which is no spectrum, so the association is dropped without
    // an error.
    parent->AddAssociation(ZDataToken(MasterTime()->GetEUID(), QUuid(), 1002, -1));
    EXPECT_EQ(parent->GetAssociationCount(), 0);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    parent->Save(element);
    // Saving must leave the element bare, without a single attribute.
    EXPECT_TRUE(element.attributes().isEmpty());

    ZWavelengthMeasurement child(QUuid::createUuid(), parent.get(), nullptr);
    EXPECT_EQ(child.GetLongName(), QStringLiteral("Lambda"));
    parent.reset();
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(child.GetLongName(), QStringLiteral("Lambda"));
}

TEST_F(TimeMeasurementTest, TheRepositoryCreatesTheseKindsOnStartNewExperimentAndLoad)
{
    // Run after start-up, after the reset and after loading. A failed ASSERT in here leaves the
    // lambda alone, so the test itself carries on. The pointers are fetched anew each time because
    // the columns may have been replaced.
    auto checkBuiltIns = [] {
        auto* time = dynamic_cast<ZTimeMeasurement*>(Repository().GetMasterTimeMeasurement());
        auto* dateTime = dynamic_cast<ZTimeMeasurement*>(Repository().GetMasterDateTimeMeasurement());
        ASSERT_NE(time, nullptr);
        ASSERT_NE(dateTime, nullptr);
        EXPECT_FALSE(time->IsDateTime());
        EXPECT_TRUE(dateTime->IsDateTime());
        EXPECT_NE(time->GetDataSet(ZData::ReservedDataSetID), nullptr);
        EXPECT_NE(dynamic_cast<ZWavelengthMeasurement*>(Repository().GetWavelengthMeasurement()), nullptr);
    };
    checkBuiltIns();
    // No parent is passed in; the repository links the new time column to the master time column
    // itself.
    ZData::IIndependentMeasurement* child = Repository().CreateIndependentMeasurement(1, nullptr);
    auto* childTime = dynamic_cast<ZTimeMeasurement*>(child);
    ASSERT_NE(childTime, nullptr);
    EXPECT_EQ(childTime->GetParent(), MasterTime());

    FakeStreamMeasurement& hardware = Hardware(0.1);
    auto column = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
    ASSERT_TRUE(column->AttachHardwareMeasurement(&hardware));
    ZSensorMeasurement* sensor = Add(std::move(column));
    sensor->SetLongName(QStringLiteral("Height"));
    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("DataRepository"));
    document.appendChild(saved);
    Repository().Save(saved);

    // The saved element keeps the column's name, but the column itself goes with the reset, so the
    // earlier sensor pointer must not be used from here on.
    Repository().ResetForNewExperiment();
    checkBuiltIns();

    // A live column with the saved EUID takes the saved names; a virtual
    // column whose real column is missing is skipped.
    auto again = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
    ASSERT_TRUE(again->AttachHardwareMeasurement(&hardware));
    ZSensorMeasurement* live = Add(std::move(again));
    QDomElement orphan = document.createElement(QStringLiteral("DataSource"));
    orphan.setAttribute(QStringLiteral("Type"), 1000);
    orphan.setAttribute(QStringLiteral("MeasurementIsVirtual"), QStringLiteral("TRUE"));
    // The real column's ID is freshly made and can match nothing, so the virtual column has no
    // source to stand on.
    orphan.setAttribute(QStringLiteral("RealSensorMeasurementID"), QUuid::createUuid().toString());
    saved.appendChild(orphan);
    Repository().Load(saved);
    checkBuiltIns();
    EXPECT_EQ(live->GetLongName(), QStringLiteral("Height"));
    int sensors = 0;
    for (int i = 0; i < Repository().GetSourceCount(); ++i)
        sensors += Repository().GetSourceAt(i)->GetDataSourceType() == 1000 ? 1 : 0;
    // The one left is the live column. A second would mean that the reset kept the old column,
    // that loading built a new one for the saved EUID, or that the orphan was let in.
    EXPECT_EQ(sensors, 1);
}
