/*
 * Converts a sensor datasheet between its binary form, the object's fields and XML. A read takes
 * the header, checks the limits, then takes the records, the base checksum and, from version 2,
 * the extension, whose texts are matched to the records by measurement id. A write goes the same
 * way but reserves places for lengths and checksums and fills them in once the bytes they describe
 * exist, so the order of its steps matters. Both directions report through one error code and let
 * the cursor's overflow flag stand for running out of bytes. Loading from XML fills the same
 * fields from authored texts, and a later write works out the lengths.
 */
#include "Datasheets/SdsDatasheet.h"

#include "Datasheets/SdsXmlReading.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Bytes/ZByteCursor.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cstring>

namespace {

// Counts bytes for 8-bit texts and UTF-16 units for 16-bit ones, without the terminator.
constexpr int kMaxTextLength = 1023;
constexpr int kRatePeriodBit = 31;
// One byte of id, one of size and the 16 bytes of padding.
constexpr int kCommandEntrySize = 18;
constexpr int kCommandPadding = 16;

// The values are the type bytes stored in the extension, so changing one changes the format.
enum SubRecord
{
    SupportedCommands = 1,
    Localisation = 2,
    ShortNames = 3,
};

// Bit 31 tells a period in seconds from a frequency: 10 gives "10Hz", 0x80000002 gives "2s".
// ParseRate does the reverse.
QString RateText(qint32 rate)
{
    const quint32 bits = quint32(rate);
    if (bits & (1u << kRatePeriodBit))
        return QString::number(bits & 0x7FFFFFFFu) + QLatin1Char('s');
    return QString::number(rate) + QStringLiteral("Hz");
}

// Writes a sub-record: its type, its body's length and the body.
template <class Body> void WriteSubRecord(ZByteCursor& cursor, int type, Body body)
{
    cursor.WriteInt8(type);
    // The body's length is known only after it has run, so a zero holds the place and is
    // overwritten below. The length leaves out the three bytes of type and length, just as
    // ReadExtension counts it.
    const qint64 lengthOffset = cursor.GetOffset();
    cursor.WriteInt16(0);
    const qint64 bodyStart = cursor.GetOffset();
    body();
    cursor.WriteInt16(int(cursor.GetOffset() - bodyStart), lengthOffset);
}

} // namespace

SdsDatasheet::SdsDatasheet()
{
    Reset();
}

SdsDatasheet::~SdsDatasheet() = default;

// Takes exactly four bytes and needs no terminator; characters other than digits and the dot are
// skipped. The minor part is a whole number, not a fraction: "2.0" gives 131072, which is
// kVersion2, and "1.10" gives 65546, above "1.9" with 65545.
int SdsDatasheet::ParseDatasheetVersion(const char text[4])
{
    int major = 0;
    int minor = 0;
    bool afterDot = false;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        if (c == '.') {
            afterDot = true;
        } else if (c >= '0' && c <= '9') {
            int& part = afterDot ? minor : major;
            part = part * 10 + (c - '0');
        }
    }
    return major * 65536 + minor;
}

// Both ends of the two float ranges belong to them: 20999 uses floats, 21000 fixed point.
bool SdsDatasheet::UsesFixedPoint(int sensorId)
{
    return !((sensorId >= 20000 && sensorId <= 20999) || (sensorId >= 30000 && sensorId <= 30999));
}

// The bytes 1, 2, 3 sum to 6 and give 0xFFFFFFF9; no bytes at all give 0xFFFFFFFF.
quint32 SdsDatasheet::SdsChecksum(const uchar* bytes, qint64 count)
{
    quint32 sum = 0;
    for (qint64 i = 0; i < count; ++i)
        sum += bytes[i];
    return ~sum;
}

QString SdsDatasheet::ReadText8(ZByteCursor& cursor)
{
    QString text;
    cursor.ReadCString(text);
    return text;
}

