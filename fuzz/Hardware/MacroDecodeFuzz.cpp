// Builds a sensor's measurement macros from an arbitrary "Sensor" element and
// decodes arbitrary sample bytes with them, as a sensor does with the records
// its interface reads: no crash, no undefined behaviour, a refused sensor
// hands nothing over, every pair handed over is finite and comes in runs no
// larger than the buffer, and the list's decoding hands over the same pairs
// and leaves the macros in the same state as decoding record by record.
//
// Input: the element's text, then optionally "\n%%file data/records\n" and
// the sample bytes (see support/StagedInput.h). Attributes of the element
// steer the run: "SamplePeriod" (seconds), "Capacity" (buffer pairs, 0 to
// 256), "Batch", "Averaging" (0 to 64), "RawRecords" (records decoded as a
// raw pass first) and "Missing" (the availability mask).
#include "Hardware/NorvaDigitalEvent.h"
#include "fakes/FakeMacroSensor.h"
#include "support/RecordByRecordDecode.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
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
    FakeMacroSensor reference(element, period);
    const int capacity = Bounded(element, "Capacity", 0, 256, 16);
    const int averaging = Bounded(element, "Averaging", 0, 64, 0);
    for (FakeMacroSensor* each : {&sensor, &reference}) {
        each->Configure(capacity, Bounded(element, "Batch", 0, 1, 1) != 0);
        for (const auto& owner : each->owners)
            owner->macro->SetAveraging(averaging);
        each->list.ResetMacros();
    }

    const qint64 recordSize = sensor.list.RecordSize();
    const int rawRecords = Bounded(element, "RawRecords", 0, 1 << 16, 0);
    const int rawBytes = int(std::min<qint64>(records.size(), recordSize * rawRecords));
    // The rest in two blocks, the second starting wherever the first ended.
    const QByteArray rest = records.mid(rawBytes);
    const int half = rest.size() / 2;
    const struct
    {
        QByteArray bytes;
        double start;
        bool raw;
    } blocks[] = {
        {records.left(rawBytes), 0.0, true}, {rest.left(half), 1.0, false}, {rest.mid(half), 2.0, false}};
    for (const auto& block : blocks) {
        sensor.Decode(block.bytes, block.start, block.raw);
        if (reference.accepted)
            DecodeRecordByRecord(reference.list, reinterpret_cast<const uchar*>(block.bytes.constData()),
                                 block.bytes.size(), period, block.start, block.raw);
    }
    for (size_t i = 0; i < sensor.owners.size(); ++i) {
        const FakeMacroOwner& a = *sensor.owners[i];
        const FakeMacroOwner& b = *reference.owners[i];
        Check(a.handOvers == b.handOvers && a.values.size() == b.values.size());
        for (size_t k = 0; k < a.values.size(); ++k)
            Check(Same(a.values[k], b.values[k]) && Same(a.times[k], b.times[k]));
        Check(a.macro->HasValue() == b.macro->HasValue());
        Check(!a.macro->HasValue() ||
              (Same(a.macro->GetX(), b.macro->GetX()) && Same(a.macro->GetY(), b.macro->GetY())));
    }

    const NorvaDigitalEvent event{3.0, 7, nullptr, 1};
    sensor.list.ProcessDigitalEvent(event, 0.05);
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
