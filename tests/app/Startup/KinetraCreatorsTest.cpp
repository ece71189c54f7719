// Start-up fills every creator registry the framework's lower layers build
// through, and empties them again.
#include "Startup/KinetraCreators.h"

#include "DataBundles/IDataBundleCurveFit.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Interfaces/BasaltInterface.h"
#include "Interfaces/DFGInterface.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/GraniteInterface.h"
#include "Interfaces/OOInterface.h"
#include "Interfaces/OhausInterface.h"
#include "Interfaces/OnBoardSensorInterface.h"
#include "Interfaces/PelicaInterface.h"
#include "Interfaces/QuartzInterface.h"
#include "Interfaces/StandardBLEInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "fakes/ScopedDatasheetSet.h"
#include "fakes/ScopedStagingFolder.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// The kinds of data source the framework builds, and those it does not yet.
constexpr int kBuiltKinds[] = {100, 200, 1000, 1001, 1002, 1003, 1004, 1006, 1007, 1009, 1010, 1011, 1012};
// Listed so that giving one of these a creator fails the test until it is moved to the kinds
// above.
constexpr int kUnbuiltKinds[] = {101, 201, 202, 1005, 1008};
// The interface types of the Trellis line (the handheld logger, 6, has its own class).
constexpr int kTrellisTypes[] = {3, 4, 5, 7, 8, 16, 17, 21, 25};

} // namespace

