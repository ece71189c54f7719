// Reads arbitrary bytes as the user's INI settings file and asks the window
// and the journal for the folders their file choosers start in: the
// remembered save folder ("SaveToFolder", MainWindow::GetSaveFolder) and the
// image folder ("ImageDocuments", KNSnapshotDialogData::GetImagePath). The
// home holds a folder "Kept" and a file "Plain"; the pictures folder exists
// for every other input. Checks: no crash or leak; the save folder is an
// existing folder ending in a separator, the remembered one exactly when it
// names an existing folder, else the documents folder; the image folder is
// the stored one when it is empty or an existing folder, else the pictures
// folder where it exists, else the home; and neither reader makes a folder
// other than the documents folder.
#include "Dialogs/KNJournalSeams.h"
#include "Dialogs/KNSnapshotDialogData.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Window/MainWindow.h"
#include "support/OffscreenApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QString Home()
{
    FuzzSupport::EnsureOffscreenApplication("FolderSettingsFuzz");
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("HOME", QFile::encodeName(home.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
        QFile plain(home.path() + QStringLiteral("/Plain"));
        return home.isValid() && QDir(home.path()).mkdir(QStringLiteral("Kept")) &&
               plain.open(QIODevice::WriteOnly);
    }();
    Check(ready);
    return home.path();
}

// Every folder below the home, but the settings' own.
QStringList Folders(const QString& home)
{
    QStringList folders;
    for (const QString& name : QDir(home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name != QLatin1String("config"))
            folders << name;
    return folders;
}

QString WithSeparator(const QString& folder)
{
    const QString clean = QDir::toNativeSeparators(QDir::cleanPath(folder));
    return clean.endsWith(QDir::separator()) ? clean : clean + QDir::separator();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString home = Home();
    // Qt keeps parsed INI files in a cache keyed by name: each input gets its own.
    static quint64 counter = 0;
    SetSettingsApplicationName(QStringLiteral("FolderFuzz%1").arg(++counter));
    const QString settingsPath = ZSettings().fileName();
    {
        Check(QDir().mkpath(QFileInfo(settingsPath).absolutePath()));
        QFile file(settingsPath);
        Check(file.open(QIODevice::WriteOnly) &&
              file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString pictures = home + QStringLiteral("/Pictures");
    QDir(documents).removeRecursively();
    if (counter % 2)
        Check(QDir().mkpath(pictures));
    else
        QDir(pictures).removeRecursively();
    const QStringList foldersBefore = Folders(home);

    QString remembered;
    QVariant storedImage;
    {
        ZSettings settings;
        remembered = settings.value(QStringLiteral("SaveToFolder")).toString();
        storedImage = settings.value(QLatin1String(KNSnapshotDialogData::kImageFolderKey));
    }
    const bool rememberedIsFolder = !remembered.isEmpty() && QFileInfo(remembered).isDir();

    const QString saveFolder = MainWindow::GetSaveFolder();
    Check(saveFolder.endsWith(QDir::separator()) && QFileInfo(saveFolder).isDir());
    if (rememberedIsFolder)
        Check(saveFolder == WithSeparator(QFileInfo(remembered).absoluteFilePath()));
    else
        Check(saveFolder == WithSeparator(documents));

    KNJournalSeams seams;
    seams.picturesFolder = [pictures] { return pictures; };
    KNSnapshotDialogData::SetSeamsForNewInstances(&seams);
    {
        KNSnapshotDialogData journal;
        const QString imageFolder = journal.GetImagePath();
        const QString stored = storedImage.toString();
        if (storedImage.isValid() && (stored.isEmpty() || QFileInfo(stored).isDir()))
            Check(imageFolder == stored);
        else
            Check(imageFolder == (QFileInfo(pictures).isDir() ? pictures : QDir::homePath()));
        Check(imageFolder.isEmpty() || QFileInfo(imageFolder).isDir());
    }
    KNSnapshotDialogData::SetSeamsForNewInstances(nullptr);

    // Only the documents folder may have been made.
    QStringList made = Folders(home);
    for (const QString& name : foldersBefore)
        made.removeOne(name);
    made.removeOne(QFileInfo(documents).fileName());
    Check(made.isEmpty());
    QFile::remove(settingsPath);
    return 0;
}
