/*
 * Compares the versions of a firmware component, held as four ints, and parses the texts they are
 * compared with. The catalog questions and the text questions all end in CompareVersionNumbers,
 * the latter after ParseVersionNumbers, so they share one ordering. The argument order matters:
 * the first version is the one called older or newer.
 */
#include "FirmwareVersion.h"

#include <QLocale>
#include <QStringList>

bool FirmwareVersion::IsCatalogOlder() const
{
    return CompareVersionNumbers(catalog, current) < 0;
}

bool FirmwareVersion::IsCatalogNotNewer() const
{
    return CompareVersionNumbers(catalog, current) <= 0;
}

bool FirmwareVersion::IsNewerAvailable() const
{
    return CompareVersionNumbers(catalog, current) > 0;
}

bool FirmwareVersion::IsCatalogNotOlder() const
{
    return CompareVersionNumbers(catalog, current) >= 0;
}

bool FirmwareVersion::IsCatalogSame() const
{
    return CompareVersionNumbers(catalog, current) == 0;
}

bool FirmwareVersion::IsCurrentBefore(const QString& text) const
{
    return CompareVersionWithText(current, text) < 0;
}

bool FirmwareVersion::IsCurrentAtMost(const QString& text) const
{
    return CompareVersionWithText(current, text) <= 0;
}

bool FirmwareVersion::IsCurrentAfter(const QString& text) const
{
    return CompareVersionWithText(current, text) > 0;
}

bool FirmwareVersion::IsCurrentAtLeast(const QString& text) const
{
    return CompareVersionWithText(current, text) >= 0;
}

bool FirmwareVersion::IsCurrentEqual(const QString& text) const
{
    return CompareVersionWithText(current, text) == 0;
}

bool FirmwareVersion::IsOptionalSatisfied() const
{
    // A threshold whose first two numbers are both 0 means that none is set; without that test
    // every non-negative version would satisfy it.
    return (optional[0] != 0 || optional[1] != 0) && CompareVersionNumbers(current, optional) >= 0;
}

void FirmwareVersion::SetCurrent(int major, int minor, int third, int fourth)
{
    current = {major, minor, third, fourth};
}

int CompareVersionNumbers(const FirmwareVersion::Numbers& left, const FirmwareVersion::Numbers& right)
{
    for (size_t i = 0; i < left.size(); ++i) {
        // Elements compare as numbers, not as text: 1.10 against 1.9 gives 1, because 10 is
        // greater than 9.
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

FirmwareVersion::Numbers ParseVersionNumbers(const QString& text)
{
    FirmwareVersion::Numbers numbers{};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size() && i < int(numbers.size()); ++i) {
        bool ok = false;
        const int value = QLocale::c().toInt(parts.at(i).trimmed(), &ok);
        numbers[size_t(i)] = ok ? value : 0;
    }
    return numbers;
}

int CompareVersionWithText(const FirmwareVersion::Numbers& version, const QString& text)
{
    return CompareVersionNumbers(version, ParseVersionNumbers(text));
}

QString ExtractBuildDate(const QString& text)
{
    static const char* const kMonths[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                          "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
    for (const char* month : kMonths) {
        // The space belongs to the match: "1.9 Mar 04 2010" yields "Mar 04 2010", while "March"
        // isn't found.
        const int at = text.indexOf(QLatin1String(month));
        if (at >= 0)
            return text.mid(at);
    }
    return QString();
}
