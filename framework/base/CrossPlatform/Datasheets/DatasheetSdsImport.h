#pragma once

class QByteArray;
class QDomElement;
class QString;

// Raw datasheets and ".sds" files: the binary datasheet a sensor keeps in its
// memory or a ".sds" file holds, read (as hostile bytes) into a sensor element
// of the installed set's form (tags for names and units, visible and internal
// flags worked out, numbers rounded), and datasheet elements written in the
// datasheet files' layout. Touches no datasheet manager: any thread. The
// datasheet manager's operations of the same names come here.
class DatasheetSdsImport
{
public:
    // Fills the sensor element (made by the caller in a document of its own)
    // from the bytes; "FileName" is the file-name part of the path. keepNames
    // keeps the literal names beside the tags made from them. False, with a
    // log line, when the bytes are no valid datasheet.
    static bool Import(const QString& path, const QByteArray& rawDatasheet, QDomElement& sensor,
                       bool keepNames);
    // Imports a ".sds" file and saves the sensor element beside it, as the
    // path with ".xml" appended; no other file is written.
    static bool ConvertSdsToXml(const QString& path);
    // Writes the document type line and the element in the datasheet layout
    // (fixed attribute order, CR LF); false when the file cannot be written.
    static bool SaveDatasheetXml(const QString& fileName, const QDomElement& element);
};
