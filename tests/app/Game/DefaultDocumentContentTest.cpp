// What the built-in default document holds, read as the game reads it: the
// four profile sets in order, the cart's own table, the ids that tie the
// game's elements to the owners' elements, the score formulas and the
// target curves a person can follow.
#include "GameFixture.h"

#include "Game/KNDefaultDocument.h"
#include "Game/KNProfileReader.h"
#include "GameTargetTable.h"

#include <QDomDocument>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One expected profile of the cart's set. shortTimer picks which timer attribute of the Time
// element the profile must refer to; in the table it is true exactly where stop is 5.
struct ProfileRow
{
    int type;
    const char* icon;
    double xMin, xMax, yMin, yMax;
    int start, stop;
    bool shortTimer;
};

// Attributes of an element that is a child of parent with the given tag and
// attribute value somewhere below.
QDomElement FindWithAttribute(const QDomElement& parent, const QString& tag, const QString& name,
                              const QString& value)
{
    // The search covers descendants at any depth and returns the first match in document order.
    // Case is ignored, so an id matches whichever way its hex letters are written. Without a match
    // the result is a null element, which callers must check.
    const QDomNodeList nodes = parent.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.attribute(name).compare(value, Qt::CaseInsensitive) == 0)
            return element;
    }
    return QDomElement();
}

// Takes direct children only, in document order, unlike the search above. The position in the list
// therefore serves as the set or profile number in the tests.
QList<QDomElement> Children(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(tag); !child.isNull();
         child = child.nextSiblingElement(tag))
        children.append(child);
    return children;
}

class DefaultDocumentContent : public ::testing::Test
{
protected:
    // Reads the document from the compiled-in resource. root is a handle into the tree held by
    // document, not a copy of it.
    void SetUp() override
    {
        ASSERT_TRUE(KNDefaultDocument::ReadDocument(KNDefaultDocument::ResourcePath(), document));
        root = document.documentElement();
    }

    QDomDocument document;
    QDomElement root;
};

} // namespace

TEST_F(DefaultDocumentContent, TheCompiledInResourceIsTheDocumentTheBuildWrote)
{
    // Comparing the raw bytes catches a resource that was compiled from another build of the
    // document, even where the content would read the same.
    QFile resource(KNDefaultDocument::ResourcePath());
    QFile built(FullDocumentPath());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll(), built.readAll());
    // The list fixes the order as well as the presence of the root's children, with ProfileSet
    // once for each of the four sets.
    const QStringList owners{"Hardware",      "DataRepository", "ExperimentControl", "Time",
                             "PositionScore", "VelocityScore",  "ProfileSet",        "ProfileSet",
                             "ProfileSet",    "ProfileSet"};
    QStringList tags;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        tags << child.tagName();
    EXPECT_EQ(tags, owners);
    // In this document the calculator sits inside DataRepository and not at the root, which the
    // list above confirms by not naming it.
    EXPECT_FALSE(root.firstChildElement("DataRepository").firstChildElement("CalculationManager").isNull());
}

TEST_F(DefaultDocumentContent, SetsServeTheFourSensorsInOrderAndShareTheWalkingTargets)
{
    const QList<QDomElement> sets = Children(root, "ProfileSet");
    ASSERT_EQ(sets.size(), 4);
    const QDomElement hardware = root.firstChildElement("Hardware");
    // The ids stand in the order of the sets. A set finds its sensor through ProfileSetId, which
    // must equal the EUID of a Sensor element under Hardware.
    const int sensorIds[] = {1130, 21130, 2048, 2027};
    QList<QList<QString>> targets;
    for (int s = 0; s < 4; ++s) {
        const QDomElement sensor =
            FindWithAttribute(hardware, "Sensor", "EUID", sets[s].attribute("ProfileSetId"));
        ASSERT_FALSE(sensor.isNull()) << s;
        EXPECT_EQ(sensor.attribute("ID").toInt(), sensorIds[s]);
        const QList<QDomElement> profiles = Children(sets[s], "Profile");
        ASSERT_EQ(profiles.size(), 20);
        QList<QString> uedIds;
        for (int i = 0; i < 20; ++i) {
            // The first ten profiles of a set are its position profiles, type 6, and the next ten
            // its velocity profiles, type 13. Their DependentAxisId must be the matching
            // measurement id of the same set.
            const bool position = i < 10;
            EXPECT_EQ(profiles[i].attribute("ProfileType").toInt(), position ? 6 : 13) << s << " " << i;
            EXPECT_EQ(profiles[i].attribute("DependentAxisId"),
                      sets[s].attribute(position ? "PositionId" : "VelocityId"));
            uedIds << profiles[i].attribute("UedId");
            // The first three sets follow one common pattern that can be computed. The fourth, the
            // cart's, has ranges and icons of its own, listed in the next test.
            if (s < 3) {
                int type = 0;
                const KNProfile read = KNProfileReader::Read(profiles[i], type);
                // A default profile supplies the expected time range; the value range is filled in
                // here according to the kind of profile.
                KNProfile expected;
                expected.scaleYMin = position ? 0.0 : -1.0;
                expected.scaleYMax = position ? 2.0 : 1.0;
                EXPECT_EQ(read.scaleXMin, expected.scaleXMin);
                EXPECT_EQ(read.scaleXMax, expected.scaleXMax);
                EXPECT_EQ(read.scaleYMin, expected.scaleYMin);
                EXPECT_EQ(read.scaleYMax, expected.scaleYMax);
                EXPECT_EQ(read.startCondition, 3);
                EXPECT_EQ(read.stopCondition, 10);
                EXPECT_EQ(read.TimeId, QUuid(root.firstChildElement("Time").attribute("Time10SecondsID")));
                // Icon numbers start again at 1 for velocity: i = 0 gives P1.ico and i = 13 gives
                // V4.ico.
                EXPECT_EQ(read.IconName,
                          QStringLiteral("%1%2.ico").arg(position ? 'P' : 'V').arg(i % 10 + 1));
            }
        }
        targets << uedIds;
    }
    // The lists are compared element by element, so the three sets must share their targets in the
    // same order, not merely as a group.
    EXPECT_EQ(targets[0], targets[1]);
    EXPECT_EQ(targets[0], targets[2]);
    for (const QString& id : targets[3])
        EXPECT_FALSE(targets[0].contains(id)) << "the cart has its own targets";
}

