/*
 * Holds one process-wide table of firmware components and fills in the versions found in a text
 * file. The table starts from compiled-in rows; ReadCatalog splits the file into fields, matches
 * them to rows by file name and stores versions packed by ParseCatalogVersion. Entries and
 * FindById hand out references into that same table, so a later read shows through them, while
 * ResetToDefaults replaces the rows they point to. Nothing here locks the table.
 */
#include "FirmwareCatalog.h"

#include "FirmwareFiles/FirmwareFileReader.h"

#include <QByteArray>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

std::vector<FirmwareCatalogEntry> DefaultEntries()
{
    // Rows are found by id or file name, not by position, so the ids need not be in order. The
    // first row is special: ReadCatalog looks at its version to tell whether the file has been
    // read, so it has to start at 0. The datasheets row starts at 0x10000, which is version 1.0,
    // and keeps that when the file doesn't list it.
    return {
        {1, QStringLiteral("Tendril.hex"), QStringLiteral("TendrilFirmware"), 0, 0},
        {2, QStringLiteral("MfgProg.hex"), QStringLiteral("TendrilMfgFirmware"), 0, 0},
        {3, QStringLiteral("usb.jam"), QStringLiteral("TendrilCPLD"), 0, 0},
        {4, QStringLiteral("Roamer.hex"), QStringLiteral("RoamerFirmware"), 0, 0},
        {5, QStringLiteral("RoamerBoot.hex"), QStringLiteral("RoamerBootloader"), 0, 0},
        {6, QStringLiteral("linknlog.jam"), QStringLiteral("RoamerCPLD"), 0, 0},
        {7, QStringLiteral("Dynamo.S19"), QStringLiteral("DynamoFirmware"), 0, 0},
        {8, QStringLiteral("Tendril2.hex"), QStringLiteral("TendrilAFirmware"), 0, 0},
        {9, QStringLiteral("Usb2Serial2.hex"), QStringLiteral("USBToSerialAFirmware"), 0, 0},
        {10, QStringLiteral("FlintLinkAir.cyacd"), QStringLiteral("FlintLinkAirFirmware"), 0, 0},
        {11, QStringLiteral("FlintLink.hex"), QStringLiteral("FlintLinkFirmware"), 0, 0},
        {12, QStringLiteral("flint_link_fpga.stp"), QStringLiteral("FlintLinkFPGA"), 0, 0},
        {26, QStringLiteral("Spectrometer.cyacd"), QStringLiteral("SpectrometerFirmware"), 0, 0},
        {27, QStringLiteral("Polarimeter.cyacd"), QStringLiteral("PolarimeterFirmware"), 0, 0},
        {13, QStringLiteral("pelicabootx.srec"), QStringLiteral("PelicaExtBootLoader"), 0, 0},
        {14, QStringLiteral("pelica.srec"), QStringLiteral("PelicaMainFirmware"), 0, 0},
        {15, QStringLiteral("pelicaFPGA.rbf"), QStringLiteral("PelicaFPGA"), 0, 0},
        {16, QStringLiteral("pelicaMSP430.srec"), QStringLiteral("PelicaPowerMgrFirmware"), 0, 0},
        {17, QStringLiteral("datasheets"), QStringLiteral("Datasheets"), 0x10000, 0},
        {18, QStringLiteral("DFG.hex"), QStringLiteral("FunctionGeneratorFirmware"), 0, 0},
        {19, QStringLiteral("DFG_top.stp"), QStringLiteral("FunctionGeneratorFPGA"), 0, 0},
        {20, QStringLiteral("Skytether2.hex"), QStringLiteral("Skytether2Firmware"), 0, 0},
        {22, QStringLiteral("Quartz.hex"), QStringLiteral("QuartzFirmware"), 0, 0},
        {28, QStringLiteral("Shale.hex"), QStringLiteral("ShaleFirmware"), 0, 0},
        {23, QStringLiteral("Skytether2Bluetooth.dfu"), QStringLiteral("iWRAP4 Firmware"), 0, 0},
        {24, QStringLiteral("FlintLinkAirBluetooth.dfu"), QStringLiteral("iWRAP5 Firmware"), 0, 0},
        {25, QStringLiteral("FlintLink2.cyacd"), QStringLiteral("FlintLinkFirmware"), 0, 0},
        {29, QStringLiteral("UsbBridge.hex"), QStringLiteral("UsbBridgeFirmware"), 0, 0},
        {1024, QStringLiteral("Skytether3.hex"), QStringLiteral("Skytether3Firmware"), 0, 0},
        {1025, QStringLiteral("WirelessTemp.hex"), QStringLiteral("WirelessTempFirmware"), 0, 0},
        {1026, QStringLiteral("WirelessPH.hex"), QStringLiteral("WirelessPHFirmware"), 0, 0},
        {1027, QStringLiteral("WirelessPressure.hex"), QStringLiteral("WirelessPressureFirmware"), 0, 0},
        {1028, QStringLiteral("WirelessForceAccel.hex"), QStringLiteral("WirelessForceFirmware"), 0, 0},
        {1029, QStringLiteral("Rollerkit.hex"), QStringLiteral("RollerkitFirmware"), 0, 0},
        {1030, QStringLiteral("WirelessLight.hex"), QStringLiteral("WirelessLightFirmware"), 0, 0},
        {1031, QStringLiteral("WirelessVoltage.hex"), QStringLiteral("WirelessVoltageFirmware"), 0, 0},
        {1032, QStringLiteral("WirelessCurrent.hex"), QStringLiteral("WirelessCurrentFirmware"), 0, 0},
        {1033, QStringLiteral("WirelessConductivity.hex"), QStringLiteral("WirelessConductivityFirmware"), 0,
         0},
        {1034, QStringLiteral("WirelessCO2.hex"), QStringLiteral("WirelessCO2Firmware"), 0, 0},
        {1035, QStringLiteral("WirelessCurrentModule.hex"), QStringLiteral("WirelessCurrentModuleFirmware"),
         0, 0},
        {30, QStringLiteral("FanCart.hex"), QStringLiteral("FanCartFirmware"), 0, 0},
        {1036, QStringLiteral("WirelessWeather.hex"), QStringLiteral("WirelessWeatherFirmware"), 0, 0},
        {1037, QStringLiteral("LightSource.hex"), QStringLiteral("LightSourceFirmware"), 0, 0},
        {1038, QStringLiteral("WirelessColorimeter.hex"), QStringLiteral("WirelessColorimeterFirmware"), 0,
         0},
        {31, QStringLiteral("AS7262.bin"), QStringLiteral("AS7262Firmware"), 0, 0},
        {1039, QStringLiteral("WirelessLoadCell.hex"), QStringLiteral("WirelessLoadCellFirmware"), 0, 0},
        {1040, QStringLiteral("WirelessBloodPressure.hex"), QStringLiteral("WirelessBloodPressureFirmware"),
         0, 0},
        {32, QStringLiteral("FlintVantage.cyacd"), QStringLiteral("FlintVantageFirmware"), 0, 0},
        {1041, QStringLiteral("WirelessRotaryMotion.hex"), QStringLiteral("WirelessRotaryMotionFirmware"), 0,
         0},
        {1042, QStringLiteral("WirelessMotion.hex"), QStringLiteral("WirelessMotionFirmware"), 0, 0},
        {1043, QStringLiteral("WirelessDropCounter.hex"), QStringLiteral("WirelessDropCounterFirmware"), 0,
         0},
        {1044, QStringLiteral("WirelessMagField.hex"), QStringLiteral("WirelessMagFieldFirmware"), 0, 0},
        {1045, QStringLiteral("WirelessOpticalDO.hex"), QStringLiteral("WirelessOpticalDOFirmware"), 0, 0},
        {1046, QStringLiteral("WirelessTempLink.hex"), QStringLiteral("WirelessTempLinkFirmware"), 0, 0},
        {1047, QStringLiteral("WirelessAccelAltimeter.hex"), QStringLiteral("WirelessAccelAltimeterFirmware"),
         0, 0},
        {1048, QStringLiteral("WirelessDeftGate.hex"), QStringLiteral("WirelessDeftGateFirmware"), 0, 0},
    };
}

