/*
 * Holds one picture with its texts and converts it to and from XML. Save writes only the texts,
 * the time and a reference to the picture file; the pixels must already be on disk, which
 * ZSnapshotManager sees to when it lists a snapshot. Load resolves that reference inside the
 * staging images folder and reads the picture back.
 */
#include "Snapshots/ZSnapshot.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QImageReader>

namespace {

// 9999-12-31 23:59:59 UTC: later times are not dates a journal holds.
constexpr quint64 kLastSecond = 253402300799ULL;

} // namespace

ZSnapshot::ZSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime)
    : m_image(image), m_title(title), m_dateTime(dateTime)
{
}

QImage ZSnapshot::GetScaledImage(int width, int height, Qt::AspectRatioMode aspectMode,
                                 Qt::TransformationMode transformMode) const
{
    return m_image.scaled(width, height, aspectMode, transformMode);
}

QString ZSnapshot::GetDateTimeText() const
{
    return m_dateTime.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
}

QString ZSnapshot::GetImageFileName() const
{
    return QFileInfo(m_fileName).fileName();
}

// Compares the cache key, not pixels: copies of one QImage are equal until one is modified, but
// the same file read twice gives two unequal pictures. Date, annotation and file name do not
// count.
bool ZSnapshot::operator==(const ZSnapshot& other) const
{
    return m_image.cacheKey() == other.m_image.cacheKey() && m_title == other.m_title;
}

void ZSnapshot::Save(QDomElement& element)
{
    QDomElement image = element.ownerDocument().createElement(QStringLiteral("SnapshotImage"));
    element.setAttribute(QStringLiteral("SnapshotTitle"), m_title);
    const qint64 seconds = m_dateTime.isValid() ? m_dateTime.toSecsSinceEpoch() : 0;
    element.setAttribute(QStringLiteral("SnapshotDateTime"),
                         QString::number(seconds > 0 ? quint64(seconds) : 0));
    element.setAttribute(QStringLiteral("SnapshotAnnotation"), m_annotation);
    if (!m_fileName.isEmpty())
        image.setAttribute(QStringLiteral("FileName"),
                           GetStagingSubfolderPath(kImagesStagingFolder, GetImageFileName()));
    // Appended even without a file name; Load then stops at the empty attribute.
    element.appendChild(image);
}

void ZSnapshot::Load(const QDomElement& element)
{
    const QDomElement image = element.firstChildElement(QStringLiteral("SnapshotImage"));
    m_title = element.attribute(QStringLiteral("SnapshotTitle"));
    m_annotation = element.attribute(QStringLiteral("SnapshotAnnotation"));
    bool ok = false;
    quint64 seconds = element.attribute(QStringLiteral("SnapshotDateTime")).trimmed().toULongLong(&ok);
    // The upper bound also keeps the cast to qint64 below from overflowing. Missing, malformed or
    // too large values become 1970-01-01 UTC.
    if (!ok || seconds > kLastSecond)
        seconds = 0;
    m_dateTime = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);

    if (image.isNull())
        return;
    const QString stored = image.attribute(QStringLiteral("FileName"));
    if (stored.isEmpty())
        return; // saved before a file was assigned
    const QString path = ResolveStagingSubfolderFile(kImagesStagingFolder, stored);
    if (path.isEmpty()) {
        qWarning() << "Ignoring a snapshot picture outside the staging images folder:" << stored;
        return;
    }
    // Set before reading, so a snapshot whose picture cannot be read still refers to its file.
    m_fileName = path;
    QImageReader reader(path);
    // The format is detected from the file's bytes, whatever its extension says.
    reader.setDecideFormatFromContent(true);
    m_image = reader.read();
    if (m_image.isNull())
        qWarning() << "Could not read the snapshot picture" << path << reader.errorString();
}