TEST_F(DefaultDocumentContent, TheCartSetIsItsTable)
{
    // Row i describes profile i of the fourth set, so the order matters: ten position rows, then
    // ten velocity rows.
    const ProfileRow rows[] = {
        {6, "P1.ico", -2, 5, -0.2, 0.6, 3, 5, true},     {6, "P2.ico", -2, 5, -0.6, 0.2, 3, 5, true},
        {6, "P3.png", -2, 10, -0.2, 0.2, 3, 10, false},  {6, "P4.png", -2, 10, -0.5, 0.5, 3, 10, false},
        {6, "P5.png", -2, 5, 0, 1, 3, 5, true},          {6, "P6.png", -3, 10, 0, 1, 3, 10, false},
        {6, "P7.png", -2, 10, 0, 1, 3, 10, false},       {6, "P8.ico", -2, 10, 0, 1, 3, 10, false},
        {6, "P9.ico", -2, 10, -0.5, 0.5, 3, 10, false},  {6, "P10.ico", -2, 10, -0.5, 0.5, 3, 10, false},
        {13, "V1.ico", -2, 5, -0.2, 0.2, 3, 5, true},    {13, "V2.ico", -2, 5, -0.2, 0.2, 3, 5, true},
        {13, "V3.png", -2, 10, -0.5, 0.5, 3, 10, false}, {13, "V4.png", -2, 10, -0.2, 0.2, 3, 10, false},
        {13, "V5.png", -2, 5, 0, 0.25, 3, 5, true},      {13, "V6.png", -2, 10, 0, 0.2, 3, 10, false},
        {13, "V7.png", -2, 10, -0.2, 0.4, 3, 10, false}, {13, "V8.ico", -2, 10, -0.4, 0.4, 3, 10, false},
        {13, "V9.ico", -2, 10, -0.6, 0.6, 3, 10, false}, {13, "V10.ico", -2, 10, -0.5, 0.5, 3, 10, false},
    };
    const QDomElement time = root.firstChildElement("Time");
    const QList<QDomElement> profiles = Children(Children(root, "ProfileSet")[3], "Profile");
    ASSERT_EQ(profiles.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const ProfileRow& row = rows[i];
        int type = 0;
        // The profile type comes back through the second argument and is checked apart from the
        // other fields.
        const KNProfile read = KNProfileReader::Read(profiles[i], type);
        EXPECT_EQ(type, row.type) << i;
        EXPECT_EQ(read.IconName, QString::fromLatin1(row.icon)) << i;
        EXPECT_EQ(read.scaleXMin, row.xMin) << i;
        EXPECT_EQ(read.scaleXMax, row.xMax) << i;
        EXPECT_EQ(read.scaleYMin, row.yMin) << i;
        EXPECT_EQ(read.scaleYMax, row.yMax) << i;
        EXPECT_EQ(read.startCondition, row.start) << i;
        EXPECT_EQ(read.stopCondition, row.stop) << i;
        // The two attribute names are not built alike: the short timer's has no ID at its end.
        EXPECT_EQ(read.TimeId, QUuid(time.attribute(row.shortTimer ? "Time5Seconds" : "Time10SecondsID")))
            << i;
    }
}

