/*
 * Backs the document dialogs with an ordered list of document objects, plus a name index and a
 * selection set that point at the same objects. Adding, removing, copying and renaming change
 * these containers together, so a pointer or name left behind in one of them would mislead the
 * others. Selection is written through setData, and the bulk operations then read it back from the
 * documents' own flags. The current document is tracked by name, not by pointer, so a rename has
 * to carry that name along. Delete, copy and rename also change the folders on disk.
 */
#include "Documents/ZAppDocumentModel.h"

#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentManager.h"
#include "Foundation/Process/DirectoryRemoval.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

const QString kCurrentDocumentKey = QStringLiteral("CurrentDocument");

// Copies the folder tree below source into destination: folders made, files
// copied where nothing is yet; hidden and system entries and links left out.
void CopyFolder(const QString& source, const QString& destination)
{
    const QDir from(source);
    // QDir::AllEntries covers neither hidden nor system entries, which is what leaves them out of
    // the copy.
    const QFileInfoList entries = from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Tested before isDir, which follows links: a link to a parent folder would otherwise
        // recurse without end.
        if (entry.isSymLink())
            continue;
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // The folder must exist before the recursion, as QFile::copy makes no missing folders.
            QDir().mkpath(target);
            CopyFolder(entry.absoluteFilePath(), target);
        } else if (!QFileInfo::exists(target)) {
            QFile::copy(entry.absoluteFilePath(), target);
        }
    }
}

// Removes a document folder; a link in its place goes as a link.
void RemoveDocumentFolder(const QString& path)
{
    const QFileInfo info(path);
    // Must come before isDir, which is also true for a link to a folder; the removal would then
    // work on the folder the link points to.
    if (info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (!info.isDir())
        return;
    RemoveDirectoryRecursively(path);
    // rmdir takes an empty folder only, so one that still holds something stays.
    QDir().rmdir(path);
}

} // namespace

ZAppDocumentModel::ZAppDocumentModel(ZAppDocumentManager* manager)
    : QAbstractListModel(manager), m_manager(manager)
{
    if (manager) {
        connect(this, &ZAppDocumentModel::CurrentDocumentDeleted, manager,
                &ZAppDocumentManager::CurrentDocumentDeleted);
        connect(this, &ZAppDocumentModel::DocumentSelectionChanged, manager,
                &ZAppDocumentManager::DocumentSelectionChanged);
    }
    ZSettings settings;
    // The name may have no document in the list yet; CurrentDocument() gives null until one is
    // added under it.
    m_currentName = settings.value(kCurrentDocumentKey, QString()).toString();
}

ZAppDocumentModel::~ZAppDocumentModel()
{
    m_byName.clear();
    qDeleteAll(m_documents);
}

int ZAppDocumentModel::rowCount(const QModelIndex& parent) const
{
    // A list: the rows have no children.
    if (parent.isValid())
        return 0;
    return int(m_documents.size());
}

ZAppDocument* ZAppDocumentModel::DocumentAt(int row) const
{
    // Null for a row outside the list lets data and setData turn away a bad index and a stale row
    // with one check.
    return row >= 0 && row < m_documents.size() ? m_documents.at(row) : nullptr;
}

QVariant ZAppDocumentModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const ZAppDocument* document = index.isValid() ? DocumentAt(row) : nullptr;
    if (!document)
        return QVariant();
    switch (role) {
    case NameRole:
        return document->GetName();
    case SelectableRole:
        return row != 0;
    case SelectedRole:
        return document->IsSelected();
    case DateRole:
        return row == 0 ? QDateTime() : document->GetCreationTime();
    case ImageSourceRole:
        return row == 0 ? ZAppDocumentManager::s_createDocumentImage : ThumbnailUrl(document);
    case CurrentRole:
        // Other rows give an invalid QVariant rather than false, so a reader must treat "no value"
        // as not current.
        if (document->GetName() == m_currentName)
            return true;
        return QVariant();
    case RowRole:
        return row;
    default:
        return QVariant();
    }
}

