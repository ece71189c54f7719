/*
 * Tests the base UsbDriver, whose requests fail when no device stands behind it, and the helpers
 * built on its vendor requests: reading a product id and downloading a loader image. The null
 * driver cases run as one parameterized test over a table of calls. The helpers run on a
 * TrellisEmulator, which records the requests it gets and lets a test replace its answer for one
 * request code. The closing test compares the vendor ids in the configuration with the udev rules
 * file in the source tree.
 */
#include "Transports/UsbDriver.h"
#include "Transports/UsbTransportConfig.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/ScopedUsbTransportConfig.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct NullCase
{
    const char* name;
    // Gets the driver and the address of the transferred count; the result is the success flag of
    // the request. Calls without a count ignore the pointer.
    std::function<bool(UsbDriver&, int*)> call;
};

class NullDriverTest : public ::testing::TestWithParam<NullCase>
{
};

TEST_P(NullDriverTest, FailsWithoutTouchingTheTransferredCount)
{
    UsbDriver driver;
    // An arbitrary non-zero start value, so that a request which zeroes the count on failure is
    // noticed as well as one that fills it.
    int transferred = 1234;
    EXPECT_FALSE(GetParam().call(driver, &transferred));
    EXPECT_EQ(transferred, 1234);
}

// Shared by the table below, whose lambdas capture nothing; at 16 bytes it covers the largest
// length they pass.
uchar g_requestBuffer[16];

