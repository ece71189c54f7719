// The binary datasheet: images written byte by byte from the format are read
// into the expected fields, the program's writer reads back what it wrote, and
// malformed images (truncated, lengths past the end, wrong counts and
// checksums) fail with their codes and never read outside their bytes.
#include "Datasheets/SdsDatasheet.h"
#include "emulators/EmulatedSensorDatasheet.h"

#include <QDomDocument>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using Image = EmulatedSensorDatasheet;

// Each value set on the image is one the reader could plausibly lose: a set top bit, a negative
// number, an id out of order, an unknown sub-record. The checks below then follow the image from
// the header through the measurements to the extension.
TEST(SdsDatasheetRead, ImageWrittenFromTheFormatGivesEveryField)
{
    Image image = Image::TwoMeasurementSensor();
    image.sensorClass = 7;
    image.icon[0] = char(0xA5);
    image.minRate = qint32(0x80000000u | 3); // a period of 3 s
    image.latency = -1;
    // Out of order on purpose, and a third one calculated from the second.
    Image::Measurement smooth;
    smooth.id = 0;
    smooth.name = "Smoothed";
    smooth.units = "m";
    // Kind 4 with measurement 2 as its input, subtype 1 and the single parameter 5.0. The reader
    // must give back the same subtype and parameter and turn the input id into a link to
    // measurement 2.
    smooth.macro = image.Macro(4, Image::Input(2) + char(1), {5.0});
    image.measurements.append(smooth);
    // One supported command: the id 0x40, the size 4 and 16 more bytes, 18 in all.
    // FindSupportedCommand must return that size below.
    image.extraSubRecords.append(
        Image::SubRecord(1, QByteArray(1, char(0x40)) + char(4) + QByteArray(16, '\0')));
    // The reader has no use for sub-record 9 and must step over it by its stated length; rejecting
    // it would fail the whole image.
    image.extraSubRecords.append(Image::SubRecord(9, "skipped"));

    SdsDatasheet sheet;
    ASSERT_TRUE(sheet.ReadFromBytes(image.Build())) << std::hex << sheet.GetErrorCode();
    EXPECT_EQ(sheet.id, 4321);
    EXPECT_EQ(sheet.sensorClass, 7);
    EXPECT_EQ(sheet.model, QStringLiteral("SP-1"));
    EXPECT_EQ(sheet.name, QStringLiteral("Stored Probe"));
    EXPECT_EQ(uchar(sheet.icon.at(0)), 0xA5);
    // The major number sits in the upper 16 bits and the minor in the lower, so 2.0 is 0x20000.
    EXPECT_EQ(sheet.VersionValue(), 0x20000);
    // With its top bit set the rate is negative as a signed number, so it is compared as unsigned.
    EXPECT_EQ(quint32(sheet.minRate), 0x80000003u);
    EXPECT_EQ(sheet.latency, -1);
    ASSERT_EQ(sheet.GetMeasurementCount(), 3);
    EXPECT_EQ(sheet.MeasurementAt(0)->id, 0) << "records come back in id order";

    const SdsMeasurement* raw = sheet.FindMeasurement(1);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->internal);
    EXPECT_FALSE(raw->visibleSds);
    EXPECT_EQ(raw->GetMacro().kind, SdsMacro::RawAnalog);
    EXPECT_EQ(raw->GetMacro().dataSize, 2);

    const SdsMeasurement* distance = sheet.FindMeasurement(2);
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->units, QStringLiteral("m"));
    EXPECT_EQ(distance->shortName, QStringLiteral("Dist")) << "from the extension's short names";
    EXPECT_TRUE(distance->visibleSds);
    EXPECT_TRUE(distance->roamerDisplay);
    EXPECT_EQ(distance->display, 2);
    // Both limits are whole multiples of 1/65536 (-0.5 is -32768 steps, 6.0 is 393216), so they
    // come back exactly and need no tolerance.
    EXPECT_DOUBLE_EQ(distance->minimum, -0.5);
    EXPECT_DOUBLE_EQ(distance->maximum, 6.0);
    // 0.01 is 655.36 steps of 1/65536 and cannot be stored exactly in 16.16 fixed point, so the
    // result may be off by up to one step. The parameter 0.001, at 65.536 steps, gets the same
    // tolerance below.
    EXPECT_NEAR(distance->accuracy, 0.01, 1.0 / 65536);
    const SdsMacro& factory = distance->GetMacro();
    EXPECT_EQ(factory.kind, SdsMacro::FactoryCal);
    EXPECT_EQ(factory.inputMeasurement, raw) << "the first input is linked";
    ASSERT_EQ(factory.params.size(), 4);
    EXPECT_NEAR(factory.params[1], 0.001, 1.0 / 65536);

    const SdsMacro& calculation = sheet.FindMeasurement(0)->GetMacro();
    EXPECT_EQ(calculation.subtype, 1);
    // Links are compared by address: the input must be the very object that FindMeasurement
    // returns, not a copy of it.
    EXPECT_EQ(calculation.inputMeasurement, distance);
    EXPECT_EQ(calculation.params, QVector<double>({5.0}));

    int size = 0;
    EXPECT_TRUE(sheet.FindSupportedCommand(0x40, &size));
    EXPECT_EQ(size, 4);
    EXPECT_FALSE(sheet.FindSupportedCommand(0x41));
}

