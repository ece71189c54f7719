// Loads the journal's snapshots from arbitrary document text and arbitrary
// picture files in the staging "images" folder (see support/StagedInput.h), and
// uses them as the journal would: scaled pictures, texts, a move and a removal
// that deletes a picture file, and a save that loads again. Checks: no crash,
// every picture file a snapshot names lies inside the staging "images" folder,
// and the saved list loads back with as many snapshots.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Snapshots/ZSnapshot.h"
#include "Snapshots/ZSnapshotManager.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void CheckPicturesInsideImages(const ZSnapshotManager& manager)
{
    const QString images = QFileInfo(GetStagingFolder(1).absolutePath()).canonicalFilePath() + QLatin1Char('/');
    for (int i = 0; i < manager.GetSnapshotCount(); ++i) {
        const QString name = manager.GetSnapshot(i)->GetFileName();
        if (name.isEmpty())
            continue;
        const QFileInfo file(name);
        const QString resolved = file.exists() ? file.canonicalFilePath()
                                               : QFileInfo(file.absolutePath()).canonicalFilePath() +
                                                     QLatin1Char('/') + file.fileName();
        if (!resolved.startsWith(images))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;

    ZSnapshotManager manager;
    manager.Load(document.documentElement());
    CheckPicturesInsideImages(manager);
    for (int i = 0; i < manager.GetSnapshotCount(); ++i) {
        QImage picture;
        manager.SnapshotPixmap(i, QSize(16, 12), picture);
        QString annotation;
        manager.GetAnnotation(i, annotation);
        manager.GetSnapshot(i)->GetDateTimeText();
    }

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("SnapshotManager"));
    saved.appendChild(element);
    manager.Save(element);
    ZSnapshotManager reloaded;
    reloaded.Load(element);
    if (reloaded.GetSnapshotCount() != manager.GetSnapshotCount())
        std::abort();
    CheckPicturesInsideImages(reloaded);

    if (manager.GetSnapshotCount() > 1)
        manager.MoveSnapshot(0, manager.GetSnapshotCount() - 1);
    if (manager.GetSnapshotCount() > 0)
        manager.RemoveSnapshot(0);
    return 0;
}
