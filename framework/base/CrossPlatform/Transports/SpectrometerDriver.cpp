/*
 * Runs a table-driven command protocol for spectrometers over a borrowed USB driver and turns raw
 * spectrum bytes into percent values. SetUsbDriver must come first: it picks the model row and
 * protocol flags that later operations depend on. Commands then pass through CommandLocked or
 * ExchangeLocked, which choose between bulk endpoints and vendor requests, while ReadSpectrum
 * drives its own transfers and hands the bytes to ConvertSpectrum. Helpers ending in Locked expect
 * the caller to hold m_mutex. AbortTransfers works beside them through its own lock and a counter.
 */
#include "Transports/SpectrometerDriver.h"

#include "Transports/UsbDriver.h"

#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Outside the 0 to 65535 range of a setting that was read, so it cannot be mistaken for a value.
constexpr int kSpectrometerVendorOnlyFailure = -1;
constexpr int kSpectrometerMaxIdentity = 63;

// Latin-1 text from the bytes up to the first zero byte.
QString SpectrometerText(const char* bytes, int length)
{
    // The length is tested before the byte, so text that fills its field without a zero byte ends
    // at the length.
    int n = 0;
    while (n < length && bytes[n] != '\0')
        ++n;
    return QString::fromLatin1(bytes, n);
}

} // namespace

SpectrometerDriver::SpectrometerDriver() = default;

const QVector<SpectrometerModel>& SpectrometerDriver::Models()
{
    // Columns follow the struct: name, product id, command out, reply in, spectrum in, second
    // spectrum in, pixels, range. The vector is built once and never changed, so row pointers from
    // FindModel stay valid while the program runs.
    static const QVector<SpectrometerModel> models{
        {"USB650", 0x1014, 0x02, 0x87, 0x82, 0, 2048, {0.0, 0.0}},
        {"USB2000", 0x1002, 0x02, 0x87, 0x82, 0, 2048, {0.0, 0.0}},
        {"HR4000", 0x1012, 0x01, 0x81, 0x82, 0x86, 3840, {0.0, 0.0}},
        {"USB2000+", 0x101E, 0x01, 0x81, 0x82, 0x86, 2048, {0.0, 0.0}},
        {"USB4000", 0x1022, 0x01, 0x81, 0x82, 0x86, 3840, {0.0, 0.0}},
        {"Amadeus", 0x1030, 0x01, 0x81, 0x82, 0, 2048, {0.0, 0.0}},
        {"Norva", kMakerProductId, 0, 0x82, 0x82, 0, 3694, {380.0, 950.0}},
    };
    return models;
}

const SpectrometerModel* SpectrometerDriver::FindModel(int productId)
{
    for (const SpectrometerModel& model : Models())
        if (model.productId == productId)
            return &model;
    return nullptr;
}

bool SpectrometerDriver::SetUsbDriver(UsbDriver* driver)
{
    // Waits for an exchange under way. Every state field is reset before the new device is looked
    // at, so nothing of the previous device survives a failure. The lock order is m_mutex, then
    // m_abortMutex.
    QMutexLocker lock(&m_mutex);
    m_usb = driver;
    m_model = nullptr;
    m_vendor = false;
    m_wireless = false;
    m_highSpeed = false;
    {
        // AbortTransfers holds this lock while it calls the device, so once this block is done no
        // abort can reach the previous one.
        QMutexLocker abortLock(&m_abortMutex);
        m_abortUsb = nullptr;
        m_abortModel = nullptr;
    }
    if (!driver)
        return true;
    m_model = FindModel(driver->GetProductId());
    // The device stays stored without a row, but the operations test for the row or the vendor
    // flag and refuse to use it.
    if (!m_model)
        return false;
    {
        // Set before the first exchange, so that an abort can already reach the status read below.
        QMutexLocker abortLock(&m_abortMutex);
        m_abortUsb = driver;
        m_abortModel = m_model;
    }
    m_vendor = m_model->productId == kMakerProductId;
    m_wireless = driver->GetTransportKind() == UsbTransportWirelessLink;
    QByteArray status;
    const bool statusOk = ReadStatusLocked(&status);
    // Byte 14 needs a reply of at least 15 bytes; a failed or shorter one leaves the flag false,
    // and ReadSpectrum then uses a single bulk read.
    m_highSpeed = statusOk && !IsPacketModel() && status.size() > 14 && status.at(14) != 0;
    // Sent even when the status read failed. A false result still leaves the device and its row in
    // place.
    const bool initialised = InitializeLocked();
    return statusOk && initialised;
}