TEST(SdsDatasheetRead, FloatSensorsStoreFloatsAndVersionOneKeepsOneFlag)
{
    Image image = Image::TwoMeasurementSensor();
    image.id = 20500;
    image.version = "1.0";
    // In version 1 this single flag turns on visibleSds, roamerDefault and roamerDisplay together,
    // as the checks below show.
    image.measurements[1].flags = 1;
    image.measurements[1].accuracy = 0.1;
    SdsDatasheet sheet;
    ASSERT_TRUE(sheet.ReadFromBytes(image.Build())) << std::hex << sheet.GetErrorCode();
    EXPECT_FALSE(sheet.FixedPointValues());
    const SdsMeasurement* distance = sheet.FindMeasurement(2);
    // 0.1 has passed through a 32-bit float and comes back as about 0.1000000015. That is too far
    // from the double 0.1 for EXPECT_DOUBLE_EQ, so the expected value takes the same way.
    EXPECT_DOUBLE_EQ(distance->accuracy, double(0.1f));
    EXPECT_TRUE(distance->visibleSds);
    EXPECT_TRUE(distance->roamerDefault) << "the one flag of the first format";
    EXPECT_TRUE(distance->roamerDisplay);
    EXPECT_FALSE(sheet.FindMeasurement(1)->internal) << "the first format has no internal flag";
    EXPECT_TRUE(distance->shortName.isEmpty()) << "no extension before version 2";
}

// The image builder and the program's writer are separate code, so reading an image and writing it
// again must give identical bytes. This fixes the order of records, the lengths and both checksums
// at once.
TEST(SdsDatasheetWrite, WriterOutputReadsBackAndMatchesTheFormatByteForByte)
{
    const Image image = Image::TwoMeasurementSensor();
    const QByteArray bytes = image.Build();
    SdsDatasheet sheet;
    ASSERT_TRUE(sheet.ReadFromBytes(bytes));
    QByteArray written;
    ASSERT_TRUE(sheet.WriteToBytes(written)) << std::hex << sheet.GetErrorCode();
    EXPECT_EQ(written.toHex(), bytes.toHex());

    // Local texts and supported commands make sub-records 2 and 1.
    sheet.languageId = 7;
    sheet.localName = QStringLiteral("Sonde");
    sheet.FindMeasurement(2)->localName = QStringLiteral("Abstand");
    sheet.AddSupportedCommand(0x40, 4);
    ASSERT_TRUE(sheet.WriteToBytes(written));
    SdsDatasheet again;
    ASSERT_TRUE(again.ReadFromBytes(written)) << std::hex << again.GetErrorCode();
    EXPECT_EQ(again.languageId, 7);
    EXPECT_EQ(again.localName, QStringLiteral("Sonde"));
    EXPECT_EQ(again.FindMeasurement(2)->localName, QStringLiteral("Abstand"));
    EXPECT_TRUE(again.FindSupportedCommand(0x40));
    // Adding sub-records 1 and 2 must not displace the short names that were already in the
    // extension.
    EXPECT_EQ(again.FindMeasurement(2)->shortName, QStringLiteral("Dist"));
}

// The measurements are added in the order 5, 3, 4 and are looked up by id afterwards, because
// reading returns them sorted.
TEST(SdsDatasheetWrite, ValuesKindsAndLimitsSurviveOrFailAsTheFormatSays)
{
    SdsDatasheet sheet;
    sheet.id = 4321;
    sheet.maxDatasheet = 0x2000;
    std::memcpy(sheet.version, "2.0", 3);
    sheet.model = QStringLiteral("ABCDEFGHIJKL");
    SdsMeasurement* big = sheet.AddMeasurement(5);
    big->maximum = 1.5;
    big->minimum = -0.5;
    big->GetMacro().kind = SdsMacro::MultiInput;
    big->GetMacro().subtype = 9;
    // Inputs 0 to 19 are given and the first 16 are stored; the rest are cut without an error. Ids
    // such as 0 and 1 belong to no measurement in this sheet, yet a multi-input macro naming them
    // is written and read.
    for (int i = 0; i < 20; ++i)
        big->GetMacro().inputs.append(i);
    SdsMeasurement* text = sheet.AddMeasurement(3);
    text->GetMacro().kind = SdsMacro::TextMacro;
    text->GetMacro().text = QStringLiteral("a+b");
    SdsMeasurement* extended = sheet.AddMeasurement(4);
    extended->GetMacro().kind = SdsMacro::Extended;
    extended->GetMacro().inputs = {3};
    extended->GetMacro().params = {1, 2, 3};

    QByteArray bytes;
    ASSERT_TRUE(sheet.WriteToBytes(bytes)) << std::hex << sheet.GetErrorCode();
    SdsDatasheet read;
    ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
    EXPECT_EQ(read.model, QStringLiteral("ABCDEFGHIJ")) << "the model keeps 10 bytes";
    EXPECT_EQ(read.FindMeasurement(5)->GetMacro().inputs.size(), 16) << "at most 16 inputs are stored";
    EXPECT_DOUBLE_EQ(read.FindMeasurement(5)->maximum, 1.5);
    EXPECT_DOUBLE_EQ(read.FindMeasurement(5)->minimum, -0.5);
    EXPECT_EQ(read.FindMeasurement(3)->GetMacro().text, QStringLiteral("a+b"));
    EXPECT_EQ(read.FindMeasurement(4)->GetMacro().params, QVector<double>({1, 2, 3}))
        << "kind 5 reads as many parameters as its length holds";
    // The word at offset 4 is the length of the base block and the one at offset 6 that of the
    // extension. Their sum must be the size of the whole datasheet.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 4) +
                  qFromLittleEndian<quint16>(bytes.constData() + 6),
              bytes.size())
        << "a reader can size its read from the first eight bytes";

    // Three measurements are there already, so 30 more make 33, one above the limit of 32.
    // AddMeasurement itself accepts them; the limit is enforced on writing.
    for (int i = 0; i < 30; ++i)
        sheet.AddMeasurement(100 + i);
    EXPECT_FALSE(sheet.WriteToBytes(bytes));
    EXPECT_EQ(sheet.GetErrorCode(), quint32(SdsDatasheet::TooManyMeasurements));
}

