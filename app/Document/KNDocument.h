#pragma once

#include "Documents/ZAppDocument.h"

#include <QByteArray>
#include <QString>

class QDomDocument;
struct ProgressCounter;

// One saved game as the framework's document: writes the live experiment into
// "main.xml" of the staging folder under the root "KinetraExperiment" (Header,
// NameFactory, Hardware, DataRepository, CalculationManager,
// ExperimentControl, Workspace, SnapshotManager) and reads it back, handing
// each element to its owner. A main.xml that does not parse or whose root is
// another program's is refused before any owner reads. GUI thread.
class KNDocument : public ZAppDocument
{
    Q_OBJECT
public:
    static constexpr int kWriteSteps = 10;
    static constexpr int kReadSteps = 8;
    // The UpdateDevices passes that follow a read, before the one rescan.
    static constexpr int kDevicePasses = 5;

    explicit KNDocument(const QString& name, QObject* parent = nullptr);

    // The root element's name of every saved game.
    static QString RootName();
    // Parses main.xml's bytes into the document: false (with the reason in
    // error) when they do not parse or the root is not "KinetraExperiment".
    static bool ParseMainXml(const QByteArray& bytes, QDomDocument& document, QString* error = nullptr);

    bool WriteDocument(QDomDocument& document) override;
    bool ReadDocument(QDomDocument& document) override;
    void WriteHeader(QDomElement& header) override;
    // Reads the values only to log the version: a game is always read in the
    // current language and number format.
    void ReadHeader(const QDomElement& header) override;

    // Takes out of a game's repository element the columns that belong to
    // its score formulas' column functions: games saved before such hidden
    // columns were kept out of documents carry them, while the formulas make
    // their own again when they are read. Returns how many went.
    static int DropStaleFormulaColumns(QDomElement& repository);

    // The header values of the last ReadHeader, for inspection.
    QString GetReadVersion() const { return m_readVersion; }
    QString GetReadLanguage() const { return m_readLanguage; }

private:
    void ReadOwners(const QDomElement& root, ProgressCounter& counter);
    static void BringHardwareUpToDate();

    QString m_readVersion;
    QString m_readLanguage;
};