TEST_F(DefaultDocumentContent, ScoreFormulasReadTheReferenceTargetsAndMeasurementsByteForByte)
{
    const QDomElement calculator =
        root.firstChildElement("DataRepository").firstChildElement("CalculationManager");
    const QDomElement position = root.firstChildElement("PositionScore");
    const QDomElement velocity = root.firstChildElement("VelocityScore");
    // The texts are compared as stored, including the measurement's channel in its name. In the
    // formula's last factors, a mean distance of 0.1 between target and measurement gives (1 -
    // 0.1) * 100 = 90.
    const struct
    {
        QString scoreId;
        QString text;
    } formulas[] = {
        {position.attribute("PositionScoreID"), "Position Score=inrange(0,1,(1-avg(abs([Position 1 "
                                                "(m)]-[Position, Ch X2 (m)]))))*(1-avg(abs([Position 1 "
                                                "(m)]-[Position, Ch X2 (m)])))*100"},
        {velocity.attribute("VelocityScoreID"), "Velocity Score=inrange(0,1,(1-avg(abs([Velocity 1 "
                                                "(m/s)]-[Velocity, Ch X2 (m/s)]))))*(1-avg(abs([Velocity "
                                                "1 (m/s)]-[Velocity, Ch X2 (m/s)])))*100"},
    };
    for (const auto& formula : formulas) {
        // The calculator line is looked up by the score id of the matching score element, so this
        // also checks that the two refer to each other.
        const QDomElement expression = FindWithAttribute(calculator, "Expression", "EUID", formula.scoreId);
        ASSERT_FALSE(expression.isNull()) << formula.text.toStdString();
        EXPECT_EQ(expression.attribute("String"), formula.text);
        // The lines bind by EUID to the reference columns.
        QStringList bound;
        const QDomNodeList nodes = expression.elementsByTagName("ASTNode");
        for (int i = 0; i < nodes.size(); ++i) {
            const QDomElement node = nodes.at(i).toElement();
            // Nodes of type 3 are the ones whose EUID is collected as a reference to a column.
            // Each formula names the target and the measurement twice, which makes four nodes, two
            // for each id.
            if (node.attribute("Type") == "3")
                bound << node.attribute("EUID");
        }
        EXPECT_EQ(bound.size(), 4);
        const bool positionLine = formula.text.startsWith("Position");
        const QString target = positionLine ? position.attribute("InitialPositionUED")
                                            : velocity.attribute("InitialVelocityUED");
        const QString measured =
            positionLine ? position.attribute("InitialPositionID") : velocity.attribute("InitialVelocityID");
        EXPECT_EQ(bound.count(target), 2);
        EXPECT_EQ(bound.count(measured), 2);
    }
    // The formulas' references are the ids the game re-binds from.
    const QDomElement sets = root.firstChildElement("ProfileSet");
    // The score elements must refer to the first set: its measurements, its first position profile
    // and, at index 10, its first velocity profile.
    EXPECT_EQ(position.attribute("InitialPositionID"), sets.attribute("PositionId"));
    EXPECT_EQ(velocity.attribute("InitialVelocityID"), sets.attribute("VelocityId"));
    const QList<QDomElement> profiles = Children(sets, "Profile");
    EXPECT_EQ(position.attribute("InitialPositionUED"), profiles[0].attribute("UedId"));
    EXPECT_EQ(velocity.attribute("InitialVelocityUED"), profiles[10].attribute("UedId"));
}

TEST_F(DefaultDocumentContent, EveryTargetFitsItsTimerAndCanBeWalked)
{
    for (const GameTargetTable::Variant& variant : {GameTargetTable::Full(), GameTargetTable::Mini()}) {
        for (const auto& list : variant.targetLists) {
            for (const GameTargetTable::Target& target : list) {
                const std::vector<double> samples = GameTargetTable::Samples(target);
                const std::string name = target.iconName.toStdString();
                // The count is asserted because a target with too few or too many samples would
                // not line up with its timer; a mismatch ends the whole test.
                ASSERT_EQ(int(samples.size()), GameTargetTable::SampleCount(target.timerSeconds)) << name;
                EXPECT_TRUE(target.timerSeconds == variant.longTimerSeconds ||
                            target.timerSeconds == variant.shortTimerSeconds)
                    << name;
                // Samples must stay within the vertical range of the target's own profile, both
                // ends included.
                for (size_t k = 0; k < samples.size(); ++k) {
                    EXPECT_GE(samples[k], target.scaleYMin) << name << " " << k;
                    EXPECT_LE(samples[k], target.scaleYMax) << name << " " << k;
                    // A velocity sample is a speed already, so it is held to 1 directly. For a
                    // position target the speed is the step between neighbours divided by the
                    // period: with 0.05 s between samples, a step of 0.05 m is just 1 m/s. The
                    // first sample has no neighbour before it, and the 1e-9 absorbs rounding in
                    // the subtraction and division.
                    if (target.kind == GameTargetTable::Kind::Velocity)
                        EXPECT_LE(std::fabs(samples[k]), 1.0) << name << " " << k;
                    else if (k > 0)
                        EXPECT_LE(std::fabs(samples[k] - samples[k - 1]) / GameTargetTable::kPeriod,
                                  1.0 + 1e-9)
                            << name << " " << k;
                }
            }
        }
    }
    // The counts include both ends of the time span: 10 s at 0.05 s is 200 steps and so 201
    // samples, 5 s gives 101 and 1 s gives 21.
    EXPECT_EQ(GameTargetTable::SampleCount(10.0), 201);
    EXPECT_EQ(GameTargetTable::SampleCount(5.0), 101);
    EXPECT_EQ(GameTargetTable::SampleCount(1.0), 21);
}
