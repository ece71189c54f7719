/*
 * Connects the factories of the lower layers to the concrete classes that implement their
 * products. Register installs the datasheet lookup first, then the creators of data sources,
 * transports, bundles and the curve fit display, and last those of the sensors and interfaces.
 * Unregister starts with the hardware factories and ends with the lookup, so the lookup is in
 * place for as long as these creators are. The class holds no state: everything registered lives
 * in the factories.
 */
#include "Startup/KinetraCreators.h"

#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundleCurveFit.h"
#include "DataBundles/ZDataBundleFFT.h"
#include "DataBundles/ZDataBundleHistogram.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Access/ZMultiMeasurementDataTransport.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Independent/ZIndexMeasurement.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataSources/Independent/ZWavelengthMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataSources/Timers/ZDataTimer.h"
#include "DataSources/UserColumns/ZConfigurableMeasurement.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataSources/Video/ZVideoAnalysisMeasurement.h"
#include "DataSources/Video/ZVideoDataSource.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Datasheets/DatasheetLookup.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Interfaces/BasaltInterface.h"
#include "Interfaces/BLEInterface.h"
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

namespace {

using DataSourceType = ZData::DataSourceType;

// Every kind of data source built so far, with the code its creator is
// registered under.
struct SourceKind
{
    // Unregister removes the creator by this code, so it must be the one registerCreator registers
    // under; a mismatch would leave that creator behind and remove another's.
    DataSourceType type;
    // Points to a static function, so a row needs no object and the table can be constexpr.
    void (*registerCreator)();
};

// One row serves both directions. The Time row makes Register call ZTimeMeasurement::Register and
// makes Unregister remove the code of DataSourceType::Time, so a new kind needs no second entry.
constexpr SourceKind kSourceKinds[] = {
    {DataSourceType::ExperimentalConstant, &ZExperimentalConstant::Register},
    {DataSourceType::Video, &ZVideoDataSource::Register},
    {DataSourceType::SensorMeasurement, &ZSensorMeasurement::Register},
    {DataSourceType::UserEntered, &ZUserEnteredDataMeasurement::Register},
    {DataSourceType::Time, &ZTimeMeasurement::Register},
    {DataSourceType::ClockTimer, &ZClockTimerMeasurement::Register},
    {DataSourceType::DataTimer, &ZDataTimer::Register},
    {DataSourceType::Index, &ZIndexMeasurement::Register},
    {DataSourceType::Calculation, &ZCalculationMeasurement::Register},
    {DataSourceType::VideoAnalysis, &ZVideoAnalysisMeasurement::Register},
    {DataSourceType::Snapshot, &ZSnapshotMeasurement::Register},
    {DataSourceType::Configurable, &ZConfigurableMeasurement::Register},
    {DataSourceType::Wavelength, &ZWavelengthMeasurement::Register},
};

} // namespace

// The pointer is handed on as given, null included. It goes to the sensors and interfaces only;
// the lookup and the data store's kinds are registered without it, so a caller's own set does not
// change what they read.
void KinetraCreators::Register(DatasheetManager* datasheets)
{
    // The data store asks the datasheets before anything else is built.
    DatasheetLookup::RegisterProcessWide();

    for (const SourceKind& kind : kSourceKinds)
        kind.registerCreator();
    ZMultiMeasurementDataTransport::RegisterCreator();
    ZDataBundle1D::Register();
    ZDataBundle2D::Register();
    ZDataBundleFFT::Register();
    ZDataBundleHistogram::Register();
    ZDataBundlenD::Register();
    ZDataBundleCurveFit::Register();
    // A curve fit asked of a plot shows with the program's own display.
    KNCurveFitDisplayItem::Register();

    NorvaSensor::RegisterCreator(datasheets);
    TrellisInterface::RegisterCreators(datasheets);
    BLEInterface::RegisterCreator(datasheets);
    PelicaInterface::RegisterCreator(datasheets);
    QuartzInterface::RegisterCreators(datasheets);
    GraniteInterface::RegisterCreator(datasheets);
    TrellisDigitalInterface::RegisterCreator(datasheets);
    // Takes no datasheet set, unlike its neighbours, so the caller's choice does not reach it
    // through this call.
    NorvaDigitalInterface::RegisterCreator();
    StandardBLEInterface::RegisterCreator(datasheets);
    OOInterface::RegisterCreator(datasheets);
    // Made only when the support query for the computer's own sensors is
    // answered yes, which nothing in the program does yet.
    OnBoardSensorInterface::RegisterCreator(datasheets);
    BasaltInterface::RegisterCreator(datasheets);
    DFGInterface::RegisterCreator(datasheets);
    OhausInterface::RegisterCreator(datasheets);
}

void KinetraCreators::Unregister()
{
    // The first three factories are cleared without naming a code; the bundle and source factories
    // further down are told which code to remove.
    NorvaInterfaceFactory::Unregister();
    NorvaSensorFactory::Unregister();
    ZDataTransportFactory::Unregister();
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle2D);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundleCurveFit);
    KNCurveFitDisplayItem::Unregister();
    // Walks the table Register walked, turning each type into the factory's numeric code.
    for (const SourceKind& kind : kSourceKinds)
        ZDataSourceFactory::Unregister(ZData::ToCode(kind.type));
    // Null takes the lookup away. It goes last because it was installed first: creators that may
    // ask it are removed before it.
    ZDatasheetLookup::Register(nullptr);
}
