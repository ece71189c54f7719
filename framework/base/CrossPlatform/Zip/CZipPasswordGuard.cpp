/*
 * Holds a copy of the password while the archive has an empty one; without a password, nothing is
 * changed.
 */
#include "Zip/CZipPasswordGuard.h"

#include "Zip/CZipArchive.h"

CZipPasswordGuard::CZipPasswordGuard(CZipArchive& archive)
    : m_archive(archive), m_password(archive.GetPassword())
{
    if (!m_password.isEmpty())
        m_archive.SetPassword(QString());
}

CZipPasswordGuard::~CZipPasswordGuard()
{
    if (!m_password.isEmpty())
        m_archive.SetPassword(m_password);
}
