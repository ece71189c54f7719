/*
 * Checks that the repository can be written to an XML element and read back: which sources are
 * saved and in what order, where loaded sensor columns end up, what broken or repeated entries do,
 * and what becomes of sample files on disk. A test either saves through SaveRepository or parses
 * XML written by hand, loads the element, and then compares the list from Sources and the log kept
 * by the fakes. Run parameters and selections live in managers outside the repository, so the test
 * for them empties both between saving and loading.
 */
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "RepositoryFixture.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/StagedFiles.h"

#include <QDomDocument>
#include <QFileInfo>

namespace {

// Takes the direct children in document order and adds the type number to each DataSource, for
// example "DataSource 1007", so one list comparison covers both order and kind.
QStringList ChildNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        names << (child.tagName() == QStringLiteral("DataSource")
                      ? QStringLiteral("DataSource ") + child.attribute(QStringLiteral("DataMeasSourceType"))
                      : child.tagName());
    }
    return names;
}

// A numeric store holding the values.
std::unique_ptr<ZDataCache> Numbers(std::initializer_list<double> values)
{
    auto store = std::make_unique<ZDataCache>(true);
    // Room is reserved first and each append is checked, so a store that could not be filled shows
    // up here and not as a puzzling mismatch later.
    EXPECT_TRUE(store->Reserve(uint32_t(values.size())));
    for (double v : values)
        EXPECT_EQ(store->AppendValue(ZDataValue(v)), ZData::DataError::NoError);
    return store;
}

QDomElement Parse(QDomDocument& document, const QString& text)
{
    // The tree goes into the caller's document and replaces what that held; the returned root
    // element belongs to it.
    EXPECT_TRUE(document.setContent(text));
    return document.documentElement();
}

} // namespace

class RepositoryPersistenceTest : public RepositoryTest
{
protected:
    QDomElement SaveRepository()
    {
        // The element is created by the fixture's document and attached to it before saving, so
        // document.toString() later shows all that was written.
        QDomElement element = document.createElement(QStringLiteral("DataRepository"));
        document.appendChild(element);
        repository.Save(element);
        return element;
    }

    // The user's sources of a repository, as type and name.
    static QStringList Sources(const ZDataRepository& repo)
    {
        QStringList list;
        // Indexes 0 to 4 are the built-in sources, so the first source added by a test sits at
        // index 5. The direct GetSourceAt calls in the tests below count on this too.
        for (int i = 5; i < repo.GetSourceCount(); ++i) {
            ZData::IDataSource* source = repo.GetSourceAt(i);
            list << QString::number(source->GetDataSourceType()) + QLatin1Char(' ') + source->GetLongName();
        }
        return list;
    }

    // Used by both SaveRepository and Parse. A test that needs a second tree while keeping the
    // first uses a document of its own.
    QDomDocument document;
};

TEST_F(RepositoryPersistenceTest, SaveWritesBuiltInsUnderTheirOwnNamesOnce)
{
    Add(100, QStringLiteral("k"));
    Add(1007, QStringLiteral("Speed"));
    // Neither this source, marked as not persistent, nor the deleted one below may be written, so
    // a single 1007 entry is expected.
    Add(1007, QStringLiteral("Hidden"))->m_persistent = false;
    FakeDataSource* gone = Add(1007, QStringLiteral("Gone"));
    repository.DeleteDataSource(gone->GetEUID(), true);
    FakeDataSource* virtualSensor = Add(1000, QStringLiteral("Virtual"));
    virtualSensor->m_realEuid = QUuid::createUuid();

    QDomElement element = SaveRepository();
    // The selections come first and the run parameters last. Between them stand the five built-in
    // sources, three under element names of their own and two as plain DataSource entries,
    // followed by the user's sources in the order they were added.
    const QStringList expected{QStringLiteral("SelectionManager"),
                               QStringLiteral("MasterTimeMeasurement"),
                               QStringLiteral("MasterDateTimeMeasurement"),
                               QStringLiteral("DataTimerMeasurement"),
                               QStringLiteral("DataSource 1012"),
                               QStringLiteral("DataSource 1006"),
                               QStringLiteral("DataSource 100"),
                               QStringLiteral("DataSource 1007"),
                               QStringLiteral("DataSource 1000"),
                               QStringLiteral("RunParameters")};
    EXPECT_EQ(ChildNames(element), expected);
    // The last DataSource is the virtual sensor column, marked TRUE; the one before it is the
    // calculation, which carries the attribute too, but as FALSE.
    QDomElement sensor = element.lastChildElement(QStringLiteral("DataSource"));
    EXPECT_EQ(sensor.attribute(QStringLiteral("MeasurementIsVirtual")), QStringLiteral("TRUE"));
    EXPECT_EQ(sensor.previousSiblingElement().attribute(QStringLiteral("MeasurementIsVirtual")),
              QStringLiteral("FALSE"));

    // The written marks are cleared again: a second save writes the same.
    const QString first = document.toString();
    // An XML document has a single root element, so the second save starts with an empty document.
    document = QDomDocument();
    SaveRepository();
    EXPECT_EQ(document.toString(), first);
}

