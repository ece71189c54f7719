#pragma once

#include <QString>

#include <exception>
#include <string>

// The failure of opening or saving a document file. The code is 222 for a
// file without the document extension, otherwise the archive's code (or a C
// library error number); the reason tells apart what the code alone cannot
// (222 is also the archive's misplaced Zip64 record).
class FileException : public std::exception
{
public:
    enum Reason : int
    {
        // The archive layer or a file operation failed; the code is its own.
        ArchiveFailed = 0,
        // The file to open does not end in the document extension.
        WrongExtension = 1,
        // The archive holds no "main.xml".
        MissingMainFile = 2,
        // "main.xml" could not be written or read.
        MainFileFailed = 3,
        // The application's document class reported a failure.
        DocumentFailed = 4,
        // The finished file could not replace the target.
        ReplaceFailed = 5,
        // Another running copy of the application holds the file open.
        InUse = 6,
        // The entries the document needs would unpack to more than a
        // document can hold; nothing was unpacked.
        TooLarge = 7,
        // An entry the document needs is stored in a way that cannot be read
        // (an unknown compression method, a password); the path is its name.
        UnreadableEntry = 8,
        // The target is a read-only file that was not to be replaced.
        ReadOnlyTarget = 9,
    };

    static constexpr int kWrongExtensionCode = 222;

    FileException(int code, Reason reason, const QString& path = QString());

    int GetCode() const { return m_code; }
    Reason GetReason() const { return m_reason; }
    const QString& GetFilePath() const { return m_path; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    int m_code;
    Reason m_reason;
    QString m_path;
    std::string m_message;
};
