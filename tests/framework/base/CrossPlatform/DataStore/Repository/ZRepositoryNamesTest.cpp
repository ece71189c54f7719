/*
 * Checks what the repository says about the names of its sources: whether a name is taken, when a
 * column needs a sensor or symbol qualifier, which data groups a source covers and which display
 * texts apply. The tests add fake sources, often change their fields directly afterwards, and then
 * ask the repository or read the flags on the fakes. The repository owns the sources and the tests
 * hold plain pointers to them, so the order of adding, renaming, deleting and undeleting matters.
 * The last two tests send texts through setters and read them back; the first of these works on
 * static texts and resets them before and after.
 */
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "RepositoryFixture.h"

#include <functional>

class RepositoryNamesTest : public RepositoryTest
{
protected:
    // A sensor column of the sensor, added after its sensor name is known.
    FakeDataSource* Sensor(const QString& name, const QString& sensorName, int genericType,
                           const QString& symbol = QString())
    {
        // The fields are filled before AddDataSource, so the repository finds the name, sensor
        // name, type and symbol in place when the column arrives. Setting them afterwards, as the
        // tests do with the result of Add, would hide them from anything worked out on adding.
        ZDataSourceFactory::Args args;
        args.euid = QUuid::createUuid();
        auto source = std::make_unique<FakeDataSource>(1000, args, &kinds.log);
        source->m_name = name;
        source->m_sensorName = sensorName;
        source->m_genericType = genericType;
        source->m_symbol = symbol;
        // Taken before the move, because the unique_ptr is null afterwards. The repository owns
        // the object, so the returned pointer is good only while the repository keeps it.
        FakeDataSource* raw = source.get();
        repository.AddDataSource(std::move(source));
        return raw;
    }
};

TEST_F(RepositoryNamesTest, IsNameInUseByKind)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Speed"));
    calc->m_symbol = QStringLiteral("v");
    // The constant's symbol equals its name, yet the table expects kind 3 to report "Gravity" as
    // free, whereas the symbol "v" of the calculation does count.
    FakeDataSource* constant = Add(100, QStringLiteral("Gravity"));
    constant->m_symbol = QStringLiteral("Gravity");
    struct Case
    {
        const char* name;
        int kind;
        bool inUse;
    };
    // Kinds 0 to 2 match "Speed" by its name and kind 3 matches symbols, so "v" is taken for 3 but
    // free for 2. Kind 7 is not a known kind: "Speed" counts as free for it although a source has
    // that name.
    const Case cases[] = {
        {"", 0, false},      {"", 1, false},        {"", 2, false},       {"", 3, false},
        {"Speed", 0, true},  {"Speed", 1, true},    {"Speed", 2, true},   {"Speed", 3, false},
        {"v", 3, true},      {"v", 2, false},       {"Gravity", 2, true}, {"Gravity", 3, false},
        {"Speed", 7, false}, {"Nothing", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repository.IsNameInUse(QString::fromLatin1(c.name), c.kind), c.inUse) << c.name << c.kind;
    // Look-ups read any other kind as the long name.
    EXPECT_EQ(repository.FindSourceByName(QStringLiteral("Speed"), 7), calc);
    // A source deleted this way can still be undeleted, but its name is free at once and look-ups
    // no longer find it.
    repository.DeleteDataSource(calc->GetEUID(), true);
    EXPECT_FALSE(repository.IsNameInUse(QStringLiteral("Speed"), 2));
    EXPECT_EQ(repository.FindSourceByName(QStringLiteral("Speed"), 2), nullptr);
}

TEST_F(RepositoryNamesTest, InUseByOthersIgnoresSensorsForOtherKinds)
{
    Sensor(QStringLiteral("Position"), QStringLiteral("Motion"), 1);
    FakeDataSource* calc = Add(1007, QStringLiteral("Speed"));
    FakeDataSource* other = Add(1007, QStringLiteral("Other"));
    // The EUID names the source that asks and is left out of the search. Here Other asks about
    // "Speed", which the calculation holds, so the name is taken.
    EXPECT_TRUE(repository.IsNameInUseByOthers(QStringLiteral("Speed"), 2, other->GetEUID()));
    // A calculation asking about "Position" gets false although a sensor column has that name:
    // such a clash is settled by a sensor qualifier and does not block the name.
    EXPECT_FALSE(repository.IsNameInUseByOthers(QStringLiteral("Position"), 2, calc->GetEUID()));
    // A fresh EUID belongs to no source, so there is no kind of asker to make an exception for and
    // the sensor column counts.
    EXPECT_TRUE(repository.IsNameInUseByOthers(QStringLiteral("Position"), 2, QUuid::createUuid()));
}

