/*
 * Exchanges a sensor's datasheet and calibrations with its memory through the driver. The
 * datasheet is read in two passes, a header that gives the size and then the data, and the whole
 * sequence is retried on failure. Calibrations use a four-byte command (prefix, block, length low
 * byte first) followed by a separate transfer of the data, so the two driver calls must stay
 * together and in that order. These calibration transfers are tried once, and a short read counts
 * as a failure.
 */
#include "Interfaces/QuartzSensorMemory.h"

#include "Datasheets/DatasheetManager.h"
#include "Transports/QuartzDriver.h"

#include <QDebug>
#include <QDomElement>
#include <QThread>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kDoubleCalibrationSensor = 266;
constexpr uchar kReadPrefix = 0xCB;
constexpr uchar kWritePrefix = 0xC3;
constexpr uchar kUserBlock = 0xC5;
constexpr uchar kFactoryBlock = 0x01;

// Back to an empty element, so an import that failed half-way leaves
// nothing behind for the next attempt.
void ClearQuartzSheetElement(QDomElement& element)
{
    // Takes the first entry until none is left, because each removal shifts the ones behind it.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    while (element.attributes().count() > 0)
        element.removeAttribute(element.attributes().item(0).nodeName());
}

} // namespace

QuartzSensorMemory::QuartzSensorMemory(QuartzDriver& driver, std::function<void(int)> sleep)
    : m_driver(driver), m_sleep(std::move(sleep))
{
}

bool QuartzSensorMemory::ReadDatasheet(int channel, QDomElement& element)
{
    if (element.isNull())
        return false;
    for (int attempt = 0; attempt < kDatasheetAttempts; ++attempt) {
        if (TryReadDatasheet(channel, element))
            return true;
        // The pause follows each failed attempt, the last one included, so a sensor that never
        // answers costs 500 ms of pauses on the calling thread besides the reads themselves.
        if (m_sleep)
            m_sleep(kDatasheetRetryMs);
        else
            QThread::msleep(kDatasheetRetryMs);
    }
    ClearQuartzSheetElement(element);
    return false;
}

bool QuartzSensorMemory::TryReadDatasheet(int channel, QDomElement& element)
{
    uchar header[kDatasheetHeaderSize] = {};
    int received = 0;
    if (!m_driver.ReadSensorMemory(channel, header, kDatasheetHeaderSize, &received) ||
        received < kDatasheetHeaderSize) {
        qDebug("Failed to read the sensor id and data sheet size.");
        return false;
    }
    // Two 16-bit words are added as int, so the sum cannot wrap: 200 and 312 give 512. The range
    // check comes before the buffer is allocated, so a garbled header cannot ask for more than
    // 8192 bytes.
    const int size = int(qFromLittleEndian<quint16>(header + 4)) + int(qFromLittleEndian<quint16>(header + 6));
    if (size < kMinDatasheetSize || size > kMaxDatasheetSize) {
        qDebug("Invalid DS header info");
        return false;
    }
    QByteArray datasheet(size, '\0');
    received = 0;
    if (!m_driver.ReadSensorMemory(channel, datasheet.data(), size, &received) || received != size) {
        qDebug("Failed to read the sensor data sheet.");
        return false;
    }
    // Cleared only once both reads have succeeded, so that the import does not add to what an
    // earlier attempt left in the element.
    ClearQuartzSheetElement(element);
    if (DatasheetManager::ImportRawDS(QString(), datasheet, element, DatasheetManager::RawNames::Keep))
        return true;
    qDebug("Failed to parse the sensor data sheet.");
    return false;
}

bool QuartzSensorMemory::ReadFactoryCalibrations(int channel, int sensorId, int count, QVector<double>& values)
{
    // The length travels in one byte: 16 calibrations would read as none.
    if (count <= 0 || count > kMaxFactoryCalibrations)
        return false;
    // At most 15 × 16 = 240, which fits the command's single length byte; the fourth byte stays 0.
    const int length = 16 * count;
    const uchar command[4] = {kReadPrefix, kFactoryBlock, uchar(length & 0xFF), 0};
    if (!m_driver.WriteSpiData(channel, command, int(sizeof command)))
        return false;
    QByteArray block(length, '\0');
    int received = 0;
    if (!m_driver.ReadSpiData(channel, block.data(), length, &received) || received < length) {
        qDebug("Failed to read factory calibration data from the sensor\n");
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(block.constData());
    // The full block is read for this sensor too, but only its first 8 bytes are used. They are
    // copied in the host's byte order, unlike the little-endian integers below.
    if (sensorId == kDoubleCalibrationSensor) {
        double value = 0.0;
        std::memcpy(&value, bytes, sizeof value);
        values.append(value);
        return true;
    }
    // Signed 16.16 fixed point: a raw 98304 becomes 1.5. Two calibrations append eight values
    // behind whatever the caller's vector already holds.
    for (int at = 0; at + 4 <= length; at += 4)
        values.append(double(qFromLittleEndian<qint32>(bytes + at)) / 65536.0);
    return true;
}

bool QuartzSensorMemory::ReadUserCalibration(int channel, int length, QByteArray& data)
{
    if (length <= 0 || length > 0xFFFF)
        return false;
    // The length spans two bytes, low byte first: 300 travels as 0x2C, 0x01. This is why lengths
    // above 0xFFFF are refused.
    const uchar command[4] = {kReadPrefix, kUserBlock, uchar(length & 0xFF), uchar(length >> 8)};
    if (!m_driver.WriteSpiData(channel, command, int(sizeof command)))
        return false;
    // Resizes the caller's array to the expected length. Up to here a failure leaves it as it was;
    // after a failed or short read it holds zeros or partial data, so the result must be checked
    // before use.
    data.fill('\0', length);
    int received = 0;
    if (!m_driver.ReadSpiData(channel, data.data(), length, &received) || received < length) {
        qDebug("Failed to read user calibration data from the sensor\n");
        return false;
    }
    return true;
}

bool QuartzSensorMemory::WriteUserCalibration(int channel, const QByteArray& data)
{
    const int length = data.size();
    if (length <= 0 || length > 0xFFFF)
        return false;
    QByteArray bytes;
    bytes.append(char(kWritePrefix));
    bytes.append(char(kUserBlock));
    bytes.append(char(length & 0xFF));
    bytes.append(char(length >> 8));
    // The command announces the length and the payload follows in its own transfer. If the second
    // one fails, the sensor has already received the command, and the caller learns of it only
    // through the false result.
    if (!m_driver.WriteSpiData(channel, bytes.constData(), bytes.size()))
        return false;
    if (!m_driver.WriteSpiData(channel, data.constData(), length)) {
        qDebug("Failed to write user calibration data from the sensor\n");
        return false;
    }
    return true;
}
