/*
 * Checks how a strings file becomes one table of key and text per section. Most tests hand bytes
 * to the device form of Read through ReadBytes and look at the resulting tables; the last one uses
 * the form that takes a path, with its failures. Encode supplies the same text in several
 * encodings. Read adds to the tables it is given, so a test that wants just the file's entries has
 * to start with empty ones.
 */
#include "Datasheets/ZDatasheetStringsFile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

using Tables = ZDatasheetStringsFile::Tables;

// The copy is needed because QBuffer takes a pointer to a QByteArray it may change. It is declared
// before the buffer so that it also outlives it.
Tables ReadBytes(const QByteArray& bytes)
{
    Tables tables;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    ZDatasheetStringsFile::Read(buffer, tables);
    return tables;
}

// The byte order mark is put in front of the text as U+FEFF and encoded along with it. The encoder
// belongs to the caller and has to be deleted.
QByteArray Encode(const char* codecName, const QString& text)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    EXPECT_NE(nullptr, codec) << codecName;
    QTextEncoder* encoder = codec->makeEncoder(QTextCodec::DefaultConversion);
    const QByteArray bytes = encoder->fromUnicode(QChar(0xFEFF) + text);
    delete encoder;
    return bytes;
}

// A header counts only at the very start of its line, so " [UnitStrings]" with a leading blank
// changes nothing and the entries after it stay in the measurement table. An unknown header does
// not end the current section either. Lines with an empty key or without an equals sign are
// dropped, as are entries before the first header.
TEST(ZDatasheetStringsFile, EntriesSplitAtTheFirstEqualsSignUnderTheirSection)
{
    const Tables tables = ReadBytes("Early=before any header\n"
                                    "[MeasurementStrings]\n"
                                    "Position=Position (m)=x\n"
                                    "=starts with equals\n"
                                    "no equals sign\n"
                                    " [UnitStrings]\n"
                                    "Key With Blank = spaced \r\n"
                                    "Force=first\n"
                                    "Force=second\n"
                                    "Empty=\n"
                                    "[NotASection]\n"
                                    "Stray=after an unknown header\n"
                                    "[UnitStrings]\n"
                                    "m=metre");
    const ZDatasheetStringsFile::Table& measurements = tables[ZDatasheetStringsFile::MeasurementSection];
    EXPECT_EQ(QStringLiteral("Position (m)=x"), measurements.value(QStringLiteral("Position")));
    // Nothing is trimmed; the carriage return of a CR LF end is not part of the text.
    EXPECT_EQ(QStringLiteral(" spaced "), measurements.value(QStringLiteral("Key With Blank ")));
    EXPECT_EQ(QStringLiteral("second"), measurements.value(QStringLiteral("Force")));
    EXPECT_TRUE(measurements.contains(QStringLiteral("Empty")));
    EXPECT_EQ(QStringLiteral("after an unknown header"), measurements.value(QStringLiteral("Stray")));
    // The five keys are Position, "Key With Blank ", Force, Empty and Stray; the repeated Force
    // counts once, with its last text.
    EXPECT_EQ(5, measurements.size());
    // The last line has no line end and must still be read.
    EXPECT_EQ(QStringLiteral("metre"), tables[ZDatasheetStringsFile::UnitSection].value(QStringLiteral("m")));
    EXPECT_EQ(1, tables[ZDatasheetStringsFile::UnitSection].size());
    for (int section = 0; section < ZDatasheetStringsFile::SectionCount; ++section)
        EXPECT_FALSE(tables[size_t(section)].contains(QStringLiteral("Early")));
}

