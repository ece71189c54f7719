// Builds a sensor's measurement macros from an arbitrary "Sensor" element and
// decodes arbitrary sample bytes with them, as a sensor does with the records
// its interface reads: no crash, no undefined behaviour, a refused sensor
// hands nothing over, and every pair handed over is finite and comes in runs
// no larger than the buffer.
//
// Input: the element's text, then optionally "\n%%file data/records\n" and
// the sample bytes (see support/StagedInput.h). Attributes of the element
// steer the run: "SamplePeriod" (seconds), "Capacity" (buffer pairs, 0 to
// 256), "Batch", "Averaging" (0 to 64), "RawRecords" (records decoded as a
// raw pass first) and "Missing" (the availability mask).
#include "Hardware/NorvaDigitalEvent.h"
#include "fakes/FakeMacroSensor.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int Bounded(const QDomElement& element, const char* name, int low, int high, int missing)
{
    bool ok = false;
    const int value = element.attribute(QLatin1String(name)).toInt(&ok);
    return ok ? std::clamp(value, low, high) : missing;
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
    QByteArray records;
    for (const auto& file : input.files) {
        if (file.first == QLatin1String("data/records"))
            records = file.second;
    }
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    QDomElement element = document.documentElement();
    if (element.tagName() != QLatin1String("Sensor"))
        element = element.firstChildElement(QStringLiteral("Sensor"));
    if (element.isNull())
        return 0;

    bool periodOk = false;
    double period = element.attribute(QStringLiteral("SamplePeriod")).toDouble(&periodOk);
    if (!periodOk)
        period = 0.05;
    FakeMacroSensor sensor(element, period);
    const int capacity = Bounded(element, "Capacity", 0, 256, 16);
    sensor.Configure(capacity, Bounded(element, "Batch", 0, 1, 1) != 0);
    const int averaging = Bounded(element, "Averaging", 0, 64, 0);
    for (const auto& owner : sensor.owners)
        owner->macro->SetAveraging(averaging);

    sensor.list.ResetMacros();
    const qint64 recordSize = sensor.list.RecordSize();
    const int rawRecords = Bounded(element, "RawRecords", 0, 1 << 16, 0);
    const int rawBytes = int(std::min<qint64>(records.size(), recordSize * rawRecords));
    sensor.Decode(records.left(rawBytes), 0.0, true);
    // The rest in two blocks, the second starting wherever the first ended.
    const QByteArray rest = records.mid(rawBytes);
    const int half = rest.size() / 2;
    sensor.Decode(rest.left(half), 1.0);
    sensor.Decode(rest.mid(half), 2.0);

    const NorvaDigitalEvent event{3.0, 7, nullptr, 1};
    sensor.list.ProcessDigitalEvent(event);
    std::vector<INorvaMacroOwner*> missing;
    sensor.list.MarkMissing(quint32(element.attribute(QStringLiteral("Missing")).toUInt()), missing);
    for (const auto& owner : sensor.owners) {
        double gain = 0.0;
        double offset = 0.0;
        owner->macro->ComputeLinearTransform(&gain, &offset);
        owner->macro->HasUniformTiming();
        owner->macro->IsOnSampleGrid();
    }
    sensor.list.TareLinearCalibrations();
    sensor.list.DrainDerivatives();

    for (const auto& owner : sensor.owners) {
        Check(sensor.accepted || owner->values.empty());
        for (const double value : owner->values)
            Check(std::isfinite(value));
        for (const double time : owner->times)
            Check(std::isfinite(time));
        for (const int run : owner->handOvers)
            Check(run >= 1 && run <= std::max(capacity, 1));
    }
    return 0;
}