bool SpectrometerDriver::HasModel() const
{
    QMutexLocker lock(&m_mutex);
    return m_model != nullptr;
}

QString SpectrometerDriver::GetModelName() const
{
    QMutexLocker lock(&m_mutex);
    return m_model ? QString::fromLatin1(m_model->name) : QString();
}

int SpectrometerDriver::GetPixelCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_model ? m_model->pixels : 0;
}

bool SpectrometerDriver::IsHighSpeed() const
{
    QMutexLocker lock(&m_mutex);
    return m_highSpeed;
}

bool SpectrometerDriver::IsVendorProtocol() const
{
    QMutexLocker lock(&m_mutex);
    return m_vendor;
}

bool SpectrometerDriver::IsOverWirelessLink() const
{
    QMutexLocker lock(&m_mutex);
    return m_wireless;
}

double SpectrometerDriver::GetRangeLow() const
{
    QMutexLocker lock(&m_mutex);
    return m_model ? m_model->range[0] : 0.0;
}

double SpectrometerDriver::GetRangeHigh() const
{
    QMutexLocker lock(&m_mutex);
    return m_model ? m_model->range[1] : 0.0;
}

bool SpectrometerDriver::IsPacketModel() const
{
    // Reads m_model without locking, so the caller must hold m_mutex; the mutex is not recursive
    // and taking it again here would deadlock.
    return m_model && (m_model->productId == 0x1014 || m_model->productId == 0x1002);
}

bool SpectrometerDriver::CommandLocked(const QByteArray& command, int vendorValue, int vendorIndex)
{
    if (!m_usb || !m_model || command.isEmpty())
        return false;
    // Only the first byte is used as the request number; parameters travel in the value and index.
    // The cast keeps numbers from 0x80 up, such as 0xFE, from turning negative.
    if (m_vendor)
        return m_usb->VendorRequestOut(uchar(command[0]), vendorValue, vendorIndex, nullptr, 0);
    int written = 0;
    return m_usb->BulkWriteRequest(m_model->commandOut, command.constData(), command.size(), &written) &&
           written == command.size();
}

bool SpectrometerDriver::ExchangeLocked(const QByteArray& command, int vendorValue, void* reply, int length,
                                        int* received)
{
    // Cleared before the first check, so a caller sees 0 after an early refusal.
    if (received)
        *received = 0;
    if (!m_usb || !m_model || command.isEmpty())
        return false;
    if (m_vendor)
        return m_usb->VendorRequestIn(uchar(command[0]), vendorValue, 0, reply, length, received);
    // A partly written command counts as failed, and no reply is then read for it.
    int written = 0;
    if (!m_usb->BulkWriteRequest(m_model->commandOut, command.constData(), command.size(), &written) ||
        written != command.size())
        return false;
    return m_usb->BulkReadRequest(m_model->replyIn, reply, length, received);
}

// ---- Spectrum -------------------------------------------------------------------