QByteArray SdsDatasheet::EncodeText8(const QString& text)
{
    // Latin-1, the single-byte code of the format, whenever it reads back
    // as the text; otherwise (a character outside Latin-1, or Latin-1 bytes
    // that happen to form UTF-8) UTF-8, which the reader takes as such.
    const QByteArray latin1 = text.toLatin1();
    // A longer text goes straight to UTF-8, which is no shorter, so WriteText8 refuses it by its
    // length.
    if (latin1.size() <= kMaxTextLength) {
        // The trial uses the reader itself, so the choice follows whatever ReadText8 accepts. "°C"
        // becomes B0 43, which is not valid UTF-8, reads back as Latin-1 and stays two bytes. "Ã©"
        // becomes C3 A9, which reads back as "é", so that text is stored as UTF-8 instead.
        QByteArray terminated = latin1 + '\0';
        ZByteCursor check(terminated.data(), terminated.size());
        if (ReadText8(check) == text)
            return latin1;
    }
    return text.toUtf8();
}

bool SdsDatasheet::WriteText8(ZByteCursor& cursor, const QString& text)
{
    const QByteArray bytes = EncodeText8(text);
    // A zero inside the text would end it early for the reader, and the rest would be taken for
    // the fields that follow. Testing before the first write keeps a refused text out of the
    // output altogether.
    if (bytes.size() > kMaxTextLength || bytes.contains('\0'))
        return false;
    cursor.WriteBytes(bytes.constData(), bytes.size());
    cursor.WriteInt8(0);
    return true;
}

bool SdsDatasheet::WriteText16(ZByteCursor& cursor, const QString& text)
{
    // The size counts UTF-16 units, so a character stored as a surrogate pair counts as two.
    if (text.size() > kMaxTextLength || text.contains(QChar(0)))
        return false;
    cursor.WriteUtf16Text(text);
    return true;
}

int SdsDatasheet::VersionValue() const
{
    return ParseDatasheetVersion(version);
}

// Destroys the measurement records, so pointers handed out earlier by the find and add methods are
// invalid afterwards.
void SdsDatasheet::Clear()
{
    model.clear();
    icon.clear();
    name.clear();
    localName.clear();
    m_measurements.clear();
    m_supportedCommands.clear();
}

// The counterpart of Clear: texts, icon, lists and the stored checksum keep their values, while
// the error code goes back to none.
void SdsDatasheet::Reset()
{
    m_fixedPointValues = true;
    id = maxDatasheet = datasheetLength = extLength = sensorClass = 0;
    std::memset(version, 0, sizeof(version));
    languageId = 0;
    minRate = maxRate = defaultRate = latency = warmup = 0;
    m_errorCode = NoError;
}

SdsMeasurement* SdsDatasheet::MeasurementAt(int index) const
{
    // The negative test comes first, so the conversion to an unsigned index sees no negative
    // number.
    return index >= 0 && index < int(m_measurements.size()) ? m_measurements[size_t(index)].get() : nullptr;
}

// When several records share an id, the one earliest in the list is returned.
SdsMeasurement* SdsDatasheet::FindMeasurement(int measurementId) const
{
    for (const auto& measurement : m_measurements) {
        if (measurement->id == measurementId)
            return measurement.get();
    }
    return nullptr;
}

// Appends without looking for a duplicate id or keeping the list sorted. The list holds pointers
// to the records, so the returned pointer survives later additions and sorting. Callers that fill
// a record from bytes or XML pass 0 as a provisional id.
SdsMeasurement* SdsDatasheet::AddMeasurement(int measurementId)
{
    m_measurements.push_back(std::make_unique<SdsMeasurement>(this));
    m_measurements.back()->id = measurementId;
    return m_measurements.back().get();
}

// The first entry of the id wins; size is left untouched when there is none.
bool SdsDatasheet::FindSupportedCommand(int commandId, int* size) const
{
    for (const auto& command : m_supportedCommands) {
        if (command.first == commandId) {
            if (size)
                *size = command.second;
            return true;
        }
    }
    return false;
}

// The extension stores both numbers in one byte, so they are cut here to what can be written: 300
// becomes 44.
void SdsDatasheet::AddSupportedCommand(int commandId, int size)
{
    m_supportedCommands.append({commandId & 0xFF, size & 0xFF});
}

bool SdsDatasheet::IsCalibratedMeasurement(int measurementId) const
{
    const SdsMeasurement* measurement = FindMeasurement(measurementId);
    if (!measurement)
        return false;
    const SdsMacro& macro = measurement->GetMacro();
    // For sensor id 207, factory calibration and macros of subtype 4 count as uncalibrated, so
    // FindRawMeasurement returns such a measurement itself instead of following its input.
    if (id == 207 && (macro.kind == SdsMacro::FactoryCal || macro.subtype == 4))
        return false;
    return macro.kind == SdsMacro::FactoryCal || macro.kind == SdsMacro::UserCal ||
           (macro.kind == SdsMacro::Calculation && macro.subtype == 7);
}

