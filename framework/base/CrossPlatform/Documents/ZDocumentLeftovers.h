#pragma once

#include <QDir>
#include <QString>

#include <memory>

class QLockFile;

// What copies of the program that were killed leave behind, and its removal
// at the next start. A copy in file mode works in the staging folder
// "<application>_<pid>" of the documents root and holds the lock
// "<application>_<pid>.lock" beside it for its whole run; a save records its
// temporary file in the settings (group "PendingSaves", key the pid) until it
// ends. Removal takes only what belongs to no running copy: a folder or a
// temporary file whose copy's lock can be taken. GUI thread.
class ZDocumentLeftovers
{
public:
    ZDocumentLeftovers();
    ~ZDocumentLeftovers();
    ZDocumentLeftovers(const ZDocumentLeftovers&) = delete;
    ZDocumentLeftovers& operator=(const ZDocumentLeftovers&) = delete;

    // Takes the lock of this copy's staging folder "name" in the root; true
    // when it is held (also when it already was).
    bool Claim(const QDir& root, const QString& name);
    // Lets the lock go (its file is removed).
    void Release();
    bool IsClaimed() const;

    // Removes, of the copies of the application that no longer run, their
    // staging folders in the root (with the ".opening" and ".closing"
    // folders beside them and their locks) and their recorded temporary
    // files. The folder this object claimed stays. The names removed.
    QStringList RemoveLeftovers(const QDir& root, const QString& applicationName);

    // Records the temporary file of the save this copy begins.
    static void RecordTemporaryFile(const QString& path);
    // The save ended: its temporary file is gone or became the document.
    static void ForgetTemporaryFile();
    // The pid of a staging folder or lock name of the application, or 0
    // when the name is not one.
    static qint64 PidOfName(const QString& name, const QString& applicationName);

private:
    // True when no running copy holds the lock of the pid's staging folder.
    bool IsAbandoned(const QDir& root, const QString& applicationName, qint64 pid) const;

    std::unique_ptr<QLockFile> m_lock;
    QString m_claimedName;
};
