/*
 * Runs a hand-over as a chain in which each step needs the one before it: find the program, make
 * an export folder, write the file, start the program, announce the quit. The two Open methods
 * differ only in product, file extension, export function and argument prefix, and share HandOver
 * for the rest. A failing step leaves its reason in m_lastError, which Start clears once the
 * program runs.
 */
#include "Game/KNProductHandover.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString SystemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

KNProductHandover::KNProductHandover(KNProductLocator locator, OrreryExport exportOrrery,
                                     EmberpadExport exportEmberpad, QObject* parent)
    : QObject(parent), m_locator(std::move(locator)), m_exportOrrery(std::move(exportOrrery)),
      m_exportEmberpad(std::move(exportEmberpad)),
      m_starter([](const QString& program, const QStringList& args) {
          return QProcess::startDetached(program, args);
      })
{
}

void KNProductHandover::SetStarter(Starter starter)
{
    // An empty function is ignored, because calling an empty std::function in Start would throw.
    if (starter)
        m_starter = std::move(starter);
}

QString KNProductHandover::ExportFileName(const QString& documentName, const QString& extension)
{
    QString name;
    for (const QChar c : documentName) {
        // A separator left in the name would turn it into a path through other folders: "a/b:c"
        // becomes "a_b_c".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            name += QLatin1Char('_');
        else
            name += c;
    }
    // Trimming comes first so that a dot behind leading blanks is seen by the loop below: " .run "
    // becomes ".run" and then "run".
    name = name.trimmed();
    // No hidden files and no ".." that could climb out of the folder.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Kinetra");
    return name + extension;
}

int KNProductHandover::RemoveOldExportFolders(const QString& root)
{
    // The six characters are the "XXXXXX" that QTemporaryDir fills in for MakeExportFolder; the
    // anchors keep longer names such as "Kinetra-backup1" out.
    const QRegularExpression pattern(QStringLiteral("^Kinetra-[A-Za-z0-9]{6}$"));
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-kExportFolderLifeSeconds);
    const QDir folder(root);
    int removed = 0;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // For a link, owner and time would be those of its target, so links are turned away before
        // either is looked at.
        if (entry.isSymLink() || !pattern.match(entry.fileName()).hasMatch() ||
            entry.ownerId() != ::getuid() || entry.lastModified().toUTC() >= oldest)
            continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString KNProductHandover::MakeExportFolder()
{
    const QString root = m_exportRoot.isEmpty() ? QDir::tempPath() : m_exportRoot;
    // The count is ignored: old folders that cannot be removed do not hold up the new export.
    RemoveOldExportFolders(root);
    QTemporaryDir folder(root + QStringLiteral("/Kinetra-XXXXXX"));
    if (!folder.isValid()) {
        m_lastError = QStringLiteral("Could not create a folder in %1: %2").arg(root, folder.errorString());
        return QString();
    }
    // The product reads the file after this program has quit.
    folder.setAutoRemove(false);
    return folder.path();
}

bool KNProductHandover::Start(const QString& program, const QStringList& arguments)
{
    // The starter answers only yes or no, so the common causes are checked beforehand to get a
    // system message: a missing file gives the text of ENOENT, a folder or a file without execute
    // permission that of EACCES.
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        m_lastError = QStringLiteral("Could not start %1: %2")
                          .arg(program, SystemText(info.exists() ? EACCES : ENOENT));
        return false;
    }
    if (!m_starter(program, arguments)) {
        m_lastError = QStringLiteral("Could not start %1").arg(program);
        return false;
    }
    // The error is cleared before the signal, since directly connected slots run inside the emit
    // and may already ask for it.
    m_lastError.clear();
    emit QuitExperiment();
    return true;
}

bool KNProductHandover::HandOver(const QString& product, const QString& program, const QString& fileName,
                                 const std::function<bool(const QString&, QString*)>& write,
                                 const QString& argumentPrefix)
{
    // Cleared before the first return, so that a hand-over that fails early does not show the file
    // of the one before.
    m_lastExportPath.clear();
    if (program.isEmpty()) {
        m_lastError = QStringLiteral("%1 is not installed.").arg(product);
        return false;
    }
    const QString folder = MakeExportFolder();
    if (folder.isEmpty())
        return false;
    const QString file = folder + QLatin1Char('/') + fileName;
    QString error;
    // No product will read a failed export, so its folder goes at once with whatever was written
    // into it. An export function that gives no reason gets a general one.
    if (!write(file, &error)) {
        m_lastError =
            error.isEmpty() ? QStringLiteral("The game could not be exported for %1.").arg(product) : error;
        QDir(folder).removeRecursively();
        return false;
    }
    // Set before the start: when the program does not start, the folder stays and the path still
    // names the exported file.
    m_lastExportPath = file;
    return Start(program, {argumentPrefix + file});
}

bool KNProductHandover::OpenInOrrery(const QString& documentName)
{
    // Only the path counts here: a product too old for the menu may still
    // be started when asked for directly.
    QString program;
    m_locator.FindOrreryProgram(program);
    // An export function that was not set counts as a failed export instead of being called.
    return HandOver(
        QStringLiteral("Orrery"), program, ExportFileName(documentName, QStringLiteral(".orr")),
        [this](const QString& path, QString* error) { return m_exportOrrery && m_exportOrrery(path, error); },
        QString());
}

bool KNProductHandover::OpenInEmberpad(const QString& documentName, const QString& pageTitle)
{
    QString program;
    m_locator.FindEmberpadProgram(program);
    // Capturing pageTitle by reference is enough because HandOver calls the function before it
    // returns and does not keep it.
    return HandOver(
        QStringLiteral("Emberpad"), program, ExportFileName(documentName, QStringLiteral(".emb2")),
        [this, &pageTitle](const QString& path, QString* error) {
            return m_exportEmberpad && m_exportEmberpad(path, pageTitle, error);
        },
        QStringLiteral("-OPEN:"));
}