SdsMeasurement* SdsDatasheet::FindRawMeasurement(int measurementId) const
{
    SdsMeasurement* measurement = FindMeasurement(measurementId);
    if (!measurement || !IsCalibratedMeasurement(measurementId))
        return measurement;
    // If 3 is calibrated from 2 and 2 from 1, which has no inputs, asking for 3 returns 1. Only
    // the starting measurement has to be calibrated; the later steps follow any first input. The
    // step limit ends the walk when inputs form a ring, returning the measurement reached by then.
    for (int step = 0; step < kMaxRawSteps && !measurement->GetMacro().inputs.isEmpty(); ++step) {
        measurement = FindMeasurement(measurement->GetMacro().inputs.first());
        if (!measurement)
            return nullptr;
    }
    return measurement;
}

// With two records of id 5, the first entry for 5 goes to the first record, the second entry to
// the second, and a third entry falls back to the first. Records are remembered by address because
// their ids do not tell them apart. The caller starts an empty list for each sub-record; an
// unknown id gives null.
SdsMeasurement* SdsDatasheet::EntryMeasurement(int measurementId, std::vector<const SdsMeasurement*>& filled) const
{
    SdsMeasurement* first = nullptr;
    for (const auto& measurement : m_measurements) {
        if (measurement->id != measurementId)
            continue;
        if (!first)
            first = measurement.get();
        if (std::find(filled.begin(), filled.end(), measurement.get()) == filled.end()) {
            filled.push_back(measurement.get());
            return measurement.get();
        }
    }
    return first;
}

void SdsDatasheet::SortMeasurements()
{
    // The sort has to be stable: records sharing an id are told apart only by their order, which
    // EntryMeasurement relies on.
    std::stable_sort(m_measurements.begin(), m_measurements.end(),
                     [](const auto& a, const auto& b) { return a->id < b->id; });
}

// Runs after the records are read, because a macro may name a measurement that comes later in the
// bytes. The link is null for the other macro kinds, for a macro without inputs and for an id no
// record has.
void SdsDatasheet::LinkMacroInputs()
{
    for (const auto& measurement : m_measurements) {
        SdsMacro& macro = measurement->GetMacro();
        macro.inputMeasurement = nullptr;
        const bool linked = macro.kind == SdsMacro::FactoryCal || macro.kind == SdsMacro::Calculation ||
                            macro.kind == SdsMacro::Extended || macro.kind == SdsMacro::UserCal;
        if (linked && !macro.inputs.isEmpty())
            macro.inputMeasurement = FindMeasurement(macro.inputs.first());
    }
}

bool SdsDatasheet::ReadFromBytes(const QByteArray& bytes)
{
    // The cursor only reads; it takes a writable pointer for both directions.
    ZByteCursor cursor(const_cast<char*>(bytes.constData()), bytes.size());
    return ReadFromCursor(cursor);
}