TEST(SdsDatasheetWrite, ChecksumIsTheComplementOfTheByteSum)
{
    // The codes of a, b and c are 97, 98 and 99, which add up to 294. With no bytes the sum is 0
    // and its complement has all bits set; a null pointer is allowed when the length is 0.
    EXPECT_EQ(SdsDatasheet::SdsChecksum(reinterpret_cast<const uchar*>("abc"), 3), ~quint32(294));
    EXPECT_EQ(SdsDatasheet::SdsChecksum(nullptr, 0), 0xFFFFFFFFu);
    // The minor number is read as a whole number, not as a decimal fraction: 1.10 gives 0x1000A
    // and so ranks above 1.5, which gives 0x10005. "1.10" fills all four characters, so the parser
    // must not look for a terminating zero.
    const char v20[4] = {'2', '.', '0', 0}, v15[4] = {'1', '.', '5', 0}, v110[4] = {'1', '.', '1', '0'};
    const char none[4] = {0, 0, 0, 0};
    EXPECT_EQ(SdsDatasheet::ParseDatasheetVersion(v20), 0x20000);
    EXPECT_EQ(SdsDatasheet::ParseDatasheetVersion(v15), 0x10005);
    EXPECT_EQ(SdsDatasheet::ParseDatasheetVersion(v110), 0x1000A);
    EXPECT_EQ(SdsDatasheet::ParseDatasheetVersion(none), 0);
}

// One measurement without texts and a Direct macro: its accuracy is the
// stored word at this offset (58 header bytes, the empty name, five rates,
// the id, two empty texts, the macro's two bytes, the flags byte).
constexpr int kAccuracyOffset = 58 + 1 + 20 + 2 + 2 + 2 + 1;

// The texts stay empty and the macro keeps its default, since kAccuracyOffset holds for exactly
// this layout; a name would move the accuracy word. The check is an EXPECT because ASSERT macros
// cannot be used in a function that returns a value.
QByteArray WrittenWithAccuracy(int sensorId, double accuracy)
{
    SdsDatasheet sheet;
    sheet.id = quint16(sensorId);
    sheet.maxDatasheet = 0x2000;
    std::memcpy(sheet.version, "2.0", 3);
    sheet.AddMeasurement(1)->accuracy = accuracy;
    QByteArray bytes;
    EXPECT_TRUE(sheet.WriteToBytes(bytes)) << std::hex << sheet.GetErrorCode();
    return bytes;
}

// The ids lie on both sides of the range borders: 20500, 20999 and 30010 store floats, while
// 19999, 21000, 31000 and 1001 store 16.16 fixed point.
TEST(SdsDatasheetWrite, SensorIdChoosesFloatsOrSaturatedFixedPoint)
{
    struct Case
    {
        int sensorId;
        double value;
        quint32 stored;
        double readBack;
    };
    // In fixed point 1.5 is 1.5 * 65536 = 98304. 40000 would be 2621440000, above the largest
    // signed 32-bit value 2147483647, so it is held at 0x7FFFFFFF and reads back as 32768 -
    // 1/65536. Without that limit it would wrap to a negative number. -40000 stops at -32768 in
    // the same way, and a float sensor keeps 40000 as it is.
    const Case cases[] = {
        {20500, 1.5, 0x3FC00000u, 1.5},     {30010, -0.5, 0xBF000000u, -0.5},
        {19999, 1.5, 98304u, 1.5},          {21000, -0.5, quint32(-32768), -0.5},
        {31000, 1.5, 98304u, 1.5},          {1001, 40000, 0x7FFFFFFFu, 32768.0 - 1.0 / 65536},
        {1001, -40000, 0x80000000u, -32768}, {20999, 40000, 0x471C4000u, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensorId << " " << c.value);
        const QByteArray bytes = WrittenWithAccuracy(c.sensorId, c.value);
        // The offset is 86, which is not a multiple of four. qFromLittleEndian reads from any
        // address and gives the same value on big-endian hosts.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + kAccuracyOffset), c.stored);
        SdsDatasheet read;
        ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
        EXPECT_DOUBLE_EQ(read.MeasurementAt(0)->accuracy, c.readBack) << "never the opposite sign";
    }
}

