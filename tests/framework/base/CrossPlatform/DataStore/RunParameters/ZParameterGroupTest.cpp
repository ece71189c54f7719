/*
 * Checks how ZParameterGroup keeps run parameter values, notifies its owner, indexes sets by run
 * number, and writes itself to XML and reads itself back. The fixture builds a group with seven
 * definitions and two sets numbered 1 and 2, and its tests change that group and then compare
 * values, index keys and recorded notifications. SaveToElement and ValueElement serve the tests
 * that look at the saved XML. The load tests at the end start from handwritten XML instead, with a
 * group that has no owner.
 */
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/IGroupParameterOwner.h"
#include "DataStore/RunParameters/ZDataGroupParameterEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"

#include <QDateTime>
#include <QDomDocument>
#include <QPointF>
#include <gtest/gtest.h>

namespace Ids = ZData::RunParameterIds;

namespace {

// Stands in for the owner of a group and copies what each notification carries, because the event
// arguments arrive by reference. Entries are appended, so a test can also check the order of the
// changes.
struct RecordingOwner : IGroupParameterOwner
{
    void OnParameterValueChanged(ZData::ZDataParameterValueChangedEventArgs& args) override
    {
        changes.append({args.GetParameterId(), args.GetNewValue()});
    }
    void OnGroupParameterAdded(ZData::ZDataGroupParameterEventArgs& args) override
    {
        added.append(args.GetParameterId());
    }
    QList<QPair<QUuid, QVariant>> changes;
    QList<QUuid> added;
};

// The two sets belong to the fixture from the start. kCustom is left out of the fixture's
// definitions, so a test can use it as an undefined parameter or define it late.
const QUuid kSetA{QStringLiteral("{00000000-0000-0000-0000-00000000000a}")};
const QUuid kSetB{QStringLiteral("{00000000-0000-0000-0000-00000000000b}")};
const QUuid kCustom{QStringLiteral("{00000000-0000-0000-0000-0000000000cc}")};

class ParameterGroupTest : public ::testing::Test
{
protected:
    // Definitions have to come before values, since setting a value for an undefined parameter is
    // refused with ParameterNoSuchDefinition.
    ParameterGroupTest() : group(1, &owner)
    {
        for (const QUuid& id : {Ids::RunNumber, Ids::RunName, Ids::RecordingStartTime, Ids::RunStartTime,
                                Ids::RunStopTime, Ids::SampleRates, Ids::SamplingMode})
            group.AddDefinition(id, id.toString(), 0);
        group.AddSet(kSetA);
        group.AddSet(kSetB);
        // These two calls give the run number index its starting keys, 1 for set A and 2 for set
        // B, which the tests below take for granted.
        group.SetValue(kSetA, Ids::RunNumber, 1u);
        group.SetValue(kSetB, Ids::RunNumber, 2u);
        // The two run numbers set above would otherwise count as changes in each test. The list of
        // added definitions is not cleared, so a test that looks at it should take the last entry
        // rather than the size.
        owner.changes.clear();
    }

    // Uses EXPECT and not ASSERT because a GoogleTest ASSERT returns without a value and so needs
    // a void function. When the read fails, the test is marked as failed and the caller still gets
    // a QVariant.
    QVariant Value(const QUuid& set, const QUuid& parameter) const
    {
        QVariant value;
        EXPECT_EQ(group.GetValue(value, set, parameter), ZData::ParameterDone);
        return value;
    }