bool SdsDatasheet::ReadFromCursor(ZByteCursor& cursor)
{
    m_errorCode = NoError;
    Clear();
    // An empty span gives the address of the current byte without moving on. The datasheet may
    // begin in the middle of the cursor's buffer, so checksums count from this address and lengths
    // from start.
    const uchar* base = cursor.ReadSpan(0);
    const qint64 start = cursor.GetOffset();

    // The reads follow the stored layout. Up to the name it has 58 bytes: five 16-bit numbers
    // (10), version (4), model (10), measurement count (2) and icon (32).
    id = cursor.ReadUInt16();
    m_fixedPointValues = UsesFixedPoint(id);
    maxDatasheet = cursor.ReadUInt16();
    datasheetLength = cursor.ReadUInt16();
    extLength = cursor.ReadUInt16();
    sensorClass = cursor.ReadUInt16();
    std::memset(version, 0, sizeof(version));
    cursor.ReadBytes(version, sizeof(version));
    // The model field may fill all its bytes; a terminator after them lets it
    // be read as any other 8-bit text.
    char modelBytes[kModelBytes + 1] = {};
    cursor.ReadBytes(modelBytes, kModelBytes);
    ZByteCursor modelCursor(modelBytes, sizeof(modelBytes));
    model = ReadText8(modelCursor).trimmed();
    const int count = cursor.ReadUInt16();
    icon = QByteArray(kIconBytes, '\0');
    cursor.ReadBytes(icon.data(), kIconBytes);
    name = ReadText8(cursor);
    minRate = cursor.ReadInt32();
    maxRate = cursor.ReadInt32();
    defaultRate = cursor.ReadInt32();
    latency = cursor.ReadInt32();
    warmup = cursor.ReadInt32();

    // Both limits are tested before the first record is created, so a large stated count cannot
    // make the list grow.
    if (datasheetLength > kMaxBytes || datasheetLength > maxDatasheet) {
        m_errorCode = TooLong;
        return false;
    }
    if (count > kMaxMeasurements) {
        m_errorCode = TooManyMeasurements;
        return false;
    }
    // After an overflow the records and the checksum are skipped, and the test at the end reports
    // BadRecord.
    if (!cursor.IsOverflow()) {
        for (int i = 0; i < count; ++i) {
            if (!AddMeasurement(0)->Read(cursor)) {
                m_errorCode = BadRecord;
                return false;
            }
        }
    }
    SortMeasurements();

    if (!cursor.IsOverflow()) {
        const qint64 checksumOffset = cursor.GetOffset();
        checksum = quint32(cursor.ReadInt32());
        if (cursor.IsOverflow()) {
            m_errorCode = ChecksumMissing;
            return false;
        }
        // The sum runs from the first header byte up to, but not including, the checksum.
        if (checksum != SdsChecksum(base, checksumOffset - start)) {
            m_errorCode = ChecksumMismatch;
            return false;
        }
        // The stated length covers the base block with its checksum but not the extension: a
        // checksum at offset 200 requires a length of 204.
        if (quint16(cursor.GetOffset() - start) != datasheetLength) {
            m_errorCode = LengthMismatch;
            return false;
        }
    }
    // The extension's length includes its own four checksum bytes, so a value of 4 or less leaves
    // no room for sub-records.
    if (VersionValue() >= kVersion2 && extLength > 4)
        ReadExtension(cursor, base, start);
    LinkMacroInputs();
    // Keeps a more specific error already set while reading the extension.
    if (m_errorCode == NoError && cursor.IsOverflow())
        m_errorCode = BadRecord;
    return m_errorCode == NoError;
}

// Has no result of its own: the caller looks at the error code and the cursor's overflow flag.
// Expects the cursor right after the base checksum.
void SdsDatasheet::ReadExtension(ZByteCursor& cursor, const uchar* base, qint64 start)
{
    const qint64 extensionStart = cursor.GetOffset();
    const qint64 extensionEnd = extensionStart + (extLength - 4);
    // Each turn consumes at least the three bytes of type and length, so the loop ends even when a
    // sub-record has an empty body.
    while (cursor.GetOffset() < extensionEnd && !cursor.IsOverflow()) {
        const int type = cursor.ReadInt8() & 0xFF;
        const int length = cursor.ReadUInt16();
        const qint64 bodyEnd = cursor.GetOffset() + length;
        // Entries go to measurements in list order, so two measurements of one
        // id (which the writer keeps in order) each get their own texts.
        std::vector<const SdsMeasurement*> filled;
        switch (type) {
        case SupportedCommands:
            // Only whole entries are taken. A length of 40 gives two entries and leaves 4 bytes
            // over, which the test after the switch reports as a bad record.
            for (int listed = 0; listed < length / kCommandEntrySize && cursor.GetOffset() < bodyEnd;
                 ++listed) {
                const int commandId = cursor.ReadInt8() & 0xFF;
                const int size = cursor.ReadInt8() & 0xFF;
                cursor.ReadSpan(kCommandPadding);
                // Tested before the entry is added, so values read past the end do not enter the
                // list.
                if (cursor.IsOverflow())
                    break;
                AddSupportedCommand(commandId, size);
            }
            break;
        case Localisation:
            languageId = cursor.ReadUInt16();
            cursor.ReadWString(localName);
            while (cursor.GetOffset() < bodyEnd && !cursor.IsOverflow()) {
                if (SdsMeasurement* measurement = EntryMeasurement(cursor.ReadUInt16(), filled)) {
                    cursor.ReadWString(measurement->localName);
                    cursor.ReadWString(measurement->localUnits);
                    cursor.ReadWString(measurement->localShortName);
                }
            }
            break;
        case ShortNames:
            while (cursor.GetOffset() < bodyEnd && !cursor.IsOverflow()) {
                if (SdsMeasurement* measurement = EntryMeasurement(cursor.ReadUInt16(), filled))
                    measurement->shortName = ReadText8(cursor);
            }
            break;
        default:
            // An unknown type is stepped over by its length, so the sub-records after it can still
            // be read.
            cursor.ReadSpan(length);
            break;
        }
        // A body must end exactly where its length says, which also catches texts that run into
        // the next sub-record.
        if (cursor.GetOffset() != bodyEnd)
            m_errorCode = BadRecord;
    }
    if (cursor.IsOverflow() || m_errorCode != NoError)
        return;
    // The last sub-record must end where the stated length ends.
    if (cursor.GetOffset() != extensionEnd) {
        m_errorCode = BadRecord;
        return;
    }
    // Replaces the base block's checksum in the member, so after a version 2 read with an
    // extension it holds the extension's.
    checksum = quint32(cursor.ReadInt32());
    if (cursor.IsOverflow())
        m_errorCode = ChecksumMissing;
    else if (checksum != SdsChecksum(base + (extensionStart - start), extensionEnd - extensionStart))
        m_errorCode = ChecksumMismatch;
}

