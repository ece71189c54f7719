// Imports arbitrary bytes as the datasheet a sensor keeps in its memory. The
// first input byte chooses whether the two checksums are first made right
// over the bytes that follow (bit 0), so the mutations reach the records and
// sub-records behind them. Whatever the bytes: no read outside them (the
// sanitizers watch), a bounded number of measurements, every imported
// measurement carries its name tag and unit type, and a datasheet read is
// written back into bytes that read again as the same datasheet.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/SdsDatasheet.h"
#include "support/SdsRoundTrip.h"

#include <QDomDocument>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

quint32 Checksum(const QByteArray& bytes, int from, int count)
{
    return SdsDatasheet::SdsChecksum(reinterpret_cast<const uchar*>(bytes.constData()) + from, count);
}

// Writes the base and extension checksums where the header's lengths put them.
void RepairChecksums(QByteArray& bytes)
{
    if (bytes.size() < 8)
        return;
    const int length = qFromLittleEndian<quint16>(bytes.constData() + 4);
    const int extension = qFromLittleEndian<quint16>(bytes.constData() + 6);
    if (length < 8 || length > bytes.size())
        return;
    qToLittleEndian<quint32>(Checksum(bytes, 0, length - 4), bytes.data() + length - 4);
    if (extension >= 4 && length + extension <= bytes.size())
        qToLittleEndian<quint32>(Checksum(bytes, length, extension - 4),
                                 bytes.data() + length + extension - 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(Quiet), true);
    (void)quiet;
    if (size < 1)
        return 0;
    const bool repair = data[0] & 1;
    // An exact copy, so a read past the device's bytes is a sanitizer fault.
    std::unique_ptr<char[]> exact(new char[size]);
    std::memcpy(exact.get(), data + 1, size - 1);
    QByteArray bytes(exact.get(), int(size - 1));
    if (repair)
        RepairChecksums(bytes);

    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    if (DatasheetManager::ImportRawDS(QString(), bytes, sensor)) {
        const QDomNodeList measurements = sensor.elementsByTagName(QStringLiteral("Measurement"));
        if (measurements.count() > SdsDatasheet::kMaxMeasurements)
            std::abort();
        for (int i = 0; i < measurements.count(); ++i) {
            const QDomElement measurement = measurements.at(i).toElement();
            if (!measurement.hasAttribute(QStringLiteral("NameTag")) ||
                !measurement.hasAttribute(QStringLiteral("UnitType")) ||
                measurement.hasAttribute(QStringLiteral("Name")))
                std::abort();
        }
        // What was read is written back, and reads again as itself.
        SdsDatasheet sheet;
        if (!sheet.ReadFromBytes(bytes))
            std::abort();
        QByteArray written;
        if (!sheet.WriteToBytes(written))
            std::abort();
        FuzzSupport::CheckSdsWrittenBytes(sheet, written, FuzzSupport::SdsOrigin::Bytes);
    }
    return 0;
}