    // Declared before the group, which is given its address: members are built in this order and
    // destroyed in reverse, so the owner exists for the whole life of the group.
    RecordingOwner owner;
    ZParameterGroup group;
};

TEST_F(ParameterGroupTest, SetValueRefusalsChangeNothingAndNotifyNobody)
{
    struct Case
    {
        const char* what;
        QUuid set;
        QUuid parameter;
        QVariant value;
        qint32 expected;
    };
    // Set A holds 1 and set B holds 2, so giving 2 to set A is the duplicate. The last row is not
    // an error: writing the value already there returns ParameterDone, but it must stay as silent
    // as the refusals.
    const Case cases[] = {
        {"duplicate run number", kSetA, Ids::RunNumber, QVariant(2u), ZData::ParameterDuplicateRunNumber},
        {"null run number", kSetA, Ids::RunNumber, QVariant(), ZData::ParameterNullRunNumber},
        {"unknown set", QUuid::createUuid(), Ids::RunName, QVariant(QStringLiteral("x")),
         ZData::ParameterNoSuchSet},
        {"undefined parameter", kSetA, kCustom, QVariant(1), ZData::ParameterNoSuchDefinition},
        {"unchanged value", kSetA, Ids::RunNumber, QVariant(1u), ZData::ParameterDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(group.SetValue(c.set, c.parameter, c.value), c.expected);
    }
    // Checked once after the loop, so a notification or a changed value from one of the rows shows
    // up here without telling which row caused it.
    EXPECT_TRUE(owner.changes.isEmpty());
    EXPECT_EQ(Value(kSetA, Ids::RunNumber), QVariant(1u));
    EXPECT_EQ(Value(kSetB, Ids::RunNumber), QVariant(2u));
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(group.AlternateKeys(Ids::RunNumber), (QList<quint32>{1, 2}));
}

TEST_F(ParameterGroupTest, NewRunNumberReplacesTheOldIndexEntry)
{
    EXPECT_EQ(group.SetValue(kSetA, Ids::RunNumber, 7u), ZData::ParameterDone);
    // Key 1 has to go when set A moves to 7. If it stayed, the list would be 1, 2, 7 and a lookup
    // of 1 would still lead to set A.
    EXPECT_EQ(group.AlternateKeys(Ids::RunNumber), (QList<quint32>{2, 7}));
    EXPECT_EQ(group.FindSetId(Ids::RunNumber, 7u), kSetA);
    EXPECT_TRUE(group.FindSetId(Ids::RunNumber, 1u).isNull());
    // The freed number can be given to another set.
    EXPECT_EQ(group.SetValue(kSetB, Ids::RunNumber, 1u), ZData::ParameterDone);
    // An ASSERT, because the next line reads the second element. The two changes are the 7 given
    // to set A and the 1 given to set B.
    ASSERT_EQ(owner.changes.size(), 2);
    EXPECT_EQ(owner.changes[1].second, QVariant(1u));
}

TEST_F(ParameterGroupTest, KeptSetIsRecoveredWithItsRunNumberKey)
{
    group.SetValue(kSetA, Ids::RunName, QStringLiteral("First"));
    // With true the set is put aside instead of being lost: it no longer counts as present and its
    // key leaves the index, but its values wait for RecoverSet.
    group.RemoveSet(kSetA, true);
    EXPECT_FALSE(group.HasSet(kSetA));
    EXPECT_EQ(group.AlternateKeys(Ids::RunNumber), (QList<quint32>{2}));

    group.RecoverSet(kSetA);
    ASSERT_TRUE(group.HasSet(kSetA));
    // Recovery has to put the run number back into the index as well as the values back into the
    // group, otherwise the set would exist but could not be found by its number.
    EXPECT_EQ(group.FindSetId(Ids::RunNumber, 1u), kSetA);
    EXPECT_EQ(Value(kSetA, Ids::RunName), QVariant(QStringLiteral("First")));

    // Removing without keep purges a kept set; recovering it then does nothing.
    group.RemoveSet(kSetA, true);
    // The set is already out of the group at this point, so this call can affect just the kept
    // copy.
    group.RemoveSet(kSetA, false);
    group.RecoverSet(kSetA);
    EXPECT_FALSE(group.HasSet(kSetA));
    EXPECT_EQ(group.GetSetCount(), 1);
}

TEST_F(ParameterGroupTest, LateDefinitionAppearsInEverySetAndIsAnnounced)
{
    EXPECT_EQ(group.AddDefinition(kCustom, QStringLiteral("Custom"), 0), ZData::ParameterDone);
    // A second definition with the same id is refused, even though its name differs.
    EXPECT_EQ(group.AddDefinition(kCustom, QStringLiteral("Again"), 0), ZData::ParameterDefinitionExists);
    EXPECT_EQ(owner.added.last(), kCustom);
    // Set B existed before the definition did. Reading the parameter there succeeds, which Value
    // checks, and gives an invalid QVariant because nothing was set yet.
    EXPECT_FALSE(Value(kSetB, kCustom).isValid());
    // An id without a definition counts as protected, while a defined parameter with attributes 0
    // does not.
    EXPECT_TRUE(group.IsProtected(QUuid::createUuid()));
    EXPECT_FALSE(group.IsProtected(kCustom));
}

TEST_F(ParameterGroupTest, RemovedDefinitionLeavesEverySetAndTheSavedGroup)
{
    const QUuid kProtected{QStringLiteral("{00000000-0000-0000-0000-0000000000dd}")};
    group.AddDefinition(kCustom, QStringLiteral("Custom"), 0);
    group.AddDefinition(kProtected, QStringLiteral("Kept"), ZData::ParameterIsProtected);
    group.SetValue(kSetA, kCustom, QStringLiteral("a"));
    // Set B is put aside before the definition is removed, so that recovering it later shows
    // whether the kept sets lost the parameter too.
    group.RemoveSet(kSetB, true);
    EXPECT_EQ(group.RemoveDefinition(kCustom), ZData::ParameterDone);
    EXPECT_EQ(group.FindDefinition(kCustom), nullptr);
    QVariant value;
    EXPECT_EQ(group.GetValue(value, kSetA, kCustom), ZData::ParameterNoSuchDefinition);
    // Set A held exactly this value a moment ago, so a match here would mean that the search still
    // sees values of a removed definition.
    EXPECT_TRUE(group.FindRuns({{kCustom, QStringLiteral("a")}}).isEmpty());
    EXPECT_EQ(group.RemoveDefinition(kCustom), ZData::ParameterNoSuchDefinition);
    // A protected definition is refused with its own code, which differs from the one for a
    // definition that does not exist, and it stays in the group.
    EXPECT_EQ(group.RemoveDefinition(kProtected), ZData::ParameterProtected);
    EXPECT_NE(group.FindDefinition(kProtected), nullptr);

    group.RecoverSet(kSetB);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("RunParameters"));
    document.appendChild(element);
    group.Save(element);
    // Searches the whole saved text for the id, which covers the definitions as well as the values
    // of both sets. The text is printed on failure to show where the id was left.
    EXPECT_FALSE(document.toString().contains(kCustom.toString())) << document.toString().toStdString();
    EXPECT_EQ(Value(kSetA, Ids::RunNumber).toUInt(), 1u);
    EXPECT_EQ(Value(kSetB, Ids::RunNumber).toUInt(), 2u);
}

TEST_F(ParameterGroupTest, FindRunsMatchesEveryCriterion)
{
    group.SetValue(kSetA, Ids::RunName, QStringLiteral("Walk"));
    group.SetValue(kSetB, Ids::RunName, QStringLiteral("Walk"));
    group.SetValue(kSetB, Ids::SamplingMode, 2);
    using Criteria = ZParameterGroup::Criteria;
    // Both runs are named Walk, so the name alone finds 1 and 2. Adding the sampling mode, which
    // is set just on set B, narrows the result to 2.
    EXPECT_EQ(group.FindRuns(Criteria{{Ids::RunName, QStringLiteral("Walk")}}), (QList<quint32>{1, 2}));
    EXPECT_EQ(group.FindRuns(Criteria{{Ids::RunName, QStringLiteral("Walk")}, {Ids::SamplingMode, 2}}),
              (QList<quint32>{2}));
    // A criterion on an undefined parameter matches no run.
    EXPECT_TRUE(group.FindRuns(Criteria{{kCustom, 1}}).isEmpty());
    // With no criterion there is nothing to fail, so both runs are returned.
    EXPECT_EQ(group.FindRuns(Criteria{}), (QList<quint32>{1, 2}));
}

// Saves the group under a new root element and returns that element. The document is supplied by
// the caller and should be empty, since an XML document has one root; with the node attached, the
// caller can also turn the whole document into text.
QDomElement SaveToElement(ZParameterGroup& group, QDomDocument& document)
{
    QDomElement node = document.createElement(QStringLiteral("RunParameterGroup"));
    document.appendChild(node);
    group.Save(node);
    return node;
}

// Finds the element of one parameter in the set at the given zero-based position in the saved
// order. Ids are compared after parsing, so the way they are written does not matter. A position
// past the last set or a missing parameter gives a null element, which has no attributes and so
// fails the callers' checks.
QDomElement ValueElement(const QDomElement& node, int set, const QUuid& parameter)
{
    QDomElement setElement = node.firstChildElement(QStringLiteral("RunParameterSet"));
    for (int i = 0; i < set; ++i)
        setElement = setElement.nextSiblingElement(QStringLiteral("RunParameterSet"));
    for (QDomElement value = setElement.firstChildElement(); !value.isNull();
         value = value.nextSiblingElement())
        if (QUuid(value.attribute(QStringLiteral("ID"))) == parameter)
            return value;
    return QDomElement();
}

TEST_F(ParameterGroupTest, SaveWritesUnsetTimesAsAllOnesAndEmptyRatesAsIdOnly)
{
    // An empty name is a value that was set, so its attribute must still be written. The check on
    // the last line of this test tells it apart from a missing one.
    group.SetValue(kSetA, Ids::RunName, QStringLiteral(""));
    group.SetValue(kSetA, Ids::SampleRates, QVariantMap());
    QDomDocument document;
    const QDomElement node = SaveToElement(group, document);

    // The fixture defines RunNumber first, yet RecordingStartTime is expected at the front, so the
    // saved order of definitions is not the order in which they were added.
    EXPECT_EQ(node.firstChildElement().attribute(QStringLiteral("RunParameterID")),
              Ids::RecordingStartTime.toString());
    const QPair<QUuid, QString> times[] = {{Ids::RunStartTime, QStringLiteral("RunStartTime")},
                                           {Ids::RunStopTime, QStringLiteral("RunStopTime")},
                                           {Ids::RecordingStartTime, QStringLiteral("RecordingStartTime")}};
    for (const auto& time : times) {
        const QDomElement value = ValueElement(node, 0, time.first);
        // The two attributes are the parameter's id and the time itself, stored under the
        // parameter's own name. 4294967295 is 2 to the power 32 minus 1, a 32-bit number with all
        // its bits set.
        EXPECT_EQ(value.attributes().count(), 2);
        EXPECT_EQ(value.attribute(time.second), QStringLiteral("4294967295")) << qPrintable(time.second);
    }
    const QDomElement rates = ValueElement(node, 0, Ids::SampleRates);
    // The id alone remains for an empty map, with neither a value attribute nor child elements for
    // rates.
    EXPECT_EQ(rates.attributes().count(), 1);
    EXPECT_FALSE(rates.hasChildNodes());
    EXPECT_TRUE(ValueElement(node, 0, Ids::RunName).hasAttribute(QStringLiteral("RunName")));
}

TEST_F(ParameterGroupTest, SaveAndLoadRoundTripEveryKindOfValue)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QVariantMap rates;
    // A QVariantMap is ordered by key, so 0.02 comes first and 1/3 last when the loaded map is
    // checked below.
    rates.insert(QStringLiteral("{11111111-0000-0000-0000-000000000000}"), 0.02);
    rates.insert(QStringLiteral("{22222222-0000-0000-0000-000000000000}"), 1.0 / 3.0);
    // The extra bit 0x100 is there to show that loading returns the attributes as a whole and not
    // just the flag that selects the variant format.
    group.AddDefinition(kCustom, QStringLiteral("Custom"), ZData::ParameterSavedAsVariant | 0x100);
    // The name contains characters that XML has to escape, so it comes back intact only if writing
    // and parsing agree on them.
    group.SetValue(kSetA, Ids::RunName, QStringLiteral("Run <1> & \"2\""));
    group.SetValue(kSetA, Ids::RunStartTime, start);
    group.SetValue(kSetA, Ids::SampleRates, rates);
    group.SetValue(kSetA, Ids::SamplingMode, 3);
    group.SetValue(kSetA, kCustom, QVariant(QPointF(1.5, -2.0)));
    group.SetValue(kSetB, Ids::RunName, QStringLiteral(""));

