#pragma once

#include "Interfaces/TrellisInterface.h"

#include <QString>
#include <QStringList>

// The maker's handheld Pelica logger: a Trellis interface (type 6) that also
// keeps experiment files in a small file system of its own. The program lists
// them, copies them to and from local ".pelica" files and deletes them. A
// logger's file names are the device's to choose: they are made safe before
// they name a local file, and a copy lands under its local name only once it
// is whole. Runs on the thread that drives the hardware manager; the file
// requests go through the driver's request path while sampling may run.
class PelicaInterface : public TrellisInterface
{
public:
    explicit PelicaInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr);

    // Lets the hardware manager make interfaces of this class for type 6.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // The names in the volume's experiment folder, at most 200; false
    // without a device or folder.
    bool ListExperiments(const QString& volume, QStringList& names);
    // Copies the logger's experiment to the local folder (as name + ".pelica"
    // with addName, else to the folder path itself). Files of 0 bytes or of
    // more than 64 MiB are refused; an existing local file is replaced only
    // when the copy is complete.
    bool DownloadPelicaFile(const QString& volume, const QString& name, const QString& localFolder,
                            bool addName);
    // Copies the local ".pelica" file to the volume's experiment folder,
    // replacing the logger's copy of that experiment. A missing, unreadable
    // or empty local file leaves the logger untouched.
    bool UploadPelicaFile(const QString& volume, const QString& fileName, const QString& localFolder);
    bool DeletePelicaFile(const QString& volume, const QString& name);
    // folder + "/" + the safe form of name + ".pelica".
    static QString GetLocalFileName(const QString& folder, const QString& name);
    // The logger path of a local ".pelica" file name (the extension in any
    // case); empty for any other name.
    static QString GetDevicePath(const QString& volume, const QString& fileName);
    bool DeviceFileExists(const QString& path);
    // Reads the root and both experiment folders, keeping nothing: wakes the
    // logger's file system.
    void WalkFolders();

    // A logger file name as one local file name: no folder separators, no
    // control characters, never "." or "..", never empty.
    static QString SafeLocalName(const QString& name);
    // The name in one of the logger's directory records (a device file record
    // of TrellisDriver::kDeviceFileRecordSize bytes): UTF-16LE units from
    // byte 28 up to the first 0 unit or the record's end, as the device wrote
    // them.
    static QString NameOfRecord(const uchar* record);
    // The logger's experiment folder of the volume.
    static QString ExperimentFolder(const QString& volume);

    static constexpr int kMaxListedFiles = 200;
    static constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;
    static constexpr int kCopyPiece = 1024;
    static constexpr int kUploadLine = 1023;

private:
    bool ReadEntries(const QString& folder, QStringList* names);
};
