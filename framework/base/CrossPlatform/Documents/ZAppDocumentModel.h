#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class ZAppDocument;
class ZAppDocumentManager;

// The list of documents that the document dialogs show: one row per document
// object (row 0 the "Create Document" tile in folder-store mode, the one
// document in file mode), which of them are selected and which one is
// current (kept in the setting "CurrentDocument"). It owns the document
// objects and carries out delete, copy, rename and clearing the selection.
// Row 0 can neither be selected nor removed, and the current document's row
// is never removed (its folder is the live staging folder). GUI thread.
class ZAppDocumentModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role : int
    {
        NameRole = Qt::UserRole + 1, // 257
        SelectableRole,              // 258
        SelectedRole,                // 259
        DateRole,                    // 260
        ImageSourceRole,             // 261
        CurrentRole,                 // 262
        RowRole,                     // 263
    };

    // Reads the current name from the setting "CurrentDocument".
    explicit ZAppDocumentModel(ZAppDocumentManager* manager);
    ~ZAppDocumentModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Removes the rows with their document folders; false (nothing removed)
    // when the range is outside the list or holds row 0 or the current document.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows after the first, newest first (column and order are not looked at).
    void sort(int column = 0, Qt::SortOrder order = Qt::AscendingOrder) override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the document (ignores null) as the last row.
    void AddDocument(ZAppDocument* document);
    QString CurrentDocumentName() const { return m_currentName; }
    // Also stores the name in the setting "CurrentDocument".
    void SetCurrentDocumentName(const QString& name);

    void DeleteSelected();
    // Copies the selected documents' folders to new documents named
    // "<name> - Copy" (again for each clash), then sorts.
    void CopySelected();
    void ClearSelection();
    // Renames a document and its folder; false without change for an unknown
    // old name, a new name that is empty, not one folder name or taken, a
    // missing folder or a failed folder rename.
    bool RenameDocument(int row, const QString& oldName, const QString& newName);

    // The local-file URL of the document's thumbnail; empty for null.
    QString ThumbnailUrl(const ZAppDocument* document) const;

    int DocumentCount() const { return int(m_documents.size()); }
    ZAppDocument* DocumentAt(int row) const;
    ZAppDocument* FindDocument(const QString& name) const { return m_byName.value(name); }
    ZAppDocument* CurrentDocument() const { return m_byName.value(m_currentName); }
    int SelectedCount() const { return int(m_selected.size()); }
    QList<ZAppDocument*> SelectedDocuments() const;

signals:
    void CurrentDocumentDeleted();
    void DocumentSelectionChanged(int count);
    void DocumentCreated(QString imageSource, QString name, QDateTime creationDate);

private:
    QList<ZAppDocument*> m_documents;
    QHash<QString, ZAppDocument*> m_byName;
    QSet<ZAppDocument*> m_selected;
    ZAppDocumentManager* m_manager;
    QString m_currentName;
};