    QDomDocument document;
    QDomElement node = SaveToElement(group, document);
    QDomDocument reread;
    // Goes through text and parses it again, so that the load sees what was really written and not
    // the nodes still in memory.
    ASSERT_TRUE(reread.setContent(document.toString()));

    RecordingOwner otherOwner;
    ZParameterGroup loaded(1, &otherOwner);
    loaded.Load(reread.documentElement());
    // Definitions that come from a load are not announced to the owner, unlike those made by
    // AddDefinition.
    EXPECT_TRUE(otherOwner.added.isEmpty());
    ASSERT_NE(loaded.FindDefinition(kCustom), nullptr);
    EXPECT_EQ(loaded.FindDefinition(kCustom)->attributes, ZData::ParameterSavedAsVariant | 0x100);
    EXPECT_EQ(loaded.AlternateKeys(Ids::RunNumber), (QList<quint32>{1, 2}));

    QVariant value;
    for (const QUuid& id : {Ids::RunNumber, Ids::RunName, Ids::RunStartTime, Ids::SamplingMode, kCustom}) {
        ASSERT_EQ(loaded.GetValue(value, kSetA, id), ZData::ParameterDone);
        EXPECT_EQ(value, Value(kSetA, id)) << qPrintable(id.toString());
    }
    loaded.GetValue(value, kSetA, Ids::SampleRates);
    const QVariantMap loadedRates = value.toMap();
    ASSERT_EQ(loadedRates.keys(), rates.keys());
    EXPECT_DOUBLE_EQ(loadedRates.first().toDouble(), 0.02);
    // Compared exactly: 1/3 has no finite decimal form, so the saved text must carry enough digits
    // to give back the same double.
    EXPECT_EQ(loadedRates.last().toDouble(), 1.0 / 3.0);
    loaded.GetValue(value, kSetA, Ids::RunStopTime);
    EXPECT_FALSE(value.toDateTime().isValid()); // unset stays unset
    loaded.GetValue(value, kSetB, Ids::RunName);
    // The empty name must come back as a string and not as an invalid QVariant, which would look
    // like a name that was not set.
    EXPECT_EQ(value.type(), QVariant::String);
    EXPECT_TRUE(value.toString().isEmpty());
}