// Extension texts are tied to measurements by id, and here three measurements share id 5. The id
// alone cannot tell them apart, so their order has to decide as well.
TEST(SdsDatasheetWrite, MeasurementsSharingAnIdKeepTheirOwnExtensionTexts)
{
    SdsDatasheet sheet;
    sheet.id = 1001;
    sheet.maxDatasheet = 0x2000;
    std::memcpy(sheet.version, "2.0", 3);
    sheet.languageId = 7;
    // The empty name in the middle is the hard case: if it were left out and the rest matched by
    // order, "Speed" would land on the second measurement instead of the third.
    const char* names[] = {"Dist", "", "Speed"};
    for (const char* name : names) {
        SdsMeasurement* measurement = sheet.AddMeasurement(5);
        measurement->shortName = QString::fromLatin1(name);
        measurement->localName = QString::fromLatin1(name) + QStringLiteral("-de");
    }
    QByteArray bytes;
    ASSERT_TRUE(sheet.WriteToBytes(bytes));
    SdsDatasheet read;
    ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
    ASSERT_EQ(read.GetMeasurementCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.MeasurementAt(i)->shortName, QString::fromLatin1(names[i])) << i;
        EXPECT_EQ(read.MeasurementAt(i)->localName, QString::fromLatin1(names[i]) + "-de") << i;
    }
}

TEST(SdsDatasheetWrite, VersionTwoAlwaysCarriesShortNamesAndLocalTextsOnlyWithALanguage)
{
    SdsDatasheet sheet;
    sheet.id = 1001;
    sheet.maxDatasheet = 0x2000;
    std::memcpy(sheet.version, "2.0", 3);
    QByteArray bytes;
    ASSERT_TRUE(sheet.WriteToBytes(bytes));
    const int base = qFromLittleEndian<quint16>(bytes.constData() + 4);
    // The smallest extension is one empty sub-record of 3 bytes (its number and a two-byte length)
    // followed by a four-byte checksum, so 7 bytes.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6), 3 + 4);
    EXPECT_EQ(bytes.mid(base, 3).toHex(), QByteArray("030000")) << "sub-record 3, empty";
    ASSERT_EQ(bytes.size(), base + 7);

    sheet.languageId = 9;
    ASSERT_TRUE(sheet.WriteToBytes(bytes));
    // The empty sub-record 3 fills the first three bytes, so the fourth is the number of the next
    // sub-record.
    EXPECT_EQ(bytes.mid(base, 4).toHex(), QByteArray("03000002")) << "then sub-record 2";

    // The language stays set, yet nothing follows the base block. The length taken from version
    // 2.0 still applies because the version text has a fixed place in the header.
    std::memcpy(sheet.version, "1.9", 3);
    ASSERT_TRUE(sheet.WriteToBytes(bytes));
    EXPECT_EQ(bytes.size(), base) << "no extension before version 2";
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6), 0);
}

// Texts are stored in one byte per character where that can be read back without doubt, and
// otherwise as UTF-8. The test needs both kinds in one datasheet, since the reader has to tell
// them apart for each text.
TEST(SdsDatasheetWrite, SignsOfTheSingleByteCodeRoundTrip)
{
    SdsDatasheet sheet;
    sheet.id = 1001;
    sheet.maxDatasheet = 0x2000;
    std::memcpy(sheet.version, "2.0", 3);
    sheet.model = QString::fromUtf8("T\xC2\xB0-1");
    sheet.name = QString::fromUtf8("Thermom\xC3\xA8tre");
    SdsMeasurement* temperature = sheet.AddMeasurement(1);
    // The literal is split because C is a hexadecimal digit: written as one piece, the escape
    // would run on into it. The same goes for the F of the short name below.
    temperature->units = QString::fromUtf8("\xC2\xB0"
                                           "C");
    temperature->shortName = QString::fromUtf8("\xC2\xB5"
                                               "F");
    SdsMeasurement* plain = sheet.AddMeasurement(2);
    plain->units = QStringLiteral("m/s");
    plain->name = QString::fromUtf8("\xCE\xA9"); // outside the single-byte code
    // As single bytes these two characters would be C3 A9, which a reader would take for the UTF-8
    // form of one accented letter. The writer must notice this and use UTF-8 even though both
    // characters fit in a byte.
    plain->shortName = QString::fromUtf8("\xC3\x83\xC2\xA9"); // Latin-1 bytes that form UTF-8
    QByteArray bytes;
    ASSERT_TRUE(sheet.WriteToBytes(bytes));
    EXPECT_TRUE(bytes.contains(QByteArray("\xB0" "C\0", 3))) << "one byte for the sign";
    SdsDatasheet read;
    ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
    EXPECT_EQ(read.model, sheet.model);
    EXPECT_EQ(read.name, sheet.name);
    EXPECT_EQ(read.FindMeasurement(1)->units, temperature->units);
    EXPECT_EQ(read.FindMeasurement(1)->shortName, temperature->shortName);
    EXPECT_EQ(read.FindMeasurement(2)->units, QStringLiteral("m/s"));
    EXPECT_EQ(read.FindMeasurement(2)->name, plain->name) << "stored as UTF-8";
    EXPECT_EQ(read.FindMeasurement(2)->shortName, plain->shortName) << "stored as UTF-8";
}

