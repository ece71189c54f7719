/*
 * Checks the run parameter store: its definitions, its parameter sets, the lookup from run number
 * to set, the change events and the XML form. A set counts as a run once its RunNumber value is
 * written, and calls that take a run number then work on that set. The fixture creates a new
 * singleton for each test and keeps a pointer to it. The document tests pass an element to Load,
 * then check the lookups or save into a second document and compare.
 */
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace Ids = ZData::RunParameterIds;

namespace {

// The set id under which the default document must hold its automatic run.
const QUuid kAutoSet{QStringLiteral("{dda94ba9-0a86-441f-bf48-b4db4dbf23e8}")};
const QUuid kRunSet{QStringLiteral("{00000000-0000-0000-0000-000000000001}")};

// Records what the manager's events carry so that a test can compare whole lists afterwards. The
// lists runNumbers and values grow together, so the same index in both belongs to the same change.
struct ParameterListener : ZEventHandlerHost
{
    void OnValueChanged(ZData::IDataParameterControl&, ZData::ZDataParameterValueChangedEventArgs& args)
    {
        runNumbers.append(args.GetRunNumber());
        values.append(args.GetNewValue());
    }
    void OnAdded(ZData::IDataParameterControl&, ZData::ZDataGroupParameterEventArgs& args)
    {
        added.append(args.GetParameterId());
    }
    QList<uint32_t> runNumbers;
    QVariantList values;
    QList<QUuid> added;
};

class ParameterManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataParameterManager::CreateInstance();
        manager = ZDataParameterManager::Instance();
        // A fatal failure in SetUp makes gtest skip the test body, so tests can use the manager
        // without a null check.
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { ZDataParameterManager::DestroyInstance(); }

    // Adding a set gives it no number; the forced write of RunNumber makes it a run. The number
    // must be free, since a duplicate is refused. A failed ASSERT_EQ leaves only this helper, and
    // the calling test goes on.
    void AddRun(const QUuid& setId, uint32_t runNumber)
    {
        manager->AddParameterSet(setId);
        ASSERT_EQ(manager->SetParameterValue(setId, Ids::RunNumber, runNumber, true), ZData::ParameterDone);
    }

    // Points at the singleton without owning it. A test that destroys and recreates the instance
    // must assign it again.
    ZDataParameterManager* manager = nullptr;
};

TEST_F(ParameterManagerTest, StartsWithTheSevenBuiltInDefinitionsAndNoRuns)
{
    ZDataParameterManager::CreateInstance(); // a second call keeps the manager
    EXPECT_EQ(ZDataParameterManager::Instance(), manager);
    const QList<ZParameterGroup::Definition> definitions = manager->GetGroup()->GetDefinitions();
    ASSERT_EQ(definitions.size(), 7);
    EXPECT_EQ(definitions.first().id, Ids::RecordingStartTime);
    EXPECT_EQ(definitions.first().name, QStringLiteral("!Recording Start!"));
    EXPECT_EQ(manager->GetParameterSetCount(), 0);
    EXPECT_TRUE(manager->GetRunNumbers().isEmpty());
    EXPECT_FALSE(manager->RunNumberExists(1));
}

