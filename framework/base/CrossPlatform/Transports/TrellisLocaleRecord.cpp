/*
 * Derives the record from the system locale's decimal point and its short date and time format
 * strings.
 */
#include "Transports/TrellisLocaleRecord.h"

#include <QLocale>
#include <QString>

TrellisLocaleRecord TrellisLocaleRecord::FromSystemLocale()
{
    TrellisLocaleRecord record;
    const QLocale locale = QLocale::system();
    if (!locale.decimalPoint().isNull())
        record.decimalSeparator = locale.decimalPoint();
    // Format letters, spaces and quotes are skipped, so "HH:mm" gives ':' and "dd.MM.yy" gives
    // '.'.
    const auto firstSeparator = [](const QString& format, QChar fallback) {
        for (const QChar c : format) {
            if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
                return c;
        }
        return fallback;
    };
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    record.timeSeparator = firstSeparator(time, record.timeSeparator);
    record.dateSeparator = firstSeparator(date, record.dateSeparator);
    record.timeFormat = time.contains(QLatin1Char('H')) ? 1 : 0;
    const int day = date.indexOf(QLatin1Char('d'));
    const int month = date.indexOf(QLatin1Char('M'));
    const int year = date.indexOf(QLatin1Char('y'));
    // Positions of the letters decide the order: "yyyy-MM-dd" has y at 0 and M at 5, giving 2;
    // "dd.MM.yy" gives 1; "M/d/yy" matches neither test and keeps 0.
    if (year >= 0 && month >= 0 && year < month)
        record.dateOrder = 2;
    else if (day >= 0 && month >= 0 && day < month)
        record.dateOrder = 1;
    return record;
}