TEST_F(RepositoryNamesTest, SensorsOfDifferentSensorsShowTheirSensorNames)
{
    // Two columns called "Position" cannot be told apart by name, so both need the qualifier, not
    // just the one added later. "Force" is unique and stays plain, even though its sensor has the
    // same name.
    FakeDataSource* first = Sensor(QStringLiteral("Position"), QStringLiteral("Motion A"), 1);
    FakeDataSource* second = Sensor(QStringLiteral("Position"), QStringLiteral("Motion B"), 1);
    FakeDataSource* other = Sensor(QStringLiteral("Force"), QStringLiteral("Force"), 2);
    EXPECT_TRUE(first->HasSensorQualifier());
    EXPECT_TRUE(second->HasSensorQualifier());
    EXPECT_FALSE(other->HasSensorQualifier());

    // With one "Position" left the clash is over, so removing a column must also update the flag
    // of the column that stays.
    repository.DeleteSourceEntry(second->GetEUID(), false);
    EXPECT_FALSE(first->HasSensorQualifier());
}

TEST_F(RepositoryNamesTest, CalculationNamedLikeASensorColumnQualifiesIt)
{
    FakeDataSource* sensor = Sensor(QStringLiteral("Position"), QStringLiteral("Motion"), 1);
    EXPECT_FALSE(sensor->HasSensorQualifier());
    FakeDataSource* calc = Add(1007, QStringLiteral("Other"));
    // The name is changed directly in the fake, so the repository hears of it through
    // OnSourceRenamed, which is called after the change with the old and the new name.
    calc->m_name = QStringLiteral("Position");
    repository.OnSourceRenamed(*calc, QStringLiteral("Other"), QStringLiteral("Position"));
    EXPECT_TRUE(sensor->HasSensorQualifier());

    // The calculation object outlives this deletion, which is why its EUID can be read again for
    // the undelete. The sensor's qualifier follows each step: gone while the calculation is
    // deleted, back once it is restored.
    repository.DeleteDataSource(calc->GetEUID(), true);
    EXPECT_FALSE(sensor->HasSensorQualifier());
    repository.UndeleteDataSource(calc->GetEUID());
    EXPECT_TRUE(sensor->HasSensorQualifier());
}

TEST_F(RepositoryNamesTest, SymbolQualifierWhenSymbolsClash)
{
    // Names, sensors and types all differ between the first two columns, so the shared symbol "x"
    // alone causes the qualifier. The third shares sensor "B" with the second but has its own
    // symbol and stays plain.
    FakeDataSource* first = Sensor(QStringLiteral("Position"), QStringLiteral("A"), 1, QStringLiteral("x"));
    FakeDataSource* second = Sensor(QStringLiteral("Distance"), QStringLiteral("B"), 2, QStringLiteral("x"));
    FakeDataSource* third = Sensor(QStringLiteral("Force"), QStringLiteral("B"), 3, QStringLiteral("F"));
    EXPECT_TRUE(first->HasSymbolQualifier());
    EXPECT_TRUE(second->HasSymbolQualifier());
    EXPECT_FALSE(third->HasSymbolQualifier());
}

