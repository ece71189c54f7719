/*
 * Checks the spectrometer driver against an emulated device, for models that speak the Ocean
 * Optics byte protocol and for the maker's model, which uses vendor requests. Attaching a device
 * selects the model by product id, reads the status and initialises the device; after that the
 * driver can read spectra, send settings and query texts. Raw readings become percentages of the
 * model's full scale. Two tests use a second thread, one to show that a setting waits for a
 * spectrum read to end, the other that an abort does not. Tests that compare traffic clear the
 * emulator's history after attaching, because the setup sends commands of its own.
 */
#include "Transports/SpectrometerDriver.h"
#include "emulators/SpectrometerEmulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using SpectrumReads = QVector<QPair<int, int>>;

struct SpectrometerModelCase
{
    const char* name;
    int productId;
    int transportKind;
    int fullScale; // the raw reading that is 100 %
};

class SpectrometerModelTest : public ::testing::TestWithParam<SpectrometerModelCase>
{
};

// Runs once per table row and takes a spectrum all the way from the emulator's raw pixels to
// percentages, with the pixel count taken from the driver's own model table.
TEST_P(SpectrometerModelTest, ASpectrumComesBackInPercentOfTheModelsFullScale)
{
    const SpectrometerModelCase& c = GetParam();
    SpectrometerEmulator device(c.productId);
    device.SetTransportKind(c.transportKind);
    const SpectrometerModel* model = SpectrometerDriver::FindModel(c.productId);
    ASSERT_NE(model, nullptr);
    QVector<quint16> raw(model->pixels);
    // The remainder keeps each reading between 0 and full scale while neighbours differ, so
    // swapped or shifted pixels show up. For a full scale of 4096, pixel 77 is 2849 and must come
    // back as about 69.56 %.
    for (int i = 0; i < raw.size(); ++i)
        raw[i] = quint16((i * 37) % (c.fullScale + 1));
    // Puts one pixel exactly at full scale, so 100 % is certain to be tested.
    raw[1] = quint16(c.fullScale);
    device.SetPixels(raw);

    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    EXPECT_EQ(driver.GetModelName(), QString::fromLatin1(c.name));
    EXPECT_EQ(driver.IsVendorProtocol(), c.productId == SpectrometerDriver::kMakerProductId);
    QVector<double> spectrum;
    ASSERT_TRUE(driver.ReadSpectrum(spectrum));
    ASSERT_EQ(spectrum.size(), model->pixels);
    EXPECT_NEAR(spectrum[1], 100.0, 1e-9);
    for (int i : {0, 2, 77, model->pixels - 1})
        EXPECT_NEAR(spectrum[i], raw[i] * 100.0 / c.fullScale, 1e-9) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Models, SpectrometerModelTest,
    ::testing::Values(SpectrometerModelCase{"USB650", 0x1014, UsbTransportLocal, 4096},
                      SpectrometerModelCase{"USB2000", 0x1002, UsbTransportLocal, 4096},
                      SpectrometerModelCase{"HR4000", 0x1012, UsbTransportLocal, 16383},
                      SpectrometerModelCase{"USB2000+", 0x101E, UsbTransportLocal, 32767},
                      SpectrometerModelCase{"USB4000", 0x1022, UsbTransportLocal, 32767},
                      SpectrometerModelCase{"Amadeus", 0x1030, UsbTransportLocal, 32767},
                      SpectrometerModelCase{"Norva", 0x0020, UsbTransportLocal, 4095},
                      SpectrometerModelCase{"Norva", 0x0020, UsbTransportWirelessLink, 4095}),
    [](const ::testing::TestParamInfo<SpectrometerModelCase>& info) {
        // Test names must be unique and may hold only letters, digits and underscores. The index
        // tells apart the two Norva rows, and also USB2000 and USB2000+ once the plus signs are
        // gone.
        return std::to_string(info.index) + "_" +
               QString::fromLatin1(info.param.name).remove(QLatin1Char('+')).toStdString();
    });