bool SpectrometerDriver::ConvertSpectrum(const SpectrometerModel& model, const uchar* bytes, int count,
                                         QVector<double>& out)
{
    if (!bytes || count <= 1)
        return false;
    const bool packets = model.productId == 0x1014 || model.productId == 0x1002;
    if (packets) {
        // Only whole packets of the full pixel count: a short read would pair
        // bytes of two different pixels.
        const int needed = model.pixels * 2;
        // With 2048 pixels this needs 4096 bytes, or 32 packets. An extra byte, as from a read of
        // 4097, is ignored.
        if (count < needed || needed % kPacketBytes != 0)
            return false;
        out.resize(model.pixels);
        for (int packet = 0; packet < needed / kPacketBytes; ++packet) {
            // In packet 1 with k = 3, pixel 67 joins low byte 131 and high byte 195 of the buffer.
            // A word of 2048 becomes 50 percent.
            const uchar* p = bytes + packet * kPacketBytes;
            for (int k = 0; k < 64; ++k)
                out[packet * 64 + k] = (p[64 + k] * 256 + p[k]) / 40.96;
        }
        return true;
    }
    // An odd last byte is dropped: 7681 bytes give 3840 values. A short read gives fewer values
    // than the model has pixels, so callers must go by the size of the result.
    const int n = count / 2;
    out.resize(n);
    for (int i = 0; i < n; ++i) {
        const int w = qFromLittleEndian<quint16>(bytes + 2 * i);
        // The mask wraps the shifted word into 14 bits: 0x2000 becomes 0, and 0x1FFF becomes
        // 16383, which is 100 percent. For the other divisors, 100 percent is a word of 4095 on
        // the maker's model and 32767 on the rest.
        if (model.productId == 0x1012)
            out[i] = ((w - 0x2000) & 0x3FFF) / 163.83;
        else if (model.productId == kMakerProductId)
            out[i] = w / 40.95;
        else
            out[i] = w / 327.67;
    }
    return true;
}

bool SpectrometerDriver::ReadSpectrum(QVector<double>& out)
{
    QMutexLocker lock(&m_mutex);
    if (!m_usb || !m_model)
        return false;
    // Taken after the lock is held, so an abort that came while this call was waiting for the
    // mutex does not cancel it.
    const unsigned aborts = m_aborts.load();
    // Each step: false when it failed or an abort came meanwhile.
    const auto goOn = [this, aborts](bool stepDone) { return stepDone && m_aborts.load() == aborts; };
    const int pixels = m_model->pixels;
    // One pixel more than the model has, because the bulk reads below ask for up to 2 * pixels + 1
    // bytes in total.
    std::vector<uchar> buffer(static_cast<size_t>(pixels + 1) * 2, 0);
    int total = 0;
    if (m_vendor) {
        // Over the wireless link the reply to request 9 carries the spectrum itself; over a cable
        // the request only starts it and the data follows on the bulk endpoint.
        if (m_wireless) {
            if (!goOn(m_usb->VendorRequestIn(9, 0, 0, buffer.data(), 2 * pixels, &total)))
                return false;
        } else {
            if (!goOn(m_usb->VendorRequestOut(9, 0, 0, nullptr, 0)) ||
                !goOn(m_usb->BulkReadRequest(m_model->spectrumIn, buffer.data(), 2 * pixels, &total)))
                return false;
        }
    } else {
        const char request[2] = {0x09, 0x00};
        int written = 0;
        if (!goOn(m_usb->BulkWriteRequest(m_model->commandOut, request, 2, &written)))
            return false;
        // Both conditions are needed: a row without a second endpoint holds 0 here, and a device
        // not flagged as high-speed delivers everything through the first one.
        if (m_model->secondSpectrumIn && m_highSpeed) {
            int first = 0;
            int rest = 0;
            if (!goOn(m_usb->BulkReadRequest(m_model->secondSpectrumIn, buffer.data(), kFirstSpectrumRead,
                                             &first)))
                return false;
            // The count becomes an offset into the buffer, so it is limited first. For 3840
            // pixels, 2048 bytes plus at most 5633 make 7681, within the 7682 allocated.
            first = std::max(0, std::min(first, kFirstSpectrumRead));
            if (!goOn(m_usb->BulkReadRequest(m_model->spectrumIn, buffer.data() + first, 2 * pixels - 2047,
                                             &rest)))
                return false;
            total = first + std::max(0, std::min(rest, 2 * pixels - 2047));
        } else {
            if (!goOn(m_usb->BulkReadRequest(m_model->spectrumIn, buffer.data(), 2 * pixels + 1, &total)))
                return false;
        }
    }
    total = std::max(0, std::min(total, int(buffer.size())));
    // Converted into a local, so that out keeps its old content if the bytes are refused.
    QVector<double> values;
    if (!ConvertSpectrum(*m_model, buffer.data(), total, values))
        return false;
    out = values;
    return true;
}

