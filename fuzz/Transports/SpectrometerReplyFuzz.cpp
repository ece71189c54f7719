// A spectrometer's replies from arbitrary bytes, for each model, over USB or
// the wireless link: the first byte picks the model and the transport; every
// read the driver then makes (status, information slots, identity, spectra,
// settings, calibration memory) is answered from the rest, each reply a
// length byte in steps of 64 bytes (cut to what the driver asked for; 0xFE
// claims a byte more than was asked, 0xFF fails the read) and those bytes. Whatever the device answers: no
// reply is written past the buffer the driver gave (the sanitizers watch), no transfer claims more than was
// asked, a spectrum is refused or has one finite, non-negative value per
// pixel, and texts stay within their replies.
#include "Transports/SpectrometerDriver.h"
#include "Transports/UsbDriver.h"
#include "support/ByteScript.h"

#include <QVector>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Answers every read with the script's next reply; writes succeed.
class ScriptedSpectrometer : public UsbDriver
{
public:
    ScriptedSpectrometer(FuzzSupport::ByteScript& script, int productId, bool wireless)
        : m_script(script), m_productId(productId), m_wireless(wireless)
    {
    }
    int GetVendorId() const override
    {
        return m_productId == SpectrometerDriver::kMakerProductId ? 0x08F7 : 0x2457;
    }
    int GetProductId() const override { return m_productId; }
    int GetTransportKind() const override
    {
        return m_wireless ? UsbTransportWirelessLink : UsbTransportLocal;
    }
    bool VendorRequestIn(int, int, int, void* buffer, int length, int* transferred) override
    {
        return Reply(buffer, length, transferred);
    }
    bool VendorRequestOut(int, int, int, const void*, int length) override { return length >= 0; }
    bool BulkReadRequest(int, void* buffer, int length, int* transferred) override
    {
        return Reply(buffer, length, transferred);
    }
    bool BulkWriteRequest(int, const void*, int length, int* transferred) override
    {
        if (transferred)
            *transferred = length;
        return length > 0;
    }

private:
    // A reply of the script's length byte: never written past the request.
    bool Reply(void* buffer, int length, int* transferred)
    {
        Require(length >= 0);
        const int claimed = m_script.Byte();
        if (claimed < 0 || claimed == 0xFF)
            return false;
        const int wanted = claimed * 64 >= length ? length : claimed * 64;
        const QByteArray bytes = m_script.Take(wanted);
        if (buffer)
            std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        if (transferred)
            *transferred = claimed == 0xFE ? length + 1 : int(bytes.size());
        return true;
    }

    FuzzSupport::ByteScript& m_script;
    int m_productId;
    bool m_wireless;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ByteScript script{data, size};
    const int setup = std::max(0, script.Byte());
    const QVector<SpectrometerModel>& models = SpectrometerDriver::Models();
    const SpectrometerModel& model = models[(setup & 0x7F) % models.size()];
    ScriptedSpectrometer device(script, model.productId, (setup & 0x80) != 0);

    SpectrometerDriver driver;
    driver.SetUsbDriver(&device);
    Require(driver.HasModel());
    QByteArray status;
    if (driver.ReadStatus(&status))
        Require(status.size() <= SpectrometerDriver::kStatusLength);
    for (int slot : {0, 1, 15, 17}) {
        QString text;
        if (driver.QueryInformation(slot, &text))
            Require(text.size() <= SpectrometerDriver::kInformationLength);
    }
    Require(driver.ReadIdentityText().size() <= SpectrometerDriver::kIdentityLength);
    for (int i = 0; i < 3; ++i) {
        QVector<double> spectrum{-1.0};
        if (!driver.ReadSpectrum(spectrum)) {
            Require(spectrum == QVector<double>{-1.0});
            continue;
        }
        for (double value : spectrum)
            Require(std::isfinite(value) && value >= 0.0);
        Require(spectrum.size() <= model.pixels + 1);
    }
    if (driver.IsVendorProtocol()) {
        for (int request : {0x21, 0x22, 0x24, 0x25}) {
            const int value = driver.ReadSetting(request, 1);
            Require(value >= -1 && value <= 0xFFFF);
        }
        uchar block[64 + 16];
        std::memset(block, 0xA5, sizeof block);
        int received = -1;
        if (driver.ReadCalibrationBlock(0, block, 64, &received))
            Require(received >= 0);
        for (size_t i = 64; i < sizeof block; ++i)
            Require(block[i] == 0xA5);
    }
    driver.SetUsbDriver(nullptr);
    return 0;
}
