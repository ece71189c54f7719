/*
 * Checks how a data source raises its events, builds its display name, keeps its accuracy values,
 * and saves to and loads from a DOM element, and how relationships follow sources through a
 * repository. The event tests attach a SourceEventLog to a source and compare its text lines, so
 * both wording and order count. Loading tests feed either an element written by SaveOf or a
 * hand-made one from Element, which can carry values Save would not write. The repository and the
 * locale settings are shared by the whole process, so the fixture destroys the one and the test
 * that changes the other restores it.
 */
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QSet>
#include <cmath>
#include <functional>

namespace {

QDomElement SaveOf(ZData::IDataSource& source, QDomDocument& document)
{
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    source.Save(element);
    return element;
}

// The attribute map promises no order, so the names go into a set. Comparing it with an expected
// set shows a missing attribute as well as a surplus one.
QSet<QString> AttributeNames(const QDomElement& element)
{
    QSet<QString> names;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        names.insert(attributes.item(i).nodeName());
    return names;
}

// The element of a source's document with the given attributes.
QDomElement Element(QDomDocument& document, const QList<QPair<QString, QString>>& attributes)
{
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    for (const auto& attribute : attributes)
        element.setAttribute(attribute.first, attribute.second);
    document.appendChild(element);
    return element;
}

} // namespace

TEST(DataSourceTest, SettersRaiseOnlyWhenTheValueChangesWithTheInterfaceAsSender)
{
    // One setter call paired with the single log line it must cause; the text before the arrow is
    // the value a new source starts with, such as unit -1 or convention 2.
    struct Case
    {
        const char* what;
        std::function<void(TestSourceKind&)> set;
        QString line;
    };
    const QList<Case> cases{
        {"long name", [](TestSourceKind& s) { s.SetLongName(QStringLiteral("Speed")); }, "name 2 ->Speed"},
        {"short name", [](TestSourceKind& s) { s.SetShortName(QStringLiteral("v")); }, "name 1 ->v"},
        {"symbol name", [](TestSourceKind& s) { s.SetSymbolName(QStringLiteral("v")); }, "name 3 ->v"},
        {"visibility", [](TestSourceKind& s) { s.SetVisible(false); }, "visible 1->0"},
        {"naming convention", [](TestSourceKind& s) { s.SetNamingConvention(3); }, "convention new 3 old 2"},
        {"show units", [](TestSourceKind& s) { s.SetShowUnits(false); }, "show units 0"},
        {"show symbol", [](TestSourceKind& s) { s.SetShowMeasurementSymbol(true); }, "show symbol 1"},
        {"default unit", [](TestSourceKind& s) { s.SetDefaultUnit(1280); }, "unit -1->1280 flag 0"},
        {"accuracy type", [](TestSourceKind& s) { s.SetAccuracyType(2); }, "error"},
        {"default accuracy", [](TestSourceKind& s) { s.SetDefaultAccuracy(0.25); }, "error"},
        {"number format",
         [](TestSourceKind& s) {
             ZNumberFormatter format;
             format.SetFixedDecimals(5);
             s.SetNumberFormatter(format);
         },
         "format digits 2->5"},
    };
    for (const Case& c : cases) {
        // A new source for each case keeps the old values in the expected lines at their defaults.
        // The log is declared after it, so it is destroyed first and never outlives the source
        // here.
        TestSourceKind source;
        SourceEventLog log(source);
        c.set(source);
        c.set(source); // the same value again raises nothing
        EXPECT_EQ(log.lines, QStringList{c.line}) << c.what;
        EXPECT_EQ(log.foreignSenders, 0) << c.what;
    }
}