void SpectrometerDriver::AbortTransfers()
{
    // Counted before any pipe is cancelled: a read whose transfer ends because of the abort then
    // finds the counter changed and starts no further one.
    ++m_aborts;
    QMutexLocker lock(&m_abortMutex);
    if (!m_abortUsb || !m_abortModel)
        return;
    // The model's bulk endpoints; 0 is none (the control pipe is never aborted).
    const int endpoints[] = {m_abortModel->spectrumIn, m_abortModel->secondSpectrumIn, m_abortModel->replyIn,
                             m_abortModel->commandOut};
    // Each endpoint is aborted once, at its first place in the list. The maker's row has 0x82 for
    // both spectrum and reply and 0 elsewhere, so it gets a single call.
    for (size_t i = 0; i < std::size(endpoints); ++i) {
        const int endpoint = endpoints[i];
        if (endpoint != 0 && std::find(endpoints, endpoints + i, endpoint) == endpoints + i)
            m_abortUsb->AbortPipe(endpoint);
    }
}

// ---- Commands -------------------------------------------------------------------

bool SpectrometerDriver::SetIntegrationTime(quint32 microseconds)
{
    QMutexLocker lock(&m_mutex);
    if (!m_model)
        return false;
    // Packet models take whole milliseconds as a 16-bit little-endian word, capped at 65535: 2500
    // microseconds become 2, sent as 02 02 00. Other bulk models take 32-bit microseconds: 100000
    // is sent as 02 A0 86 01 00. The vendor request splits the same number into value 0x86A0 and
    // index 1.
    QByteArray command(1, char(0x02));
    if (IsPacketModel()) {
        const quint32 ms = microseconds / 1000;
        const quint16 word = quint16(std::min<quint32>(ms, 0xFFFF));
        command.append(char(word & 0xFF));
        command.append(char(word >> 8));
    } else {
        for (int i = 0; i < 4; ++i)
            command.append(char((microseconds >> (8 * i)) & 0xFF));
    }
    return CommandLocked(command, int(microseconds & 0xFFFF), int(microseconds >> 16));
}

bool SpectrometerDriver::SetStrobe(int index, bool on)
{
    QMutexLocker lock(&m_mutex);
    // The bulk form says 2 for on and adds the index only when it is not 0, so strobe 0 on is 03
    // 02 and strobe 3 on is 03 02 03. The vendor form says 1 for on and carries the index in its
    // own field.
    QByteArray command(1, char(0x03));
    command.append(char(on ? 2 : 0));
    if (index != 0)
        command.append(char(index));
    return CommandLocked(command, on ? 1 : 0, index);
}

bool SpectrometerDriver::SetTriggerMode(int mode)
{
    QMutexLocker lock(&m_mutex);
    // The mode goes low byte first: 0x0102 is sent as 0A 02 01. The vendor request carries it
    // whole in the value.
    QByteArray command(1, char(0x0A));
    command.append(char(mode & 0xFF));
    command.append(char((mode >> 8) & 0xFF));
    return CommandLocked(command, mode, 0);
}

bool SpectrometerDriver::QueryInformation(int slot, QString* text)
{
    QMutexLocker lock(&m_mutex);
    // Cleared first, so a failed query does not leave older text behind.
    if (text)
        text->clear();
    char reply[kInformationLength] = {};
    int received = 0;
    const QByteArray command = QByteArray(1, char(0x05)) + char(slot);
    if (!ExchangeLocked(command, slot, reply, kInformationLength, &received) || received < 2)
        return false;
    // The first two reply bytes are skipped and at most 16 characters follow. A reply of exactly
    // two bytes succeeds with empty text.
    if (text)
        *text = SpectrometerText(reply + 2, std::min(received, 18) - 2);
    return true;
}

QString SpectrometerDriver::ReadIdentityText()
{
    QMutexLocker lock(&m_mutex);
    char reply[kIdentityLength] = {};
    int received = 0;
    if (!ExchangeLocked(QByteArray(1, char(0x08)), 0, reply, kIdentityLength, &received))
        return QString();
    received = std::max(0, std::min(received, kIdentityLength));
    // Bulk replies have one byte ahead of the text, vendor replies none. The limit of 63
    // characters gives both forms the same maximum from a 64-byte reply.
    const int from = m_vendor ? 0 : 1;
    if (received <= from)
        return QString();
    return SpectrometerText(reply + from, std::min(received - from, kSpectrometerMaxIdentity));
}