// The set lists the run number without a value, so it has to be indexed under 0 instead of being
// left out of the index. The second value names a parameter for which the XML has no definition,
// and it is dropped whatever its text says.
TEST(ParameterGroupLoadTest, SetWithoutRunNumberIsIndexedUnderZeroAndUndefinedValuesAreDropped)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<RunParameterGroup>"
                       "<RunParameterDefinition RunParameterID=\"%1\" RunParameterAttributes=\"0\" "
                       "RunParameterName=\"Number\"/>"
                       "<RunParameterSet RunParameterID=\"%2\"><ParameterValue ID=\"%1\"/>"
                       "<ParameterValue ID=\"%3\" Value=\"garbage\"/></RunParameterSet>"
                       "</RunParameterGroup>")
            .arg(Ids::RunNumber.toString(), kSetA.toString(), kCustom.toString())));
    // Without an owner the group has nobody to notify, and loading has to work all the same.
    ZParameterGroup group(1, nullptr);
    group.Load(document.documentElement());
    EXPECT_EQ(group.AlternateKeys(Ids::RunNumber), (QList<quint32>{0}));
    EXPECT_EQ(group.FindSetId(Ids::RunNumber, 0u), kSetA);
    QVariant value;
    EXPECT_EQ(group.GetValue(value, kSetA, kCustom), ZData::ParameterNoSuchDefinition);
}

