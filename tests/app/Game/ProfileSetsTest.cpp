// The game's profile sets: read from the configuration, the measurement a
// document chose taken back, and the set of a motion sensor that connects
// found by its id or moved onto it from the set of its kind.
#include "Game/KNProfileSets.h"
#include "GameFixture.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

const QUuid kFirstSet("{6b1e7a00-0d0c-4000-8000-000000000001}");
const QUuid kSecondSet("{6b1e7a00-0d0c-4000-8000-000000000002}");

QDomDocument TwoSets()
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<SubSystems>"
                       "<ProfileSet ProfileSetId='%1'><Profile ProfileType='6' IconName='p1'/>"
                       "<Profile ProfileType='13' IconName='v1'/>"
                       "<Profile ProfileType='6' IconName='p2'/>"
                       "<Profile ProfileType='13' IconName='v2'/></ProfileSet>"
                       "<ProfileSet ProfileSetId='%2'><Profile ProfileType='6' IconName='q'/>"
                       "</ProfileSet></SubSystems>")
            .arg(kFirstSet.toString(), kSecondSet.toString()));
    return document;
}

TEST(ProfileSets, TheSetsAreReadInDocumentOrderAndTheFirstComesIntoPlay)
{
    KNProfileSets sets;
    sets.Read(TwoSets().documentElement());
    ASSERT_EQ(sets.GetSets().size(), 2u);
    EXPECT_EQ(sets.GetSets()[0].GetId(), kFirstSet);
    EXPECT_EQ(sets.GetSets()[1].GetId(), kSecondSet);
    EXPECT_EQ(sets.GetSets()[0].GetPositionProfiles().size(), 2u);
    EXPECT_EQ(sets.GetSets()[0].GetVelocityProfiles().size(), 2u);
    EXPECT_EQ(sets.GetCurrent().GetId(), kFirstSet);
    EXPECT_EQ(sets.GetCurrent().CurrentProfile().IconName, QStringLiteral("p1"));

    // A configuration without sets leaves none to choose but keeps the one in play.
    QDomDocument empty;
    empty.setContent(QStringLiteral("<SubSystems/>"));
    sets.Read(empty.documentElement());
    EXPECT_TRUE(sets.GetSets().empty());
    EXPECT_EQ(sets.GetCurrent().GetId(), kFirstSet);
}

// Without a hardware manager a set has no sensor kind, so only its own id
// matches; a match taken brings the set into play, keeping the player's
// choice when asked.
TEST(ProfileSets, ASensorOfItsOwnSetTakesItWithOrWithoutThePlayersChoice)
{
    const struct
    {
        bool keepChoice;
        bool positionChosen;
        int index;
        const char* icon;
    } cases[] = {
        {true, false, 1, "v2"},
        {false, true, 0, "p1"},
    };
    for (const auto& c : cases) {
        KNProfileSets sets;
        sets.Read(TwoSets().documentElement());
        sets.GetCurrent().ToggleMeasurement();
        sets.GetCurrent().SelectProfileByIndex(1);
        const KNProfileSets::SensorMatch match = sets.Match(kFirstSet, 1130);
        ASSERT_EQ(match.index, 0);
        EXPECT_FALSE(match.moved);
        EXPECT_FALSE(match.LacksColumns());
        EXPECT_TRUE(sets.MovedColumns(match).isEmpty());
        sets.Take(match, c.keepChoice);
        EXPECT_EQ(sets.GetCurrent().IsPositionChosen(), c.positionChosen) << c.keepChoice;
        EXPECT_EQ(sets.GetCurrent().GetCurrentIndex(), c.index) << c.keepChoice;
        EXPECT_EQ(sets.GetCurrent().CurrentProfile().IconName, QLatin1String(c.icon)) << c.keepChoice;
    }

    KNProfileSets sets;
    sets.Read(TwoSets().documentElement());
    const KNProfileSets::SensorMatch none = sets.Match(QUuid::createUuid(), 1130);
    EXPECT_FALSE(none.IsFound());
    sets.GetCurrent().SelectProfileByIndex(1);
    sets.Take(none, false);
    EXPECT_EQ(sets.GetCurrent().GetCurrentIndex(), 1) << "nothing to take";
}

// Over the built-in document and its remembered sensors.
class ProfileSetsOverHardware : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        QDomDocument document;
        ASSERT_TRUE(KNDefaultDocument::ReadDocument(FullDocumentPath(), document));
        sets.Read(document.documentElement());
        ASSERT_GE(sets.GetSets().size(), 2u);
    }
    KNProfileSets sets;
};

TEST_F(ProfileSetsOverHardware, TheMeasurementADocumentChoseBringsItsSetIntoPlay)
{
    const KNProfileSet second = sets.GetSets()[1];
    ASSERT_FALSE(second.GetVelocityId().isNull());
    sets.ChooseMeasurement(second.GetVelocityId());
    EXPECT_EQ(sets.GetCurrent().GetId(), second.GetId());
    EXPECT_FALSE(sets.GetCurrent().IsPositionChosen());
    EXPECT_EQ(sets.GetCurrent().GetCurrentIndex(), 0);

    sets.ChooseMeasurement(sets.GetSets()[0].GetPositionId());
    EXPECT_EQ(sets.GetCurrent().GetId(), sets.GetSets()[0].GetId());
    EXPECT_TRUE(sets.GetCurrent().IsPositionChosen());

    // A column no set measures, or none, changes nothing.
    for (const QUuid& other : {QUuid(), QUuid::createUuid()}) {
        sets.ChooseMeasurement(other);
        EXPECT_EQ(sets.GetCurrent().GetId(), sets.GetSets()[0].GetId());
        EXPECT_TRUE(sets.GetCurrent().IsPositionChosen());
    }
}

TEST_F(ProfileSetsOverHardware, ANewSensorOfAKnownKindGetsTheSetOfItsKindMovedOntoIt)
{
    const KNProfileSet first = sets.GetSets()[0];
    const QUuid second = sets.GetSets()[1].GetId();
    ASSERT_NE(first.GetSensorKind(), 0);
    const QUuid newSensor = QUuid::createUuid();
    const KNProfileSets::SensorMatch match = sets.Match(newSensor, first.GetSensorKind());
    ASSERT_EQ(match.index, 0);
    ASSERT_TRUE(match.moved);
    EXPECT_EQ(match.moved->GetId(), newSensor);
    // The hardware holds no such sensor: its columns are not there yet.
    EXPECT_TRUE(match.LacksColumns());
    const QList<QPair<QUuid, QUuid>> moved = sets.MovedColumns(match);
    ASSERT_EQ(moved.size(), 3);
    EXPECT_EQ(moved[0].first, first.GetPositionId());
    EXPECT_EQ(moved[1].first, first.GetVelocityId());
    EXPECT_EQ(moved[2].first, first.GetAccelerationId());

    sets.Take(match, false);
    EXPECT_EQ(sets.GetSets()[0].GetId(), newSensor) << "the set of the kind moved";
    EXPECT_EQ(sets.GetCurrent().GetId(), newSensor);
    EXPECT_EQ(sets.GetSets()[1].GetId(), second) << "the other sets stay";
}

} // namespace