bool SpectrometerDriver::Initialize()
{
    QMutexLocker lock(&m_mutex);
    return InitializeLocked();
}

bool SpectrometerDriver::InitializeLocked()
{
    return CommandLocked(QByteArray(1, char(0x01)), 0, 0);
}

bool SpectrometerDriver::ReadStatus(QByteArray* status)
{
    QMutexLocker lock(&m_mutex);
    return ReadStatusLocked(status);
}

bool SpectrometerDriver::ReadStatusLocked(QByteArray* status)
{
    QByteArray reply(kStatusLength, '\0');
    int received = 0;
    if (!ExchangeLocked(QByteArray(1, char(0xFE)), 0, reply.data(), kStatusLength, &received))
        return false;
    // Cut to what arrived, so callers must check the size before indexing; a successful exchange
    // may leave fewer than 16 bytes, even none.
    reply.truncate(std::max(0, std::min(received, kStatusLength)));
    if (status)
        *status = reply;
    return true;
}

// ---- The maker's model ----------------------------------------------------------

bool SpectrometerDriver::WriteSetting(int request, int value, int index)
{
    QMutexLocker lock(&m_mutex);
    if (!m_usb || !m_vendor)
        return false;
    // Only these two requests pass the index on; for the other three it is sent as 0 whatever the
    // caller gave. Any other request number is refused before it reaches the device.
    const bool withIndex = request == 0x22 || request == 0x25;
    if (!withIndex && request != 0x20 && request != 0x21 && request != 0x24)
        return false;
    return m_usb->VendorRequestOut(request, value, withIndex ? index : 0, nullptr, 0);
}

int SpectrometerDriver::ReadSetting(int request, int index)
{
    QMutexLocker lock(&m_mutex);
    if (!m_usb || !m_vendor)
        return kSpectrometerVendorOnlyFailure;
    uchar reply[2] = {};
    int received = 0;
    // The request decides the reply size, and a shorter reply is a failure. Bytes 34 12 read as
    // 0x1234, or 4660. Request 0x20 can be written but not read, so it ends at the last return.
    if (request == 0x21 || request == 0x24) {
        if (!m_usb->VendorRequestIn(request, 0, 0, reply, 2, &received) || received < 2)
            return kSpectrometerVendorOnlyFailure;
        return qFromLittleEndian<quint16>(reply);
    }
    if (request == 0x22 || request == 0x25) {
        if (!m_usb->VendorRequestIn(request, 0, index, reply, 1, &received) || received < 1)
            return kSpectrometerVendorOnlyFailure;
        return reply[0];
    }
    return kSpectrometerVendorOnlyFailure;
}

bool SpectrometerDriver::StartStream()
{
    QMutexLocker lock(&m_mutex);
    // The checks run left to right, so without a device or on another model nothing is sent and
    // the result is false.
    return m_usb && m_vendor && m_usb->VendorRequestOut(0x82, 0, 0, nullptr, 0);
}

bool SpectrometerDriver::StopStream()
{
    QMutexLocker lock(&m_mutex);
    return m_usb && m_vendor && m_usb->VendorRequestOut(0x83, 0, 0, nullptr, 0);
}

bool SpectrometerDriver::WriteExtended(int value)
{
    QMutexLocker lock(&m_mutex);
    return m_usb && m_vendor && m_usb->VendorRequestOut(0xFB, value, 0x2900, nullptr, 0);
}

bool SpectrometerDriver::ReadCalibrationBlock(int offset, void* buffer, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    // Set to 0 ahead of the checks, so a refused call reports no bytes.
    if (transferred)
        *transferred = 0;
    // Shares request number 5 with QueryInformation, which sends index 0; the index 0xA500 selects
    // the calibration block, and the offset travels as the value.
    return m_usb && m_vendor && m_usb->VendorRequestIn(5, offset, 0xA500, buffer, length, transferred);
}

bool SpectrometerDriver::WriteCalibrationBlock(int offset, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    return m_usb && m_vendor && m_usb->VendorRequestOut(5, offset, 0xA500, data, length);
}
