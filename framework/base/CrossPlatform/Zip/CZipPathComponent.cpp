/*
 * Splits a path once in SetFullPath and joins the parts again in the getters, so a caller can
 * change the extension in between and get a matching path back. Separators between folder and name
 * are not stored but added on joining.
 */
#include "Zip/CZipPathComponent.h"

#include "Zip/CZipString.h"

void CZipPathComponent::SetFullPath(const QString& path)
{
    m_prefix.clear();
    m_drive.clear();
    int start = 0;
    if (!path.isEmpty() && CZipString::IsSeparator(path.front())) {
        m_drive = CZipString::Separator;
        start = 1;
    }
    // For "/a/b/c.tar.gz" the search starts at 1 and stops at index 4, which gives folder "a/b",
    // title "c.tar" and extension "gz".
    int lastSeparator = path.size() - 1;
    while (lastSeparator >= start && !CZipString::IsSeparator(path.at(lastSeparator)))
        --lastSeparator;
    const QString name = path.mid(lastSeparator + 1);
    m_folder = lastSeparator >= start ? path.mid(start, lastSeparator - start) : QString();
    CZipString::TrimLeftSeparators(m_folder);
    CZipString::TrimRightSeparators(m_folder);

    // The extension follows the last dot; a name ending in a dot (or made of
    // dots only) keeps its dots in the title, so no name changes on the way.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name such as ".profile" has an empty title and the extension "profile"; GetFileName joins
    // them to the same name.
    if (dot >= 0 && dot + 1 < name.size()) {
        m_title = name.left(dot);
        m_extension = name.mid(dot + 1);
    } else {
        m_title = name;
        m_extension.clear();
    }
}

void CZipPathComponent::SetExtension(const QString& extension)
{
    int start = 0;
    while (start < extension.size() && extension.at(start) == QLatin1Char('.'))
        ++start;
    m_extension = extension.mid(start);
}

QString CZipPathComponent::GetFilePath() const
{
    QString path = m_prefix + m_drive;
    // The root drive is itself a separator, so a second one would double it.
    if (!m_drive.isEmpty() && !m_folder.isEmpty() && !CZipString::EndsWithSeparator(m_drive))
        path += CZipString::Separator;
    return path + m_folder;
}

QString CZipPathComponent::GetFileName() const
{
    if (m_extension.isEmpty())
        return m_title;
    return m_title + QLatin1Char('.') + m_extension;
}

QString CZipPathComponent::GetFullPath() const
{
    QString path = GetFilePath();
    const QString name = GetFileName();
    if (name.isEmpty())
        return path;
    // A bare name gets the current folder; a name directly under the root already has the drive as
    // its path.
    if (path.isEmpty())
        path = QStringLiteral(".");
    if (!CZipString::EndsWithSeparator(path))
        path += CZipString::Separator;
    return path + name;
}

QString CZipPathComponent::GetNoDrive() const
{
    const QString name = GetFileName();
    if (m_folder.isEmpty())
        return name;
    if (name.isEmpty())
        return m_folder;
    return m_folder + CZipString::Separator + name;
}