TEST_F(RepositoryPersistenceTest, SavedRepositoryLoadsIntoAnother)
{
    Add(100, QStringLiteral("k"));
    Add(1007, QStringLiteral("Speed"));
    // This real sensor column is saved, but the second repository has no hardware column to take
    // it, so it is absent from the loaded list.
    FakeDataSource* real = Add(1000, QStringLiteral("Position"));
    real->m_runIds = {QUuid::createUuid()};
    Add(1001, QStringLiteral("Typed"));
    const QUuid masterTime = repository.GetMasterTimeMeasurement()->GetEUID();
    QDomElement element = SaveRepository();

    ZDataRepository loaded;
    loaded.Start();
    // Both repositories report to the same log. Clearing it keeps entries from adding and starting
    // out of the checks on the load.
    kinds.log.clear();
    loaded.Load(element);
    EXPECT_EQ(Sources(loaded), (QStringList{QStringLiteral("100 k"), QStringLiteral("1007 Speed"),
                                            QStringLiteral("1001 Typed")}));
    // The second repository started with its own master time source; after loading, that source
    // goes by the saved EUID.
    EXPECT_EQ(loaded.GetMasterTimeMeasurement()->GetEUID(), masterTime);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("finish loading Typed")));
    // The loading of sources is bracketed for the independent columns.
    EXPECT_LT(kinds.log.indexOf(QStringLiteral("begin load ")),
              kinds.log.indexOf(QStringLiteral("loaded k")));
    EXPECT_GT(kinds.log.lastIndexOf(QStringLiteral("end load ")),
              kinds.log.indexOf(QStringLiteral("loaded Typed")));
}

TEST_F(RepositoryPersistenceTest, RunParametersAndSelectionsTravelInsideTheElement)
{
    // The manager is reached through Instance(), so it has to exist before the first use and stay
    // until loading is done. It is destroyed at the end so that it does not carry over into other
    // tests.
    ZDataParameterManager::CreateInstance();
    const QUuid run = QUuid::createUuid();
    ZDataParameterManager::Instance()->AddParameterSet(run);
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager::Instance().AddScope(scope);
    QDomElement element = SaveRepository();

    // Both managers would otherwise still hold the run and the scope. Emptying them first proves
    // that what is found after loading came out of the element.
    ZDataParameterManager::Instance()->ResetGroup();
    ZSelectionManager::Instance().Reset();
    ASSERT_FALSE(ZDataParameterManager::Instance()->HasParameterSet(run));
    repository.Load(element);
    EXPECT_TRUE(ZDataParameterManager::Instance()->HasParameterSet(run));
    EXPECT_TRUE(ZSelectionManager::Instance().HasScope(scope));
    ZDataParameterManager::DestroyInstance();
}

