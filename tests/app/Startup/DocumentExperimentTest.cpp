// The documents' reach into the started program: a new document empties the
// hardware manager's interfaces, and the device rescan is held while a
// document is read.
#include "StartupFixture.h"

#include "Startup/KinetraDocumentExperiment.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/TrellisEmulator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Installs a document experiment over the started program's hardware manager. The base SetUp runs
// first because the experiment is built from its hardware; TearDown withdraws the global pointer
// before the program stops and the experiment is destroyed.
class DocumentExperimentTest : public StartedProgramTest
{
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        experiment = std::make_unique<KinetraDocumentExperiment>(hardware, hardware);
        IDocumentExperiment::Install(experiment.get());
    }
    void TearDown() override
    {
        IDocumentExperiment::Install(nullptr);
        StartedProgramTest::TearDown();
    }
    void PlugDynamo()
    {
        auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
        device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
        Plug(std::move(device));
    }

    std::unique_ptr<KinetraDocumentExperiment> experiment;
};

TEST_F(DocumentExperimentTest, ResettingRemovesTheInterfacesAndTheRepositoryStaysUsable)
{
    PlugDynamo();
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    IDocumentExperiment* installed = IDocumentExperiment::Installed();
    ASSERT_EQ(installed, experiment.get());
    installed->ClearNamespaces();
    installed->ResetRepository();
    installed->ResetCalculator();
    installed->ResetHardware();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_NE(repository->GetDataTimer(), nullptr);
}

TEST_F(DocumentExperimentTest, NoDeviceIsFoundWhileADocumentIsRead)
{
    // Set beforehand so that the check after loading can show that ending the load leaves this
    // flag alone.
    hardware->SetDiscardUnplaced(true);
    experiment->SetDocumentLoading(true);
    EXPECT_TRUE(hardware->IsRescanHeld());
    PlugDynamo();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());

    experiment->SetDocumentLoading(false);
    EXPECT_FALSE(hardware->IsRescanHeld());
    // The other rescan flag is the hardware's own business.
    EXPECT_TRUE(hardware->IsDiscardUnplaced());
    // The device plugged during the load is still there, so with both flags off one rescan takes
    // the interface count from 0 to 1.
    hardware->SetDiscardUnplaced(false);
    hardware->Rescan();
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
}

} // namespace