// One readable and one unreadable id are given for both kinds of element, and just the readable
// ones may survive.
TEST(ParameterGroupLoadTest, SetsAndDefinitionsWithoutAReadableIdAreLeftOut)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral(
            "<RunParameterGroup>"
            "<RunParameterDefinition RunParameterID=\"%1\" RunParameterAttributes=\"0\" "
            "RunParameterName=\"Number\"/>"
            "<RunParameterDefinition RunParameterID=\"not an id\" RunParameterName=\"Lost\"/>"
            "<RunParameterSet RunParameterID=\"garbage\"><ParameterValue ID=\"%1\"/></RunParameterSet>"
            "<RunParameterSet RunParameterID=\"%2\"><ParameterValue ID=\"%1\"/></RunParameterSet>"
            "</RunParameterGroup>")
            .arg(Ids::RunNumber.toString(), kSetA.toString())));
    ZParameterGroup group(1, nullptr);
    group.Load(document.documentElement());
    EXPECT_EQ(group.GetSetCount(), 1);
    EXPECT_TRUE(group.HasSet(kSetA));
    // Unreadable text parses to a null QUuid, so this makes sure that the damaged set was not
    // stored under the null id.
    EXPECT_FALSE(group.HasSet(QUuid()));
    QDomDocument saved;
    QDomElement node = saved.createElement(QStringLiteral("RunParameterGroup"));
    group.Save(node);
    // The definitions are counted through a save, which would write the one named Lost if the load
    // had kept it.
    EXPECT_EQ(node.elementsByTagName(QStringLiteral("RunParameterDefinition")).count(), 1);
}

