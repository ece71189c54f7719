#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class ZSnapshot;

// The journal's ordered list of snapshots. Every snapshot that enters the list
// gets its own "JournalSnapshot<n>.png" file in the staging "images" folder,
// written at once; removing a snapshot deletes its file. Saved as the document
// element "SnapshotManager". Indices count from 0. Used on the GUI thread only.
class ZSnapshotManager : public ISavable
{
public:
    ZSnapshotManager();
    ZSnapshotManager(const ZSnapshotManager&) = delete;
    ZSnapshotManager& operator=(const ZSnapshotManager&) = delete;
    ~ZSnapshotManager() override;

    // The process-wide manager, created on first use.
    static ZSnapshotManager& Instance();

    // Forgets every snapshot and restarts the file numbering at 0; the files
    // stay (they go with the staging folder of the document they belong to).
    void Clear();
    int GetSnapshotCount() const { return static_cast<int>(m_snapshots.size()); }
    quint32 GetNextSnapshotIndex() const { return m_nextSnapshotIndex; }

    // Append a snapshot after writing its picture file.
    void AddSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime);
    void AddSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime,
                     const QString& annotation);
    void AddSnapshot(std::unique_ptr<ZSnapshot> snapshot);
    // Insert at the position (appends for a negative position or one past the
    // end) after writing the picture file; false only for a null snapshot.
    bool InsertSnapshot(std::unique_ptr<ZSnapshot> snapshot, int position);
    bool InsertSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime, int position);

    // Remove, destroy and delete the picture file (unless another listed
    // snapshot uses the same file). False for an invalid index.
    bool RemoveSnapshot(int index);
    // Removes the first listed snapshot equal to the given one, which may be
    // that very object; false when none is equal.
    bool RemoveSnapshot(const ZSnapshot& snapshot);
    // The snapshot at `from` ends at index `to`; false unless both are valid and differ.
    bool MoveSnapshot(int from, int to);

    bool SetTitle(int index, const QString& title);
    bool SetAnnotation(int index, const QString& annotation);
    bool GetAnnotation(int index, QString& annotation) const;
    // The picture, scaled smoothly to fit the size keeping its aspect ratio
    // unless the size is empty. False for an invalid index.
    bool SnapshotPixmap(int index, const QSize& size, QImage& image) const;
    // The snapshot at the index; null for an invalid index.
    ZSnapshot* GetSnapshot(int index) const;

    // "NextSnapshotIndex" and one "Snapshot" child per snapshot, in order.
    void Save(QDomElement& element) override;
    // Appends the saved snapshots behind those already listed.
    void Load(const QDomElement& element) override;

private:
    bool IsValidIndex(int index) const { return index >= 0 && index < GetSnapshotCount(); }
    // Gives the snapshot the next free "JournalSnapshot<n>.png" and writes it.
    void AssignAndWriteFile(ZSnapshot& snapshot);
    void DeleteFileOf(const ZSnapshot& snapshot) const;

    quint32 m_nextSnapshotIndex = 0;
    std::vector<std::unique_ptr<ZSnapshot>> m_snapshots;
};
