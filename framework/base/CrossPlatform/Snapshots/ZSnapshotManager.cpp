/*
 * Keeps the ordered snapshots and ties each added one to a picture file of its own. The adding
 * methods all end in the pointer form of InsertSnapshot, which names and writes the file before
 * listing the snapshot; both removals end in the index form, which unlists it before deleting the
 * file. Load bypasses this, since loaded snapshots already name their files. m_nextSnapshotIndex
 * carries the file numbering across calls and through Save and Load.
 */
#include "Snapshots/ZSnapshotManager.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Snapshots/ZSnapshot.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

QString CandidateName(quint32 n)
{
    return QStringLiteral("JournalSnapshot%1.png").arg(n);
}

// exists() follows links and is false for a link whose target is missing. Without the second test
// such a name would count as free, and writing the picture would go through the link.
bool IsTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ZSnapshotManager::ZSnapshotManager() = default;

ZSnapshotManager::~ZSnapshotManager() = default;

ZSnapshotManager& ZSnapshotManager::Instance()
{
    static ZSnapshotManager manager;
    return manager;
}

void ZSnapshotManager::Clear()
{
    m_snapshots.clear();
    m_nextSnapshotIndex = 0;
}

// A failure here is only logged: the snapshot keeps the assigned name and its picture in memory,
// and InsertSnapshot still lists it.
void ZSnapshotManager::AssignAndWriteFile(ZSnapshot& snapshot)
{
    const QDir images = GetStagingFolder(kImagesStagingFolder);
    // The counter moves past every number tried, so with 3 next and files 3 and 4 present, the
    // picture gets 5 and the counter ends at 6. Removing a snapshot does not lower it.
    quint32 n = m_nextSnapshotIndex++;
    while (IsTaken(images.absoluteFilePath(CandidateName(n))))
        n = m_nextSnapshotIndex++;
    const QString path = images.absoluteFilePath(CandidateName(n));
    snapshot.SetFileName(path);
    if (!IsInStagingSubfolder(kImagesStagingFolder, path)) {
        qWarning() << "No staging folder for the snapshot picture" << path;
        return;
    }
    // A new staging folder may not have its "images" yet; it is made here
    // and checked again, so a link put in its place is still refused.
    if (!images.exists() &&
        (!images.mkpath(QStringLiteral(".")) || !IsInStagingSubfolder(kImagesStagingFolder, path))) {
        qWarning() << "Could not make the staging folder for the snapshot picture" << path;
        return;
    }
    if (!snapshot.GetImage().save(path, "PNG"))
        qWarning() << "Could not write the snapshot picture" << path;
}

// The snapshot must already be out of m_snapshots, or it would find itself in the list and its
// file would count as shared. Files outside the staging images folder are left alone.
void ZSnapshotManager::DeleteFileOf(const ZSnapshot& snapshot) const
{
    const QString path = snapshot.GetFileName();
    if (path.isEmpty() || !IsInStagingSubfolder(kImagesStagingFolder, path))
        return;
    const bool shared =
        std::any_of(m_snapshots.begin(), m_snapshots.end(),
                    [&](const std::unique_ptr<ZSnapshot>& s) { return s->GetFileName() == path; });
    if (!shared && QFileInfo::exists(path) && !QFile::remove(path))
        qWarning() << "Could not delete the snapshot picture" << path;
}

void ZSnapshotManager::AddSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime)
{
    AddSnapshot(std::make_unique<ZSnapshot>(image, title, dateTime));
}

void ZSnapshotManager::AddSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime,
                                   const QString& annotation)
{
    auto snapshot = std::make_unique<ZSnapshot>(image, title, dateTime);
    snapshot->SetAnnotation(annotation);
    AddSnapshot(std::move(snapshot));
}

void ZSnapshotManager::AddSnapshot(std::unique_ptr<ZSnapshot> snapshot)
{
    InsertSnapshot(std::move(snapshot), -1);
}

bool ZSnapshotManager::InsertSnapshot(std::unique_ptr<ZSnapshot> snapshot, int position)
{
    if (!snapshot)
        return false;
    AssignAndWriteFile(*snapshot);
    // With three snapshots, position 1 inserts before the second, while -1 and 3 both append.
    if (position < 0 || position >= GetSnapshotCount())
        m_snapshots.push_back(std::move(snapshot));
    else
        m_snapshots.insert(m_snapshots.begin() + position, std::move(snapshot));
    return true;
}