// A text may take 1023 bytes and may not contain a zero, which would end it early when read. The
// limit counts stored bytes, not characters: 600 characters of two bytes are 1200 bytes and are
// refused.
TEST(SdsDatasheetWrite, TextsTheReaderCouldNotTakeBackAreRefused)
{
    struct Case
    {
        const char* name;
        // Applied to a sheet that is otherwise valid and has measurement 1, so a refusal can come
        // only from this change.
        std::function<void(SdsDatasheet&)> change;
        bool written;
    };
    const Case cases[] = {
        {"1023 characters", [](SdsDatasheet& s) { s.name = QString(1023, 'n'); }, true},
        {"1024 characters", [](SdsDatasheet& s) { s.name = QString(1024, 'n'); }, false},
        {"600 characters of two bytes each", [](SdsDatasheet& s) { s.name = QString(600, QChar(0x3A9)); }, false},
        {"a zero in units", [](SdsDatasheet& s) { s.FindMeasurement(1)->units = QString::fromUtf16(u"m\0s", 3); }, false},
        {"a long short name", [](SdsDatasheet& s) { s.FindMeasurement(1)->shortName = QString(1024, 's'); }, false},
        {"a zero in a local text",
         [](SdsDatasheet& s) {
             // Local texts are written only when a language is set; without this line the bad text
             // would not be stored and the write would succeed.
             s.languageId = 7;
             s.FindMeasurement(1)->localUnits = QString::fromUtf16(u"m\0s", 3);
         },
         false},
        {"a long kind-6 text",
         [](SdsDatasheet& s) {
             // The kind is set with the text because a macro's text belongs to kind 6.
             s.FindMeasurement(1)->GetMacro().kind = SdsMacro::TextMacro;
             s.FindMeasurement(1)->GetMacro().text = QString(2000, 't');
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdsDatasheet sheet;
        sheet.id = 1001;
        sheet.maxDatasheet = 0x2000;
        std::memcpy(sheet.version, "2.0", 3);
        sheet.AddMeasurement(1);
        c.change(sheet);
        QByteArray bytes;
        EXPECT_EQ(sheet.WriteToBytes(bytes), c.written) << std::hex << sheet.GetErrorCode();
        if (!c.written) {
            // The capacity is 8192 bytes, so these texts must fail as bad records and not as a
            // datasheet that is too long.
            EXPECT_EQ(sheet.GetErrorCode(), quint32(SdsDatasheet::BadRecord));
            continue;
        }
        SdsDatasheet read;
        ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
        EXPECT_EQ(read.name, sheet.name);
    }
}

// The number of parameters depends on the kind and, for a calculation, on the subtype. Too many
// parameters or a missing input would make the reader lose its place in the record, so the writer
// must refuse them.
TEST(SdsDatasheetWrite, MacrosTheReaderCouldNotTakeBackAreRefused)
{
    struct Case
    {
        const char* name;
        int kind;
        int subtype;
        QVector<int> inputs;
        QVector<double> params;
    };
    // In the last case 32 parameters of four bytes are 128 bytes, more than the 127 a signed
    // length byte can state. The 31 parameters used further down take 124 and still fit.
    const Case refused[] = {
        {"parameters on a Direct macro", SdsMacro::Direct, 0, {}, {1.0}},
        {"five on a factory calibration", SdsMacro::FactoryCal, 0, {1}, {1, 2, 3, 4, 5}},
        {"two on a smoothing", SdsMacro::Calculation, 1, {1}, {1, 2}},
        {"one on a vector", SdsMacro::MultiInput, 9, {1, 2}, {1}},
        {"factory calibration without input", SdsMacro::FactoryCal, 0, {}, {1, 2, 3, 4}},
        {"calculation without input", SdsMacro::Calculation, 7, {}, {1, 2}},
        {"kind 5 without input", SdsMacro::Extended, 0, {}, {}},
        {"user calibration without input", SdsMacro::UserCal, 0, {}, {1, 2, 3, 4}},
        {"kind 5 past its signed length", SdsMacro::Extended, 0, {1}, QVector<double>(32, 1.0)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SdsDatasheet sheet;
        sheet.id = 1001;
        sheet.maxDatasheet = 0x2000;
        // Measurement 1 gives the input id 1 something to refer to, so the cases that have an
        // input do not fail for lack of a target.
        sheet.AddMeasurement(1);
        SdsMacro& macro = sheet.AddMeasurement(2)->GetMacro();
        macro.kind = c.kind;
        macro.subtype = c.subtype;
        macro.inputs = c.inputs;
        macro.params = c.params;
        QByteArray bytes;
        EXPECT_FALSE(sheet.WriteToBytes(bytes));
        EXPECT_EQ(sheet.GetErrorCode(), quint32(SdsDatasheet::BadRecord));
    }

    // Fewer parameters than the kind reads are stored as zeros, and the
    // largest kind-5 record still reads back.
    SdsDatasheet sheet;
    sheet.id = 1001;
    sheet.maxDatasheet = 0x2000;
    SdsMacro& rate = sheet.AddMeasurement(1)->GetMacro();
    rate.kind = SdsMacro::Calculation;
    rate.subtype = 2;
    // The two measurements name each other as input. Neither writing nor reading follows the
    // chain, so the loop does no harm here.
    rate.inputs = {2};
    rate.params = {7};
    SdsMacro& extended = sheet.AddMeasurement(2)->GetMacro();
    extended.kind = SdsMacro::Extended;
    extended.inputs = {1};
    extended.params = QVector<double>(31, 2.0);
    QByteArray bytes;
    ASSERT_TRUE(sheet.WriteToBytes(bytes)) << std::hex << sheet.GetErrorCode();
    SdsDatasheet read;
    ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
    // Subtype 2 reads two parameters and one was given, so the second comes back as 0.
    EXPECT_EQ(read.FindMeasurement(1)->GetMacro().params, QVector<double>({7, 0}));
    EXPECT_EQ(read.FindMeasurement(2)->GetMacro().params.size(), 31);
}

TEST(SdsDatasheetWrite, ADatasheetLongerThanItsStatedMemoryIsRefused)
{
    SdsDatasheet sheet;
    sheet.id = 1001;
    sheet.name = QStringLiteral("Probe");
    QByteArray bytes;
    EXPECT_FALSE(sheet.WriteToBytes(bytes)) << "no capacity stated";
    EXPECT_EQ(sheet.GetErrorCode(), quint32(SdsDatasheet::TooLong));
    // After the header come the name "Probe" with its zero (6 bytes), five rates of four bytes
    // (20) and the checksum (4). One byte less in the next step must be refused.
    sheet.maxDatasheet = quint16(SdsDatasheet::kBaseHeaderSize + 6 + 20 + 4);
    ASSERT_TRUE(sheet.WriteToBytes(bytes)) << "exactly the stated capacity";
    sheet.maxDatasheet -= 1;
    EXPECT_FALSE(sheet.WriteToBytes(bytes));
}

TEST(SdsDatasheetQueries, RawMeasurementFollowsFirstInputsOfCalibratedOnes)
{
    SdsDatasheet sheet;
    // Links are given as ids, so a measurement can name an input that is added later or not at
    // all, as 5, 6 and 8 show.
    const auto add = [&](int id, int kind, int subtype, QVector<int> inputs) {
        SdsMacro& macro = sheet.AddMeasurement(id)->GetMacro();
        macro.kind = kind;
        macro.subtype = subtype;
        macro.inputs = inputs;
    };
    add(0, SdsMacro::RawAnalog, 0, {});
    add(1, SdsMacro::FactoryCal, 0, {0});
    add(2, SdsMacro::UserCal, 0, {1});
    add(3, SdsMacro::Calculation, 7, {2});
    add(4, SdsMacro::Calculation, 1, {3}); // smoothing: not calibrated
    add(5, SdsMacro::FactoryCal, 0, {9});
    add(6, SdsMacro::UserCal, 0, {7});
    add(7, SdsMacro::UserCal, 0, {6}); // a loop
    add(8, SdsMacro::FactoryCal, 0, {4}); // through a smoothing to the raw one

    // The walk goes from 3 over 2 and 1 to 0 by first inputs. Asking for 0, or for the smoothing
    // 4, returns that measurement itself.
    EXPECT_EQ(sheet.FindRawMeasurement(3), sheet.FindMeasurement(0));
    EXPECT_EQ(sheet.FindRawMeasurement(1), sheet.FindMeasurement(0));
    EXPECT_EQ(sheet.FindRawMeasurement(4), sheet.FindMeasurement(4)) << "not calibrated";
    EXPECT_EQ(sheet.FindRawMeasurement(0), sheet.FindMeasurement(0));
    // The way is 8, 4, 3, 2, 1, 0. Measurement 4 is not calibrated but does not end the walk,
    // because that test applies to the starting measurement alone.
    EXPECT_EQ(sheet.FindRawMeasurement(8), sheet.FindMeasurement(0)) << "only the first is tested";
    EXPECT_EQ(sheet.FindRawMeasurement(5), nullptr) << "a step to an unknown id";
    EXPECT_EQ(sheet.FindRawMeasurement(42), nullptr);
    // The loop stops after 100 moves, on 6 (an even number of moves from 6).
    EXPECT_EQ(sheet.FindRawMeasurement(6), sheet.FindMeasurement(6));
    // Measurements 6 and 7 alternate, so after 100 moves the walk is back where it began, here on
    // 7.
    EXPECT_EQ(sheet.FindRawMeasurement(7), sheet.FindMeasurement(7));

    EXPECT_TRUE(sheet.IsCalibratedMeasurement(3));
    EXPECT_FALSE(sheet.IsCalibratedMeasurement(4));
    sheet.id = 207;
    // For this sensor id a factory calibration does not count as calibrated, while a user
    // calibration still does.
    EXPECT_FALSE(sheet.IsCalibratedMeasurement(1)) << "sensor 207's factory calibration";
    EXPECT_TRUE(sheet.IsCalibratedMeasurement(2));
}

// ---------------------------------------------------------------------------
// Malformed images

struct MalformedCase
{
    // This becomes part of the test's name, so it has to be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    // A function and not finished bytes, so the image is built when the test runs and not when the
    // test list is set up.
    std::function<QByteArray()> make;
    quint32 error;
};

class SdsDatasheetMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

QByteArray Valid()
{
    return Image::TwoMeasurementSensor().Build();
}

// The change is made before Build, which works out lengths and checksums from the changed image.
// The reader therefore meets the intended fault and not a wrong checksum. Cases that test the
// checksum alter the bytes after Build instead.
QByteArray With(const std::function<void(Image&)>& change)
{
    Image image = Image::TwoMeasurementSensor();
    change(image);
    return image.Build();
}

// Base block length of the valid image.
int BaseLength()
{
    // The temporary array lives to the end of the full expression, so its pointer is still valid
    // while the length is read.
    return qFromLittleEndian<quint16>(Valid().constData() + 4);
}

TEST_P(SdsDatasheetMalformed, FailsWithItsCodeInsideItsBytes)
{
    // A copy of exactly the image's size, so the sanitizer sees any read past it.
    const QByteArray made = GetParam().make();
    // At least one byte is allocated so that the empty image also has a real address.
    std::unique_ptr<char[]> exact(new char[size_t(std::max<int>(made.size(), 1))]);
    std::memcpy(exact.get(), made.constData(), size_t(made.size()));
    SdsDatasheet sheet;
    // fromRawData does not copy, so the reader works directly on the exact-size block. That block
    // must outlive the array.
    EXPECT_FALSE(sheet.ReadFromBytes(QByteArray::fromRawData(exact.get(), made.size())));
    EXPECT_EQ(sheet.GetErrorCode(), GetParam().error) << std::hex << sheet.GetErrorCode();
}

INSTANTIATE_TEST_SUITE_P(
    Images, SdsDatasheetMalformed,
    ::testing::Values(
        MalformedCase{"Empty", [] { return QByteArray(); }, SdsDatasheet::BadRecord},
        MalformedCase{"HeaderOnly", [] { return Valid().left(8); }, SdsDatasheet::BadRecord},
        MalformedCase{"CutInTheName", [] { return Valid().left(62); }, SdsDatasheet::BadRecord},
        MalformedCase{"CutInAMeasurement", [] { return Valid().left(100); }, SdsDatasheet::BadRecord},
        MalformedCase{"CutBeforeTheChecksum", [] { return Valid().left(BaseLength() - 4); },
                      SdsDatasheet::ChecksumMissing},
        MalformedCase{"CutInTheExtension", [] { return Valid().left(BaseLength() + 5); },
                      SdsDatasheet::BadRecord},
        MalformedCase{"CutBeforeTheExtensionChecksum", [] { return Valid().left(Valid().size() - 2); },
                      SdsDatasheet::ChecksumMissing},
        MalformedCase{"LengthAboveTheCapacity", [] { return With([](Image& i) { i.maxDatasheet = 100; }); },
                      SdsDatasheet::TooLong},
        MalformedCase{"LengthAbove8192",
                      [] {
                          return With([](Image& i) {
                              // The capacity is raised to its maximum so that the check against it
                              // passes. The length 0x2001 is 8193, one above the fixed limit,
                              // which must be what refuses it.
                              i.maxDatasheet = 0xFFFF;
                              i.datasheetLengthOverride = 0x2001;
                          });
                      },
                      SdsDatasheet::TooLong},
        MalformedCase{"LengthShortOfTheBlock",
                      [] { return With([](Image& i) { i.datasheetLengthOverride = 60; }); },
                      SdsDatasheet::LengthMismatch},
        MalformedCase{"ThirtyThreeMeasurements", [] { return With([](Image& i) { i.countOverride = 33; }); },
                      SdsDatasheet::TooManyMeasurements},
        MalformedCase{"CountPastTheEnd", [] { return With([](Image& i) { i.countOverride = 32; }); },
                      SdsDatasheet::BadRecord},
        MalformedCase{"ChangedValueByte",
                      [] {
                          QByteArray bytes = Valid();
                          // The last four bytes of the base block are its checksum. Six from the
                          // end lies just before them, so the content changes while the stored sum
                          // does not.
                          bytes[BaseLength() - 6] = char(bytes[BaseLength() - 6] ^ 0x10);
                          return bytes;
                      },
                      SdsDatasheet::ChecksumMismatch},
        MalformedCase{"ChangedExtensionByte",
                      [] {
                          QByteArray bytes = Valid();
                          // Changing a letter leaves the extension's structure intact, so its own
                          // checksum is the only thing that can reveal it.
                          bytes[BaseLength() + 8] = char(bytes[BaseLength() + 8] ^ 0x01); // in "Dist"
                          return bytes;
                      },
                      SdsDatasheet::ChecksumMismatch},
        MalformedCase{"ExtensionLengthPastTheEnd",
                      [] { return With([](Image& i) { i.extLengthOverride = 0xFFFF; }); },
                      SdsDatasheet::BadRecord},
        MalformedCase{
            "SubRecordLengthPastTheEnd",
            [] { return With([](Image& i) { i.extraSubRecords = {QByteArray("\x09\xff\x7f", 3)}; }); },
            SdsDatasheet::BadRecord},
        MalformedCase{"ShortNameOfAnUnknownMeasurement",
                      [] {
                          return With([](Image& i) {
                              // No measurement in the image has id 77. The name is well formed and
                              // ends with a zero, so the unknown id is the only fault.
                              QByteArray body = Image::Input(77) + "Ghosts" + '\0';
                              i.extraSubRecords = {Image::SubRecord(3, body)};
                          });
                      },
                      SdsDatasheet::BadRecord},
        MalformedCase{"LocalTextsOfAnUnknownMeasurement",
                      [] {
                          return With([](Image& i) {
                              // Language 7 and two empty texts come first, then an entry for the
                              // unknown id 77 with the texts "A" and two empty ones.
                              QByteArray body = Image::Input(7) + QByteArray(2, '\0') + Image::Input(77) +
                                                QByteArray("A\0\0", 3);
                              i.extraSubRecords = {Image::SubRecord(2, body)};
                          });
                      },
                      SdsDatasheet::BadRecord},
        MalformedCase{"UnterminatedName",
                      [] {
                          return With([](Image& i) {
                                     // The cut at 3000 bytes leaves no zero to end the name. With
                                     // no measurements to read, the reader gets past the name and
                                     // fails at the checksum, which is why this case does not
                                     // expect BadRecord.
                                     i.name = QByteArray(5000, 'n');
                                     i.measurements.clear();
                                 })
                              .left(3000);
                      },
                      SdsDatasheet::ChecksumMismatch},
        MalformedCase{"MultiInputCountPastTheEnd",
                      [] {
                          return With([](Image& i) {
                                     // The count 0x7f asks for 127 inputs. The image is cut at 170
                                     // bytes, of which 58 are header, so fewer than 127 bytes
                                     // could follow even without the other fields.
                                     i.measurements[1].macro = QByteArray("\x08\x7f\x7f", 3);
                                 })
                              .left(170);
                      },
                      SdsDatasheet::BadRecord}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdsDatasheetXml, ProducedElementCarriesTheResolvedTexts)
{
    Image image = Image::TwoMeasurementSensor();
    // The set top bit makes the number a period in seconds, so 0x80000002 is written as "2s". A
    // rate without that bit is written in Hz, as MaxRate shows.
    image.minRate = qint32(0x80000002u);
    image.icon = QByteArray::fromHex("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    // The flags byte 0x09 has bits 0 and 3 set and is written from the lowest bit up as "1,0,0,1".
    // The last parameter, 0.00003, is 1.97 steps of 1/65536; one whole step is stored, which
    // prints as 1.52588e-05.
    image.measurements[0].macro = image.Macro(7, Image::Input(2) + char(0x09), {1, 2, 3, 0.00003});
    image.extraSubRecords = {Image::SubRecord(1, QByteArray(1, char(0x40)) + char(4) + QByteArray(16, '\0'))};
    SdsDatasheet sheet;
    ASSERT_TRUE(sheet.ReadFromBytes(image.Build())) << std::hex << sheet.GetErrorCode();
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    ASSERT_TRUE(sheet.SaveToXml(sensor));
    EXPECT_EQ(sensor.attribute("ID"), "4321");
    EXPECT_EQ(sensor.attribute("FloatParams"), "0");
    EXPECT_EQ(sensor.attribute("Version"), "2.0");
    EXPECT_EQ(sensor.attribute("MinRate"), "2s");
    EXPECT_EQ(sensor.attribute("MaxRate"), "1000Hz");
    EXPECT_EQ(sensor.attribute("Icon"), "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    // Measurements are written in id order, so the first element is number 1, whose macro was
    // replaced above, and the next is number 2.
    const QDomElement first = sensor.firstChildElement("Measurement");
    EXPECT_EQ(first.attribute("Type"), "UserCal");
    EXPECT_EQ(first.attribute("CalFlags"), "1,0,0,1");
    EXPECT_EQ(first.attribute("Inputs"), "2");
    EXPECT_EQ(first.attribute("Params"), "1,2,3,1.52588e-05") << "16.16 keeps whole 1/65536 steps";
    EXPECT_EQ(first.attribute("Display"), "None");
    const QDomElement second = first.nextSiblingElement("Measurement");
    EXPECT_EQ(second.attribute("Type"), "FactoryCal");
    EXPECT_EQ(second.attribute("Name"), "Distance");
    EXPECT_EQ(second.attribute("Units"), "m");
    EXPECT_EQ(second.attribute("VisibleSds"), "1");
    EXPECT_EQ(second.attribute("Internal"), "0");
    // Compared as a number, so the test does not depend on how the value is formatted.
    EXPECT_DOUBLE_EQ(second.attribute("Maximum").toDouble(), 6.0);
    // The command id is written in decimal: 0x40 is 64.
    EXPECT_EQ(sensor.firstChildElement("SupportedCmd").attribute("ID"), "64");
}

} // namespace
