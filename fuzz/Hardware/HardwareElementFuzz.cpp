// Loads arbitrary bytes as a document's "Hardware" element into a hardware
// manager whose interfaces and sensors are stand-ins that save and read back
// what they were given (the test fakes), over a small datasheet set. Whatever
// the element says: the load answers 0 or the failure code and is no longer
// loading, every sensor made is in the manager or was deleted once, every
// listed interface is of a type that has an interface class, and what the
// manager saves loads, after the removal of all interfaces, into a
// configuration that saves the same again. Destroying the manager deletes
// every interface and sensor made.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaInterface.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Mutated as documents: types, ids and versions changed or swapped,
// interfaces and sensors repeated, dropped or moved.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The sensors the stand-in sensor accepts: motion, the adapters and
// photogates (one wants a place), group-6 sensors, the classic ids and 33002.
const char kDatasheets[] = R"(<Datasheets><Sensors>
<Sensor ID="21130" Tag="Motion"><Measurement ID="0"/><Measurement ID="1"/></Sensor>
<Sensor ID="1129" Tag="Adapter"/><Sensor ID="1128" Tag="Adapter"/><Sensor ID="266" Tag="Gate" WantsPlace="1"/>
<Sensor ID="2055" Tag="Gate"><Measurement ID="3" IsPhotogateSpacing="1"/></Sensor>
<Sensor ID="221" Tag="Voltage"/><Sensor ID="230" Tag="Current"/><Sensor ID="21005" Tag="Classic"/>
<Sensor ID="33002" Tag="Remembered"/><Sensor ID="9999" Tag="Broken" Unusable="1"/>
</Sensors><SensorGroups><Group ID="3" SensorIDs="1128-1129"/><Group ID="6" SensorIDs="221,230"/>
</SensorGroups></Datasheets>)";

struct Counts
{
    int interfacesMade = 0;
    int interfacesDestroyed = 0;
    int sensorsMade = 0;
    int sensorsDestroyed = 0;
};

Counts& Tally()
{
    static Counts counts;
    return counts;
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(&Quiet);

    static QTemporaryDir folder;
    QFile index(QDir(folder.path()).filePath(QStringLiteral("datasheets.xml")));
    if (!index.open(QIODevice::WriteOnly))
        std::abort();
    index.write(kDatasheets);
    index.close();
    DatasheetManager* datasheets = DatasheetManager::Instance();
    datasheets->SetDatasheetFolder(folder.path());
    datasheets->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    if (datasheets->SummarizeSensors() == 0)
        std::abort();

    NorvaInterfaceFactory::RegisterRange(
        ZData::None, ZData::LastWirelessSensor,
        [](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
            Counts& counts = Tally();
            ++counts.interfacesMade;
            if (ZData::IsWirelessSensorType(type))
                return std::make_unique<FakeBLEInterface>(type, subtype, nullptr,
                                                          &counts.interfacesDestroyed);
            if (type == ZData::DigitalAdapter)
                return std::make_unique<FakeDigitalAdapter>(type, subtype, nullptr,
                                                            &counts.interfacesDestroyed);
            return std::make_unique<FakeNorvaInterface>(type, subtype, nullptr, &counts.interfacesDestroyed);
        });
    NorvaInterfaceFactory::RegisterDigitalEvents([]() -> std::unique_ptr<INorvaDigitalInterface> {
        return std::make_unique<FakeNorvaDigitalInterface>();
    });
    NorvaSensorFactory::Register([](INorvaSensorHost* host) -> std::unique_ptr<INorvaSensor> {
        ++Tally().sensorsMade;
        return std::make_unique<FakeNorvaSensor>(0, 0.05, &Tally().sensorsDestroyed, host);
    });
}

bool HasInterfaceClass(int type)
{
    return (type >= 1 && type <= 25 && type != 2 && type != 14 && type != 15 && type != 19) ||
           ZData::IsWirelessSensorType(type);
}

void CheckState(NorvaHardware& hardware)
{
    Check(!hardware.Settings().IsLoading());
    const Counts& counts = Tally();
    Check(counts.sensorsMade == hardware.GetAllSensors().size() + counts.sensorsDestroyed);
    for (const Zuzer::IInterface* hardwareInterface : hardware.GetInterfaces())
        Check(HasInterfaceClass(hardwareInterface->GetInterfaceType()));
}

QString Save(NorvaHardware& hardware)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Hardware"));
    document.appendChild(element);
    Check(hardware.SaveSettings(element) == 0);
    return document.toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;

    Tally() = Counts();
    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    NorvaHardware* hardware = NorvaHardware::Instance();

    const int answer = hardware->LoadSettings(document.documentElement());
    Check(answer == 0 || answer == NorvaHardware::kSettingsLoadFailed);
    CheckState(*hardware);
    hardware->AssignSensorTimeOffsets();

    const QString first = Save(*hardware);
    QDomDocument saved;
    // Texts that XML cannot carry (control characters) come back unreadable;
    // that is the document writer's limit, not the load's.
    if (saved.setContent(first)) {
        hardware->RemoveAllInterfaces();
        CheckState(*hardware);
        Check(hardware->LoadSettings(saved.documentElement()) == 0);
        CheckState(*hardware);
        Check(Save(*hardware) == first);
    }

    NorvaHardware::DestroyInstance();
    const Counts& counts = Tally();
    Check(counts.sensorsDestroyed == counts.sensorsMade);
    Check(counts.interfacesDestroyed == counts.interfacesMade);
    return 0;
}