// Each section gets the same key with its own number as the text, so a header that filled another
// section's table would show as a wrong number.
TEST(ZDatasheetStringsFile, EverySectionHeaderFillsItsOwnTable)
{
    QByteArray text;
    for (int section = 0; section < ZDatasheetStringsFile::SectionCount; ++section) {
        text +=
            ZDatasheetStringsFile::GetSectionHeader(ZDatasheetStringsFile::Section(section)).toUtf8() + '\n';
        text += "Key=" + QByteArray::number(section) + '\n';
    }
    const Tables tables = ReadBytes(text);
    for (int section = 0; section < ZDatasheetStringsFile::SectionCount; ++section)
        EXPECT_EQ(QString::number(section), tables[size_t(section)].value(QStringLiteral("Key"))) << section;
    EXPECT_EQ(QStringLiteral("[GenericMeasurementStrings]"),
              ZDatasheetStringsFile::GetSectionHeader(ZDatasheetStringsFile::GenericMeasurementSection));
}

TEST(ZDatasheetStringsFile, ByteOrderMarksSelectTheEncoding)
{
    // The umlaut and the euro sign change under a wrong decoding, which plain ASCII text might
    // survive.
    const QString text = QStringLiteral("[SensorStrings]\r\nMotion=Bewegungssensor \u00e4\u20ac\r\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with a mark", Encode("UTF-8", text)}, {"UTF-8 without a mark", text.toUtf8()},
        {"UTF-16LE", Encode("UTF-16LE", text)},       {"UTF-16BE", Encode("UTF-16BE", text)},
        {"UTF-32LE", Encode("UTF-32LE", text)},       {"UTF-32BE", Encode("UTF-32BE", text)},
    };
    for (const auto& c : cases) {
        const Tables tables = ReadBytes(c.bytes);
        EXPECT_EQ(QStringLiteral("Bewegungssensor \u00e4\u20ac"),
                  tables[ZDatasheetStringsFile::SensorSection].value(QStringLiteral("Motion")))
            << c.name;
    }
}

// The text is 1000 + 2 + 300 = 1302 characters long with an equals sign after the first 1000. If
// the line were read in pieces, the later piece would look like an entry of its own and the count
// would exceed two.
TEST(ZDatasheetStringsFile, LongLinesStayWholeInsteadOfSpillingIntoBogusEntries)
{
    const QString longText =
        QString(1000, QLatin1Char('a')) + QStringLiteral("=b") + QString(300, QLatin1Char('c'));
    const Tables tables = ReadBytes("[DescriptionStrings]\nLong=" + longText.toUtf8() + "\nNext=n\n");
    const ZDatasheetStringsFile::Table& descriptions = tables[ZDatasheetStringsFile::DescriptionSection];
    EXPECT_EQ(longText, descriptions.value(QStringLiteral("Long")));
    EXPECT_EQ(2, descriptions.size());
}

TEST(ZDatasheetStringsFile, FilesThatDoNotOpenLeaveTheTablesAsTheyWere)
{
    Tables tables;
    tables[ZDatasheetStringsFile::UnitSection].insert(QStringLiteral("m"), QStringLiteral("m"));
    QTemporaryDir folder;
    EXPECT_FALSE(ZDatasheetStringsFile::Read(folder.filePath(QStringLiteral("missing.txt")), tables));
    EXPECT_EQ(1, tables[ZDatasheetStringsFile::UnitSection].size());

    QFile file(folder.filePath(QStringLiteral("strings.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[UnitStrings]\ns=second\n");
    file.close();
    // The entry inserted by hand is still there beside the new one, so reading adds to a table and
    // does not clear it first.
    EXPECT_TRUE(ZDatasheetStringsFile::Read(file.fileName(), tables));
    EXPECT_EQ(2, tables[ZDatasheetStringsFile::UnitSection].size());

    // A file far beyond the size of a string table is refused unread (sparse here).
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.resize(ZDatasheetStringsFile::kMaxFileSize + 1));
    file.close();
    tables[ZDatasheetStringsFile::UnitSection].clear();
    EXPECT_FALSE(ZDatasheetStringsFile::Read(file.fileName(), tables));
    EXPECT_TRUE(tables[ZDatasheetStringsFile::UnitSection].isEmpty());
}

} // namespace
