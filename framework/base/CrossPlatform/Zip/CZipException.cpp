/*
 * Builds the zip layer's exception: errno is captured as it is made, and the message is composed
 * just once.
 */
#include "Zip/CZipException.h"

#include <cerrno>

CZipException::CZipException(int code, const QString& path) : m_path(path), m_code(code), m_systemError(errno)
{
    m_message = "zip error " + std::to_string(code);
    if (!path.isEmpty())
        m_message += ": " + path.toStdString();
}

void CZipException::Throw(int code, const QString& path)
{
    throw CZipException(code, path);
}