bool ZAppDocumentModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row();
    ZAppDocument* document = index.isValid() ? DocumentAt(row) : nullptr;
    if (!document)
        return false;
    switch (role) {
    case SelectedRole: {
        // The "Create Document" tile is never selected.
        if (row == 0 || !value.canConvert<bool>())
            return false;
        const bool selected = value.toBool();
        // The flag and m_selected must change together: DeleteSelected and CopySelected go by the
        // flag, SelectedCount and the signal below by the set. Setting the same value again is
        // harmless to the count: with rows 1 and 3 selected, selecting row 3 once more reports 2
        // again.
        document->SetSelected(selected);
        if (selected)
            m_selected.insert(document);
        else
            m_selected.remove(document);
        emit dataChanged(index, index, {role});
        emit DocumentSelectionChanged(int(m_selected.size()));
        return true;
    }
    // Nothing is stored for these roles and the value is ignored; the call just makes the views
    // ask for the role again, for instance after the thumbnail file has changed.
    case ImageSourceRole:
    case RowRole:
        emit dataChanged(index, index, {role});
        return true;
    default:
        return false;
    }
}

bool ZAppDocumentModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // The last row of the range must lie in the list: with 4 documents, row 2 and count 2 end at 3
    // and pass, count 3 ends at 4 and is refused.
    if (parent.isValid() || count <= 0 || row < 0 || row + count - 1 >= m_documents.size())
        return false;
    const QString staging =
        HasExperimentStagingPath() ? QFileInfo(GetExperimentStagingPath()).canonicalFilePath() : QString();
    // The whole range is checked before anything is removed, so one protected row refuses the call
    // with list and disk untouched.
    for (int r = row; r < row + count; ++r) {
        const ZAppDocument* document = m_documents.at(r);
        // Row 0 is the tile; the current document's folder is the live staging folder.
        if (r == 0 || document->GetName() == m_currentName)
            return false;
        const QString folder =
            QFileInfo(ZAppDocument::GetDocumentFolderPath(document->GetName())).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist. Without the isEmpty test, a
        // document whose folder is gone would match a missing staging folder.
        if (!staging.isEmpty() && folder == staging)
            return false;
    }
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Runs from the end so that takeAt does not shift rows still to come: row 2 with count 3 takes
    // 4, 3, 2.
    for (int r = row + count - 1; r >= row; --r) {
        ZAppDocument* document = m_documents.takeAt(r);
        // The set and the index let go of the pointer before the object is deleted, and the delete
        // comes last because the name is still needed to find the folder.
        m_selected.remove(document);
        m_byName.remove(document->GetName());
        // With a name that IsValidName refuses, the row goes but no folder is touched.
        if (ZAppDocument::IsValidName(document->GetName()))
            RemoveDocumentFolder(ZAppDocument::GetDocumentFolderPath(document->GetName()));
        delete document;
    }
    endRemoveRows();
    return true;
}

Qt::ItemFlags ZAppDocumentModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

void ZAppDocumentModel::sort(int, Qt::SortOrder)
{
    // With the first row fixed, two rows leave nothing to reorder.
    if (m_documents.size() <= 2)
        return;
    emit layoutAboutToBeChanged();
    // Starting at begin() + 1 keeps row 0 in place, and the stable sort keeps the list order of
    // equal times. The name index and the selection hold pointers, not rows, so they stay right.
    std::stable_sort(m_documents.begin() + 1, m_documents.end(),
                     [](const ZAppDocument* a, const ZAppDocument* b) {
                         // The operands are swapped to get descending order: a document of 12:00
                         // comes before one of 10:00.
                         return b->GetCreationTime() < a->GetCreationTime();
                     });
    emit layoutChanged();
}

QHash<int, QByteArray> ZAppDocumentModel::roleNames() const
{
    return {
        {NameRole, "name"},         {SelectableRole, "isItemSelectable"}, {SelectedRole, "isItemSelected"},
        {DateRole, "documentDate"}, {ImageSourceRole, "imageSource"},     {CurrentRole, "isCurrentDocument"}};
}

void ZAppDocumentModel::AddDocument(ZAppDocument* document)
{
    if (!document)
        return;
    const int row = int(m_documents.size());
    beginInsertRows(QModelIndex(), row, row);
    m_documents.append(document);
    // Names must be unique in the list, as a second insert under the same name would point the
    // index at the newer object.
    m_byName.insert(document->GetName(), document);
    endInsertRows();
}

void ZAppDocumentModel::SetCurrentDocumentName(const QString& name)
{
    m_currentName = name;
    ZSettings settings;
    settings.setValue(kCurrentDocumentKey, name);
}

QList<ZAppDocument*> ZAppDocumentModel::SelectedDocuments() const
{
    QList<ZAppDocument*> selected;
    // Walks the list rather than m_selected, because a QSet has no order and the result follows
    // the rows.
    for (ZAppDocument* document : m_documents) {
        if (document->IsSelected())
            selected.append(document);
    }
    return selected;
}

