/*
 * Stands in front of the shared document file system and makes one folder, with all below it,
 * refuse changes: creating throws EACCES, replacing and setting permissions return it, and
 * removing gives false. Other paths are passed on unchanged.
 */
#include "EmulatedReadOnlyFolder.h"

#include "Documents/ZDocumentFileSystem.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipException.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

EmulatedReadOnlyFolder::EmulatedReadOnlyFolder(const QString& folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
}

bool EmulatedReadOnlyFolder::IsInside(const QString& path) const
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps siblings out: with /tmp/ab as the folder, /tmp/ab/c is inside but
    // /tmp/abc is not.
    return absolute == m_folder || absolute.startsWith(m_folder + QLatin1Char('/'));
}

std::unique_ptr<CZipAbstractFile> EmulatedReadOnlyFolder::CreateNewFile(const QString& path)
{
    if (IsInside(path))
        CZipException::Throw(EACCES, path);
    return ZDocumentFileSystem::Instance().CreateNewFile(path);
}

int EmulatedReadOnlyFolder::Replace(const QString& from, const QString& to)
{
    // A replace changes both ends, so either one inside is enough to refuse it.
    if (IsInside(from) || IsInside(to))
        return EACCES;
    return ZDocumentFileSystem::Instance().Replace(from, to);
}

int EmulatedReadOnlyFolder::SyncFolder(const QString& folder)
{
    return ZDocumentFileSystem::Instance().SyncFolder(folder);
}

bool EmulatedReadOnlyFolder::RemoveFile(const QString& path)
{
    if (IsInside(path))
        return false;
    return ZDocumentFileSystem::Instance().RemoveFile(path);
}

int EmulatedReadOnlyFolder::GetPermissions(const QString& path)
{
    return ZDocumentFileSystem::Instance().GetPermissions(path);
}

int EmulatedReadOnlyFolder::SetPermissions(const QString& path, int permissions)
{
    if (IsInside(path))
        return EACCES;
    return ZDocumentFileSystem::Instance().SetPermissions(path, permissions);
}

bool EmulatedReadOnlyFolder::IsReadOnly(const QString& path)
{
    // Passed on even for the folder itself, so its refusal shows only when a change is tried.
    return ZDocumentFileSystem::Instance().IsReadOnly(path);
}