// Checks each registry in both states: filled, it makes an object of the expected concrete class,
// and emptied, it reports itself unregistered or returns null. The registries are global to the
// process, so the final Unregister also keeps this test's creators from reaching later ones.
TEST(KinetraCreatorsTest, EveryRegistryIsFilledAndEmptiedAgain)
{
    ScopedStagingFolder staging;
    // Must stay in scope while interfaces are made, since the channels and the datasheet index
    // checked below come from these product files.
    ScopedDatasheetSet products(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    KinetraCreators::Register();
    KinetraCreators::Register(); // a second time changes nothing

    // The kind is read back because a creator registered under the wrong number would still give a
    // non-null source.
    for (int type : kBuiltKinds) {
        std::unique_ptr<ZData::IDataSource> source =
            ZDataSourceFactory::CreateSource(type, QUuid(), {}, /*forLoading=*/true);
        ASSERT_NE(source, nullptr) << type;
        EXPECT_EQ(source->GetDataSourceType(), type);
    }
    for (int type : kUnbuiltKinds)
        EXPECT_FALSE(ZDataSourceFactory::IsRegistered(type)) << type;
    EXPECT_TRUE(ZDataTransportFactory::IsRegistered());
    // One class serves all these types, so the cast alone cannot tell them apart; the type passed
    // in must come back from the object.
    for (int type : kTrellisTypes) {
        std::unique_ptr<INorvaInterface> made = NorvaInterfaceFactory::Create(type, 0);
        auto* trellis = dynamic_cast<TrellisInterface*>(made.get());
        ASSERT_NE(trellis, nullptr) << type;
        EXPECT_EQ(trellis->GetInterfaceType(), type);
    }
    std::unique_ptr<INorvaInterface> logger = NorvaInterfaceFactory::Create(6, 0);
    EXPECT_NE(dynamic_cast<PelicaInterface*>(logger.get()), nullptr);
    logger.reset();
    // The temporary pointer owns the interface until the end of the whole expression, so the raw
    // pointer is still valid during the cast.
    EXPECT_NE(dynamic_cast<TrellisDigitalInterface*>(NorvaInterfaceFactory::Create(1, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<NorvaDigitalInterface*>(NorvaInterfaceFactory::CreateDigitalEvents().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<StandardBLEInterface*>(NorvaInterfaceFactory::Create(24, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<OnBoardSensorInterface*>(NorvaInterfaceFactory::Create(23, 0).get()), nullptr);
    for (int spectrometerType : {12, 20}) {
        std::unique_ptr<INorvaInterface> spectrometer = NorvaInterfaceFactory::Create(spectrometerType, 0);
        ASSERT_NE(dynamic_cast<OOInterface*>(spectrometer.get()), nullptr) << spectrometerType;
        EXPECT_EQ(spectrometer->GetInterfaceType(), spectrometerType);
        EXPECT_NE(spectrometer->GetSpectrometerSettings(), nullptr);
    }
    EXPECT_NE(dynamic_cast<GraniteInterface*>(NorvaInterfaceFactory::Create(9, 0).get()), nullptr);
    // Both types share a class and differ by model: 13 must be the Quartz model with three
    // outputs, 22 must not be and has one.
    for (int type : {13, 22}) {
        std::unique_ptr<INorvaInterface> made = NorvaInterfaceFactory::Create(type, 0);
        auto* quartz = dynamic_cast<QuartzInterface*>(made.get());
        ASSERT_NE(quartz, nullptr) << type;
        EXPECT_EQ(quartz->IsQuartzModel(), type == 13);
        EXPECT_GT(quartz->GetChannelCount(), 0) << "its channels come from the product's datasheets";
        EXPECT_EQ(quartz->GetOutputs().size(), type == 13 ? 3 : 1) << "the signal generator's outputs";
    }
    std::unique_ptr<INorvaSensor> sensor = NorvaSensorFactory::Create();
    EXPECT_NE(dynamic_cast<NorvaSensor*>(sensor.get()), nullptr);
    // With this gone, no object made above is still alive when the creators are removed.
    sensor.reset();
    EXPECT_NE(dynamic_cast<ZData::IDataBundleCurveFit*>(
                  ZDataBundleFactory::Create(ZDataBundleFactory::BundleCurveFit, nullptr).get()),
              nullptr);
    EXPECT_TRUE(ZCurveFitDisplayItemFactory::IsRegistered()) << "curve fits have the program's display";
    EXPECT_NE(ZDatasheetLookup::Get(), nullptr);
    // A lookup can be installed and still have found nothing; an empty index has a null document
    // element.
    EXPECT_FALSE(ZDatasheetLookup::GetIndex().documentElement().isNull())
        << "the data store sees the installed datasheets";

    // One call must undo both Register calls above, so registration is not counted.
    KinetraCreators::Unregister();
    for (int type : kBuiltKinds)
        EXPECT_FALSE(ZDataSourceFactory::IsRegistered(type)) << type;
    EXPECT_FALSE(ZDataTransportFactory::IsRegistered());
    EXPECT_FALSE(ZCurveFitDisplayItemFactory::IsRegistered());
    // Type 4 made a TrellisInterface above; with no creator the factory answers with null instead
    // of throwing.
    EXPECT_EQ(NorvaInterfaceFactory::Create(4, 0), nullptr);
    EXPECT_EQ(NorvaInterfaceFactory::CreateDigitalEvents(), nullptr);
    EXPECT_EQ(NorvaSensorFactory::Create(), nullptr);
    EXPECT_EQ(ZDataBundleFactory::Create(ZDataBundleFactory::BundleCurveFit, nullptr), nullptr);
    EXPECT_EQ(ZDatasheetLookup::Get(), nullptr);
}

TEST(KinetraCreatorsTest, TheSerialAndUsbModelsAreMade)
{
    ScopedStagingFolder staging;
    ScopedDatasheetSet products(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    // Registers for itself, so the test does not depend on whether the other one ran before it.
    KinetraCreators::Register();
    std::unique_ptr<INorvaInterface> made = NorvaInterfaceFactory::Create(10, 0);
    auto* basalt = dynamic_cast<BasaltInterface*>(made.get());
    ASSERT_NE(basalt, nullptr);
    // Three analog inputs, then the two digital ones the game's motion
    // sensor looks for.
    ASSERT_EQ(basalt->GetChannelCount(), 5);
    // Order matters as well as number: channels 0 to 2 must report type 2, channels 3 and 4 type
    // 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(basalt->GetChannel(i)->GetChannelType(), i < 3 ? 2 : 1) << i;
    // Frees the interface before the creators go; basalt points into it and must not be used from
    // here on.
    made.reset();
    EXPECT_NE(dynamic_cast<DFGInterface*>(NorvaInterfaceFactory::Create(11, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<OhausInterface*>(NorvaInterfaceFactory::Create(18, 0).get()), nullptr);
    KinetraCreators::Unregister();
    // Type 10 gave an interface at the start of this test, so null here shows that its creator was
    // removed.
    EXPECT_EQ(NorvaInterfaceFactory::Create(10, 0), nullptr);
}
