// A sensor's measurements built from an arbitrary "Sensor" datasheet element,
// given an arbitrary saved "Measurement" element each (the children of a
// "Saved" child, by "ID") and an arbitrary calibration block from the sensor's
// memory, then asked through their calibration parts: no crash, no undefined
// behaviour, every value they raise is finite, a block decodes to what it
// encodes to, and saving, loading into fresh measurements and saving again
// gives the same element.
//
// Input: the element's text, then optionally "\n%%file data/block\n" and the
// block's bytes (see support/StagedInput.h).
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/Macros/PolynomialCalibrationBlock.h"
#include "fakes/FakeMeasurementSensor.h"
#include "fakes/FakeSensorDevice.h"
#include "support/StagedInput.h"
#include "support/TemporaryDatasheets.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Units with and without offsets, generic types and interface group 1.
const char* const kDatasheets = R"(<Datasheets><Sensors/><Interfaces/><Units>
<UnitGroup ID="5" Tag="Length" Default="m"><Unit ID="0" Tag="m" Scale="1"/><Unit ID="1" Tag="cm" Scale="100"/>
<Group Tag="Short" Units="cm" Default="cm"/></UnitGroup>
<UnitGroup ID="20" Tag="Temperature" Default="C"><Unit ID="0" Tag="C" Scale="1"/>
<Unit ID="1" Tag="F" Scale="1.8" Offset="32"/><Unit ID="2" Tag="Z" Scale="0"/></UnitGroup></Units>
<GenericMeasurements><Measurement ID="20" Tag="Temperature" UnitGroup="Temperature"/></GenericMeasurements>
<InterfaceGroups><Group ID="1" InterfaceIDs="3"/></InterfaceGroups></Datasheets>)";

DatasheetManager& Datasheets()
{
    static DatasheetManager* manager = FuzzSupport::MakeTemporaryDatasheets(kDatasheets);
    return *manager;
}

struct ValueCheck : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        Check(args.GetRecordCount() >= 1);
        for (int i = 0; i < 2 * args.GetRecordCount(); ++i)
            Check(std::isfinite(args.GetRecords()[i]));
    }
};

// Every saved element of the sensor's measurements, in id order, as text,
// without what a reload does not restore by design: the active correction of
// an element without saved corrections, and a constant computed from another
// measurement's points (it comes back within rounding only).
QString SaveAll(FakeMeasurementSensor& sensor)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Saved"));
    document.appendChild(root);
    std::map<int, NorvaMeasurement*> byId;
    for (NorvaMeasurement* measurement : sensor.AllMeasurements())
        byId.emplace(measurement->GetID(), measurement);
    for (const auto& entry : byId) {
        QDomElement element = document.createElement(QStringLiteral("Measurement"));
        root.appendChild(element);
        entry.second->Save(element);
        if (element.firstChildElement(QStringLiteral("PolynomialCal")).isNull()) {
            element.removeAttribute(QStringLiteral("ActivePolynomialCalID"));
            element.removeAttribute(QStringLiteral("UseRawValues"));
        }
        if (entry.second->GetCalibrationSourceId() != 0)
            element.removeAttribute(QStringLiteral("Value"));
    }
    return document.toString();
}

void LoadAll(FakeMeasurementSensor& sensor, const QDomElement& saved)
{
    for (QDomElement element = saved.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        if (NorvaMeasurement* measurement =
                sensor.Measurement(element.attribute(QStringLiteral("ID")).toInt()))
            measurement->Load(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(&Quiet);
        return true;
    }();
    (void)quiet;

    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    QByteArray block;
    for (const auto& file : input.files) {
        if (file.first == QLatin1String("data/block"))
            block = file.second;
    }
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Sensor"))
        return 0;

    // The block codec on its own: what it decodes it encodes back.
    PolynomialCalibrationBlock::Slots decoded;
    PolynomialCalibrationBlock::Points points{};
    if (PolynomialCalibrationBlock::Decode(block, decoded, points)) {
        PolynomialCalibrationBlock::Slots again;
        PolynomialCalibrationBlock::Points againPoints{};
        Check(PolynomialCalibrationBlock::Decode(PolynomialCalibrationBlock::Encode(decoded, points), again,
                                                 againPoints));
        for (size_t k = 0; k < decoded.size(); ++k) {
            Check(bool(decoded[k]) == bool(again[k]));
            if (decoded[k])
                Check(decoded[k]->coefficients == again[k]->coefficients &&
                      decoded[k]->name == again[k]->name);
        }
    }

    const QString text = document.toString();
    FakeSensorDevice device;
    device.calibrationBlock = block;
    FakeMeasurementSensor sensor(text, Datasheets());
    sensor.device = &device;
    sensor.firstChannel = 0;
    sensor.Configure(8, true);
    ValueCheck check;
    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements())
        measurement->GetDataStreamProvider()->NewData.AddHandler(
            MakeDelegate(&check, &ValueCheck::OnNewData));

    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements())
        sensor.Measurement(measurement->GetID())->ReadPolynomialCalsFromSensor();
    LoadAll(sensor, root.firstChildElement(QStringLiteral("Saved")));

    for (NorvaMeasurement* measurement : sensor.AllMeasurements()) {
        Zuzer::ICalibration& calibration = *measurement->GetCalibration();
        calibration.AddPolynomialCal(QStringLiteral("f"), {1.5, -0.25}, 0x1401, 0x1400, QDateTime(), true,
                                     12);
        calibration.SetPoint1(0.5, 1);
        calibration.SetPoint2(2.5, 3);
        calibration.RemovePolynomialCal(12);
        calibration.AssignPolynomialCalToSensorSlot(-1, 2);
        QVector<int> ids;
        calibration.GetUserPolynomialCalIDs(ids);
        for (const int id : ids) {
            QString name;
            calibration.GetPolynomialCalName(id, name);
        }
        calibration.GetUnitName(true);
        measurement->GetSamplePeriod();
        measurement->IsOnSampleGrid();
        measurement->GetValue();
    }
    if (sensor.accepted) {
        QByteArray records(64 * 8, '\0');
        for (int i = 0; i < records.size(); ++i)
            records[i] = char(data[size_t(i) % size]);
        sensor.Decode(records, 0.0);
    }

    // Saving, loading into a fresh sensor (with the same block) and saving
    // again changes nothing.
    const QString first = SaveAll(sensor);
    QDomDocument savedDocument;
    if (!savedDocument.setContent(first))
        return 0; // a name the XML writer cannot carry
    FakeMeasurementSensor fresh(text, Datasheets());
    fresh.device = &device;
    fresh.firstChannel = 0;
    for (NorvaMeasurement* measurement : fresh.AllMeasurements())
        measurement->ReadPolynomialCalsFromSensor();
    LoadAll(fresh, savedDocument.documentElement());
    Check(SaveAll(fresh) == first);
    return 0;
}
