/*
 * Turns a pattern into a list of token codes and then writes a date-time by walking that list.
 * Literal stretches sit in a map keyed by their position in the code list, so list and map must
 * grow together. The formatter tokenizes its pattern anew on each call and picks fields by the
 * codes, whose numbers come from three parallel tables. Seconds since the epoch become a date-time
 * through a source of local time; a failure there yields an invalid date-time, which the formatter
 * turns into an empty text.
 */
#include "Foundation/Numbers/ZDateTimePattern.h"

#include "Foundation/Numbers/ZNumberText.h"
#include "Platform/ZLocalTime.h"

#include <limits>

namespace {

// A letter's index here also selects its entries in the two tables below, so the three must keep
// the same order and length.
const QString kPatternLetters = QStringLiteral("dMyhHmsAa");
// A run longer than its limit is split: "MMMMM" becomes "MMMM" and then "M", codes 8 and 5.
const int kLongestRun[] = {4, 4, 4, 2, 2, 2, 2, 1, 1};
// The code for a run of one letter; longer runs add to it, so "MMM" gives 5 + 3 - 1 = 7. The year
// runs are chosen by hand in the tokenizer instead.
const int kFirstCode[] = {1, 5, 9, 11, 13, 15, 17, 19, 20};

// Sunday comes first in both weekday tables, to match the day of the week modulo 7 in
// FormatDateTime.
const char* const kShortWeekdays[] = {"!Sun!", "!Mon!", "!Tue!", "!Wed!", "!Thur", "!Fri!", "!Sat!"};
const char* const kLongWeekdays[] = {"!Sunday!",  "!Monday!", "!Tuesday!", "!Wednesday!",
                                     "!Thursday", "!Friday!", "!Saturday!"};
const char* const kShortMonths[] = {"!Jan!", "!Feb!", "!Mar!", "!Apr!", "!May!", "!Jun!",
                                    "!Jul!", "!Aug!", "!Sep!", "!Oct!", "!Nov!", "!Dec!"};
const char* const kLongMonths[] = {"!January!",   "!February!", "!March!",    "!April!",
                                   "!May!",       "!June!",     "!July!",     "!August!",
                                   "!September!", "!October!",  "!November!", "!December!"};

void AppendLiteral(ZDateTimeTokens& tokens, const QString& text)
{
    // The size before the append is the index the 0 code is about to take, so the insert has to
    // come first.
    tokens.literals.insert(tokens.codes.size(), text);
    tokens.codes.append(0);
}

QString TwoDigits(int value)
{
    // The width of 2 is a minimum: 7 becomes "07", and longer numbers are not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Date fields follow the language's digits; time fields stay ASCII.
QString DateDigits(QString text)
{
    ConvertDigitsIfNative(text);
    return text;
}

} // namespace

// Each turn of the loop consumes either a literal stretch up to the next pattern letter or one run
// of a letter. Letters cannot be quoted: "day" is read as a day field, a half-day marker and a
// literal "y".
ZDateTimeTokens TokenizeDateTimePattern(const QString& pattern)
{
    ZDateTimeTokens tokens;
    int i = 0;
    const int length = pattern.size();
    while (i < length) {
        const int letter = kPatternLetters.indexOf(pattern.at(i));
        if (letter < 0) {
            int stop = i + 1;
            while (stop < length && kPatternLetters.indexOf(pattern.at(stop)) < 0)
                ++stop;
            AppendLiteral(tokens, pattern.mid(i, stop - i));
            i = stop;
            continue;
        }
        int run = 1;
        while (run < kLongestRun[letter] && i + run < length && pattern.at(i + run) == pattern.at(i))
            ++run;
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('y')) {
            // A lone "y" is no field and is kept as text. Three are read as a two-digit year and a
            // literal, so "yyy" writes "24y" for 2024.
            if (run == 1) {
                AppendLiteral(tokens, QStringLiteral("y"));
            } else if (run == 2) {
                tokens.codes.append(9);
            } else if (run == 3) {
                tokens.codes.append(9);
                AppendLiteral(tokens, QStringLiteral("y"));
            } else {
                tokens.codes.append(10);
            }
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Only a marker switches the h fields to the twelve-hour clock, wherever it stands in
            // the pattern; that is why the formatter needs the whole token list before it writes
            // an hour.
            tokens.twelveHour = true;
            tokens.codes.append(kFirstCode[letter]);
        } else {
            tokens.codes.append(kFirstCode[letter] + run - 1);
        }
        i += run;
    }
    return tokens;
}