TEST(SpectrometerSpectrum, AHighSpeedUsb4000ReadsItsSecondEndpointFirst)
{
    SpectrometerEmulator device(0x1022);
    device.SetHighSpeed(true);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    EXPECT_TRUE(driver.IsHighSpeed());
    device.ClearHistory();
    QVector<double> spectrum;
    ASSERT_TRUE(driver.ReadSpectrum(spectrum));
    // The two reads add up to 2048 + 5633 = 7681 bytes, the same as the single read at normal
    // speed below: 3840 pixels of two bytes and one byte more.
    EXPECT_EQ(device.GetBulkReads(), (SpectrumReads{{0x86, 2048}, {0x82, 5633}}));
    EXPECT_EQ(spectrum.size(), 3840);

    SpectrometerEmulator slow(0x1022);
    // The same driver moves to a slower device, so the speed must be found out again at attaching
    // and not kept from the one before.
    ASSERT_TRUE(driver.SetUsbDriver(&slow));
    EXPECT_FALSE(driver.IsHighSpeed());
    slow.ClearHistory();
    ASSERT_TRUE(driver.ReadSpectrum(spectrum));
    EXPECT_EQ(slow.GetBulkReads(), (SpectrumReads{{0x82, 7681}}));
    EXPECT_EQ(spectrum.size(), 3840);
}

TEST(SpectrometerSpectrum, PacketModelsPairBytes64ApartAndNeedEveryPacket)
{
    const SpectrometerModel& usb2000 = *SpectrometerDriver::FindModel(0x1002);
    // 2048 pixels of two bytes and one closing byte. The bytes come in blocks of 64, low bytes
    // first and then the matching high bytes, so pixel 0 is made of bytes 0 and 64. Pixel 127 is
    // the last of the second pair of blocks and uses bytes 191 and 255.
    QByteArray bytes(4097, '\0');
    bytes[0] = char(0x34);
    bytes[64] = char(0x12);
    bytes[128 + 63] = char(0xFF);
    bytes[128 + 127] = char(0x0F);
    QVector<double> out;
    ASSERT_TRUE(SpectrometerDriver::ConvertSpectrum(
        usb2000, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), out));
    ASSERT_EQ(out.size(), 2048);
    // 0x1234 is 4660, above the full scale of 4096, and gives about 113.8 %: the conversion does
    // not cap its result.
    EXPECT_DOUBLE_EQ(out[0], 0x1234 / 40.96);
    EXPECT_DOUBLE_EQ(out[64 + 63], 0x0FFF / 40.96);
    EXPECT_DOUBLE_EQ(out[1], 0.0);

    // Even 4095 bytes, one short of all pixels, are refused, because the low and high bytes of a
    // pixel lie in different blocks. A refusal must leave the output as it was.
    for (int count : {2, 1000, 4095}) {
        QVector<double> untouched{42.0};
        EXPECT_FALSE(SpectrometerDriver::ConvertSpectrum(
            usb2000, reinterpret_cast<const uchar*>(bytes.constData()), count, untouched))
            << count;
        EXPECT_EQ(untouched, QVector<double>{42.0});
    }
}

TEST(SpectrometerSpectrum, HR4000WordsAreOffsetBy0x2000)
{
    const SpectrometerModel& hr4000 = *SpectrometerDriver::FindModel(0x1012);
    // Little-endian words 0x2000, 0x1FFF and 0x2001. The offset wraps within 14 bits, so 0x2000
    // reads as 0, 0x1FFF as 16383, which is full scale, and 0x2001 as 1. Three words are enough
    // here: this model does not need a complete spectrum.
    const uchar words[] = {0x00, 0x20, 0xFF, 0x1F, 0x01, 0x20};
    QVector<double> out;
    ASSERT_TRUE(SpectrometerDriver::ConvertSpectrum(hr4000, words, sizeof words, out));
    ASSERT_EQ(out.size(), 3);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 100.0);
    EXPECT_DOUBLE_EQ(out[2], 1 / 163.83);
}