bool ZSnapshotManager::InsertSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime,
                                      int position)
{
    return InsertSnapshot(std::make_unique<ZSnapshot>(image, title, dateTime), position);
}

bool ZSnapshotManager::RemoveSnapshot(int index)
{
    if (!IsValidIndex(index))
        return false;
    // Taking ownership first keeps the object alive after the erase, so DeleteFileOf can still
    // read its file name and search a list that no longer holds it.
    std::unique_ptr<ZSnapshot> removed = std::move(m_snapshots[size_t(index)]);
    m_snapshots.erase(m_snapshots.begin() + index);
    DeleteFileOf(*removed);
    return true;
}

bool ZSnapshotManager::RemoveSnapshot(const ZSnapshot& snapshot)
{
    const auto found = std::find_if(m_snapshots.begin(), m_snapshots.end(),
                                    [&](const std::unique_ptr<ZSnapshot>& s) { return *s == snapshot; });
    if (found == m_snapshots.end())
        return false;
    // The given reference may be to the object destroyed by this call, so it must not be used
    // afterwards.
    return RemoveSnapshot(int(found - m_snapshots.begin()));
}

bool ZSnapshotManager::MoveSnapshot(int from, int to)
{
    if (!IsValidIndex(from) || !IsValidIndex(to) || from == to)
        return false;
    std::unique_ptr<ZSnapshot> moved = std::move(m_snapshots[size_t(from)]);
    m_snapshots.erase(m_snapshots.begin() + from);
    // The erase has shifted later items down by one, and `to` counts in the shortened list. Moving
    // 0 to 2 in A B C D leaves B C D, then gives B C A D. A valid `to` is at most the shortened
    // size, so the insert position always exists.
    m_snapshots.insert(m_snapshots.begin() + to, std::move(moved));
    return true;
}

bool ZSnapshotManager::SetTitle(int index, const QString& title)
{
    if (!IsValidIndex(index))
        return false;
    m_snapshots[size_t(index)]->SetTitle(title);
    return true;
}

bool ZSnapshotManager::SetAnnotation(int index, const QString& annotation)
{
    if (!IsValidIndex(index))
        return false;
    m_snapshots[size_t(index)]->SetAnnotation(annotation);
    return true;
}

// The output is left untouched when the index is invalid.
bool ZSnapshotManager::GetAnnotation(int index, QString& annotation) const
{
    if (!IsValidIndex(index))
        return false;
    annotation = m_snapshots[size_t(index)]->GetAnnotation();
    return true;
}

bool ZSnapshotManager::SnapshotPixmap(int index, const QSize& size, QImage& image) const
{
    if (!IsValidIndex(index))
        return false;
    const ZSnapshot& snapshot = *m_snapshots[size_t(index)];
    // A size counts as empty when either side is zero or less. An 800 x 600 picture asked for at
    // 200 x 200 comes back as 200 x 150.
    image = size.isEmpty() ? snapshot.GetImage()
                           : snapshot.GetScaledImage(size.width(), size.height(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation);
    return true;
}

// The list keeps ownership; the pointer is valid only until the snapshot is removed or the list is
// cleared.
ZSnapshot* ZSnapshotManager::GetSnapshot(int index) const
{
    return IsValidIndex(index) ? m_snapshots[size_t(index)].get() : nullptr;
}

void ZSnapshotManager::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("NextSnapshotIndex"), QString::number(m_nextSnapshotIndex));
    QDomDocument document = element.ownerDocument();
    for (const std::unique_ptr<ZSnapshot>& snapshot : m_snapshots) {
        QDomElement child = document.createElement(QStringLiteral("Snapshot"));
        snapshot->Save(child);
        element.appendChild(child);
    }
}

void ZSnapshotManager::Load(const QDomElement& element)
{
    bool ok = false;
    const uint next = element.attribute(QStringLiteral("NextSnapshotIndex")).trimmed().toUInt(&ok);
    // Replaces the counter although the snapshots are appended, so call Clear first to replace the
    // list. A missing or bad value restarts at 0, which is harmless to existing files because
    // AssignAndWriteFile skips taken names.
    m_nextSnapshotIndex = ok ? next : 0;
    for (QDomElement child = element.firstChildElement(QStringLiteral("Snapshot")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Snapshot"))) {
        auto snapshot = std::make_unique<ZSnapshot>();
        snapshot->Load(child);
        m_snapshots.push_back(std::move(snapshot));
    }
}
