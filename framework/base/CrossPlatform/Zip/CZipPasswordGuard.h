#pragma once

#include <QString>

class CZipArchive;

// Clears an archive's password for a scope and sets it again at the end:
// entries that must not be encrypted (folders, empty files) are added
// inside one.
class CZipPasswordGuard
{
public:
    explicit CZipPasswordGuard(CZipArchive& archive);
    ~CZipPasswordGuard();
    CZipPasswordGuard(const CZipPasswordGuard&) = delete;
    CZipPasswordGuard& operator=(const CZipPasswordGuard&) = delete;

private:
    CZipArchive& m_archive;
    QString m_password;
};
