#pragma once

class QDomDocument;
class QString;
class ZHWResourceInfo;

// Builds the ".sds" file of every sensor of a datasheet set that names one
// ("FileName"): the sensor's binary datasheet, in the form sensors keep in
// their memory, written into one output folder. A developer operation; the
// running program never calls it. Progress and every failure go to the log.
class DatasheetSdsBuild
{
public:
    // True when every named sensor was built. A file name must be a plain
    // name inside the folder (no separators, no ".."); each file is written
    // whole or not at all, so a failed build leaves the file it had.
    static bool BuildFiles(const QDomDocument& document, const ZHWResourceInfo& strings,
                           const QString& outputFolder);
};
