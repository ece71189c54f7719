// Entry names of added files and the paths entries are extracted to.
#include "Zip/CZipEntryNames.h"

#include "Zip/CZipExtractDestination.h"
#include "Zip/CZipPathComponent.h"
#include "Zip/CZipString.h"

CZipEntryNames::CZipEntryNames(const QString& rootPath, bool caseSensitive, bool removeDriveLetter)
    : m_rootPath(rootPath), m_caseSensitive(caseSensitive), m_removeDriveLetter(removeDriveLetter)
{
}

QString CZipEntryNames::RemoveRootPath(const CZipPathComponent& path) const
{
    if (m_rootPath.isEmpty())
        return path.GetFileName();
    const QString full = path.GetFullPath();
    QString root = m_rootPath;
    // The separator test below looks at the character right after the root, so the root must not
    // end in a separator itself.
    CZipString::TrimRightSeparators(root);
    const int length = root.size();
    const bool matches =
        full.size() >= length && (m_caseSensitive ? CZipString::CompareExact(full.left(length), root)
                                                  : CZipString::CollateNoCase(full.left(length), root)) == 0;
    if (!matches)
        return path.GetFileName();
    if (full.size() == length)
        return QString();
    // Guards against a partial component: with root "/data", the path "/database/x" matches as
    // text but continues with "b", so only "x" is returned.
    if (!CZipString::IsSeparator(full.at(length)))
        return path.GetFileName();
    // With root "/data", "/data/sub/a" leaves "/sub/a" and then "sub/a".
    QString rest = full.mid(length);
    CZipString::TrimLeftSeparators(rest);
    return rest;
}

QString CZipEntryNames::EntryName(const QString& filePath, bool fullPath, bool folder) const
{
    if (filePath.isEmpty())
        return QString();
    QString path = filePath;
    // A folder may be passed with a trailing separator; a path of separators alone ends up empty
    // and gets no name.
    CZipString::TrimRightSeparators(path);
    if (path.isEmpty())
        return QString();
    const CZipPathComponent component(path);
    QString name;
    if (fullPath)
        name = m_removeDriveLetter ? component.GetNoDrive() : path;
    else
        name = RemoveRootPath(component);
    CZipString::NormalizeSeparators(name);
    // An empty name, as for the root folder itself, stays empty instead of turning into a lone
    // separator.
    if (folder && !name.isEmpty())
        CZipString::AppendSeparator(name);
    return name;
}

QString CZipEntryNames::ExtractedName(const QString& entryName, const QString& newName)
{
    QString part = newName.isEmpty() ? entryName : newName;
    // A folder entry "docs/" becomes "docs".
    CZipString::TrimRightSeparators(part);
    return part;
}

std::optional<QString> CZipEntryNames::RelativeExtractPath(const QString& extractedName, bool fullPath) const
{
    // Tested on the name as given, before GetNoDrive or RemoveRootPath can drop the parts that
    // must cause a refusal.
    if (!CZipExtractDestination::IsSafeRelativePath(extractedName))
        return std::nullopt;
    const CZipPathComponent component(extractedName);
    QString relative = fullPath ? component.GetNoDrive() : RemoveRootPath(component);
    CZipString::NormalizeSeparators(relative);
    return relative;
}
