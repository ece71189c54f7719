#pragma once

#include "Dialogs/KNJournalSeams.h"

#include <QObject>
#include <QString>

#include <memory>

class QImage;
class QPrinter;

// The journal's commands as the QML type "SnapshotData" 1.0 of
// "com.Kinetra.SnapshotData", which the journal's QML makes itself. It keeps
// no copy of the journal: every call asks the process-wide snapshot manager,
// and every index is checked here whatever the QML passes. It owns the
// printer (high resolution, 1-inch margins), so the printer chosen last is
// kept while the journal is open. GUI thread.
class KNSnapshotDialogData : public QObject
{
    Q_OBJECT

public:
    // The setting that remembers the folder of the last picture saved.
    static const char* const kImageFolderKey;

    explicit KNSnapshotDialogData(QObject* parent = nullptr);
    ~KNSnapshotDialogData() override;

    // The seams the instances made from now on use (the journal sets them
    // around loading its QML); null: the program's own.
    static void SetSeamsForNewInstances(const KNJournalSeams* seams);

    // The "ImageDocuments" folder; the pictures folder when the setting is
    // absent or does not name an existing folder (the setting is kept).
    Q_INVOKABLE QString GetImagePath() const;
    Q_INVOKABLE QString GetFileDialogTitle() const;
    // The "file:" URL of the snapshot's picture file; empty outside the
    // journal or for a picture without a file inside the staging folder.
    Q_INVOKABLE QString GetSnapshot(int index) const;
    Q_INVOKABLE int GetSnapshotCount() const;
    // Removes the snapshot; nothing outside the journal.
    Q_INVOKABLE void DeleteSnapshot(int index);
    // Asks for a file and saves the full picture there as PNG (".png" is
    // added when the name lacks it). "ImageDocuments" becomes the chosen
    // folder; a cancelled dialog changes nothing; a failed write is told to
    // the player and leaves an existing file as it was.
    Q_INVOKABLE void SaveSnapshot(int index);
    // Asks for a printer and prints the picture across the page's width,
    // from its top-left corner, undistorted. Nothing when cancelled.
    Q_INVOKABLE void PrintSnapshot(int index);
    // Puts the full picture on the clipboard; nothing without a clipboard or
    // a picture.
    Q_INVOKABLE void CopySnapshotToClipboard(int index);
    // The picture file's plain path; empty as for GetSnapshot.
    Q_INVOKABLE QString ShareSnapshot(int index) const;

    QPrinter& GetPrinter() const { return *m_printer; }
    // The file the last successful save wrote (empty before one).
    QString GetLastSavedPath() const { return m_lastSaved; }

private:
    // The full picture at the index; false outside the journal or when the
    // picture could not be read.
    bool Picture(int index, QImage& picture) const;
    QString PictureFile(int index) const;
    // The journal's window takes the keyboard back after a dialog closed.
    void ReturnKeyboardToJournal() const;
    void Warn(const QString& message) const;
    void Warn(const QString& title, const QString& message) const;

    KNJournalSeams m_seams;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastSaved;
};
