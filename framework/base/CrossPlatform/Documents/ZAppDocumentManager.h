#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class IDocumentFileSystem;
class QDomDocument;
class QImage;
class QWidget;
class ZAppDocument;
class ZAppDocumentModel;

// Owns the life of documents: the start-up document, new documents, saving,
// opening, and the list operations of the document dialogs.
//
// File mode (the application's): one document named after the application
// and the process id for the whole run; its folder is the staging folder,
// emptied by every new and open and removed at destruction; saving zips it
// into the chosen file. Folder-store mode: every document is a folder under
// the documents root, the staging folder is the current one's, saving writes
// its "main.xml" and an autosave runs every 5 minutes.
//
// Opening checks the file first (extension, "main.xml"), unpacks it into a
// fresh folder beside the staging folder and only then empties the live
// experiment and puts the new folder in place. GUI thread.
class ZAppDocumentManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ZAppDocumentModel* model READ GetModel CONSTANT)
public:
    // Replaceable by the application before use.
    static QString s_untitledName;
    static QString s_newNameFormat;
    static QString s_copyNameFormat;
    static QString s_copyWord;
    static QString s_createDocumentName;
    static QString s_createDocumentImage;
    static QString s_thumbnailFileName;
    static QSize s_thumbnailSize;

    static constexpr int kAutosaveIntervalMs = 300000;

    ZAppDocumentManager(bool makeThumbnails, bool folderStore, QWidget* view = nullptr,
                        QObject* parent = nullptr);
    ~ZAppDocumentManager() override;

    // Chooses the start-up document; once, after the main window exists.
    void OpenStartDocument();

    ZAppDocumentModel* GetModel() const { return m_model; }
    QString CurrentDocumentName() const;
    int SelectedDocumentCount() const;
    bool IsOpening() const { return m_opening; }
    // Whether the last open emptied the current document (after a failure a
    // new document then stands in its place; a failure before that leaves
    // the document as it was).
    bool DidLastOpenEmptyDocument() const { return m_emptiedByOpen; }
    bool IsFolderStore() const { return m_folderStore; }
    bool IsStarted() const { return m_started; }
    // The id of the autosave timer (folder-store mode), 0 without one.
    int GetAutosaveTimerId() const { return m_autosaveTimer; }
    void SetShowProgress(bool show) { m_showProgress = show; }
    QString GetDocumentExtension() const { return m_documentExtension; }
    void SetDocumentExtension(const QString& extension) { m_documentExtension = extension; }
    // The file-system calls of saving (the real one unless a test sets another; not owned).
    void SetFileSystem(IDocumentFileSystem* files);
    IDocumentFileSystem& GetFileSystem() const { return *m_files; }
    // Asked, with the path the user chose, before a save replaces a
    // read-only file; true replaces it (the new file stays read-only).
    // Without a question such a file is not replaced (FileException
    // ReadOnlyTarget); a "no" ends the save with ProgressCancelException.
    void SetReplaceReadOnlyQuestion(std::function<bool(const QString& path)> question)
    {
        m_replaceReadOnly = std::move(question);
    }

    // The XML of the document an export works on (see the operations on the
    // selected document); null when there is none or several are selected.
    ZAppDocument* PrepareDocumentForStaging(QDomDocument& document);

    // Writes the document file of the document (file mode), after the
    // question above when the target is read-only, removing what earlier
    // interrupted saves left in its folder. FileException or
    // ProgressCancelException; the target keeps its old content on failure.
    void WriteDocumentArchive(ZAppDocument* document, const QDomDocument& xml, const QString& path);
    // Unpacks a document file into the staging folder after checking it.
    void ExtractDocumentArchive(const QString& path, const QString& extension);

    // Empties the staging folder (which stays), with fresh subfolders when asked.
    void ClearStagingFolder(bool recreate);
    // The live experiment emptied for another document, in the owners' order.
    void ResetExperiment();
    // The new document's name: file mode "<application>_<pid>", folder-store
    // mode the first free "Untitled <n>".
    QString MakeNewDocumentName() const;

signals:
    void CurrentDocumentDeleted();
    void DocumentSelectionChanged(int count);
    void DocumentCreated(QString imageSource, QString name, QDateTime creationDate);

public slots:
    virtual void NewDocument();
    virtual bool SaveDocument(QString fileSavePath);
    virtual bool SaveDocument();
    virtual bool OpenDocument(QString documentToOpen);
    virtual bool OpenDocument(QUrl documentToOpen);
    void DeleteSelectedDocuments();
    void CopySelectedDocuments();
    virtual void CopySelectedDocumentToMyDocuments();
    virtual void OpenSelectedDocumentIn(QRectF pointOfInterest);
    void ClearSelectedDocuments();
    bool RenameDocument(int index, QString oldName, QString newName);
    virtual void OpenSelectedDocumentInFlint(QRectF pointOfInterest);
    virtual void OpenSelectedDocumentInCSV(QRectF pointOfInterest);
    virtual void OpenSelectedDocumentInOrrery();
    QStringList GetImportDocumentNames();
    void ImportDomument(QString fileName);

public:
    virtual void CreateNewDocument();
    virtual void CreateDocument(const QString& name);
    // The application's document class for a name (a new object, unowned).
    virtual ZAppDocument* CreateDocumentObject(const QString& name) = 0;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void MoveLegacyDocumentsFolder();
    QImage SaveThumbnail();
    // True when an entry of the name exists in the documents root.
    bool ExistsInDocumentsRoot(const QString& name) const;
    QString MakeCopyName(const QString& name) const;
    // Unpacks a checked document file into a fresh folder beside the staging
    // folder; its path. FileException or ProgressCancelException.
    QString ExtractIntoSibling(const QString& path, const QString& extension);
    // Puts the unpacked folder in the place of the staging folder.
    void SwapInStagingFolder(const QString& unpacked);
    void SetOpeningGuard(bool opening);
    // The clean-up of a failed open; file mode goes on with a new document.
    void RecoverFromFailedOpen();
    void CloseProgress();

    QPointer<QWidget> m_view;
    ZAppDocumentModel* m_model = nullptr;
    bool m_opening = false;
    bool m_emptiedByOpen = false;
    bool m_makeThumbnails;
    bool m_folderStore;
    bool m_showProgress = true;
    bool m_started = false;
    QString m_documentExtension;
    IDocumentFileSystem* m_files;
    std::function<bool(const QString& path)> m_replaceReadOnly;
    int m_autosaveTimer = 0;
};
