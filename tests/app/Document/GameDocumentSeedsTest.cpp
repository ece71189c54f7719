// The seeds of the game document's fuzz target, replayed through the same
// open: the game's document manager with the data repository, the calculator
// and the experiment control reading their elements.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "GameDocumentSupport.h"
#include "support/GameDocumentOpen.h"

using namespace GameDocumentTests;

namespace {

// Adds the subsystems to the private home of the base fixture, so that the elements of an opened
// game meet real readers. TearDown takes them down in the reverse order of SetUp.
class GameDocumentSeedsTest : public GameDocumentFixture
{
protected:
    void SetUp() override
    {
        GameDocumentFixture::SetUp();
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        ZExperimentControl::Instance()->StartSubsystem();
    }
    void TearDown() override
    {
        // Asks for the current control and accepts null, in which case there is nothing to shut
        // down.
        if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
            control->ShutdownSubsystem();
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
        GameDocumentFixture::TearDown();
    }
};

TEST_F(GameDocumentSeedsTest, EverySeedOpensOrIsRefusedWithTheGameKept)
{
    const QDir seeds(QStringLiteral(KINETRA_GAME_DOCUMENT_SEEDS_DIR));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // A wrong or nearly empty folder must fail here, before the loop passes for want of seeds.
    ASSERT_GE(names.size(), 5);
    // One opener serves the whole loop, so each seed after the first is opened in the state the
    // one before it left.
    FuzzSupport::GameDocumentOpener opener;
    ASSERT_TRUE(opener.IsReady());
    int opened = 0;
    int refused = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray mainXml = ReadAll(seeds.filePath(name));
        const FuzzSupport::GameOpenOutcome outcome = opener.Open(mainXml);
        EXPECT_TRUE(FuzzSupport::GameDocumentOpener::Holds(mainXml, outcome))
            << "opened " << outcome.opened << " threw " << outcome.threw << " kept " << outcome.gameKept
            << " resets " << outcome.resets;
        (outcome.opened ? opened : refused) += 1;
    }
    // Both outcomes must occur, otherwise the seeds would exercise only one side of the open.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