std::vector<FirmwareCatalogEntry>& Table()
{
    // Built at the first call, so it doesn't depend on the order in which static objects of other
    // files are set up.
    static std::vector<FirmwareCatalogEntry> table = DefaultEntries();
    return table;
}

// The largest minor, and the largest major whose version (major x 65536 +
// minor) an int holds.
constexpr int kMaxMinor = 0xFFFF;
// With both parts at their maximum the packed value is 0x7FFFFFFF, the largest 32-bit int; a
// larger major would shift into the sign bit.
constexpr int kMaxMajor = 0x7FFF;

// 0..maximum from a decimal text, else 0.
int VersionPart(const QString& text, int maximum)
{
    bool ok = false;
    // The C locale keeps the result independent of the user's language settings. A value out of
    // range isn't clamped: a minor of 65535 is kept, 65536 becomes 0.
    const int value = QLocale::c().toInt(text, &ok);
    return ok && value >= 0 && value <= maximum ? value : 0;
}

// Options of this platform's kind.
bool CountsAsOption(const QString& field)
{
    // Tests just the beginning, in exact letter case, because the version follows in the same
    // field, as in "-opt-all:1.9".
    return field.startsWith(QLatin1String("-opt-windows")) ||
           field.startsWith(QLatin1String("-opt-nochrome")) || field.startsWith(QLatin1String("-opt-all"));
}

} // namespace