TEST_F(RepositoryPersistenceTest, SensorColumnsLoadIntoTheHardwareColumnsOrFollowTheirRealOne)
{
    // Stands for the hardware column that is already present when the document is loaded; its EUID
    // is the %1 of the XML below.
    FakeDataSource* real = Add(1000, QStringLiteral("Position"));
    real->m_runIds = {QUuid::createUuid()};
    const QString euid = real->GetEUID().toString();
    // "Saved position" has the EUID of the existing column and loads into it. "Lost" has an EUID
    // no column knows and is dropped. "Virtual" points to the existing column and is attached to
    // it, whereas "Orphan" points to the dropped one and cannot stay.
    QDomElement element = Parse(
        document,
        QStringLiteral("<DataRepository>"
                       "<DataSource DataMeasSourceType=\"1000\" EUID=\"%1\" LongName=\"Saved position\"/>"
                       "<DataSource DataMeasSourceType=\"1000\" EUID=\"%2\" LongName=\"Lost\"/>"
                       "<DataSource DataMeasSourceType=\"1000\" MeasurementIsVirtual=\"TRUE\" EUID=\"%3\" "
                       "LongName=\"Virtual\" RealEUID=\"%1\"/>"
                       "<DataSource DataMeasSourceType=\"1000\" MeasurementIsVirtual=\"TRUE\" EUID=\"%4\" "
                       "LongName=\"Orphan\" RealEUID=\"%2\"/>"
                       "<DataSource DataMeasSourceType=\"1001\" LongName=\"Typed\"/>"
                       "</DataRepository>")
            .arg(euid, QUuid::createUuid().toString(), QUuid::createUuid().toString(),
                 QUuid::createUuid().toString()));
    repository.Load(element);
    EXPECT_EQ(Sources(repository),
              (QStringList{QStringLiteral("1000 Saved position"), QStringLiteral("1000 Virtual"),
                           QStringLiteral("1001 Typed")}));
    auto* virtualSensor = static_cast<FakeDataSource*>(repository.GetSourceAt(6));
    EXPECT_EQ(virtualSensor->m_attachedTo, static_cast<ZData::ISensorMeasurement*>(real));
    // The orphan is really created during loading and then destroyed, so it must not remain in the
    // list after its real column is found missing.
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("destroyed Orphan")));
    auto* typed = static_cast<FakeDataSource*>(repository.GetSourceAt(7));
    // The typed column has no runs in the document, so loading creates them for the runs of the
    // sensor column.
    EXPECT_EQ(typed->m_runsCreatedFor, real->m_runIds);
}

TEST_F(RepositoryPersistenceTest, BadDocumentsLoadWhatCanBeLoaded)
{
    // Three elements share this EUID. The first one loaded keeps it, so "Twin" and "Typed twin"
    // are turned away, the latter although it has another type.
    const QString twin = QUuid::createUuid().toString();
    QDomElement element =
        Parse(document,
              QStringLiteral("<DataRepository>"
                             "<DataSource DataMeasSourceType=\"1002\" LongName=\"Time\"/>"
                             "<DataSource DataMeasSourceType=\"4242\" LongName=\"Unknown\"/>"
                             "<DataSource LongName=\"No type\"/>"
                             "<DataSource DataMeasSourceType=\"x\" LongName=\"Bad type\"/>"
                             "<DataSource DataMeasSourceType=\"1007\" EUID=\"%1\" LongName=\"First\"/>"
                             "<DataSource DataMeasSourceType=\"1007\" EUID=\"%1\" LongName=\"Twin\"/>"
                             "<Other/>"
                             "<DataSource DataMeasSourceType=\"1001\" EUID=\"%1\" LongName=\"Typed twin\"/>"
                             "</DataRepository>")
                  .arg(twin));
    // Types 1002 and 4242, a missing type and one that is not a number add no user source, and
    // none of them stops the loading of the elements that follow.
    repository.Load(element);
    EXPECT_EQ(Sources(repository), QStringList{QStringLiteral("1007 First")});
    EXPECT_FALSE(kinds.log.contains(QStringLiteral("finish loading Typed twin")));

    // Elements of other kinds under the calculation's EUID leave it as it is.
    QDomDocument other;
    // Loading adds to what the repository holds and does not clear it, so "First" is still there
    // to clash with these two elements.
    repository.Load(Parse(
        other, QStringLiteral("<DataRepository>"
                              "<DataSource DataMeasSourceType=\"200\" EUID=\"%1\" LongName=\"Video\"/>"
                              "<DataSource DataMeasSourceType=\"1000\" EUID=\"%1\" LongName=\"Sensor\"/>"
                              "</DataRepository>")
                   .arg(twin)));
    EXPECT_EQ(Sources(repository), QStringList{QStringLiteral("1007 First")});

    // A null element has nothing to load and must leave the sources as they are.
    repository.Load(QDomElement());
    EXPECT_EQ(Sources(repository), QStringList{QStringLiteral("1007 First")});
}