bool SdsDatasheet::WriteToBytes(QByteArray& bytes)
{
    bytes = QByteArray(kMaxBytes, '\0');
    ZByteCursor cursor(bytes.data(), bytes.size());
    const bool written = WriteToCursor(cursor);
    // The buffer is cut after a failure too and then holds a partial datasheet, so the result must
    // be checked before the bytes are used.
    bytes.truncate(int(cursor.GetOffset()));
    return written;
}

// Changes the object as well: the records are sorted and both length fields take the values worked
// out here.
bool SdsDatasheet::WriteToCursor(ZByteCursor& cursor)
{
    m_errorCode = NoError;
    m_fixedPointValues = UsesFixedPoint(id);
    const uchar* base = cursor.ReadSpan(0);
    const qint64 start = cursor.GetOffset();

    cursor.WriteInt16(id);
    cursor.WriteInt16(maxDatasheet);
    // This length and the next are still the old values; they are overwritten at offsets 4 and 6
    // once the real ones are known.
    cursor.WriteInt16(datasheetLength);
    cursor.WriteInt16(extLength);
    cursor.WriteInt16(sensorClass);
    cursor.WriteBytes(version, sizeof(version));
    QByteArray modelBytes = EncodeText8(model).left(kModelBytes);
    // A model that fills all ten bytes is stored without a terminator, which the reader allows
    // for.
    modelBytes.append(QByteArray(kModelBytes - modelBytes.size(), '\0'));
    cursor.WriteBytes(modelBytes.constData(), kModelBytes);
    cursor.WriteInt16(int(m_measurements.size()));
    QByteArray iconBytes = icon.left(kIconBytes);
    iconBytes.append(QByteArray(kIconBytes - iconBytes.size(), '\0'));
    cursor.WriteBytes(iconBytes.constData(), kIconBytes);
    const bool nameWritten = WriteText8(cursor, name);
    cursor.WriteInt32(minRate);
    cursor.WriteInt32(maxRate);
    cursor.WriteInt32(defaultRate);
    cursor.WriteInt32(latency);
    cursor.WriteInt32(warmup);

    if (m_measurements.size() > size_t(kMaxMeasurements)) {
        m_errorCode = TooManyMeasurements;
        return false;
    }
    if (!nameWritten) {
        m_errorCode = BadRecord;
        return false;
    }
    SortMeasurements();
    for (const auto& measurement : m_measurements) {
        if (!measurement->Write(cursor)) {
            m_errorCode = BadRecord;
            return false;
        }
    }
    if (!cursor.IsOverflow()) {
        // Adds the four bytes of the checksum, which is written only afterwards.
        datasheetLength = quint16(cursor.GetOffset() - start + 4);
        cursor.WriteInt16(datasheetLength, start + 4);
        // A datasheet longer than the memory it states would be refused by
        // every reader, this one included.
        if (datasheetLength > maxDatasheet) {
            m_errorCode = TooLong;
            return false;
        }
    }
    const qint64 checksumOffset = cursor.GetOffset();
    // Holds the place of the base checksum, so that the extension can follow directly.
    cursor.WriteInt32(0);
    if (!cursor.IsOverflow() && VersionValue() >= kVersion2) {
        WriteExtension(cursor, base, start);
        if (m_errorCode != NoError)
            return false;
    } else if (!cursor.IsOverflow()) {
        // No extension follows: the header must not promise one, or a reader
        // sizing its read from it would take bytes past the datasheet.
        extLength = 0;
        cursor.WriteInt16(0, start + 6);
    }
    // Has to come last: the sum covers the extension length in the header, which was set only just
    // before. Summing earlier would cover the old value, and a reader would report a mismatch.
    if (!cursor.IsOverflow())
        cursor.WriteInt32(qint32(SdsChecksum(base, checksumOffset - start)), checksumOffset);
    if (cursor.IsOverflow())
        m_errorCode = BadRecord;
    return m_errorCode == NoError;
}