TEST_F(RepositoryNamesTest, DataGroupsOfASource)
{
    FakeDataSource* constant = Add(100, QStringLiteral("g"));
    constant->m_dataGroup = 5;
    FakeDataSource* none = Add(100, QStringLiteral("h"));
    FakeDataSource* calc = Add(1007, QStringLiteral("Calc"));
    calc->m_dataGroup = 3;
    // Group 1 occurs twice and must be reported once, so the three data sets give {1, 3}.
    for (int group : {1, 1, 3}) {
        calc->m_dataSets.push_back(std::make_unique<ZDataSet>(QUuid::createUuid(), 1, group, false, 0,
                                                              std::make_unique<ZIndexCache>(2),
                                                              std::make_unique<ZIndexCache>(2), nullptr));
    }
    // Without data sets there is nothing to collect groups from, so the source's own group, 3, is
    // the answer.
    FakeDataSource* empty = Add(1007, QStringLiteral("Empty"));
    empty->m_dataGroup = 3;

    // The 99 shows that the call appends to the list and does not replace it. The constant adds
    // its group 5, while the constant without a group and the unknown EUID add nothing, leaving
    // {99, 5}. The later queries therefore clear the list first.
    QList<int> groups{99};
    repository.DataGroupsOfSource(constant->GetEUID(), groups);
    repository.DataGroupsOfSource(none->GetEUID(), groups);
    repository.DataGroupsOfSource(QUuid::createUuid(), groups);
    EXPECT_EQ(groups, (QList<int>{99, 5}));
    groups.clear();
    repository.DataGroupsOfSource(calc->GetEUID(), groups);
    EXPECT_EQ(groups, (QList<int>{1, 3}));
    groups.clear();
    repository.DataGroupsOfSource(empty->GetEUID(), groups);
    EXPECT_EQ(groups, QList<int>{3});
}

TEST_F(RepositoryNamesTest, NameByConvention)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Speed"));
    calc->m_symbol = QStringLiteral("v");
    // The source's own display name of its convention: 3 the symbol, 2 the long name.
    calc->m_convention = 3;
    EXPECT_EQ(repository.GetNameByConvention(*calc), QStringLiteral("v"));
    // The field changes without the repository being told, so the name has to be worked out anew
    // on each call.
    calc->m_convention = 2;
    EXPECT_EQ(repository.GetNameByConvention(*calc), QStringLiteral("Speed"));
}

TEST_F(RepositoryNamesTest, ClassWideTextsOfTheSourceKinds)
{
    ZData::IRepository& repo = repository;
    struct Case
    {
        void (ZData::IRepository::*set)(const QString&);
        ZDataSourceTexts::Text text;
        const char* initial;
    };
    const Case cases[] = {
        {&ZData::IRepository::SetTimeAutoText, ZDataSourceTexts::TimeAuto, "!Auto!"},
        {&ZData::IRepository::SetUserEnteredRunNameFormat, ZDataSourceTexts::UserEnteredRunName, "!Run %1!"},
        {&ZData::IRepository::SetTimeText1, ZDataSourceTexts::Time1, "!Time!"},
        {&ZData::IRepository::SetTimeText2, ZDataSourceTexts::Time2, "!Time!"},
        {&ZData::IRepository::SetTimeText3, ZDataSourceTexts::Time3, "!Time!"},
        {&ZData::IRepository::SetTimeText4, ZDataSourceTexts::Time4, "!Time!"},
        {&ZData::IRepository::SetTimeSymbolText, ZDataSourceTexts::TimeSymbol, "!t!"},
        {&ZData::IRepository::SetFrequencyText, ZDataSourceTexts::Frequency, "!Frequency!"},
        {&ZData::IRepository::SetModelText, ZDataSourceTexts::Model, "!Model!"},
        {&ZData::IRepository::SetSetText, ZDataSourceTexts::Set, "!Set!"},
        {&ZData::IRepository::SetRangeText, ZDataSourceTexts::Range, "!Range!"},
    };
    // The texts are static and outlast a single test, so the initial values are restored before
    // they are compared.
    ZDataSourceTexts::ResetAll();
    for (const Case& c : cases) {
        EXPECT_EQ(ZDataSourceTexts::GetText(c.text), QString::fromLatin1(c.initial));
        // The number of the text makes each new value unique. This matters for the four time
        // texts, which all start as "!Time!" and could otherwise be mixed up unnoticed.
        const QString changed = QStringLiteral("text %1").arg(int(c.text));
        (repo.*c.set)(changed);
        EXPECT_EQ(ZDataSourceTexts::GetText(c.text), changed);
    }
    // Each setter reaches its own text only.
    for (const Case& c : cases)
        EXPECT_EQ(ZDataSourceTexts::GetText(c.text), QStringLiteral("text %1").arg(int(c.text)));
    // Leaves the initial texts behind for later tests; the check on Range, changed by the loop
    // above, shows that the reset took effect.
    ZDataSourceTexts::ResetAll();
    EXPECT_EQ(ZDataSourceTexts::GetText(ZDataSourceTexts::Range), QStringLiteral("!Range!"));
}