TEST_F(RepositoryPersistenceTest, PredefinedConstantsAreReplacedByTheDocumentsCopies)
{
    repository.AddConstantDefinition(7, QStringLiteral("g"), QStringLiteral("g"), ZDataValue(9.81), 0x300, 5);
    repository.AddConstantDefinition(8, QStringLiteral("c"), QStringLiteral("c"), ZDataValue(343.0), 0x301,
                                     5);
    // The definitions appear as sources after this reset, in the order in which they were defined.
    repository.ResetForNewExperiment();
    ASSERT_EQ(Sources(repository), (QStringList{QStringLiteral("100 g"), QStringLiteral("100 c")}));

    // The document holds its own copy of g, saved without a name.
    QDomElement element =
        Parse(document, QStringLiteral("<DataRepository><DataSource DataMeasSourceType=\"100\" "
                                       "EUID=\"%1\" DefinitionId=\"7\" UserDefined=\"FALSE\" "
                                       "Value=\"9.8\"/></DataRepository>")
                            .arg(QUuid::createUuid().toString()));
    repository.Load(element);
    // The replaced constant keeps its place before "c", which has no copy in the document and
    // stays as it was.
    EXPECT_EQ(Sources(repository), (QStringList{QStringLiteral("100 g"), QStringLiteral("100 c")}));
    auto* g = static_cast<FakeDataSource*>(repository.GetSourceAt(5));
    EXPECT_DOUBLE_EQ(g->m_value.GetRawValue(), 9.8);
    EXPECT_EQ(g->m_symbol, QStringLiteral("g"));
}

TEST_F(RepositoryPersistenceTest, ARepeatedColumnNeverTouchesTheSampleFilesOfTheKeptOne)
{
    ScopedStagingFolder staging;
    // A run of five samples, saved; its sample files come back as a document's.
    QDomElement run = document.createElement(QStringLiteral("DataSet"));
    QMap<QString, QByteArray> files;
    {
        ZDataSet written(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                         Numbers({0.0, 0.1, 0.2, 0.3, 0.4}), Numbers({100, 101, 102, 103, 104}), nullptr);
        written.Save(run);
        // The files are read into memory while the run exists and written back after it is gone.
        // They then belong to no living data set, just as when a document is opened.
        files = PackFolderFiles(staging.PathOf(QStringLiteral("data")));
    }
    // Also protects the loop over the files further down, which would pass without checking
    // anything if the map were empty.
    ASSERT_EQ(files.size(), 2);
    ASSERT_TRUE(UnpackFolderFiles(staging.PathOf(QStringLiteral("data")), files));

    // The same column twice: same EUID, same run, same files.
    QDomElement element = document.createElement(QStringLiteral("DataRepository"));
    const QString euid = QUuid::createUuid().toString();
    for (const char* name : {"Kept", "Repeated"}) {
        QDomElement source = document.createElement(QStringLiteral("DataSource"));
        source.setAttribute(QStringLiteral("DataMeasSourceType"), QStringLiteral("1001"));
        source.setAttribute(QStringLiteral("EUID"), euid);
        source.setAttribute(QStringLiteral("LongName"), QString::fromLatin1(name));
        // A DOM node has one parent, so appending the run itself twice would move it out of the
        // first source. The deep copy gives each source a full run that refers to the same files.
        source.appendChild(run.cloneNode(true));
        element.appendChild(source);
    }
    repository.Load(element);
    ASSERT_EQ(Sources(repository), QStringList{QStringLiteral("1001 Kept")});
    // The repeat has to be refused before its contents are loaded. Otherwise a second data set
    // would hold the same files, and discarding it could take them away from the kept one.
    EXPECT_FALSE(kinds.log.contains(QStringLiteral("loaded Repeated")));
    for (const QString& name : files.keys())
        EXPECT_TRUE(QFileInfo::exists(staging.PathOf(QStringLiteral("data/") + name))) << name.toStdString();

    // The kept run grows past the room its files had and still reads its samples.
    auto* kept = static_cast<FakeDataSource*>(repository.GetSourceAt(5));
    ASSERT_EQ(kept->m_dataSets.size(), 1u);
    ZDataSet& loaded = *kept->m_dataSets.front();
    ASSERT_EQ(loaded.GetFullDataCount(), 5u);
    // Samples 5 to 1499 are added with time i/10 and value 100 + i, continuing the pattern of the
    // five saved ones.
    for (int i = 5; i < 1500; ++i)
        ASSERT_EQ(loaded.AppendData(ZDataValue(i / 10.0), ZDataValue(100.0 + i)), ZData::DataError::NoError);
    // Indexes 0 and 4 come from the files, with values 100 and 104, and 1499 is the last one
    // appended, with 1599. Together they show that growing lost neither the old samples nor the
    // new ones.
    for (uint32_t i : {0u, 4u, 1499u}) {
        ZDataValue value;
        ASSERT_EQ(loaded.GetFullDataAtIndex(i, value), ZData::DataError::NoError);
        EXPECT_EQ(value.GetRawValue(), 100.0 + i) << i;
    }
}
