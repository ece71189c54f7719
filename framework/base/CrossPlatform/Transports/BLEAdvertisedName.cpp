/*
 * Splits an advertised Bluetooth name into a display name, a device type, a colour and two flags.
 * Names with one of two known markers are taken whole; others need a serial number and symbols
 * behind '>', which DecodeNameSymbol turns into numbers. The result is not touched when parsing
 * fails.
 */
#include "Transports/BLEAdvertisedName.h"

#include "Datasheets/ZHWResourceInfo.h"

int DecodeNameSymbol(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u == '*')
        return 62;
    if (u == '#')
        return 63;
    return -1;
}

bool ParseAdvertisedName(const QString& name, BLEAdvertisedName& result,
                         const BLEAdvertisedName::InterfaceString& interfaceString)
{
    if (name.contains(QLatin1String("Polar")) || name.contains(QLatin1String("OHBT_"))) {
        result.displayName = name;
        result.deviceTypeId = name.contains(QLatin1String("Polar")) ? BLEAdvertisedName::kHeartRateBelt
                                                                    : BLEAdvertisedName::kBalance;
        result.colour = 0;
        result.flagA = false;
        result.flagB = false;
        return true;
    }

    const int dash = name.indexOf(QLatin1Char('-'));
    const int gt = name.indexOf(QLatin1Char('>'));
    if (dash < 0 || gt < 0)
        return false;
    // Guarantees that the character at dash + 3 and at least one symbol behind '>' exist for the
    // reads below.
    if (name.size() < dash + 4 || name.size() < gt + 2)
        return false;
    // A serial number of three digits, '-', three digits: the name may be
    // shorter than that on the left, which only a radio can tell us.
    const auto isAsciiDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    if (dash < 3 || !isAsciiDigit(name.at(dash - 3)) || !isAsciiDigit(name.at(dash + 3)))
        return false;

    const QString symbols = name.mid(gt + 1);
    // Type ids start at 1024: the symbol '5' gives 1029.
    const int typeId = DecodeNameSymbol(symbols.at(0)) + 1024;
    bool red = false;
    if (symbols.size() > 1) {
        const int u = DecodeNameSymbol(symbols.at(1));
        // flagA needs bit 0 set and bit 3 clear. The symbol '3' sets both flags and means red; '7'
        // sets both but is not red.
        result.flagA = (u & 9) == 1;
        result.flagB = (u & 2) != 0;
        red = (u & 4) == 0;
    }
    QString display = name.left(gt);
    int colour = 0;
    if (typeId == BLEAdvertisedName::kSensorCart) {
        colour = red ? 1 : 2;
        const int cart = display.indexOf(QLatin1String("Cart"));
        if (cart > 0) {
            const QString key =
                red ? QStringLiteral("RollerkitRedQualifier") : QStringLiteral("RollerkitBlueQualifier");
            // An empty function falls back to the application's own string table.
            const QString text =
                interfaceString ? interfaceString(key) : ZHWResourceInfo::Instance()->GetInterfaceString(key);
            // The offset of 4 skips "Cart", placing the colour text directly behind it.
            display.insert(cart + 4, QLatin1String(", ") + text);
        }
    }
    result.displayName = display;
    result.deviceTypeId = typeId;
    result.colour = colour;
    return true;
}
