#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Where one entry is extracted: below an extraction folder, each folder on
// the way is opened (or made) one by one without following a symbolic link,
// and the file is made anew in the last one. Nothing the archive holds can
// reach outside the extraction folder, whatever links lie inside it.
//
// Failures raise CZipException: 201 when a symbolic link or a file stands
// where a folder belongs, the errno of the failing call otherwise, each with
// the destination's path.
class CZipExtractDestination
{
public:
    CZipExtractDestination() = default;
    CZipExtractDestination(const CZipExtractDestination&) = delete;
    CZipExtractDestination& operator=(const CZipExtractDestination&) = delete;
    ~CZipExtractDestination();

    // Whether an entry's relative path may be extracted: not absolute, no
    // drive ("C:"), no "." or ".." component, no control character.
    static bool IsSafeRelativePath(const QString& path);

    // Opens the extraction folder (made with its parents when missing) and
    // every folder of the relative path but its last component, making the
    // missing ones.
    void Open(const QString& folder, const QString& relative);
    // The full path of the destination.
    const QString& GetPath() const { return m_path; }

    // Makes the last component a folder (an existing folder is fine).
    void MakeFolder();
    // 0 nothing there, 1 a file or a link, -1 a folder.
    int Exists() const;
    // Of what is there, without following a link.
    bool GetModificationTime(qint64& time) const;
    bool IsReadOnly() const;
    // Removes what is there (a link itself, never its target); flags of
    // ZipOs::RemoveFile. Raises 218 when it cannot.
    void Remove(int flags);
    // Makes the file anew (it must not exist) for writing; the descriptor
    // is the caller's.
    int CreateFile();
    // Removes the file made here, after a failure; raises nothing.
    void Discard();
    // Free bytes of the folder's file system; 0 when unknown.
    quint64 GetFreeSpace() const;

private:
    [[noreturn]] void Fail(int code) const;
    void Close();

    std::vector<int> m_folders;
    QString m_leaf;
    QString m_path;
};
