// Loads arbitrary bytes as a document's "Hardware" element into a hardware
// manager that makes the program's own interfaces (the Trellis line, the
// handheld logger, the digital adapter and the digital event interface) and
// sensors, as the program registers them. The sensors come from the
// product's datasheets with the digital sensors they lack added (the
// custom-timer sensor, a photogate timer, a timing gate and an edge counter),
// so that the digital event interface can make its sensor and the custom
// timers' events can name the channels of the digital adapter's ports.
// Whatever the element says: the load answers 0 or the failure code and is
// no longer loading, and what the manager then saves loads, after the
// removal of all interfaces, into a configuration that saves the same
// elements and attributes again (identities, "EUID", aside).
// Destroying the manager deletes what the load made (the leak checker
// watches).
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/PelicaInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeMonotonicClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The digital sensors the product's datasheets do not carry.
const char kDigitalSensors[] =
    "    <Sensor ID=\"21000\" Name=\"Custom timers\" DefaultRate=\"10Hz\"/>\n"
    "    <Sensor ID=\"266\" Name=\"Photogate timer\" DefaultRate=\"10Hz\">\n"
    "      <Measurement ID=\"0\" NameTag=\"Gate\" Type=\"RawDigital\" DataSize=\"2\" Visible=\"1\"/>\n"
    "    </Sensor>\n"
    "    <Sensor ID=\"9216\" Name=\"Timing gate\" DefaultRate=\"10Hz\">\n"
    "      <Measurement ID=\"0\" NameTag=\"Gate\" Type=\"RawDigital\" DataSize=\"2\" Visible=\"1\"/>\n"
    "    </Sensor>\n"
    "    <Sensor ID=\"9217\" Name=\"Edge counter\" IsDigitalCounter=\"1\" DefaultRate=\"10Hz\">\n"
    "      <Measurement ID=\"0\" NameTag=\"Count\" Type=\"RawDigital\" DataSize=\"2\" Visible=\"1\"/>\n"
    "    </Sensor>\n";

// A folder with the product's datasheets and string tables, the digital
// sensors added to its sensors.
QString DatasheetFolder()
{
    static QTemporaryDir folder;
    Check(folder.isValid());
    const QDir product(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    for (const QString& name : product.entryList(QDir::Files)) {
        QFile source(product.filePath(name));
        Check(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        if (name == QLatin1String("datasheets.xml")) {
            const int end = text.indexOf("</Sensors>");
            Check(end > 0);
            text.insert(end, kDigitalSensors);
        }
        QFile copy(QDir(folder.path()).filePath(name));
        Check(copy.open(QIODevice::WriteOnly));
        Check(copy.write(text) == text.size());
    }
    return folder.path();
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

    DatasheetManager* datasheets = DatasheetManager::Instance();
    datasheets->SetDatasheetFolder(DatasheetFolder());
    datasheets->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    if (datasheets->SummarizeSensors() == 0)
        std::abort();
    NorvaSensor::RegisterCreator(datasheets);
    TrellisInterface::RegisterCreators(datasheets);
    PelicaInterface::RegisterCreator(datasheets);
    TrellisDigitalInterface::RegisterCreator(datasheets);
    NorvaDigitalInterface::RegisterCreator();
}

// The same element names, attributes (in any order; identities aside) and
// children, in the same order.
bool SameElement(const QDomElement& a, const QDomElement& b)
{
    if (a.tagName() != b.tagName())
        return false;
    const auto attributesOf = [](const QDomElement& element) {
        QMap<QString, QString> attributes;
        const QDomNamedNodeMap all = element.attributes();
        for (int i = 0; i < all.count(); ++i) {
            const QDomAttr attribute = all.item(i).toAttr();
            if (attribute.name() != QLatin1String("EUID"))
                attributes.insert(attribute.name(), attribute.value());
        }
        return attributes;
    };
    if (attributesOf(a) != attributesOf(b))
        return false;
    QDomElement x = a.firstChildElement();
    QDomElement y = b.firstChildElement();
    for (; !x.isNull() && !y.isNull(); x = x.nextSiblingElement(), y = y.nextSiblingElement()) {
        if (!SameElement(x, y))
            return false;
    }
    return x.isNull() && y.isNull();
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

    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    NorvaHardware* hardware = NorvaHardware::Instance();

    const int answer = hardware->LoadSettings(document.documentElement());
    Check(answer == 0 || answer == NorvaHardware::kSettingsLoadFailed);
    Check(!hardware->Settings().IsLoading());
    hardware->AssignSensorTimeOffsets();

    const QString first = Save(*hardware);
    QDomDocument saved;
    // Texts that XML cannot carry (control characters) come back unreadable;
    // that is the document writer's limit, not the load's.
    if (saved.setContent(first)) {
        hardware->RemoveAllInterfaces();
        Check(hardware->LoadSettings(saved.documentElement()) == 0);
        Check(!hardware->Settings().IsLoading());
        QDomDocument again;
        Check(again.setContent(Save(*hardware)));
        Check(SameElement(saved.documentElement(), again.documentElement()));
    }
    NorvaHardware::DestroyInstance();
    return 0;
}