QString FormatDateTime(const QDateTime& dateTime, const QString& pattern)
{
    if (!dateTime.isValid())
        return QString();
    const ZDateTimeTokens tokens = TokenizeDateTimePattern(pattern);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const int weekday = date.dayOfWeek() % 7; // Sunday is 0
    int twelveHour = time.hour();
    // Without a marker the h fields follow the 24-hour clock: at three in the afternoon "hh"
    // writes "15" and "hh a" starts with "03".
    if (tokens.twelveHour && twelveHour > 12)
        twelveHour -= 12;
    // Taken from the full hour, because the reduced one would make 15 o'clock, now 3, look like
    // morning.
    const bool afternoon = time.hour() > 11;

    QString text;
    for (int position = 0; position < tokens.codes.size(); ++position) {
        switch (tokens.codes.at(position)) {
        case 0:
            text += tokens.literals.value(position);
            break;
        case 1:
            text += DateDigits(QString::number(date.day()));
            break;
        case 2:
            text += DateDigits(TwoDigits(date.day()));
            break;
        case 3:
            text += QLatin1String(kShortWeekdays[weekday]);
            break;
        case 4:
            text += QLatin1String(kLongWeekdays[weekday]);
            break;
        case 5:
            text += DateDigits(QString::number(date.month()));
            break;
        case 6:
            text += DateDigits(TwoDigits(date.month()));
            break;
        case 7:
            text += QLatin1String(kShortMonths[date.month() - 1]);
            break;
        case 8:
            text += QLatin1String(kLongMonths[date.month() - 1]);
            break;
        case 9: {
            // The remainder keeps the sign of the year, so the sign is dropped before padding;
            // 2005 gives "05".
            const int year = date.year() % 100;
            text += DateDigits(TwoDigits(year < 0 ? -year : year));
            break;
        }
        case 10:
            text += DateDigits(QString::number(date.year()));
            break;
        case 11:
            text += QString::number(twelveHour);
            break;
        case 12:
            text += TwoDigits(twelveHour);
            break;
        case 13:
            text += QString::number(time.hour());
            break;
        case 14:
            text += TwoDigits(time.hour());
            break;
        case 15:
            text += QString::number(time.minute());
            break;
        case 16:
            text += TwoDigits(time.minute());
            break;
        case 17:
            text += QString::number(time.second());
            break;
        case 18:
            text += TwoDigits(time.second());
            break;
        case 19:
            text += afternoon ? QStringLiteral("!PM!") : QStringLiteral("!AM!");
            break;
        case 20:
            text += afternoon ? QStringLiteral("!pm!") : QStringLiteral("!am!");
            break;
        default:
            break;
        }
    }
    return text;
}

QDateTime CurrentDateTime()
{
    return QDateTime::currentDateTime();
}

QDate DateOfDateTime(const QDateTime& dateTime)
{
    return dateTime.date();
}

QTime TimeOfDateTime(const QDateTime& dateTime)
{
    return dateTime.time();
}

QDateTime DateTimeFromSeconds(qint64 seconds)
{
    return DateTimeFromSeconds(seconds, ZLocalTime::Instance());
}

QDateTime DateTimeFromSeconds(qint64 seconds, const ILocalTime& localTime)
{
    // A day short of what milliseconds since the epoch can hold, so that the
    // local reading stays within it too.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 - 86400;
    ZLocalDateTime local;
    if (seconds > limit || seconds < -limit || !localTime.ToLocal(seconds, local))
        return QDateTime();
    // The reading with its own offset: Qt's local time would apply the rules
    // of 1970 or 2037 outside those years. A leap second shows as the one
    // before it.
    const QDateTime dateTime(QDate(local.year, local.month, local.day),
                             QTime(local.hour, local.minute, qMin(local.second, 59)), Qt::OffsetFromUTC,
                             local.utcOffset);
    // The reading is turned back into seconds and must give the same instant, which rejects a
    // reading that disagrees with its own offset. A leap second was lowered from 60 to 59 above,
    // so it is expected one second earlier.
    if (!dateTime.isValid() || dateTime.toSecsSinceEpoch() != seconds - (local.second == 60 ? 1 : 0))
        return QDateTime();
    return dateTime;
}