TEST(SpectrometerSpectrum, ShortReadsAndFailedTransfersLeaveTheOutputAlone)
{
    SpectrometerEmulator usb2000(0x1002);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&usb2000));
    // A marker value: any failed read that clears or resizes the output would lose it.
    QVector<double> spectrum{7.0};
    usb2000.CutNextSpectrum(2000);
    EXPECT_FALSE(driver.ReadSpectrum(spectrum)) << "a USB2000 spectrum of 2000 bytes has no full pixel count";
    EXPECT_EQ(spectrum, QVector<double>{7.0});
    usb2000.CutNextSpectrum(1);
    EXPECT_FALSE(driver.ReadSpectrum(spectrum));
    usb2000.FailBulk(0x82);
    EXPECT_FALSE(driver.ReadSpectrum(spectrum));
    usb2000.Unplug();
    EXPECT_FALSE(driver.ReadSpectrum(spectrum));
    EXPECT_EQ(spectrum, QVector<double>{7.0});

    SpectrometerEmulator usb4000(0x1022);
    ASSERT_TRUE(driver.SetUsbDriver(&usb4000));
    usb4000.CutNextSpectrum(101);
    ASSERT_TRUE(driver.ReadSpectrum(spectrum));
    // 101 bytes give 50 words, and the odd byte is dropped. The USB4000 accepts a short spectrum
    // where the USB2000 above refuses one.
    EXPECT_EQ(spectrum.size(), 50) << "an odd count of bytes gives whole words only";
}

TEST(SpectrometerSpectrum, SettingsFromAnotherThreadNeverCutIntoASpectrumRead)
{
    SpectrometerEmulator device(0x1022);
    // At high speed a spectrum takes two bulk reads, which leaves a gap a command could slip into;
    // the delay makes that gap easier to hit.
    device.SetHighSpeed(true);
    device.SetSpectrumReadDelay(1);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    std::atomic<int> failures{0};
    std::atomic<int> settingsSent{0};
    std::atomic<bool> done{false};
    // Sends settings without pause until told to stop. Nothing between here and the join may leave
    // the test early, because destroying a thread that was not joined ends the program; so the
    // loop counts failures and does not assert.
    std::thread settings([&] {
        while (!done) {
            if (!driver.SetIntegrationTime(quint32(1000 + settingsSent)))
                ++failures;
            ++settingsSent;
        }
    });
    QVector<double> spectrum;
    for (int i = 0; i < 50; ++i)
        if (!driver.ReadSpectrum(spectrum))
            ++failures;
    done = true;
    settings.join();
    EXPECT_EQ(failures, 0);
    // Without a setting sent, the zero on the next line would prove nothing.
    EXPECT_GT(settingsSent, 0);
    EXPECT_EQ(device.GetInterleavedCommandCount(), 0);
}

// The interface's data thread holds the driver's lock for a whole read: an
// abort from another thread reaches it anyway, and only that read fails.
TEST(SpectrometerSpectrum, AnAbortFromAnotherThreadEndsTheReadUnderWayOnly)
{
    SpectrometerEmulator device(0x1022);
    device.SetHighSpeed(true);
    SpectrometerDriver driver;
    driver.AbortTransfers(); // without a device: nothing to reach
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    // Long enough that the read can end in reasonable time only through the abort.
    device.SetSpectrumReadDelay(60000);
    std::atomic<int> result{-1};
    std::thread reader([&] {
        QVector<double> spectrum;
        result = driver.ReadSpectrum(spectrum) ? 1 : 0;
    });
    // The abort must find the read already waiting in the device; sent too early, it would have
    // nothing to cancel and the reader would sit out the delay.
    while (!device.IsSpectrumReadWaiting())
        std::this_thread::yield();
    driver.AbortTransfers();
    reader.join();
    EXPECT_EQ(result, 0);
    // The second endpoint is read first on a high-speed USB4000; every bulk
    // endpoint of the model is cancelled once, the shared ones once only.
    EXPECT_EQ(device.GetAbortCount(0x86), 1);
    EXPECT_EQ(device.GetAbortCount(0x82), 1);
    EXPECT_EQ(device.GetAbortCount(0x81), 1);
    EXPECT_EQ(device.GetAbortCount(0x01), 1);
    EXPECT_EQ(device.GetAbortCount(0), 0);

    // A read after the abort must work again, so the abort may not leave the driver or its
    // endpoints in a cancelled state.
    device.SetSpectrumReadDelay(0);
    QVector<double> spectrum;
    EXPECT_TRUE(driver.ReadSpectrum(spectrum));
    ASSERT_TRUE(driver.SetUsbDriver(nullptr));
    driver.AbortTransfers();
    EXPECT_EQ(device.GetAbortCount(0x82), 1) << "a device let go is not reached";
}

