#pragma once

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <QString>

class QDomDocument;
class QDomElement;

// The framework's handle on one document (one experiment): its name (also the
// name of its folder under the documents root), the creation time of that
// folder and the selection flag of the document list. The application derives
// its document class and turns the live experiment into XML and back; the
// base class only writes the finished XML to "main.xml" in the staging
// folder. Owned by the document list model. GUI thread.
class ZAppDocument : public QObject
{
    Q_OBJECT
public:
    // Reads the creation time of the document's folder (invalid when it does
    // not exist); makes sure the documents root exists.
    explicit ZAppDocument(const QString& name, QObject* parent = nullptr);
    ~ZAppDocument() override;

    // Builds the live experiment's document into the empty QDomDocument and
    // writes it with WriteDocumentToMainFile. False (or FileException) when
    // it could not.
    virtual bool WriteDocument(QDomDocument& document) = 0;
    // Reads "main.xml" of the staging folder into the empty QDomDocument and
    // restores the experiment from it. May let ProgressCancelException and
    // FileException out; false when the document could not be read.
    virtual bool ReadDocument(QDomDocument& document) = 0;
    virtual void WriteHeader(QDomElement& header) = 0;
    virtual void ReadHeader(const QDomElement& header) = 0;

    // Writes the document to "main.xml" in the staging folder (UTF-8 without
    // a byte-order mark, one space of indentation per level), replacing the
    // old file whole. Raises FileException when it cannot be written.
    void WriteDocumentToMainFile(const QDomDocument& document);

    // The folder named after the settings application name in the writable
    // application-local data location; created (with its parents) on every call.
    static QDir GetDocumentsRootFolder();
    // True when the name can be a document's folder: one file-name component,
    // neither "." nor "..", no separator or control character.
    static bool IsValidName(const QString& name);
    // The document folder of a name under the documents root.
    static QString GetDocumentFolderPath(const QString& name);
    // The name of a document's main file, in its staging folder and its archive.
    static QString MainFileName() { return QStringLiteral("main.xml"); }

    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QDateTime GetCreationTime() const { return m_creationTime; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

private:
    QString m_name;
    QDateTime m_creationTime;
    bool m_selected = false;
};
