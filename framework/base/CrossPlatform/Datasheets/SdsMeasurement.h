#pragma once

#include "Datasheets/SdsMacro.h"

#include <QString>

class QDomElement;
class SdsDatasheet;
class ZHWResourceInfo;
class ZByteCursor;

// One measurement record of a binary datasheet: its texts, flags, display
// hints, limits and macro. Owned by its datasheet, whose value form (16.16
// fixed point or float) and version decide how its numbers and flags are
// stored; a record without a datasheet stores fixed point and all flags.
class SdsMeasurement
{
public:
    enum Flag
    {
        VisibleSdsBit = 0x01,
        InternalBit = 0x02,
        RoamerDefaultBit = 0x04,
        RoamerDisplayBit = 0x08,
        ReservedBits = 0x30,
        ZeroOnReadBit = 0x40,
        OffsetZeroBit = 0x80,
    };

    explicit SdsMeasurement(const SdsDatasheet* datasheet);
    SdsMeasurement(const SdsMeasurement&) = delete;
    SdsMeasurement& operator=(const SdsMeasurement&) = delete;

    const SdsDatasheet* GetDatasheet() const { return m_datasheet; }
    SdsMacro& GetMacro() { return m_macro; }
    const SdsMacro& GetMacro() const { return m_macro; }

    // A new owning datasheet, and id, flags, precision, display and values 0.
    void Reset(const SdsDatasheet* datasheet);
    // False when the cursor overflowed.
    bool Read(ZByteCursor& cursor);
    bool Write(ZByteCursor& cursor) const;
    // Fills a Measurement element: macro attributes, then id, texts, flags,
    // accuracy, precision, display and limits.
    void SaveToXml(QDomElement& element) const;
    // Fills the record from an authored Measurement element, whose texts are
    // string-table tags resolved here (English and current language). False
    // when its macro attributes name no macro.
    bool LoadFromXml(const QDomElement& element, const ZHWResourceInfo& strings);

    // A value in the datasheet's form.
    double ReadValue(ZByteCursor& cursor) const;
    void WriteValue(ZByteCursor& cursor, double value) const;
    bool FixedPointValues() const;
    int DatasheetVersion() const;

    int id = 0;
    QString name;
    QString units;
    QString shortName;
    QString localName;
    QString localUnits;
    QString localShortName;
    bool visibleSds = false;
    bool internal = false;
    bool roamerDefault = false;
    bool roamerDisplay = false;
    bool reserved[2] = {false, false};
    bool zeroOnRead = false;
    bool offsetZero = false;
    double accuracy = 0.0;
    int precision = 0;
    int display = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double typicalMin = 0.0;
    double typicalMax = 0.0;

private:
    int FlagsByte() const;
    void SetFlags(int byte);

    const SdsDatasheet* m_datasheet;
    SdsMacro m_macro;
};