TEST_F(ParameterManagerTest, ValueSettersAnswerTheirResultCodes)
{
    AddRun(kRunSet, 3);
    // Never defined. A write by run number answers ParameterProtected for it, the same code as for
    // a parameter that is defined but protected.
    const QUuid undefined{QStringLiteral("{ffffffff-0000-0000-0000-000000000002}")};
    const QUuid locked{QStringLiteral("{ffffffff-0000-0000-0000-000000000001}")};
    ASSERT_EQ(manager->AddParameterDefinition(locked, QStringLiteral("Locked"), ZData::ParameterIsProtected),
              ZData::ParameterDone);
    // The refused call passes attributes 0, yet the cases below still find the parameter
    // protected, so the first definition stands.
    EXPECT_EQ(manager->AddParameterDefinition(locked, QStringLiteral("Again"), 0),
              ZData::ParameterDefinitionExists);

    struct Case
    {
        const char* what;
        qint32 result;
        qint32 expected;
    };
    // The calls run while the array is being filled, from top to bottom, so every write is done
    // before the loop compares the codes. The order counts for the locked parameter: two writes of
    // 1 are refused before the forced write of 2.
    const Case cases[] = {
        {"run without a set", manager->SetRunParameterValue(9, Ids::RunName, QStringLiteral("x")),
         ZData::ParameterNoSuchSet},
        {"undefined parameter by run", manager->SetRunParameterValue(3, undefined, 1),
         ZData::ParameterProtected},
        {"protected parameter by run", manager->SetRunParameterValue(3, locked, 1),
         ZData::ParameterProtected},
        {"protected parameter unforced", manager->SetParameterValue(kRunSet, locked, 1, false),
         ZData::ParameterProtected},
        {"protected parameter forced", manager->SetParameterValue(kRunSet, locked, 2, true),
         ZData::ParameterDone},
        {"name by run", manager->SetRunParameterValue(3, Ids::RunName, QStringLiteral("Walk")),
         ZData::ParameterDone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    QVariant value;
    // Protection does not stop reading. The value is 2, from the forced write, and not 1 from the
    // refused ones.
    EXPECT_EQ(manager->GetRunParameterValue(value, 3, locked), ZData::ParameterDone);
    EXPECT_EQ(value, QVariant(2));
    EXPECT_EQ(manager->GetRunParameterValue(value, 3, Ids::RunName), ZData::ParameterDone);
    EXPECT_EQ(value, QVariant(QStringLiteral("Walk")));
    EXPECT_EQ(manager->GetRunParameterValue(value, 4, Ids::RunName), ZData::ParameterNoSuchSet);
}

TEST_F(ParameterManagerTest, RunNumberLookupsFollowSetsAndTheirRemoval)
{
    AddRun(kRunSet, 3);
    const QUuid second = QUuid::createUuid();
    AddRun(second, 1);
    manager->AddParameterSet(QUuid::createUuid()); // a set without run number
    // Number 3 belongs to kRunSet, so the second set is refused it and keeps 1. The null value
    // below is refused as well.
    EXPECT_EQ(manager->SetParameterValue(second, Ids::RunNumber, 3u, true),
              ZData::ParameterDuplicateRunNumber);
    EXPECT_EQ(manager->SetParameterValue(second, Ids::RunNumber, QVariant(), true),
              ZData::ParameterNullRunNumber);

    // In ascending order, although run 3 was added first. The set without a number is missing here
    // but is counted among the three sets below.
    EXPECT_EQ(manager->GetRunNumbers(), (QVector<uint32_t>{1, 3}));
    EXPECT_EQ(manager->GetParameterSetId(3), kRunSet);
    EXPECT_EQ(manager->GetRunNumber(kRunSet), 3u);
    // An unknown set answers 0.
    EXPECT_EQ(manager->GetRunNumber(QUuid::createUuid()), 0u);
    EXPECT_EQ(manager->GetParameterSetCount(), 3);

    // Passing true keeps the removed set for RecoverParameterSet. Until then neither its number
    // nor its id is found; afterwards the number works again, for FindRuns too.
    manager->RemoveParameterSet(kRunSet, true);
    EXPECT_FALSE(manager->RunNumberExists(3));
    EXPECT_FALSE(manager->HasParameterSet(kRunSet));
    manager->RecoverParameterSet(kRunSet);
    EXPECT_TRUE(manager->RunNumberExists(3));
    EXPECT_EQ(manager->FindRuns({{Ids::RunNumber, 3u}}), (QList<uint32_t>{3}));

    // A reset drops the sets but leaves the seven built-in definitions in place.
    manager->ResetGroup();
    EXPECT_EQ(manager->GetParameterSetCount(), 0);
    EXPECT_EQ(manager->GetGroup()->GetDefinitions().size(), 7);
}

TEST_F(ParameterManagerTest, ChangesAreRaisedWithTheRunNumberOnlyWhenSomeoneListens)
{
    AddRun(kRunSet, 5);
    ParameterListener listener;
    // Attached after AddRun, so the first write of run number 5 is not recorded.
    manager->ParameterValueChanged.AddHandler(MakeDelegate(&listener, &ParameterListener::OnValueChanged));
    manager->GroupParameterAdded.AddHandler(MakeDelegate(&listener, &ParameterListener::OnAdded));

    manager->SetRunParameterValue(5, Ids::RunName, QStringLiteral("Ramp"));
    manager->SetRunParameterValue(5, Ids::RunName, QStringLiteral("Ramp")); // unchanged: no event
    manager->SetParameterValue(kRunSet, Ids::RunNumber, 6u, true);
    const QUuid extra = QUuid::createUuid();
    manager->AddParameterDefinition(extra, QStringLiteral("Extra"), 0);

    // Two events for three writes: 5 for the new name, then 6 for the new number. A change of the
    // run number itself is raised with the new number.
    EXPECT_EQ(listener.runNumbers, (QList<uint32_t>{5, 6}));
    EXPECT_EQ(listener.values.first(), QVariant(QStringLiteral("Ramp")));
    EXPECT_EQ(listener.added, (QList<QUuid>{extra}));

    manager->ParameterValueChanged.RemoveAllHandlers();
    // The write must be stored even with no handler attached. The set is reached by its new number
    // 6, and the listener keeps its two entries.
    EXPECT_EQ(manager->SetRunParameterValue(6, Ids::RunName, QStringLiteral("Quiet")), ZData::ParameterDone);
    EXPECT_EQ(listener.runNumbers.size(), 2);
    QVariant value;
    manager->GetRunParameterValue(value, 6, Ids::RunName);
    EXPECT_EQ(value.toString(), QStringLiteral("Quiet"));
}

TEST_F(ParameterManagerTest, ParameterNamesChangeOnlyForBuiltInParameters)
{
    manager->SetParameterName(Ids::RunName, QStringLiteral("Name"));
    const QUuid other = QUuid::createUuid();
    // This id has no definition, and naming it does not create one, so its name reads back empty.
    manager->SetParameterName(other, QStringLiteral("Other"));
    EXPECT_EQ(manager->GetParameterName(Ids::RunName), QStringLiteral("Name"));
    EXPECT_TRUE(manager->GetParameterName(other).isEmpty());
}

// An element as text with its attributes in name order, so two documents can
// be compared whatever order the XML library keeps attributes in.
QString Canonical(const QDomElement& element)
{
    // Sorting makes the order of attributes irrelevant: y=2 before x=1 gives the same text as x=1
    // before y=2.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + QStringLiteral("=") + map.item(i).nodeValue();
    attributes.sort();
    QString text =
        QStringLiteral("<") + element.tagName() + QStringLiteral(" ") + attributes.join(QLatin1Char(' '));
    // Only child elements are followed, so text and comments between them do not count, but the
    // order of the elements does.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        text += Canonical(child);
    return text + QStringLiteral(">");
}

// Answers a null document if the file can't be opened, which the caller has to check. The
// directory macro must expand to a string literal, as it is joined to the next literal at compile
// time.
QDomDocument ReadFixture(const QString& name)
{
    QFile file(QStringLiteral(KINETRA_FIXTURES_DIR "/DataStore/") + name);
    QDomDocument document;
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    return document;
}

TEST_F(ParameterManagerTest, DefaultDocumentLoadsItsAutoRunAndRoundTrips)
{
    const QDomDocument fixture = ReadFixture(QStringLiteral("DefaultRunParameters.xml"));
    ASSERT_FALSE(fixture.isNull());
    manager->Load(fixture.documentElement());

    // This number fits an unsigned 32-bit integer but not a signed one, so it must stay unsigned
    // on its way through loading and lookup.
    EXPECT_EQ(manager->GetRunNumbers(), (QVector<uint32_t>{4294967294u}));
    EXPECT_EQ(manager->GetParameterSetId(4294967294u), kAutoSet);
    QVariant value;
    manager->GetRunParameterValue(value, 4294967294u, Ids::RunName);
    EXPECT_EQ(value.toString(), QStringLiteral("Auto"));
    manager->GetRunParameterValue(value, 4294967294u, Ids::SamplingMode);
    EXPECT_EQ(value.toInt(), 1);
    manager->GetRunParameterValue(value, 4294967294u, Ids::RunStartTime);
    // The automatic run has no valid start time.
    EXPECT_FALSE(value.toDateTime().isValid());
    EXPECT_TRUE(manager->GetGroup()->IsProtected(Ids::RunStopTime));
    // Protection comes into force with the loaded document, so a write by run number, which can't
    // be forced, is refused.
    EXPECT_EQ(manager->SetRunParameterValue(4294967294u, Ids::SamplingMode, 2), ZData::ParameterProtected);
    EXPECT_EQ(manager->GetGroup()->FindDefinition(Ids::SampleRates)->name, QStringLiteral("Rates"));

    QDomDocument saved;
    QDomElement node = saved.createElement(QStringLiteral("RunParameters"));
    saved.appendChild(node);
    manager->Save(node);
    // Save adds a single child, the group element, to the node it is given.
    EXPECT_EQ(node.childNodes().count(), 1);
    EXPECT_EQ(Canonical(node), Canonical(fixture.documentElement()));
}

// Games made from a renumbered default document define each built-in
// parameter twice: the copy under another id goes when they are read, with
// its values; the built-in itself and parameters of other names stay.
TEST_F(ParameterManagerTest, ACopyOfABuiltInParameterUnderAnotherIdIsDroppedOnLoad)
{
    const QUuid copy{QStringLiteral("{6b1e7a00-0d0c-4001-8000-000000000002}")};
    const QUuid custom{QStringLiteral("{6b1e7a00-0d0c-4001-8000-0000000000aa}")};
    QDomDocument document;
    // The document defines RunNumber, a copy with the same name under another id, and a parameter
    // named Number without the marks. The set holds 3 under the real id and 9 under the copy.
    ASSERT_TRUE(document.setContent(
        QStringLiteral(
            "<RunParameters><RunParameterGroup>"
            "<RunParameterDefinition RunParameterAttributes=\"0\" RunParameterID=\"%1\" "
            "RunParameterName=\"!Number!\"/>"
            "<RunParameterDefinition RunParameterAttributes=\"0\" RunParameterID=\"%2\" "
            "RunParameterName=\"!Number!\"/>"
            "<RunParameterDefinition RunParameterAttributes=\"0\" RunParameterID=\"%3\" "
            "RunParameterName=\"Number\"/>"
            "<RunParameterSet RunParameterID=\"%4\">"
            "<ParameterValue ID=\"%1\" RunNumber=\"3\"/><ParameterValue ID=\"%2\" RunNumber=\"9\"/>"
            "</RunParameterSet></RunParameterGroup></RunParameters>")
            .arg(Ids::RunNumber.toString(), copy.toString(), custom.toString(), kRunSet.toString())));
    manager->Load(document.documentElement());

    const ZParameterGroup& group = *manager->GetGroup();
    EXPECT_EQ(group.FindDefinition(copy), nullptr);
    ASSERT_NE(group.FindDefinition(custom), nullptr);
    ASSERT_NE(group.FindDefinition(Ids::RunNumber), nullptr);
    // Seven built-in definitions plus the custom one. The document lists just one of the
    // built-ins; the other six are there all the same.
    EXPECT_EQ(group.GetDefinitions().size(), 8);
    // The 3 stored under the built-in id counts; the 9 went with the copy.
    EXPECT_EQ(manager->GetRunNumbers(), (QVector<uint32_t>{3u}));

    QDomDocument saved;
    QDomElement node = saved.createElement(QStringLiteral("RunParameters"));
    saved.appendChild(node);
    manager->Save(node);
    EXPECT_EQ(saved.elementsByTagName(QStringLiteral("RunParameterDefinition")).size(), 8);
    // Searching the whole text covers the values as well as the definitions.
    EXPECT_FALSE(saved.toString().contains(copy.toString()));
}

// A built-in parameter that a document names like another built-in one is
// still that parameter, however its id is written: it stays defined, so
// that saving, opening and saving again gives the same group.
TEST_F(ParameterManagerTest, ABuiltInParameterUnderAnotherBuiltInsNameStaysThroughSaveAndOpen)
{
    // Each row gives one built-in parameter the name of another. Two ids are written without
    // braces and one with them, and both forms must lead to the same parameter.
    struct Case
    {
        const char* id;
        const char* name;
        QUuid builtIn;
    } cases[] = {{"6146dbbd-4655-4ef2-8e97-41077f540fc8}", "!Start Time!", Ids::RunName},
                 {"{6146dbbd-4655-4ef2-8e97-41077f540fc8}", "!Number!", Ids::RunName},
                 {"220b6554-b900-48d4-af7c-c26c715b1d8a", "!Name!", Ids::RunNumber}};
    for (const Case& c : cases) {
        // Each case needs a new manager, or the names loaded by one would carry over into the
        // next.
        ZDataParameterManager::DestroyInstance();
        ZDataParameterManager::CreateInstance();
        manager = ZDataParameterManager::Instance();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            QStringLiteral("<DataRepository><RunParameterGroup><RunParameterDefinition "
                           "RunParameterName=\"%1\" RunParameterID=\"%2\"/></RunParameterGroup>"
                           "</DataRepository>")
                .arg(QLatin1String(c.name), QLatin1String(c.id))));
        // The group sits under a DataRepository element here and under RunParameters in other
        // tests; Load accepts either as the parent.
        manager->Load(document.documentElement());
        const ZParameterGroup::Definition* definition = manager->GetGroup()->FindDefinition(c.builtIn);
        ASSERT_NE(definition, nullptr) << c.id;
        // The name from the document is kept although it belongs to another built-in, and the
        // count stays at seven.
        EXPECT_EQ(definition->name, QLatin1String(c.name));
        EXPECT_EQ(manager->GetGroup()->GetDefinitions().size(), 7) << c.id;

        QString texts[2];
        // The first text is saved by the manager that read the case's document, the second by a
        // new manager that read the first text's elements. Equal texts mean that saving and
        // opening change nothing more.
        for (QString& text : texts) {
            QDomDocument saved;
            QDomElement root = saved.createElement(QStringLiteral("DataRepository"));
            saved.appendChild(root);
            manager->Save(root);
            text = saved.toString();
            ZDataParameterManager::DestroyInstance();
            ZDataParameterManager::CreateInstance();
            manager = ZDataParameterManager::Instance();
            manager->Load(root);
        }
        EXPECT_EQ(texts[0], texts[1]) << c.id;
        EXPECT_EQ(manager->GetGroup()->GetDefinitions().size(), 7) << c.id;
    }
}

TEST_F(ParameterManagerTest, LoadingWithoutGroupElementKeepsTheRuns)
{
    AddRun(kRunSet, 2);
    QDomDocument document;
    document.appendChild(document.createElement(QStringLiteral("RunParameters")));
    // An element without a group inside leaves the present sets alone instead of clearing them.
    manager->Load(document.documentElement());
    EXPECT_TRUE(manager->RunNumberExists(2));
}

} // namespace