// ReadProductIdByRequest returns a number, not a flag, so its lambda turns -1 into false to fit
// the table. The 10-byte loader image is passed in directly, so that case does not depend on the
// configured one.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, NullDriverTest,
    ::testing::Values(
        NullCase{"VendorIn",
                 [](UsbDriver& d, int* t) { return d.VendorRequestIn(0xF2, 0, 0, g_requestBuffer, 16, t); }},
        NullCase{"VendorOut",
                 [](UsbDriver& d, int*) { return d.VendorRequestOut(0x81, 0, 0, g_requestBuffer, 8); }},
        NullCase{"BulkRead",
                 [](UsbDriver& d, int* t) { return d.BulkReadRequest(0x82, g_requestBuffer, 16, t); }},
        NullCase{"BulkWrite",
                 [](UsbDriver& d, int* t) { return d.BulkWriteRequest(3, g_requestBuffer, 16, t); }},
        NullCase{"ResetPipe", [](UsbDriver& d, int*) { return d.ResetPipe(0x82); }},
        NullCase{"AbortPipe", [](UsbDriver& d, int*) { return d.AbortPipe(0x82); }},
        NullCase{"PipeTimeout", [](UsbDriver& d, int*) { return d.SetPipeTimeout(100); }},
        NullCase{"ProductIdByRequest", [](UsbDriver& d, int*) { return d.ReadProductIdByRequest() != -1; }},
        NullCase{"LoaderDownload",
                 [](UsbDriver& d, int*) { return d.DownloadLoaderFirmware(QByteArray(10, 'x')); }}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

TEST(NullUsbDriver, AnswersNothingAndIsItsOwnDataDriver)
{
    UsbDriver& driver = UsbDriver::NullUsbDriver();
    EXPECT_EQ(driver.GetVendorId(), 0);
    EXPECT_EQ(driver.GetProductId(), 0);
    EXPECT_FALSE(driver.IsHighSpeed());
    EXPECT_TRUE(driver.GetDeviceName().isEmpty());
    EXPECT_EQ(driver.GetTransportKind(), UsbTransportNone);
    EXPECT_EQ(driver.GetUsbFrameNumber(), -1);
    EXPECT_EQ(driver.GetDataDriver(), &driver);
    // Two distinct null objects exist, so code comparing driver addresses can tell them apart.
    EXPECT_NE(&UsbDriver::NullUsbDriver(), &UsbDriver::SecondNullUsbDriver());
}

TEST(ReadProductIdByRequest, TakesTwoLittleEndianBytesOnly)
{
    TrellisEmulator device(2);
    // The two bytes differ, so a swapped order would read 0x0701 and be caught.
    device.SetReportedProductId(0x0107);
    EXPECT_EQ(device.ReadProductIdByRequest(), 0x0107);

    // The request succeeds but brings one byte instead of two, which must count as a failure and
    // not as product id 7.
    device.SetRequestHandler(0xED, [](const EmulatedRequest&, bool* ok, QByteArray* answer) {
        *ok = true;
        *answer = QByteArray(1, '\x07');
        return true;
    });
    EXPECT_EQ(device.ReadProductIdByRequest(), -1);

    // Here the request itself fails, and the result is the same -1.
    device.SetRequestHandler(0xED, [](const EmulatedRequest&, bool* ok, QByteArray*) {
        *ok = false;
        return true;
    });
    EXPECT_EQ(device.ReadProductIdByRequest(), -1);
}

QByteArray LoaderImage()
{
    // 5168 bytes make five chunks of 1000 and a last one of 168.
    QByteArray image(5168, '\0');
    // The pattern repeats after 256 bytes, which does not divide 1000, so neighbouring chunks
    // start differently and a swapped or repeated chunk shows in the final comparison.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    return image;
}

TEST(DownloadLoaderFirmware, HoldsTheCoreThenSendsSixChunksThenReleasesIt)
{
    TrellisEmulator device(1);
    const QByteArray image = LoaderImage();
    ASSERT_TRUE(device.DownloadLoaderFirmware(image));

    const QVector<EmulatedRequest> requests = device.GetRequests();
    // One request to hold the core, six chunks and one to release it.
    ASSERT_EQ(requests.size(), 8);
    for (const EmulatedRequest& r : requests) {
        EXPECT_EQ(r.request, 0xA0);
        EXPECT_FALSE(r.in);
        EXPECT_EQ(r.index, 0);
    }
    EXPECT_EQ(requests.first().value, 0x7F92);
    EXPECT_EQ(requests.first().data, QByteArray(1, '\x01'));
    EXPECT_EQ(requests.last().value, 0x7F92);
    EXPECT_EQ(requests.last().data, QByteArray(1, '\x00'));
    QByteArray sent;
    for (int chunk = 0; chunk < 6; ++chunk) {
        const EmulatedRequest& r = requests[chunk + 1];
        // The value field carries the offset of the chunk in the image: 0, 1000 and so on up to
        // 5000.
        EXPECT_EQ(r.value, chunk * 1000);
        EXPECT_EQ(r.data.size(), chunk < 5 ? 1000 : 168);
        sent += r.data;
    }
    EXPECT_EQ(sent, image);
}

TEST(DownloadLoaderFirmware, StopsAtTheFirstRefusedRequest)
{
    TrellisEmulator device(1);
    int calls = 0;
    // Calls 1 and 2 are the hold request and the first chunk, so call 3 is the second chunk. The
    // refused request is recorded too, hence the count of 3 below, and nothing is sent after it.
    device.SetRequestHandler(0xA0, [&calls](const EmulatedRequest&, bool* ok, QByteArray*) {
        *ok = ++calls != 3; // the second chunk is refused
        return true;
    });
    EXPECT_FALSE(device.DownloadLoaderFirmware(LoaderImage()));
    EXPECT_EQ(device.GetRequests().size(), 3);
}

TEST(DownloadLoaderFirmware, UsesTheConfiguredImageAndRefusesWithoutOne)
{
    // The loader image is set through static functions and would otherwise carry over into later
    // tests in the same process.
    ScopedUsbTransportConfig restore;
    TrellisEmulator device(1);
    UsbTransportConfig::SetLoaderImage(QByteArray());
    // Must exist before the download is tried, or the message would be missed.
    MessageCapture capture;
    EXPECT_FALSE(device.DownloadLoaderFirmware());
    EXPECT_TRUE(device.GetRequests().isEmpty());
    EXPECT_TRUE(capture.GetLines().join('\n').contains("No USB loader image"));

    QTemporaryDir dir;
    const QString path = dir.filePath("loader.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(LoaderImage());
    // Closing writes out the buffered bytes; the loader opens the same path by name and needs them
    // on disk.
    file.close();
    EXPECT_FALSE(UsbTransportConfig::LoadLoaderImage(dir.filePath("missing.bin")));
    ASSERT_TRUE(UsbTransportConfig::LoadLoaderImage(path));
    EXPECT_TRUE(device.DownloadLoaderFirmware());
    // Eight requests in total: the refused attempt above added none.
    EXPECT_EQ(device.GetRequests().size(), 8);
}

TEST(UsbTransportConfig, TheUdevRulesGrantTheEnumeratedVendors)
{
    // KINETRA_SOURCE_DIR has to be a string literal macro, since it is joined with the path at
    // compile time.
    QFile rules(QStringLiteral(KINETRA_SOURCE_DIR "/scripts/udev/70-kinetra-usb.rules"));
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(rules.readAll());
    for (const int vendor : UsbTransportConfig::GetEnumeratedVendorIds()) {
        // Four lower-case hex digits with leading zeros, so 0x4b4 would become "04b4"; the text
        // search is case sensitive and needs this exact form.
        const QString id = QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0'));
        EXPECT_TRUE(text.contains(QStringLiteral("ATTR{idVendor}==\"%1\"").arg(id))) << id.toStdString();
    }
}

} // namespace
