/*
 * Builds the complete message when the exception is constructed, so what() only hands out a
 * pointer that stays valid as long as the exception does.
 */
#include "Documents/FileException.h"

namespace {

const char* ReasonText(FileException::Reason reason)
{
    // There is no default case, so a compiler can warn about a reason added without a text.
    // ArchiveFailed, and a value outside the enum, reach the general text at the end.
    switch (reason) {
    case FileException::WrongExtension:
        return "not a document file (wrong extension)";
    case FileException::MissingMainFile:
        return "the document file holds no main.xml";
    case FileException::MainFileFailed:
        return "main.xml could not be written or read";
    case FileException::DocumentFailed:
        return "the document could not be written or read";
    case FileException::ReplaceFailed:
        return "the saved file could not replace the target";
    case FileException::InUse:
        return "the document file is open in another copy of the application";
    case FileException::TooLarge:
        return "the document would unpack to more than a document can hold";
    case FileException::UnreadableEntry:
        return "a part of the document is stored in a way that cannot be read";
    case FileException::ReadOnlyTarget:
        return "the file is read-only";
    case FileException::ArchiveFailed:
        break;
    }
    return "the document archive failed";
}

} // namespace

FileException::FileException(int code, Reason reason, const QString& path)
    : m_code(code), m_reason(reason), m_path(path)
{
    // Code 222 with WrongExtension and the path "a.txt" gives "not a document file (wrong
    // extension) (code 222): a.txt".
    m_message = std::string(ReasonText(reason)) + " (code " + std::to_string(code) + ")";
    if (!path.isEmpty())
        m_message += ": " + path.toStdString();
}