TEST(DataSourceTest, CustomUnitRaisesBaseThenShownUnitOnceAndAnOrdinaryUnitEndsIt)
{
    // Starts from an ordinary unit, 1280, so the lines below can show the move to 32768 (0x8000),
    // the id a custom unit has, and away from it again.
    TestSourceKind source;
    source.SetGenericTypeAndUnit(5, 1280, true, false, 0);
    SourceEventLog log(source);

    source.SetCustomUnitString(QStringLiteral("m/s"), 7);
    // The same string and flag again must add no lines, so the log still holds just the one pair
    // from the first call. The 7 is passed through to both lines as their flag.
    source.SetCustomUnitString(QStringLiteral("m/s"), 7);
    EXPECT_EQ(log.lines, (QStringList{"base unit 1280->32768 flag 7", "unit 1280->32768 flag 7"}));
    EXPECT_EQ(source.GetUnitName(), QStringLiteral("m/s"));
    ZData::IDataSource::UnitList units;
    source.GetAvailableUnits(units);
    // While a custom unit is set it is the only one offered; the ordinary units are not listed
    // beside it.
    EXPECT_EQ(units, (ZData::IDataSource::UnitList{{0x8000, QStringLiteral("m/s")}}));

    log.lines.clear();
    // Setting an ordinary unit moves the base unit along with the shown one and drops the custom
    // string. Without that, the base would stay at 32768 with no string to name it.
    source.SetDefaultUnit(1281);
    EXPECT_EQ(log.lines, (QStringList{"base unit 32768->1281 flag 0", "unit 32768->1281 flag 0"}));
    EXPECT_FALSE(source.HasCustomUnitString());
    EXPECT_EQ(source.GetBaseUnit(), 1281);

    // A kind that takes no custom unit refuses it silently.
    TestSourceKind fixed;
    fixed.canSetCustomUnit = false;
    fixed.SetCustomUnitString(QStringLiteral("m/s"), 0);
    EXPECT_FALSE(fixed.HasCustomUnitString());
}