const std::vector<FirmwareCatalogEntry>& FirmwareCatalog::Entries()
{
    return Table();
}

const FirmwareCatalogEntry* FirmwareCatalog::FindById(int id)
{
    // The pointer returned leads into the shared table. It must not be kept across
    // ResetToDefaults, which replaces the rows.
    for (const FirmwareCatalogEntry& entry : Table()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

void FirmwareCatalog::ResetToDefaults()
{
    // Also sets the first row's version back to 0, so the next ReadCatalog reads the file again.
    Table() = DefaultEntries();
}

int FirmwareCatalog::ParseCatalogVersion(const QString& field)
{
    QString text = field;
    // Cuts an option's name off: "-opt-all:1.9" leaves "1.9". A colon at index 0 has no name
    // before it and stays, which makes the part it belongs to count as 0.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 1)
        text = text.mid(colon + 1);
    const int point = text.indexOf(QLatin1Char('.'));
    // "1.9" gives (1 << 16) | 9 = 65545. The split is at the first point, so in "1.2.3" the minor
    // text "2.3" is no number and the result is 1.0, 65536. A text that starts with a point falls
    // through to the whole-number case and gives 0.
    if (point >= 1)
        return (VersionPart(text.left(point), kMaxMajor) << 16) | VersionPart(text.mid(point + 1), kMaxMinor);
    return VersionPart(text, kMaxMajor) << 16;
}

bool FirmwareCatalog::ReadCatalog(const QString& firmwareFolder)
{
    std::vector<FirmwareCatalogEntry>& table = Table();
    // The first row's version serves as the "already read" mark. After a failed read it is still
    // 0, so a later call tries again.
    if (!table.empty() && table.front().version != 0)
        return true;
    QByteArray text;
    // The name is joined directly to the folder, so firmwareFolder has to end with a separator.
    if (FirmwareFileReader::ReadAll(firmwareFolder + QStringLiteral("versions.txt"), kMaxCatalogSize, text) !=
        FirmwareFileReader::kRead)
        return true;
    // Each line's fields, comments cut; a long line stays one line.
    std::vector<QStringList> lines;
    // The carriage return counts as a blank, so a file with CRLF line ends yields the same fields
    // as one with LF.
    static const QRegularExpression kBlanks(QStringLiteral("[ \\t\\r\\n]+"));
    for (const QByteArray& bytes : text.split('\n')) {
        QString line = QString::fromLatin1(bytes);
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        const QStringList fields = line.split(kBlanks, Qt::SkipEmptyParts);
        // A line needs a name and a version. Dropping shorter ones here is what allows
        // fields.at(1) below without a check.
        if (fields.size() >= 2)
            lines.push_back(fields);
    }
    for (FirmwareCatalogEntry& entry : table) {
        if (entry.fileName.isEmpty())
            continue;
        // Goes through the lines for each row, so rows that share a file name would all get its
        // version. A row that no line names keeps its default. The line "Quartz.hex 1.9
        // -opt-all:1.5" gives version 65545 and optVersion 65541.
        for (const QStringList& fields : lines) {
            if (fields.front().compare(entry.fileName, Qt::CaseInsensitive) != 0)
                continue;
            entry.version = ParseCatalogVersion(fields.at(1));
            for (int i = 2; i < fields.size(); ++i) {
                if (CountsAsOption(fields.at(i)))
                    entry.optVersion = ParseCatalogVersion(fields.at(i));
            }
            // Stopping at the first match is what makes the first line for a file count.
            break;
        }
    }
    return true;
}
