#pragma once

#include <QString>
#include <QVector>

class QDomElement;
class SdsMeasurement;
class ZByteCursor;

// The macro record of one measurement of a binary datasheet: how the raw
// sample bytes become the measurement's values. Embedded in its measurement,
// through which it learns the datasheet's value form and version.
class SdsMacro
{
public:
    enum Kind
    {
        Direct = 0,
        RawAnalog = 1,
        RawDigital = 2,
        FactoryCal = 3,
        Calculation = 4,
        Extended = 5,
        TextMacro = 6,
        UserCal = 7,
        MultiInput = 8,
    };
    static constexpr int kMaxInputs = 16;

    explicit SdsMacro(SdsMeasurement* measurement);
    SdsMacro(const SdsMacro&) = delete;
    SdsMacro& operator=(const SdsMacro&) = delete;

    SdsMeasurement* GetMeasurement() const { return m_measurement; }

    // False when the cursor overflowed.
    bool Read(ZByteCursor& cursor);
    bool Write(ZByteCursor& cursor) const;
    // The macro attributes ("Type", "DataSize", "CalFlags", "Params",
    // "Inputs") on the measurement's element.
    void SaveToXml(QDomElement& element) const;
    // Reads the authored macro attributes of a Measurement element. False
    // when "Type" is missing or names no macro.
    bool LoadFromXml(const QDomElement& element);

    // The number of parameters a record of the kind and subtype stores.
    static int StoredParameterCount(int kind, int subtype, int lengthByte);
    // The "Type" keyword of the kind and subtype; empty for kinds without one.
    static QString Keyword(int kind, int subtype);
    // Whether a record of the kind carries a first input in its body.
    static bool HasFirstInput(int kind);

    // Linked after a read: the measurement named by the first input.
    SdsMeasurement* inputMeasurement = nullptr;
    int kind = Direct;
    int dataSize = 4;
    int subtype = 0;
    bool calFlags[4] = {false, false, false, false};
    QString text;
    QVector<int> inputs;
    QVector<double> params;

private:
    bool FixedPointValues() const;

    SdsMeasurement* m_measurement;
};