TEST(ParameterGroupLoadTest, AttributeBitsWithTheTopBitSetSaveUnsignedAndOldSignedTextStillLoads)
{
    const QUuid custom{QStringLiteral("{00000000-0000-0000-0000-0000000000c1}")};
    struct Case
    {
        const char* text;
        quint32 bits;
    };
    // The first two texts stand for the same bits: -2147483647 plus 2 to the power 32 is
    // 2147483649, or 0x80000001. Text that is not a number loads as 0.
    const Case cases[] = {{"2147483649", 0x80000001u}, {"-2147483647", 0x80000001u}, {"5", 5u}, {"x", 0u}};
    for (const Case& c : cases) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            QStringLiteral("<RunParameterGroup><RunParameterDefinition RunParameterID=\"%1\" "
                           "RunParameterAttributes=\"%2\" RunParameterName=\"Custom\"/></RunParameterGroup>")
                .arg(custom.toString(), QLatin1String(c.text))));
        ZParameterGroup group(1, nullptr);
        group.Load(document.documentElement());
        QDomDocument saved;
        QDomElement node = saved.createElement(QStringLiteral("RunParameterGroup"));
        group.Save(node);
        // Both spellings of 0x80000001 must be saved as 2147483649, so a group loaded from signed
        // text is written back in unsigned form.
        EXPECT_EQ(node.firstChildElement(QStringLiteral("RunParameterDefinition"))
                      .attribute(QStringLiteral("RunParameterAttributes")),
                  QString::number(c.bits))
            << c.text;
    }
}

} // namespace
