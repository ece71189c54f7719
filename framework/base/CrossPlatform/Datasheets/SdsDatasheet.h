#pragma once

#include "Datasheets/SdsMeasurement.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class QDomElement;
class ZByteCursor;
class ZHWResourceInfo;

// A sensor datasheet in its binary form: the form of ".sds" files and of the
// datasheet a sensor keeps in its own memory. A base block (header, name,
// rates, measurement records, checksum) and, from version 2, an extension
// block of typed sub-records (supported commands, local texts, short names)
// with a checksum of its own. Little-endian throughout.
//
// Reading treats the bytes as hostile: every length, count and offset is
// checked against the buffer and the format's limits (at most 8192 bytes, 32
// measurements, 16 inputs a macro, 1023 characters a text), so a malformed
// datasheet fails with an error code and never reads outside its bytes or
// allocates more than the bytes can describe. Any thread; one object per
// thread.
class SdsDatasheet
{
public:
    enum Error : quint32
    {
        NoError = 0,
        TooManyMeasurements = 0x81000001,
        LengthMismatch = 0x81000002,
        BadRecord = 0x81000003,
        ChecksumMissing = 0x81000004,
        ChecksumMismatch = 0x81000005,
        TooLong = 0x81000006,
    };
    static constexpr int kMaxRawSteps = 100;
    static constexpr int kMaxMeasurements = 32;
    static constexpr int kMaxBytes = 8192;
    static constexpr int kBaseHeaderSize = 58;
    static constexpr int kModelBytes = 10;
    static constexpr int kIconBytes = 32;
    static constexpr int kVersion2 = 0x20000;

    SdsDatasheet();
    ~SdsDatasheet();
    SdsDatasheet(const SdsDatasheet&) = delete;
    SdsDatasheet& operator=(const SdsDatasheet&) = delete;

    // Parses the bytes from the first one; true when the error code is 0.
    bool ReadFromBytes(const QByteArray& bytes);
    bool ReadFromCursor(ZByteCursor& cursor);
    // Writes the datasheet into an 8192-byte buffer, cut to what was written.
    bool WriteToBytes(QByteArray& bytes);
    bool WriteToCursor(ZByteCursor& cursor);
    // Fills an existing sensor element with the datasheet's attributes and a
    // Measurement child per measurement (ascending id after a read) and a
    // SupportedCmd child per supported command.
    bool SaveToXml(QDomElement& element) const;
    // Empties the datasheet (Clear) and fills it from an authored sensor
    // element, whose texts are string-table tags resolved through the
    // strings (English and current language). False when a Measurement names
    // no macro; the measurements before it stay.
    bool LoadFromXml(const QDomElement& element, const ZHWResourceInfo& strings);

    // Empties the texts, icon and lists; header numbers stay.
    void Clear();
    // Header numbers to 0, fixed-point values.
    void Reset();

    quint32 GetErrorCode() const { return m_errorCode; }
    int GetMeasurementCount() const { return int(m_measurements.size()); }
    SdsMeasurement* MeasurementAt(int index) const;
    SdsMeasurement* FindMeasurement(int id) const;
    // Whether the measurement's values are calibrated from another one's
    // (factory or user calibration, a linear conversion); false for an
    // unknown id.
    bool IsCalibratedMeasurement(int id) const;
    // The measurement whose raw values a calibrated one is made from: its
    // first input, followed for at most 100 steps until a measurement without
    // inputs; the measurement itself when it is not calibrated. Null for an
    // unknown id or a step to an id no measurement has.
    SdsMeasurement* FindRawMeasurement(int id) const;
    // A new measurement record owned by the datasheet, appended to its list.
    SdsMeasurement* AddMeasurement(int id);
    bool FindSupportedCommand(int commandId, int* size = nullptr) const;
    void AddSupportedCommand(int commandId, int size);
    int VersionValue() const;
    bool FixedPointValues() const { return m_fixedPointValues; }

    // major × 65536 + minor of a four-byte version text such as "2.0".
    static int ParseDatasheetVersion(const char version[4]);
    // Whether values of the sensor id are 16.16 fixed point (else floats).
    static bool UsesFixedPoint(int sensorId);
    // The complement of the wrapping 32-bit sum of the bytes.
    static quint32 SdsChecksum(const uchar* bytes, qint64 count);
    // An 8-bit text: bytes up to a zero byte (at most 1023), decoded as UTF-8
    // when they are valid UTF-8 and as Latin-1 otherwise, so the degree and
    // micro signs the writer stores as single Latin-1 bytes come back.
    static QString ReadText8(ZByteCursor& cursor);
    // The bytes of an 8-bit text: Latin-1 when they read back as the text,
    // else UTF-8 (a character outside Latin-1, or Latin-1 bytes that would
    // read as UTF-8), so every text reads back as written.
    static QByteArray EncodeText8(const QString& text);
    // Writes an 8-bit text or a 16-bit text (UTF-16) with its terminator.
    // False, writing nothing, for a text no reader takes back as written:
    // one holding a zero character or longer than 1023 bytes or units.
    static bool WriteText8(ZByteCursor& cursor, const QString& text);
    static bool WriteText16(ZByteCursor& cursor, const QString& text);

    quint16 id = 0;
    quint16 maxDatasheet = 0;
    quint16 datasheetLength = 0;
    quint16 extLength = 0;
    quint16 sensorClass = 0;
    char version[4] = {0, 0, 0, 0};
    QString model;
    QByteArray icon;
    QString name;
    QString localName;
    quint16 languageId = 0;
    qint32 minRate = 0;
    qint32 maxRate = 0;
    qint32 defaultRate = 0;
    qint32 latency = 0;
    qint32 warmup = 0;
    quint32 checksum = 0;

private:
    void SortMeasurements();
    void LinkMacroInputs();
    // The measurement an extension entry of the id belongs to: the first of
    // that id not yet given an entry of the sub-record, else the first.
    SdsMeasurement* EntryMeasurement(int measurementId, std::vector<const SdsMeasurement*>& filled) const;
    // base: the datasheet's first byte; start: its offset in the cursor.
    void ReadExtension(ZByteCursor& cursor, const uchar* base, qint64 start);
    void WriteExtension(ZByteCursor& cursor, const uchar* base, qint64 start);

    quint32 m_errorCode = NoError;
    bool m_fixedPointValues = true;
    std::vector<std::unique_ptr<SdsMeasurement>> m_measurements;
    QVector<QPair<int, int>> m_supportedCommands;
};