TEST(DataSourceTest, DisplayNameFollowsTheConventionAndJoinsTheSymbolOnRequest)
{
    TestSourceKind source;
    source.SetLongName(QStringLiteral("Velocity"));
    source.SetShortName(QStringLiteral("Vel"));
    source.SetMeasurementName(QStringLiteral("Speed"));
    source.SetGenericTypeAndUnit(ZDataSource::CustomGenericType, -1, true, false, 0);
    source.SetCustomGenericTypeString(QStringLiteral("Rapidity"));
    // A source with a long name but no symbol, for the case where a symbol is asked for and there
    // is none to join.
    TestSourceKind bare;
    bare.SetLongName(QStringLiteral("Velocity"));
    source.SetSymbolName(QStringLiteral("v"));
    struct Case
    {
        TestSourceKind* source;
        int convention;
        int flags;
        QString expected;
    };
    // Conventions 1 to 4 pick the short, long, symbol and measurement name; 0 and the unknown 9
    // both give the generic type's text. Flag 0x08 joins the symbol in brackets, so convention 2
    // gives "Velocity (v)". It adds nothing when the name is the symbol itself, and leaves no
    // empty brackets when the source has no symbol.
    const Case cases[] = {
        {&source, 3, 0x08, "v"},
        {&source, 2, 0, "Velocity"},
        {&source, 1, 0, "Vel"},
        {&source, 4, 0, "Speed"},
        {&source, 0, 0, "Rapidity"},
        {&source, 9, 0, "Rapidity"},
        {&source, 2, 0x08, "Velocity (v)"},
        {&bare, 2, 0x08, "Velocity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.source->GetDisplayName(c.convention, c.flags), c.expected) << c.convention << c.flags;
}

TEST(DataSourceTest, AccuracyKeepsOneValuePerTypeAndAConstantRaisesNothing)
{
    TestSourceKind source;
    SourceEventLog log(source);
    // The value is stored under type 1. Reading with the unknown type 7 gives the same 0.5, while
    // type 0 gives the default accuracy instead.
    source.SetMinAccuracy(0.5, 1);
    EXPECT_EQ(source.GetMinAccuracy(1), 0.5);
    EXPECT_EQ(source.GetMinAccuracy(7), 0.5);
    EXPECT_EQ(source.GetMinAccuracy(0), source.GetDefaultAccuracy());
    // For the maximum, type 0 reads what was stored under type 2, and type 1 stays at 0.0 because
    // each type has its own slot. The two setter calls in this part account for the two "error"
    // lines; reading raises nothing.
    source.SetMaxAccuracy(2.0, 2);
    EXPECT_EQ(source.GetMaxAccuracy(2), 2.0);
    EXPECT_EQ(source.GetMaxAccuracy(0), 2.0);
    EXPECT_EQ(source.GetMaxAccuracy(1), 0.0);
    EXPECT_EQ(log.lines, (QStringList{"error", "error"}));

    // Type 100 is the constant of the test's name: the same kind of accuracy changes that log
    // "error" on an ordinary source must leave its log empty.
    TestSourceKind constant(100);
    SourceEventLog constantLog(constant);
    constant.SetMinAccuracy(0.5, 1);
    constant.SetAccuracyType(3);
    EXPECT_TRUE(constantLog.lines.isEmpty());
}

TEST(DataSourceTest, SaveWritesEveryAttributeAndAFormatterBeforeTheRelationships)
{
    TestSourceKind source(1007);
    source.SetLongName(QStringLiteral("Velocity"));
    source.SetSymbolName(QStringLiteral("v"));
    source.SetGenericTypeAndUnit(ZDataSource::CustomGenericType, 1280, true, false, 0);
    source.SetCustomGenericTypeString(QStringLiteral("Rapidity"));
    // Replaces the base unit 1280 set above, which is why BaseUnit is expected as 32768 in the
    // saved element.
    source.SetCustomUnitString(QStringLiteral("m/s"), 0);
    source.SetPreferredColor(0xFF112233u);
    source.SetUsePreferredColor(true);
    // The related id belongs to no existing source. The relationship is still saved, and read back
    // below, by its id alone.
    source.AddRelationship(2, 1007, QUuid::createUuid());

    QDomDocument document;
    const QDomElement element = SaveOf(source, document);
    // The complete list, compared for equality: an attribute added to or dropped from Save has to
    // be changed here too.
    const QSet<QString> expected{"MeasurementName",
                                 "LongName",
                                 "ShortName",
                                 "SymbolName",
                                 "ShowMeasurementSymbol",
                                 "BaseUnit",
                                 "DefaultUnit",
                                 "NamingConvention",
                                 "EUID",
                                 "GenericType",
                                 "CustomGenMeasTypeString",
                                 "Visible",
                                 "CustomUnitString",
                                 "ShowUnits",
                                 "DefaultMinimumDisplayValue",
                                 "DefaultMaximumDisplayValue",
                                 "DefaultAccuracy",
                                 "UsePreferredColor",
                                 "PreferredColor",
                                 "AccuracyType",
                                 "MinAccuracy",
                                 "MaxAccuracy"};
    EXPECT_EQ(AttributeNames(element), expected);
    // The colour is written as an unsigned decimal number: 0xFF112233 is 4278190080 + 1122867 =
    // 4279312947. Written as a signed 32-bit value it would come out negative.
    EXPECT_EQ(element.attribute(QStringLiteral("PreferredColor")), QStringLiteral("4279312947"));
    EXPECT_EQ(element.attribute(QStringLiteral("BaseUnit")), QStringLiteral("32768"));
    EXPECT_EQ(element.firstChildElement().tagName(), QStringLiteral("DataSourceNumberFormatter"));
    EXPECT_EQ(element.lastChildElement().tagName(), QStringLiteral("DataSourceRelationship"));

    // Built with a null id, so an EUID equal to the source's can only have come from the element.
    TestSourceKind loaded(1007, QUuid());
    loaded.Load(element);
    EXPECT_EQ(loaded.GetEUID(), source.GetEUID());
    EXPECT_EQ(loaded.GetLongName(), QStringLiteral("Velocity"));
    EXPECT_EQ(loaded.GetCustomGenericTypeString(), QStringLiteral("Rapidity"));
    EXPECT_EQ(loaded.GetUnitName(), QStringLiteral("m/s"));
    EXPECT_EQ(loaded.GetDefaultUnit(), 0x8000);
    EXPECT_EQ(loaded.GetPreferredColor(), 0xFF112233u);
    EXPECT_TRUE(loaded.GetUsePreferredColor());
    EXPECT_EQ(loaded.GetRelationshipIDsByType(2, false), source.GetRelationshipIDsByType(2, false));
}

TEST(DataSourceTest, TokenAccuracySavesTheTwoColumnsAndLoadsThemAsTokens)
{
    TestSourceKind source;
    const QUuid low = QUuid::createUuid();
    const QUuid high = QUuid::createUuid();
    // With accuracy type 3 the limits are columns rather than numbers, so MinAccuracy and
    // MaxAccuracy hold the EUIDs of the two tokens.
    source.SetAccuracyType(3);
    source.SetMinAccuracyToken(ZDataToken(low, QUuid::createUuid(), 1007, 5));
    source.SetMaxAccuracyToken(ZDataToken(high, QUuid(), 1007, 5));
    QDomDocument document;
    const QDomElement element = SaveOf(source, document);
    EXPECT_EQ(QUuid(element.attribute(QStringLiteral("MinAccuracy"))), low);
    EXPECT_EQ(QUuid(element.attribute(QStringLiteral("MaxAccuracy"))), high);

    TestSourceKind loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetAccuracyType(), 3);
    // Only the EUID survives the round trip. The token was built with a data set id and a source
    // type of 1007, yet it comes back with a null data set, source type 0 and unit type -1.
    const ZDataToken token = loaded.GetMinAccuracyToken();
    EXPECT_EQ(token.GetEUID(), low);
    EXPECT_TRUE(token.GetDataSetID().isNull());
    EXPECT_EQ(token.GetSourceType(), 0);
    EXPECT_EQ(token.GetUnitType(), -1);
    EXPECT_EQ(loaded.GetMaxAccuracyToken().GetEUID(), high);
}

TEST(DataSourceTest, LoadMapsRetiredTypesAndSurvivesGarbledAttributes)
{
    struct Case
    {
        const char* what;
        QList<QPair<QString, QString>> attributes;
        int genericType;
        QString customType;
    };
    // Type 71 is read as its replacement, 34. A type that is no number and one that is absent both
    // end as 0, and the custom text is filled only in the case that supplies it with type 1000.
    const Case cases[] = {
        {"retired type", {{"GenericType", "71"}}, 34, ""},
        {"custom type", {{"GenericType", "1000"}, {"CustomGenMeasTypeString", "Rapidity"}}, 1000, "Rapidity"},
        {"garbled type", {{"GenericType", "seven"}}, 0, ""},
        {"absent type", {}, 0, ""},
    };
    for (const Case& c : cases) {
        TestSourceKind source;
        const QUuid euid = source.GetEUID();
        QDomDocument document;
        source.Load(Element(document, c.attributes));
        EXPECT_EQ(source.GetGenericType(), c.genericType) << c.what;
        EXPECT_EQ(source.GetCustomGenericTypeString(), c.customType) << c.what;
        // An element without an EUID gives none.
        EXPECT_TRUE(source.GetEUID().isNull()) << c.what;
        (void)euid;
    }
    // A source saved without an id writes the null id; it reads back null.
    for (const char* nullText : {"{00000000-0000-0000-0000-000000000000}", "00000000-0000-0000-0000-000000000000"}) {
        TestSourceKind source;
        QDomDocument document;
        source.Load(Element(document, {{"EUID", nullText}}));
        EXPECT_TRUE(source.GetEUID().isNull()) << nullText;
    }

    // Garbled values leave what they would set at its fallback; a garbled
    // EUID keeps the source's own, a garbled relationship id is skipped.
    TestSourceKind source;
    const QUuid euid = source.GetEUID();
    // Set beforehand so the check for NoColor proves that an unreadable colour overwrites the old
    // one instead of leaving it in place.
    source.SetPreferredColor(0x01020304u);
    QDomDocument document;
    // Readable values stand among the garbled ones: "12.5" and "0.25" must still arrive, so one
    // bad attribute may not stop the rest from loading.
    QDomElement element = Element(document, {{"EUID", "{not-an-id}"},
                                             {"DefaultUnit", "m/s"},
                                             {"DefaultMinimumDisplayValue", "low"},
                                             {"DefaultMaximumDisplayValue", "12.5"},
                                             {"PreferredColor", "red"},
                                             {"AccuracyType", "1"},
                                             {"MinAccuracy", "x"},
                                             {"MaxAccuracy", "0.25"}});
    // The unreadable relationship comes first, so the good one after it is found only if loading
    // goes on past the bad entry.
    QDomElement bad = CreateChildElement(element, QStringLiteral("DataSourceRelationship"));
    bad.setAttribute(QStringLiteral("RelationshipDataSourceID"), QStringLiteral("garbage"));
    QDomElement good = CreateChildElement(element, QStringLiteral("DataSourceRelationship"));
    const QUuid related = QUuid::createUuid();
    good.setAttribute(QStringLiteral("RelationshipDataSourceID"), related.toString());
    source.Load(element);
    EXPECT_EQ(source.GetEUID(), euid);
    // The fallback for a unit that cannot be read is 0, not the -1 a new source starts with.
    EXPECT_EQ(source.GetDefaultUnit(), 0);
    EXPECT_EQ(source.GetDefaultMinimumDisplayValue(), 0.0);
    EXPECT_EQ(source.GetDefaultMaximumDisplayValue(), 12.5);
    EXPECT_EQ(source.GetPreferredColor(), ZDataSource::NoColor);
    EXPECT_EQ(source.GetMinAccuracy(1), 0.0);
    EXPECT_EQ(source.GetMaxAccuracy(1), 0.25);
    EXPECT_EQ(source.GetRelationshipIDsByType(-1, false), QList<QUuid>{related});
}

TEST(DataSourceTest, StoredNamesLoadUnlessTheBuiltInDocumentIsRead)
{
    struct Case
    {
        int32_t type;
        bool readStored;
        bool nameSource;
        bool storedWanted;
        bool loadsNames;
    };
    // With stored names switched off, type 1007 still loads them, while 1002 and 100 keep the
    // localised name. Type 1000 loads them only when both source answers are true; either one
    // alone is not enough.
    const Case cases[] = {
        {1007, true, false, false, true},   {1007, false, false, false, true},
        {1002, false, false, false, false}, {100, false, false, false, false},
        {1000, false, true, true, true},    {1000, false, true, false, false},
        {1000, false, false, true, false},
    };
    ZLocaleSettings& settings = ZLocaleSettings::GetInstance();
    // The settings object is shared, so its value is kept here and put back on the last line. The
    // checks are EXPECT, not ASSERT, so a failed one does not skip that step.
    const bool before = settings.GetReadStoredNames();
    for (const Case& c : cases) {
        settings.SetReadStoredNames(c.readStored);
        TestSourceKind source(c.type);
        // Given before loading, so a source that ignores the stored name shows "Localised" and not
        // an empty name.
        source.SetLongName(QStringLiteral("Localised"));
        source.nameSourceAnswers = c.nameSource;
        source.storedNamesWanted = c.storedWanted;
        QDomDocument document;
        source.Load(Element(document, {{"LongName", "Stored"}}));
        EXPECT_EQ(source.GetLongName(), c.loadsNames ? QStringLiteral("Stored") : QStringLiteral("Localised"))
            << c.type << c.readStored << c.nameSource << c.storedWanted;
    }
    // A virtual sensor column takes its saved names in any case.
    settings.SetReadStoredNames(false);
    TestSourceKind sensor(1000);
    QDomDocument document;
    sensor.Load(Element(document, {{"LongName", "Stored"}, {"MeasurementIsVirtual", "TRUE"}}));
    EXPECT_EQ(sensor.GetLongName(), QStringLiteral("Stored"));
    settings.SetReadStoredNames(before);
}

// A repository of two sources, one related to the other.
class DataSourceRelationshipTest : public ::testing::Test
{
protected:
    DataSourceRelationshipTest()
    {
        ZDataRepository::CreateInstance();
        auto owning = std::make_unique<TestSourceKind>(1007);
        auto related = std::make_unique<TestSourceKind>(1007);
        // The plain pointers are taken before the sources are moved into the repository, which
        // owns them from then on. They must not be used once a source has been deleted for good.
        owner = owning.get();
        other = related.get();
        repository().AddDataSource(std::move(owning));
        repository().AddDataSource(std::move(related));
    }
    ~DataSourceRelationshipTest() override { ZDataRepository::DestroyInstance(); }

    static ZDataRepository& repository() { return *ZDataRepository::Instance(); }
    // Saves into a new document on each call, so the count reflects the owner's present state and
    // not elements left from an earlier save.
    int SavedRelationships()
    {
        QDomDocument document;
        return SaveOf(*owner, document).elementsByTagName(QStringLiteral("DataSourceRelationship")).count();
    }

    TestSourceKind* owner = nullptr;
    TestSourceKind* other = nullptr;
};

TEST_F(DataSourceRelationshipTest, AnUndoableDeletionSuspendsTheRelationshipUntilTheSourceReturns)
{
    owner->AddRelationship(5, 1007, other->GetEUID());
    // A duplicate on purpose: it must neither list the id twice nor subscribe a second time to the
    // other source's deletion, as the handler count of 1 confirms.
    owner->AddRelationship(5, 1007, other->GetEUID());
    EXPECT_EQ(owner->GetRelationshipIDsByType(5, false), QList<QUuid>{other->GetEUID()});
    EXPECT_EQ(owner->GetRelationshipIDs(5, 1007), QList<QUuid>{other->GetEUID()});
    EXPECT_EQ(other->DataSourceDeleted.GetHandlerCount(), 1);

    // True makes the deletion undoable: the source object stays alive, so other can still be asked
    // for its id. The relationship moves from the list read with false to the one read with true,
    // and is not saved meanwhile.
    repository().DeleteSourceEntry(other->GetEUID(), true);
    EXPECT_TRUE(owner->GetRelationshipIDsByType(5, false).isEmpty());
    EXPECT_EQ(owner->GetRelationshipIDsByType(5, true), QList<QUuid>{other->GetEUID()});
    EXPECT_EQ(SavedRelationships(), 0);

    repository().UndeleteDataSource(other->GetEUID());
    EXPECT_EQ(owner->GetRelationshipIDsByType(5, false), QList<QUuid>{other->GetEUID()});
    EXPECT_TRUE(owner->GetRelationshipIDsByType(5, true).isEmpty());
    EXPECT_EQ(SavedRelationships(), 1);

    // Deleted for good: the record goes.
    repository().DeleteSourceEntry(other->GetEUID(), true);
    repository().PurgeDataSource(other->GetEUID());
    EXPECT_TRUE(owner->GetRelationshipIDsByType(5, false).isEmpty());
    EXPECT_TRUE(owner->GetRelationshipIDsByType(5, true).isEmpty());
}

TEST_F(DataSourceRelationshipTest, ASourceAddedAndDestroyedTellsTheRepositoryAndItsSubscribers)
{
    SourceEventLog log(*other);
    other->SetLongName(QStringLiteral("Speed"));
    EXPECT_EQ(repository().FindSourceByName(QStringLiteral("Speed"), ZData::IRepository::LongName), other);
    int raised = 0;
    struct Counter : ZEventHandlerHost
    {
        int* count;
        void On(ZData::IRepository&, ZData::ZDataSourceGenericTypeUnitChangedArgs&) { ++*count; }
    } counter;
    counter.count = &raised;
    repository().DataSourceGenericTypeUnitChanged.AddHandler(MakeDelegate(&counter, &Counter::On));
    // Type and unit are the ones the source already has, so no change of value is involved; with
    // these flags the repository must still pass the event on, exactly once.
    other->SetGenericTypeAndUnit(other->GetGenericType(), other->GetBaseUnit(), false, true, 0);
    EXPECT_EQ(raised, 1);
    repository().DeleteSourceEntry(other->GetEUID(), false);
    // Only the last line is compared, because the log also holds what the rename and the unit call
    // raised. The id and the log remain usable here, but other does not.
    EXPECT_EQ(log.lines.last(), QStringLiteral("deleted 0"));
}