// Short names are written even without measurements, so the smallest extension length is 7: three
// bytes of sub-record header and four of checksum. That is above the 4 at which the reader ignores
// an extension.
void SdsDatasheet::WriteExtension(ZByteCursor& cursor, const uchar* base, qint64 start)
{
    const qint64 extensionStart = cursor.GetOffset();
    bool textsWritten = true;
    WriteSubRecord(cursor, ShortNames, [&] {
        for (const auto& measurement : m_measurements) {
            cursor.WriteInt16(measurement->id);
            // The call on the right of &= runs even after an earlier refusal. The body is then
            // incomplete, but the flag makes the whole write fail.
            textsWritten &= WriteText8(cursor, measurement->shortName);
        }
    });
    // Language id 0 means the local texts are left out, even when they are filled.
    if (languageId != 0) {
        WriteSubRecord(cursor, Localisation, [&] {
            cursor.WriteInt16(languageId);
            textsWritten &= WriteText16(cursor, localName);
            for (const auto& measurement : m_measurements) {
                cursor.WriteInt16(measurement->id);
                textsWritten &= WriteText16(cursor, measurement->localName);
                textsWritten &= WriteText16(cursor, measurement->localUnits);
                textsWritten &= WriteText16(cursor, measurement->localShortName);
            }
        });
    }
    if (!m_supportedCommands.isEmpty()) {
        WriteSubRecord(cursor, SupportedCommands, [&] {
            const uchar padding[kCommandPadding] = {};
            for (const auto& command : m_supportedCommands) {
                cursor.WriteInt8(command.first);
                cursor.WriteInt8(command.second);
                cursor.WriteBytes(padding, kCommandPadding);
            }
        });
    }
    if (!textsWritten)
        m_errorCode = BadRecord;
    if (cursor.IsOverflow() || !textsWritten)
        return;
    const qint64 extensionLength = cursor.GetOffset() - extensionStart;
    extLength = quint16(extensionLength + 4);
    cursor.WriteInt16(extLength, start + 6);
    cursor.WriteInt32(qint32(SdsChecksum(base + (extensionStart - start), extensionLength)));
}

// Not the mirror image of LoadFromXml, which resolves a Tag attribute into texts; here the texts
// themselves are written, and no Tag.
bool SdsDatasheet::SaveToXml(QDomElement& element) const
{
    const int versionValue = VersionValue();
    element.setAttribute(QStringLiteral("ID"), id);
    element.setAttribute(QStringLiteral("MaxDatasheet"), maxDatasheet);
    element.setAttribute(QStringLiteral("FloatParams"), UsesFixedPoint(id) ? 0 : 1);
    element.setAttribute(QStringLiteral("Class"), sensorClass);
    // Rebuilt from the parsed number, so a stored "1.05" is written as "1.5".
    element.setAttribute(QStringLiteral("Version"),
                         QStringLiteral("%1.%2").arg(versionValue >> 16).arg(versionValue & 0xFFFF));
    element.setAttribute(QStringLiteral("Model"), model);
    element.setAttribute(QStringLiteral("Name"), name);
    // Signed, as they are stored and read back.
    element.setAttribute(QStringLiteral("Latency"), QString::number(latency));
    element.setAttribute(QStringLiteral("Warmup"), QString::number(warmup));
    // Padding makes 64 hexadecimal digits, the least that LoadFromXml accepts as an icon.
    QByteArray iconBytes = icon.left(kIconBytes);
    iconBytes.append(QByteArray(kIconBytes - iconBytes.size(), '\0'));
    element.setAttribute(QStringLiteral("Icon"), QString::fromLatin1(iconBytes.toHex()));
    element.setAttribute(QStringLiteral("MinRate"), RateText(minRate));
    element.setAttribute(QStringLiteral("MaxRate"), RateText(maxRate));
    element.setAttribute(QStringLiteral("DefaultRate"), RateText(defaultRate));

    QDomDocument document = element.ownerDocument();
    for (const auto& measurement : m_measurements) {
        QDomElement child = document.createElement(QStringLiteral("Measurement"));
        element.appendChild(child);
        measurement->SaveToXml(child);
    }
    for (const auto& command : m_supportedCommands) {
        QDomElement child = document.createElement(QStringLiteral("SupportedCmd"));
        child.setAttribute(QStringLiteral("ID"), command.first);
        child.setAttribute(QStringLiteral("Size"), command.second);
        element.appendChild(child);
    }
    return true;
}

