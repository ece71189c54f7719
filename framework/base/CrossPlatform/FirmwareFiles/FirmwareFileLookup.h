#pragma once

#include <QString>

// Firmware files are named in catalogs and by other files as the maker
// wrote them ("MfgProg.hex"), while the folder may hold them in another
// letter case ("mfgprog.hex"): the path as given when it exists, else the
// first entry of its folder whose name equals it regardless of case, else
// the path unchanged.
QString FindFirmwareFile(const QString& path);
