#include "Dialogs/KNSnapshotDialogData.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Dialogs/KNDialogResources.h"
#include "Foundation/Settings/ZSettings.h"
#include "Snapshots/ZSnapshot.h"
#include "Snapshots/ZSnapshotManager.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kImagesFolder = 1;
const KNJournalSeams* g_seamsForNewInstances = nullptr;

QString AskForFile(const QString& caption, const QString& folder, const QString& filter)
{
    // Qt's own dialog on every desktop; it adds ".png" to a bare name and asks
    // before it replaces a file.
    QFileDialog dialog(nullptr, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool ChoosePrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    // Printing to a PDF file is the only way to print where no printer is
    // set up (the Windows dialog lists its PDF printer among the printers).
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    dialog.setPrintRange(QAbstractPrintDialog::CurrentPage);
    return dialog.exec() == QDialog::Accepted;
}

QClipboard* ApplicationClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

bool WritePng(const QImage& picture, const QString& path, QString* reason)
{
    if (QFileInfo(path).isDir()) {
        *reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        *reason = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

// The window that shows the object (the QML declares it inside the
// journal's items), or null.
QWindow* ShowingWindow(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (const auto* item = qobject_cast<const QQuickItem*>(o))
            return item->window();
        if (auto* window = qobject_cast<QWindow*>(const_cast<QObject*>(o)))
            return window;
    }
    return nullptr;
}

} // namespace

const char* const KNSnapshotDialogData::kImageFolderKey = "ImageDocuments";

KNSnapshotDialogData::KNSnapshotDialogData(QObject* parent)
    : QObject(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (g_seamsForNewInstances)
        m_seams = *g_seamsForNewInstances;
    if (!m_seams.getSaveFileName)
        m_seams.getSaveFileName = AskForFile;
    if (!m_seams.execPrintDialog)
        m_seams.execPrintDialog = ChoosePrinter;
    if (!m_seams.clipboard)
        m_seams.clipboard = ApplicationClipboard;
    if (!m_seams.writePng)
        m_seams.writePng = WritePng;
    if (!m_seams.picturesFolder)
        m_seams.picturesFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); };
    m_printer->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
}

KNSnapshotDialogData::~KNSnapshotDialogData() = default;

void KNSnapshotDialogData::SetSeamsForNewInstances(const KNJournalSeams* seams)
{
    g_seamsForNewInstances = seams;
}

QString KNSnapshotDialogData::GetImagePath() const
{
    ZSettings settings;
    const QVariant stored = settings.value(QLatin1String(kImageFolderKey));
    if (stored.isValid()) {
        const QString folder = stored.toString();
        // A stored empty value stays empty: the dialog starts where it likes.
        if (folder.isEmpty() || QFileInfo(folder).isDir())
            return folder;
    }
    // The pictures folder only where it exists: a file dialog started in a
    // missing folder offers that folder's name as the file name.
    const QString pictures = m_seams.picturesFolder();
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QString KNSnapshotDialogData::GetFileDialogTitle() const
{
    return KNDialogResources::Text(10047);
}

QString KNSnapshotDialogData::PictureFile(int index) const
{
    const ZSnapshot* snapshot = ZSnapshotManager::Instance().GetSnapshot(index);
    if (!snapshot)
        return QString();
    const QString path = snapshot->GetFileName();
    // The QML reads the file: only one the journal keeps in staging.
    if (path.isEmpty() || !IsInStagingSubfolder(kImagesFolder, path))
        return QString();
    return path;
}

QString KNSnapshotDialogData::GetSnapshot(int index) const
{
    const QString path = PictureFile(index);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

int KNSnapshotDialogData::GetSnapshotCount() const
{
    return ZSnapshotManager::Instance().GetSnapshotCount();
}

void KNSnapshotDialogData::DeleteSnapshot(int index)
{
    ZSnapshotManager::Instance().RemoveSnapshot(index);
}

bool KNSnapshotDialogData::Picture(int index, QImage& picture) const
{
    return ZSnapshotManager::Instance().SnapshotPixmap(index, QSize(), picture) && !picture.isNull();
}

void KNSnapshotDialogData::ReturnKeyboardToJournal() const
{
    // The file and print dialogs have no parent window: closed, they hand the
    // keyboard to no window, and the journal would not hear Escape until it
    // was clicked.
    if (QWindow* window = ShowingWindow(this))
        window->requestActivate();
}

void KNSnapshotDialogData::SaveSnapshot(int index)
{
    QString path =
        m_seams.getSaveFileName(GetFileDialogTitle(), GetImagePath(), QStringLiteral("PNG File (*.png)"));
    ReturnKeyboardToJournal();
    if (path.isEmpty())
        return;
    // The picture is written as PNG whatever the name says; a name without
    // the ending gets it, so that the file opens as a picture.
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QLatin1String(".png");
    const QFileInfo chosen(path);
    {
        ZSettings settings;
        settings.setValue(QLatin1String(kImageFolderKey), chosen.absolutePath());
    }
    QImage picture;
    if (!Picture(index, picture))
        return;
    QString reason;
    if (!m_seams.writePng(picture, chosen.absoluteFilePath(), &reason)) {
        Warn(QDir::toNativeSeparators(chosen.absoluteFilePath()) + QLatin1Char('\n') + reason);
        return;
    }
    m_lastSaved = chosen.absoluteFilePath();
}

void KNSnapshotDialogData::PrintSnapshot(int index)
{
    const bool chosen = m_seams.execPrintDialog(*m_printer);
    ReturnKeyboardToJournal();
    if (!chosen)
        return;
    QImage picture;
    if (!Picture(index, picture))
        return;
    QPainter painter;
    if (!painter.begin(m_printer.get())) {
        // A file that cannot be written (a missing or locked folder) or a
        // printer that refuses the job: the player is told, not left waiting
        // for a page that never comes.
        const QString file = m_printer->outputFileName();
        const QString where = file.isEmpty() ? m_printer->printerName() : QDir::toNativeSeparators(file);
        Warn(KNDialogResources::Text(10041),
             where.isEmpty() ? QStringLiteral("The snapshot could not be printed: no printer is set up. It can be "
                                              "printed to a PDF file instead.")
                             : QStringLiteral("The snapshot could not be printed to %1.").arg(where));
        return;
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The painter's origin is the page's printable corner. The engine scales
    // the picture, so a 1200 dpi page never needs a page-sized copy of it.
    const QRect page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    const QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), picture);
    painter.end();
}

void KNSnapshotDialogData::CopySnapshotToClipboard(int index)
{
    QClipboard* clipboard = m_seams.clipboard();
    QImage picture;
    if (!clipboard || !Picture(index, picture))
        return;
    clipboard->setPixmap(QPixmap::fromImage(picture), QClipboard::Clipboard);
}

QString KNSnapshotDialogData::ShareSnapshot(int index) const
{
    return PictureFile(index);
}

void KNSnapshotDialogData::Warn(const QString& message) const
{
    Warn(GetFileDialogTitle(), message);
}

void KNSnapshotDialogData::Warn(const QString& title, const QString& message) const
{
    qWarning().noquote() << title << "failed:" << message;
    if (m_seams.showWarning)
        m_seams.showWarning(title, message);
}