TEST(SpectrometerSetup, UnknownProductsAndFailedExchangesAreRefused)
{
    SpectrometerEmulator unknown(0x1234);
    SpectrometerDriver driver;
    EXPECT_FALSE(driver.SetUsbDriver(&unknown));
    EXPECT_FALSE(driver.HasModel());
    QVector<double> spectrum;
    EXPECT_FALSE(driver.ReadSpectrum(spectrum));
    EXPECT_FALSE(driver.SetIntegrationTime(1000));
    // Detaching counts as success even when no device was accepted before.
    EXPECT_TRUE(driver.SetUsbDriver(nullptr));

    SpectrometerEmulator failing(0x1022);
    // Setup reads the status reply from endpoint 0x81, so this makes attaching fail after the
    // model has already been looked up.
    failing.FailBulk(0x81);
    EXPECT_FALSE(driver.SetUsbDriver(&failing)) << "no status reply";
    EXPECT_TRUE(driver.HasModel()) << "the model is known even when the device does not answer";
}

TEST(SpectrometerSetup, SetupReadsTheStatusThenInitialises)
{
    SpectrometerEmulator device(0x1002);
    device.SetHighSpeed(true);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    EXPECT_FALSE(driver.IsHighSpeed()) << "the USB2000 is never high speed";
    const QVector<SpectrometerEmulator::Command> commands = device.GetCommands();
    ASSERT_EQ(commands.size(), 2);
    // The order matters: the status request 0xFE goes out first and the initialise command 0x01
    // second.
    EXPECT_EQ(commands[0].bytes, QByteArray(1, '\xFE'));
    EXPECT_EQ(commands[1].bytes, QByteArray(1, '\x01'));
}

// One setting call and what it must look like on the wire. A row fills in either the bytes or the
// three request fields, and leaves the other form empty or zero.
struct SpectrometerCommandCase
{
    const char* name;
    int productId;
    std::function<bool(SpectrometerDriver&)> send;
    QByteArray oceanBytes;     // Ocean Optics form
    int request, value, index; // vendor form
};

class SpectrometerCommandTest : public ::testing::TestWithParam<SpectrometerCommandCase>
{
};

TEST_P(SpectrometerCommandTest, TravelsInTheModelsForm)
{
    const SpectrometerCommandCase& c = GetParam();
    SpectrometerEmulator device(c.productId);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&device));
    device.ClearHistory();
    EXPECT_TRUE(c.send(driver));
    const QVector<SpectrometerEmulator::Command> commands = device.GetCommands();
    // One call is one command, with nothing sent before or after it.
    ASSERT_EQ(commands.size(), 1);
    if (c.productId == SpectrometerDriver::kMakerProductId) {
        EXPECT_TRUE(commands[0].vendor);
        EXPECT_EQ(commands[0].request, c.request);
        EXPECT_EQ(commands[0].value, c.value);
        EXPECT_EQ(commands[0].index, c.index);
    } else {
        // Compared as spaced hex so that a failure prints readable bytes.
        EXPECT_EQ(commands[0].bytes.toHex(' '), c.oceanBytes.toHex(' '));
    }
}

