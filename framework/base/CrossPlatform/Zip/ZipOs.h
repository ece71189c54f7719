#pragma once

#include <QString>
#include <QtGlobal>

class CZipAutoBuffer;

// The zip layer's calls to the operating system: folders, attributes, file
// times, renaming and removing, temporary names, free space and the code
// pages of names. Paths are UTF-16 and reach the system in its file-name
// encoding. Times are seconds since 1970-01-01 UTC; 0 or less is unknown.
//
// Host attributes are the Windows bits the zip format carries (0x01
// read-only, 0x02 hidden, 0x10 folder, 0x20 archive), taken from a file's
// mode: a folder 0x10, otherwise 0x20; 0x01 without the owner's write bit;
// 0x02 for a name with a leading dot.
namespace ZipOs {

// Flags of RemoveFile.
enum RemoveFlag : int
{
    // A read-only file is made writable first; without it, removing a
    // read-only file fails (the system's unlink would ignore the mode).
    RemoveReadOnly = 0x1,
    // The file goes to the user's trash instead.
    RemoveToTrash = 0x4,
};

// Bytes in a code page (ZipCodePage: 0 the ANSI page, Windows-1252; 1 the
// OEM page, 437; 65001 UTF-8) to text. A negative count reads up to the
// first zero byte. Returns the characters made, 0 for no bytes, -1 when the
// code page is unknown.
int BytesToText(const char* bytes, qint64 count, int codePage, QString& text);
// Text to bytes of a code page; characters the page lacks become "?".
// Returns the byte count (0 for empty text, the buffer freed), -1 when the
// code page is unknown.
int TextToBytes(const QString& text, CZipAutoBuffer& bytes, int codePage);

bool CreateFolder(const QString& path);
// Creates the folder and every missing parent; true for an existing folder.
bool ForceFolder(const QString& path);
// 0 nothing there, 1 a file (a dangling link counts as one), -1 a folder.
int PathExists(const QString& path);

bool GetFileAttributes(const QString& path, quint32& attributes);
// Sets the read-only state (the write bits of the mode); the other bits are
// given by the file's kind and name and stay as they are. A folder keeps its
// write bits, or nothing could be put in it.
bool SetFileAttributes(const QString& path, quint32 attributes);
// The same on an open file.
bool SetDescriptorAttributes(int descriptor, quint32 attributes);
// The host attributes of a file of this mode and name.
quint32 AttributesFromMode(quint32 mode, const QString& name);

// On failure every requested output is the current time and the result is
// false. The creation time is the birth time where the file system keeps
// one, else the time of the last status change.
bool GetFileTimes(const QString& path, qint64& modification, qint64* creation = nullptr,
                  qint64* access = nullptr);
// Null leaves a time unchanged; the creation time cannot be set here and is
// ignored. A time of 0 or less becomes the current time.
bool SetFileTimes(int descriptor, const qint64* modification, const qint64* creation, const qint64* access);
bool SetFileTimesByPath(const QString& path, const qint64* modification, const qint64* creation,
                        const qint64* access);
bool GetFileSize(const QString& path, quint64& size);

// True; failure raises CZipException 219 with the old path.
bool RenameFile(const QString& from, const QString& to);
// Failure raises CZipException 218 with the path when asked, else false.
bool RemoveFile(const QString& path, bool raise = true, int flags = 0);

// A new empty file "ZAR" + six characters, made with permissions 0600, in
// the folder when given and it has the room; else in the system's temporary
// folder, else in the current folder when they have it. Empty when none has.
QString MakeTempFileName(const QString& folder = QString(), quint64 required = 0);
// Free bytes of the file system holding the path (or its nearest existing
// parent); 0 when unknown.
quint64 GetFreeSpace(const QString& path);
// No removable-drive notion here: false.
bool IsRemovableDrive(const QString& path);
// No volume labels here: false.
bool SetVolumeLabel(const QString& path, const QString& label);
bool GetCurrentFolder(QString& path);

// The current time in seconds since 1970.
qint64 Now();

// Seconds since 1970 and FILETIMEs (100 ns units since 1601). A time of 0 or
// less becomes the current time; a FILETIME of 0, or one that does not give
// a time after 1970, fails.
quint64 TimeToFileTime(qint64 time);
bool FileTimeToTime(quint64 fileTime, qint64& time);

} // namespace ZipOs