namespace {

// "10Hz" is 10 Hz, "2s" a period of 2 s (bit 31 set); anything else is 0.
qint32 ParseRate(const QString& text)
{
    if (text.size() < 2)
        return 0;
    // The units are matched with case, so "10hz" gives 0.
    if (text.endsWith(QLatin1String("Hz")))
        return SdsXmlReading::Integer(text.left(text.size() - 2));
    // "2s" becomes 0x80000002, which RateText turns back into "2s".
    if (text.endsWith(QLatin1Char('s')))
        return qint32(quint32(SdsXmlReading::Integer(text.left(text.size() - 1))) | (1u << kRatePeriodBit));
    return 0;
}

// The number that the leading hexadecimal digits of the text make; 0 without.
int LeadingHex(const QString& text)
{
    int value = 0;
    for (const QChar c : text) {
        // Upper and lower case count alike: "A7" gives 10 and then 167, while "1g" stops at 1.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

bool SdsDatasheet::LoadFromXml(const QDomElement& element, const ZHWResourceInfo& strings)
{
    Clear();
    // Larger numbers wrap to 16 bits: 65537 becomes 1.
    id = quint16(SdsXmlReading::Integer(element, QStringLiteral("ID")));
    m_fixedPointValues = UsesFixedPoint(id);
    maxDatasheet = quint16(SdsXmlReading::Integer(element, QStringLiteral("MaxDatasheet")));
    sensorClass = quint16(SdsXmlReading::Integer(element, QStringLiteral("Class")));
    model = element.attribute(QStringLiteral("Model")).trimmed();
    const QString tag = element.attribute(QStringLiteral("Tag"));
    // The English text goes into the base block and the current language's into the extension,
    // where it is written only if the language id is not 0.
    name = strings.GetEnglishSensorString(tag);
    localName = strings.GetSensorString(tag);
    latency = SdsXmlReading::Integer(element, QStringLiteral("Latency"));
    warmup = SdsXmlReading::Integer(element, QStringLiteral("Warmup"));
    languageId = quint16(SdsXmlReading::Integer(element, QStringLiteral("LanguageID")));
    // Cut to four characters so that the copy fits the field; a shorter text leaves zero bytes
    // behind it.
    const QByteArray versionText = element.attribute(QStringLiteral("Version")).left(4).toLatin1();
    std::memset(version, 0, sizeof(version));
    std::memcpy(version, versionText.constData(), size_t(versionText.size()));

    const QString iconText = element.attribute(QStringLiteral("Icon"));
    // A shorter text leaves the icon empty, and digits beyond the 64th are ignored.
    if (iconText.size() >= 2 * kIconBytes) {
        icon = QByteArray(kIconBytes, '\0');
        for (int i = 0; i < kIconBytes; ++i)
            icon[i] = char(LeadingHex(iconText.mid(2 * i, 2)));
    }
    minRate = ParseRate(element.attribute(QStringLiteral("MinRate")));
    maxRate = ParseRate(element.attribute(QStringLiteral("MaxRate")));
    defaultRate = ParseRate(element.attribute(QStringLiteral("DefaultRate")));

    for (QDomElement child = element.firstChildElement(QStringLiteral("Measurement")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Measurement"))) {
        // The record joins the list before it is loaded, so a failed one has to be taken out
        // again.
        if (!AddMeasurement(0)->LoadFromXml(child, strings)) {
            m_measurements.pop_back();
            return false;
        }
    }
    return true;
}