// An integration time of 100000 microseconds shows the three forms. The USB2000 takes milliseconds
// in 16 bits, 100 = 0x64, sent as 64 00. The USB4000 takes microseconds in 32 bits, 0x000186A0,
// sent low byte first as a0 86 01 00. The maker's model splits the same number, with the low half
// 0x86A0 in the value and the high half 1 in the index.
INSTANTIATE_TEST_SUITE_P(
    Commands, SpectrometerCommandTest,
    ::testing::Values(
        SpectrometerCommandCase{"IntegrationUsb2000InMs", 0x1002,
                                [](SpectrometerDriver& d) { return d.SetIntegrationTime(100000); },
                                QByteArray::fromHex("026400"), 0, 0, 0},
        SpectrometerCommandCase{"IntegrationUsb4000InUs", 0x1022,
                                [](SpectrometerDriver& d) { return d.SetIntegrationTime(100000); },
                                QByteArray::fromHex("02a0860100"), 0, 0, 0},
        SpectrometerCommandCase{"IntegrationMakerModel", 0x0020,
                                [](SpectrometerDriver& d) { return d.SetIntegrationTime(100000); },
                                QByteArray(), 2, 0x86A0, 0x0001},
        SpectrometerCommandCase{"StrobeWithIndex", 0x1022,
                                [](SpectrometerDriver& d) { return d.SetStrobe(3, true); },
                                QByteArray::fromHex("030203"), 0, 0, 0},
        SpectrometerCommandCase{"StrobeIndexZeroLeftOut", 0x1022,
                                [](SpectrometerDriver& d) { return d.SetStrobe(0, false); },
                                QByteArray::fromHex("0300"), 0, 0, 0},
        SpectrometerCommandCase{"StrobeMakerModel", 0x0020,
                                [](SpectrometerDriver& d) { return d.SetStrobe(2, true); }, QByteArray(), 3,
                                1, 2},
        SpectrometerCommandCase{"TriggerMode", 0x1030,
                                [](SpectrometerDriver& d) { return d.SetTriggerMode(0x0102); },
                                QByteArray::fromHex("0a0201"), 0, 0, 0},
        SpectrometerCommandCase{"TriggerModeMakerModel", 0x0020,
                                [](SpectrometerDriver& d) { return d.SetTriggerMode(3); }, QByteArray(), 10,
                                3, 0}),
    [](const ::testing::TestParamInfo<SpectrometerCommandCase>& info) {
        return std::string(info.param.name);
    });

TEST(SpectrometerTexts, InformationAndIdentityComeFromTheirReplyBytes)
{
    // One model of each protocol, since the same two calls must give the same texts over both.
    for (int productId : {0x1022, 0x0020}) {
        SCOPED_TRACE(productId);
        SpectrometerEmulator device(productId);
        device.SetInformation(4, "SN-0042");
        device.SetIdentityText("Spectro 9");
        SpectrometerDriver driver;
        ASSERT_TRUE(driver.SetUsbDriver(&device));
        QString text;
        EXPECT_TRUE(driver.QueryInformation(4, &text));
        EXPECT_EQ(text, QStringLiteral("SN-0042"));
        EXPECT_EQ(driver.ReadIdentityText(), QStringLiteral("Spectro 9"));
        device.Unplug();
        EXPECT_FALSE(driver.QueryInformation(4, &text));
        // The text still held the serial number from the first query, so a failed query clears it.
        // A failed spectrum read, by contrast, keeps its old output.
        EXPECT_TRUE(text.isEmpty());
        EXPECT_TRUE(driver.ReadIdentityText().isEmpty());
    }
}

TEST(SpectrometerVendorOnly, SettingsWorkOnTheMakersModelAndFailElsewhere)
{
    SpectrometerEmulator maker(0x0020);
    maker.SetSetting(0x21, 0, 0x0304);
    maker.SetSetting(0x25, 7, 0x99);
    SpectrometerDriver driver;
    ASSERT_TRUE(driver.SetUsbDriver(&maker));
    // The index may be left out and is then 0, the one this setting was stored under.
    EXPECT_EQ(driver.ReadSetting(0x21), 0x0304);
    EXPECT_EQ(driver.ReadSetting(0x25, 7), 0x99);
    EXPECT_TRUE(driver.WriteSetting(0x22, 5, 6));
    EXPECT_EQ(maker.GetCommands().last().index, 6);
    EXPECT_TRUE(driver.WriteExtended(9));
    EXPECT_EQ(maker.GetCommands().last().index, 0x2900);
    maker.FailRequests(0x24);
    // A failed read gives -1, which is also the answer for a model that has no such settings.
    EXPECT_EQ(driver.ReadSetting(0x24), -1);

    SpectrometerEmulator ocean(0x1022);
    // The same driver now holds a model without vendor requests, so the calls that just worked
    // have to be refused.
    ASSERT_TRUE(driver.SetUsbDriver(&ocean));
    EXPECT_EQ(driver.ReadSetting(0x21), -1);
    EXPECT_FALSE(driver.WriteSetting(0x20, 1));
    EXPECT_FALSE(driver.StartStream());
    char block[8];
    EXPECT_FALSE(driver.ReadCalibrationBlock(0, block, 8, nullptr));
}

} // namespace
