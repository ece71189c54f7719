#pragma once

#include "Game/KNProductLocator.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Hands the game to the maker's other products: exports it into a fresh
// private folder under the temporary folder (mode 0700, a name no other
// user can guess), starts the product on that file and then asks the
// program to quit through QuitExperiment. The product reads the file after
// the program has quit, so the folder stays; the next hand-over removes
// this user's export folders that are more than a day old. Orrery is started with the file
// path as its one argument, Emberpad with "-OPEN:" and the path. Nothing is
// started when the product is not installed or the export fails. GUI thread.
class KNProductHandover : public QObject
{
    Q_OBJECT

public:
    // Starts the program detached with the arguments; whether it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Writes the export file; false with a reason.
    using OrreryExport = std::function<bool(const QString& path, QString* error)>;
    using EmberpadExport = std::function<bool(const QString& path, const QString& title, QString* error)>;

    KNProductHandover(KNProductLocator locator, OrreryExport exportOrrery, EmberpadExport exportEmberpad,
                      QObject* parent = nullptr);

    // Replaces the detached start (tests).
    void SetStarter(Starter starter);
    // The folder the private export folders are made in; the system's
    // temporary folder unless set.
    void SetExportRoot(const QString& folder) { m_exportRoot = folder; }

    const KNProductLocator& GetLocator() const { return m_locator; }

    // Exports into "<name>.orr" and starts Orrery on it; true when started.
    bool OpenInOrrery(const QString& documentName);
    // Exports a workbook with one graph page titled pageTitle into
    // "<name>.emb2" and starts Emberpad on it; true when started.
    bool OpenInEmberpad(const QString& documentName, const QString& pageTitle);

    // Why the last hand-over did not happen; empty after one that did.
    QString GetLastError() const { return m_lastError; }
    // The file the last hand-over exported (empty when it got no file).
    QString GetLastExportPath() const { return m_lastExportPath; }

    // The export file's name: the document name without folders or
    // characters a file name cannot hold ("Kinetra" when nothing is left),
    // and the extension.
    static QString ExportFileName(const QString& documentName, const QString& extension);

    // How long an export folder is left for its product to read.
    static constexpr qint64 kExportFolderLifeSeconds = 24 * 3600;
    // Removes this user's export folders in the folder older than their
    // life (never a link, never another user's); how many went.
    static int RemoveOldExportFolders(const QString& root);

signals:
    // The product was started on the exported file.
    void QuitExperiment();

private:
    // Makes the private folder; its path, or empty with m_lastError set.
    QString MakeExportFolder();
    bool Start(const QString& program, const QStringList& arguments);
    bool HandOver(const QString& product, const QString& program, const QString& fileName,
                  const std::function<bool(const QString&, QString*)>& write, const QString& argumentPrefix);

    KNProductLocator m_locator;
    OrreryExport m_exportOrrery;
    EmberpadExport m_exportEmberpad;
    Starter m_starter;
    QString m_exportRoot;
    QString m_lastError;
    QString m_lastExportPath;
};
