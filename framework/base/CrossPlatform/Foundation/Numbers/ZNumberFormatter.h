#pragma once

#include "Foundation/Numbers/ZDecomposedNumber.h"

#include <QString>

// The display format of a number (scientific, fixed decimals, significant
// figures, engineering, date-time, degrees and minutes) and the cached text of
// its current value. A plain value class, used by one thread at a time. It
// writes with the current language's conventions (ZNumberConventions); every
// default initialisation refreshes them, which writes only texts whose value
// changed, so formatters may be constructed on any thread while the language
// stays the same.
class ZNumberFormatter
{
public:
    enum OutputFormatMode
    {
        Scientific = 0,
        FixedDecimals = 1,
        SignificantFigures = 2,
        Engineering = 3,
        DateTime = 4,
        DegreesMinutes = 5,
        DateTimeAlternate = 6
    };

    // The largest range limit: a tenth of the largest double.
    static constexpr double kRangeLimit = 1.7976931348623158e307;

    ZNumberFormatter();
    explicit ZNumberFormatter(double value);
    // Copies the format of `other`, not its value or text.
    ZNumberFormatter(const ZNumberFormatter& other);
    ZNumberFormatter& operator=(const ZNumberFormatter& other) = default;
    ~ZNumberFormatter() = default;

    // Copies the format settings (and the changed flag) of `other`; the value,
    // the native-digits flag and the text stay.
    void CopyFormat(const ZNumberFormatter& other);

    // Compare the format settings only; the value and the cache play no part.
    bool operator==(const ZNumberFormatter& other) const;
    bool operator!=(const ZNumberFormatter& other) const { return !(*this == other); }

    // The text of `value`, from the cache when nothing changed since it was built.
    QString GetText(double value);
    QString Format(double value) { return GetText(value); }
    // Formats the current value, caches and returns the text.
    QString BuildText();
    // The text of `value` under the current format; the formatter is unchanged.
    QString FormatValue(double value) const;

    void SetValue(double value);
    double GetValue() const { return m_value; }
    const ZDecomposedNumber& GetDecomposition() const { return m_decomposition; }
    static ZDecomposedNumber Decompose(double zeroLower, double zeroUpper, double value);

    // Clamping setters answer false when they had to store the nearest bound.
    void SetOutputFormatMode(int mode);
    bool SetFixedDecimals(int decimals);
    bool SetSignificantFigures(int figures);
    bool SetDodavuzezaDigits(int digits);
    bool SetEngineeringDigits(int digits);
    // Sets the digit count of the current mode (0 to 3); false for other modes.
    bool SetDigits(int digits);
    void ResetDigits();
    void SetSNThresholdAllowed(bool allowed);
    void SetSNLowerExponent(int exponent);
    void SetSNUpperExponent(int exponent);
    void SetDateTimeFormatIndex(int index);
    void SetZLThresholdAllowed(bool allowed);
    // Lower limit -|limit|, upper limit +|limit|.
    void SetZeroLimit(double limit);
    void SetZLLowerValue(double value);
    void SetZLUpperValue(double value);
    // Stored only when below the upper limit (-infinity stores -kRangeLimit).
    bool SetRangeLower(double lower);
    // Stored only when above the lower limit (+infinity stores kRangeLimit).
    bool SetRangeUpper(double upper);
    // Sets both limits at once, so a range that does not overlap the present one
    // can be applied; refused (false) unless lower < upper.
    bool SetRange(double lower, double upper);
    void SetResolution(double resolution);
    void SetDefaults();

    int GetOutputFormatMode() const { return m_outputFormatMode; }
    int GetFixedDecimals() const { return m_fixedDecimals; }
    int GetSignificantFigures() const { return m_significantFigures; }
    int GetDodavuzezaDigits() const { return m_dodavuzezaDigits; }
    int GetEngineeringDigits() const { return m_engineeringDigits; }
    // The digit count of the current mode (0 to 3), else 0.
    int GetDigits() const;
    bool GetSNThresholdAllowed() const { return m_snThresholdAllowed; }
    int GetSNLowerExponent() const { return m_snLowerExponent; }
    int GetSNUpperExponent() const { return m_snUpperExponent; }
    int GetDateTimeFormatIndex() const { return m_dateTimeFormatIndex; }
    bool GetZLThresholdAllowed() const { return m_zlThresholdAllowed; }
    void GetZeroLimits(double& lower, double& upper) const;
    void GetRange(double& lower, double& upper) const;
    double GetResolution() const { return m_resolution; }
    bool UsesNativeDigits() const { return m_nativeDigits; }
    bool IsChanged() const { return m_changed; }
    bool IsTextOutOfDate() const { return m_textOutOfDate; }

    // Copies of the shared DecimalPointText, CaretText and MinusText.
    static QString GetDecimalPointText();
    static QString GetCaretText();
    static QString GetMinusText();

private:
    void Touch();
    QString BuildFrom(const ZDecomposedNumber& decomposition, double value) const;
    // The value as seconds since the epoch, written in local time with the
    // pattern of the date-time format index; empty when the pattern is empty,
    // the index lies outside the list or the value is beyond the calendar.
    QString FormatDateTimeValue(double value) const;
    // The value as degrees and minutes ("+ 10°06.00", "S 45°30.00"), the minutes
    // with the fixed decimals; rounding that reaches 60 minutes carries into the
    // degrees.
    QString FormatDegreesMinutes(double value) const;

    ZDecomposedNumber m_decomposition;
    double m_value = 0.0;
    bool m_changed = false;
    bool m_textOutOfDate = true;
    int m_outputFormatMode = FixedDecimals;
    int m_significantFigures = 3;
    int m_fixedDecimals = 2;
    int m_dodavuzezaDigits = 3;
    int m_engineeringDigits = 3;
    bool m_snThresholdAllowed = true;
    int m_snLowerExponent = -4;
    int m_snUpperExponent = 7;
    int m_dateTimeFormatIndex = 1;
    bool m_zlThresholdAllowed = false;
    double m_zeroLower = -0.0;
    double m_zeroUpper = 0.0;
    double m_rangeLower = -kRangeLimit;
    double m_rangeUpper = kRangeLimit;
    double m_resolution = 0.0;
    bool m_nativeDigits = false;
    QString m_text;
};
