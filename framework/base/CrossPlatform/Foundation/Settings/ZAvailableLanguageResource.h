/*
 * A plain value record of one language: its ids, descriptions, separators, clock, digits and
 * layout direction. The setters store what they are given without a check or conversion, so the
 * code that fills a record must bring the values into their final form first. ZLocaleSettings
 * fills records from string table headers and from the system locale, then copies them between its
 * list, its system record and its current record.
 */
#pragma once

#include <QString>

// One language the program offers: the header values of its string table, or
// the user's system locale.
class ZAvailableLanguageResource
{
public:
    ZAvailableLanguageResource() = default;
    // Declaring the destructor suppresses the implicit move operations, so moving a record copies
    // it. That stays cheap because QString shares its data until one side changes.
    virtual ~ZAvailableLanguageResource() = default;
    ZAvailableLanguageResource(const ZAvailableLanguageResource&) = default;
    ZAvailableLanguageResource& operator=(const ZAvailableLanguageResource&) = default;

    // The text getters return references into the record. They hold only as long as the record
    // lives, and a later setter or assignment changes what they show, so copy a text that must
    // outlast either.
    const QString& GetPath() const { return m_path; }
    int GetPrimaryLanguageId() const { return m_primaryLanguageId; }
    int GetSubLanguageId() const { return m_subLanguageId; }
    const QString& GetNativeDescription() const { return m_nativeDescription; }
    const QString& GetNativeDescription2() const { return m_nativeDescription2; }
    const QString& GetAbbreviation() const { return m_abbreviation; }
    const QString& GetDecimalPoint() const { return m_decimalPoint; }
    const QString& GetNumericSeparator() const { return m_numericSeparator; }
    const QString& GetFunctionArgumentSeparator() const { return m_functionArgumentSeparator; }
    const QString& GetHoursMinutesSeparator() const { return m_hoursMinutesSeparator; }
    const QString& GetMinutesSecondsSeparator() const { return m_minutesSecondsSeparator; }
    const QString& GetDateSeparator() const { return m_dateSeparator; }
    const QString& GetDateComponentOrder() const { return m_dateComponentOrder; }
    bool Uses24HourClock() const { return m_uses24HourClock; }
    bool UsesAsciiDigits() const { return m_usesAsciiDigits; }
    const QString& GetNativeDigits() const { return m_nativeDigits; }
    bool IsRightToLeft() const { return m_rightToLeft; }

    void SetPath(const QString& value) { m_path = value; }
    void SetPrimaryLanguageId(int value) { m_primaryLanguageId = value; }
    void SetSubLanguageId(int value) { m_subLanguageId = value; }
    void SetNativeDescription(const QString& value) { m_nativeDescription = value; }
    void SetNativeDescription2(const QString& value) { m_nativeDescription2 = value; }
    void SetAbbreviation(const QString& value) { m_abbreviation = value; }
    void SetDecimalPoint(const QString& value) { m_decimalPoint = value; }
    void SetNumericSeparator(const QString& value) { m_numericSeparator = value; }
    void SetFunctionArgumentSeparator(const QString& value) { m_functionArgumentSeparator = value; }
    void SetHoursMinutesSeparator(const QString& value) { m_hoursMinutesSeparator = value; }
    void SetMinutesSecondsSeparator(const QString& value) { m_minutesSecondsSeparator = value; }
    void SetDateSeparator(const QString& value) { m_dateSeparator = value; }
    void SetDateComponentOrder(const QString& value) { m_dateComponentOrder = value; }
    void SetUses24HourClock(bool value) { m_uses24HourClock = value; }
    void SetUsesAsciiDigits(bool value) { m_usesAsciiDigits = value; }
    void SetNativeDigits(const QString& value) { m_nativeDigits = value; }
    void SetRightToLeft(bool value) { m_rightToLeft = value; }

private:
    // Stays empty in a record made from the system locale; a table's path is stored only once its
    // header is complete.
    QString m_path;
    int m_primaryLanguageId = 0;
    int m_subLanguageId = 0;
    QString m_nativeDescription;
    QString m_nativeDescription2;
    QString m_abbreviation;
    QString m_decimalPoint;
    QString m_numericSeparator;
    QString m_functionArgumentSeparator;
    QString m_hoursMinutesSeparator;
    QString m_minutesSecondsSeparator;
    QString m_dateSeparator;
    QString m_dateComponentOrder;
    bool m_uses24HourClock = false;
    // True by default because the table headers have no key for digits; ZLocaleSettings copies
    // this flag and the digits from the system record.
    bool m_usesAsciiDigits = true;
    // Goes together with m_usesAsciiDigits: ten characters when that is false, otherwise empty.
    // Change both in one step.
    QString m_nativeDigits;
    bool m_rightToLeft = false;
};
