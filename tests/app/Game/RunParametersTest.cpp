// The run parameters that tag the game's runs: a document's ids taken in
// place of the defined ones only where the document defines them, and runs
// found by player and profile, oldest first, and handed to another player.
#include "GameFixture.h"

#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "Game/KNRunParameters.h"

#include <QDomDocument>

namespace {

const QUuid kTaggedMeasurement("{3a9e1a00-0d0c-4000-8000-000000000001}");
const QUuid kTaggedTarget("{3a9e1a00-0d0c-4000-8000-000000000002}");

// A missing manager or group also counts as not defined, so a false answer means something only
// once the manager is known to exist; the test using it asserts that first.
bool IsDefined(const QUuid& id)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    return manager && manager->GetGroup() && manager->GetGroup()->FindDefinition(id);
}

} // namespace

class RunParameters : public GameTest
{
protected:
    // The ids come as text so that a test can pass one that is damaged or empty. The element is
    // not put into the document's tree, it is only made by it.
    QDomElement Element(const QString& nameId, const QString& measurementId, const QString& profileId)
    {
        QDomElement element = document.createElement(QStringLiteral("Controller"));
        element.setAttribute(QStringLiteral("NameID"), nameId);
        element.setAttribute(QStringLiteral("MeasurementID"), measurementId);
        element.setAttribute(QStringLiteral("ProfileID"), profileId);
        return element;
    }

    QDomDocument document;
    KNRunParameters parameters;
};

TEST_F(RunParameters, ADocumentsIdsReplaceTheDefinedOnesOnlyWhereTheDocumentDefinesThem)
{
    ASSERT_NE(ZDataParameterManager::Instance(), nullptr);
    parameters.Define();
    const QUuid name = parameters.GetNameId();
    const QUuid measurement = parameters.GetMeasurementId();
    const QUuid profile = parameters.GetProfileId();
    for (const QUuid& id : {name, measurement, profile})
        ASSERT_TRUE(IsDefined(id));
    // The document's own definitions, read before its game.
    KNRunParameters documents;
    // A second object with three definitions of its own stands in the same manager, so its ids are
    // defined without being the ones parameters holds.
    documents.Define();

    // Each attribute takes another road: a defined id is taken over, text that is no id and an id
    // nobody defined leave the current one in place.
    parameters.Load(Element(documents.GetNameId().toString(), QStringLiteral("{not an id}"),
                            QUuid::createUuid().toString()));
    EXPECT_EQ(parameters.GetNameId(), documents.GetNameId());
    EXPECT_FALSE(IsDefined(name)) << "the replaced definition would be saved beside the document's";
    EXPECT_EQ(parameters.GetMeasurementId(), measurement) << "a damaged id";
    EXPECT_EQ(parameters.GetProfileId(), profile) << "an id the document does not define";

    // Nothing defined yet: the document's ids are all there is.
    const QUuid undefined = QUuid::createUuid();
    // Without Define there is no id to fall back on, so even an undefined one is taken, and an
    // empty attribute leaves a null id.
    KNRunParameters fresh;
    fresh.Load(Element(undefined.toString(), QString(), QString()));
    EXPECT_EQ(fresh.GetNameId(), undefined);
    EXPECT_TRUE(fresh.GetMeasurementId().isNull());

    QDomElement saved = document.createElement(QStringLiteral("Saved"));
    // Saving after the mixed Load writes the ids now in use: the name from the document, the
    // measurement still its own.
    parameters.Save(saved);
    EXPECT_EQ(saved.attribute(QStringLiteral("NameID")), documents.GetNameId().toString(QUuid::WithBraces));
    EXPECT_EQ(saved.attribute(QStringLiteral("MeasurementID")), measurement.toString(QUuid::WithBraces));
}

TEST_F(RunParameters, RunsAreFoundByPlayerAndProfileOldestFirstAndHandedOn)
{
    const QString ann = QStringLiteral("Ann");
    EXPECT_TRUE(parameters.FindPlayerRuns(kTaggedMeasurement, kTaggedTarget, ann).isEmpty())
        << "nothing is tagged before the parameters are defined";
    parameters.Define();
    ZExperimentControl* control = ZExperimentControl::Instance();
    QList<int> runs;
    for (int i = 0; i < 4; ++i)
        runs << control->CreateRun();
    // The later run is tagged first, so the expected order, runs[0] before runs[2], cannot come
    // from the order of tagging.
    parameters.Tag(runs[2], ann, kTaggedMeasurement, kTaggedTarget);
    parameters.Tag(runs[0], ann, kTaggedMeasurement, kTaggedTarget);
    parameters.Tag(runs[1], QStringLiteral("Bob"), kTaggedMeasurement, kTaggedTarget);
    // Same player and measurement but another target, so this run must stay out of the lists
    // below.
    parameters.Tag(runs[3], ann, kTaggedMeasurement, QUuid::createUuid());
    // Run number 0 takes no tag; otherwise it would turn up as Ann's oldest run.
    parameters.Tag(0, ann, kTaggedMeasurement, kTaggedTarget);
    EXPECT_EQ(parameters.FindPlayerRuns(kTaggedMeasurement, kTaggedTarget, ann),
              (QList<uint32_t>{uint32_t(runs[0]), uint32_t(runs[2])}));

    // Only the player changes: Cy gets runs[0] and runs[2] in the same order, and Bob keeps
    // runs[1].
    parameters.GiveRuns(ann, QStringLiteral("Cy"));
    EXPECT_TRUE(parameters.FindPlayerRuns(kTaggedMeasurement, kTaggedTarget, ann).isEmpty());
    EXPECT_EQ(parameters.FindPlayerRuns(kTaggedMeasurement, kTaggedTarget, QStringLiteral("Cy")),
              (QList<uint32_t>{uint32_t(runs[0]), uint32_t(runs[2])}));
    EXPECT_EQ(parameters.FindPlayerRuns(kTaggedMeasurement, kTaggedTarget, QStringLiteral("Bob")),
              QList<uint32_t>{uint32_t(runs[1])});
}
