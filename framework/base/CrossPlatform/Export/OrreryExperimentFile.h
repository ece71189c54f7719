#pragma once

#include <QString>
#include <QStringList>

class IDocumentFileSystem;
class QDomDocument;
class QDomElement;
class QDomNode;

// The experiment as an Orrery experiment file (".orr"): a zip of "main.xml"
// (root "ZenithExperiment": the fixed workspace, then the header and the
// elements the program's owners save for a document) and the staged sample
// files that its "FileName" attributes name. "main.xml" is made in memory
// (the staging folder's own "main.xml" is not touched); only names that
// resolve to a file of a staging subfolder are packed; files under "videos"
// are stored uncompressed. The archive replaces the target only once it is
// whole. GUI thread.
class OrreryExperimentFile
{
public:
    explicit OrreryExperimentFile(const QString& targetPath);
    // The file system is not owned (tests put failures in it).
    OrreryExperimentFile(const QString& targetPath, IDocumentFileSystem& files);
    virtual ~OrreryExperimentFile() = default;
    OrreryExperimentFile(const OrreryExperimentFile&) = delete;
    OrreryExperimentFile& operator=(const OrreryExperimentFile&) = delete;

    // Writes the experiment file: true when the target holds the whole new
    // file. An empty target writes nothing; on failure the target keeps what
    // it held. ProgressCancelException from the progress steps passes out.
    bool Save();

    // The document's content from the workspace template (a parse failure
    // leaves it empty).
    virtual void LoadTemplate(QDomDocument& document);
    // Appends the header and the owners' elements to the root.
    void BuildDocument(QDomDocument& document);
    void WriteHeader(QDomElement& header);
    // "main.xml" as written into the file: UTF-8, one blank per level.
    static QByteArray MainFileText(const QDomDocument& document);
    // The non-empty "FileName" values below the node, depth first in
    // document order, repeats kept.
    static void CollectFileNames(const QDomNode& node, QStringList& names);

private:
    QString m_targetPath;
    IDocumentFileSystem& m_files;
};