void ZAppDocumentModel::DeleteSelected()
{
    // Going backwards, a removal shifts only rows already visited. Rows are removed singly so that
    // a refused one, such as the current document, does not hold back the others.
    for (int row = int(m_documents.size()) - 1; row >= 0; --row) {
        if (m_documents.at(row)->IsSelected())
            removeRows(row, 1);
    }
}

void ZAppDocumentModel::CopySelected()
{
    if (!m_manager)
        return;
    const QDir root = ZAppDocument::GetDocumentsRootFolder();
    for (int row = 0; row < m_documents.size(); ++row) {
        ZAppDocument* document = m_documents.at(row);
        if (!document->IsSelected())
            continue;
        if (document->GetName() == m_currentName) {
            // The open document's folder is brought up to date before it is copied.
            QDomDocument xml;
            try {
                // A failure is logged and the copy goes on with what the folder already holds.
                document->WriteDocument(xml);
            } catch (const std::exception& e) {
                qWarning() << "Copy of the open document without a fresh main.xml:" << e.what();
            }
        }
        // The two-argument arg() fills both places in one pass, so a "%2" inside a document name
        // is not replaced.
        QString name =
            ZAppDocumentManager::s_copyNameFormat.arg(document->GetName(), ZAppDocumentManager::s_copyWord);
        // exists() is false for a link whose target is missing, so the link test makes that name
        // count as taken too. If "Song - Copy" is taken, the next try is "Song - Copy - Copy".
        while (QFileInfo::exists(root.absoluteFilePath(name)) ||
               QFileInfo(root.absoluteFilePath(name)).isSymLink())
            name = ZAppDocumentManager::s_copyNameFormat.arg(name, ZAppDocumentManager::s_copyWord);
        // Tested before beginInsertRows, so skipping a document leaves no insertion open.
        if (!ZAppDocument::IsValidName(name))
            continue;
        const int newRow = int(m_documents.size());
        beginInsertRows(QModelIndex(), newRow, newRow);
        root.mkpath(name);
        const QString source = ZAppDocument::GetDocumentFolderPath(document->GetName());
        if (QFileInfo(source).isDir() && !QFileInfo(source).isSymLink())
            CopyFolder(source, root.absoluteFilePath(name));
        ZAppDocument* copy = m_manager->CreateDocumentObject(name);
        if (copy) {
            m_documents.append(copy);
            m_byName.insert(name, copy);
        }
        endInsertRows();
        if (copy)
            emit DocumentCreated(ThumbnailUrl(copy), name, copy->GetCreationTime());
    }
    // Sorting waits until the loop is done, since the loop goes by row number and the rows must
    // not move under it.
    sort();
}

void ZAppDocumentModel::ClearSelection()
{
    // Going through setData keeps flags, set and signals in step; row 0 is refused there.
    for (int row = 0; row < m_documents.size(); ++row)
        setData(index(row), false, SelectedRole);
}

bool ZAppDocumentModel::RenameDocument(int row, const QString& oldName, const QString& newName)
{
    ZAppDocument* document = m_byName.value(oldName);
    if (!document || !ZAppDocument::IsValidName(newName) || m_byName.contains(newName) ||
        !ZAppDocument::IsValidName(oldName))
        return false;
    QDir root = ZAppDocument::GetDocumentsRootFolder();
    const QFileInfo folder(root.absoluteFilePath(oldName));
    // The folder is renamed before anything in memory changes, so a failure leaves the model as it
    // was.
    if (!folder.isDir() || folder.isSymLink() || QFileInfo::exists(root.absoluteFilePath(newName)) ||
        !root.rename(oldName, newName))
        return false;
    m_byName.remove(oldName);
    m_byName.insert(newName, document);
    // The stored name and the staging path both refer to the old folder name, so for the current
    // document they must follow the rename.
    if (oldName == m_currentName) {
        SetCurrentDocumentName(newName);
        SetExperimentStagingPath(QDir(root.absoluteFilePath(newName)));
    }
    document->SetName(newName);
    // The document's own row, whatever row the caller saw.
    Q_UNUSED(row)
    const QModelIndex changed = index(int(m_documents.indexOf(document)));
    emit dataChanged(changed, changed, {NameRole});
    return true;
}

QString ZAppDocumentModel::ThumbnailUrl(const ZAppDocument* document) const
{
    if (!document)
        return QString();
    const QString folder = ZAppDocument::GetDocumentFolderPath(document->GetName());
    // The file is not looked for, so a URL comes back even without a thumbnail. fromLocalFile
    // escapes characters such as "#", which would otherwise start a fragment.
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + ZAppDocumentManager::s_thumbnailFileName)
        .toString();
}