TEST_F(RepositoryNamesTest, DefaultNameTextsStartAsTheirKeysAndFollowTheirSetters)
{
    struct Case
    {
        // The getter and setter of an entry are closures over the fixture's repository, so an
        // entry must pair the two methods of the same text.
        std::function<QString()> get;
        std::function<void(const QString&)> set;
        const char* initial;
    };
    const Case cases[] = {
        {[this] { return repository.GetIndexName(); },
         [this](const QString& t) { repository.SetIndexName(t); }, "!Index!"},
        {[this] { return repository.GetFrequencyName(); },
         [this](const QString& t) { repository.SetFrequencyName(t); }, "!Frequency!"},
        {[this] { return repository.GetClockName(); },
         [this](const QString& t) { repository.SetClockName(t); }, "!Clock"},
        {[this] { return repository.GetUserEnteredDataName(); },
         [this](const QString& t) { repository.SetUserEnteredDataName(t); }, "!User Entered Data!"},
        {[this] { return repository.GetCalculationsName(); },
         [this](const QString& t) { repository.SetCalculationsName(t); }, "!Calculations!"},
        {[this] { return repository.GetExperimentConstantsName(); },
         [this](const QString& t) { repository.SetExperimentConstantsName(t); }, "!Experiment Constants!"},
        {[this] { return repository.GetVideoName(); },
         [this](const QString& t) { repository.SetVideoName(t); }, "!Video!"},
        {[this] { return repository.GetSpareName(); },
         [this](const QString& t) { repository.SetSpareName(t); }, ""},
        {[this] { return repository.GetPreviewDataSetName(); },
         [this](const QString& t) { repository.SetPreviewDataSetName(t); }, "!PreviewDataSet!"},
        {[this] { return repository.GetCalibrationRunName(); },
         [this](const QString& t) { repository.SetCalibrationRunName(t); }, "!CalibrationRun!"},
        {[this] { return repository.GetVideoAnalysisName(); },
         [this](const QString& t) { repository.SetVideoAnalysisName(t); }, "!Video Analysis!"},
        {[this] { return repository.GetBinsNameFormat(); },
         [this](const QString& t) { repository.SetBinsNameFormat(t); }, "!%1 Bins!"},
        {[this] { return repository.GetCountsNameFormat(); },
         [this](const QString& t) { repository.SetCountsNameFormat(t); }, "!%1 Counts!"},
        {[this] { return repository.GetFftNameFormat(); },
         [this](const QString& t) { repository.SetFftNameFormat(t); }, "!FFT %1!"},
        {[this] { return repository.GetFrequencyNameFormat(); },
         [this](const QString& t) { repository.SetFrequencyNameFormat(t); }, "!%1 Frequency!"},
        {[this] { return repository.GetUserClockTimeNameFormat(); },
         [this](const QString& t) { repository.SetUserClockTimeNameFormat(t); }, "!UserClockTime %1!"},
        {[this] { return repository.GetPredictionSetNameFormat(); },
         [this](const QString& t) { repository.SetPredictionSetNameFormat(t); }, "!Prediction Set #%1!"},
    };
    // Checked for its starting text only, as the table has no setter for it.
    EXPECT_EQ(repository.GetHistogramName(), QStringLiteral("!Histogram!"));
    // Entry i is read after the setters of entries 0 to i-1 have run, so a setter that spills into
    // a later text fails here. The loop below catches one that overwrote an earlier text.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].get(), QString::fromLatin1(cases[i].initial)) << i;
        cases[i].set(QStringLiteral("text %1").arg(i));
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].get(), QStringLiteral("text %1").arg(i)) << i;
}
