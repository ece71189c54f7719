/*
 * Gives a document test an isolated environment and lets it provoke failures at chosen points of a
 * save or load. DocumentFixture redirects the home and settings and installs its recorders as the
 * process-wide progress sink and experiment, then undoes the installation before the recorders are
 * destroyed. Both recorders append to one list, so a test can compare the order of calls across
 * them. TestManager makes TestDocument objects and lets a test adjust each one before the manager
 * gets it. FaultyFileSystem passes work on to the real file system unless an error is set, and
 * wraps the files it creates in FailingFile.
 */
#pragma once

// Shared pieces of the document tests: a private home (documents root and
// settings), a document class that writes "FileName" elements the test
// chooses, a manager of that class, and recorders of the workspace and
// experiment calls.

#include "Documents/IDocumentExperiment.h"
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentManager.h"
#include "Documents/ZAppDocumentModel.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipException.h"
#include "fakes/ForwardingZipFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace DocumentTests {

// A file that cannot be opened gives an empty array, just as an empty file does, so a test that
// must tell the two apart has to check for existence as well.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing parent folders are created first, so a test can name a nested path directly. Existing
// content is replaced, and a short write gives false.
inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A document of the application's shape: a root "Kinetra", a header and one
// "DataRepository" element with a "DataSet" child per file name.
class TestDocument : public ZAppDocument
{
public:
    explicit TestDocument(const QString& name) : ZAppDocument(name) {}

    bool WriteDocument(QDomDocument& document) override
    {
        // The counter goes up before the failure switch is looked at, so a failed attempt is
        // counted too. On failure the XML document is left untouched.
        ++writes;
        if (failWrite)
            return false;
        QDomElement root = document.createElement(QStringLiteral("Kinetra"));
        document.appendChild(root);
        QDomElement header = document.createElement(QStringLiteral("Header"));
        WriteHeader(header);
        root.appendChild(header);
        QDomElement repository = document.createElement(QStringLiteral("DataRepository"));
        root.appendChild(repository);
        for (const QString& name : fileNames) {
            QDomElement set = document.createElement(QStringLiteral("DataSet"));
            set.setAttribute(QStringLiteral("FileName"), name);
            repository.appendChild(set);
        }
        // This comes after the whole tree is built, because elements added later would not be in
        // what is handed over here.
        WriteDocumentToMainFile(document);
        return true;
    }

    bool ReadDocument(QDomDocument& document) override
    {
        // A cancelled read is counted as well, since the exception is thrown after this.
        ++reads;
        if (cancelRead)
            throw ProgressCancelException();
        QFile file(GetStagingFilePath(QStringLiteral("main.xml")));
        // A missing main.xml and malformed XML both end in false, and the title then keeps its
        // earlier value.
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            return false;
        // Without a Header element this passes a null element, whose attribute reads as an empty
        // string, so the title becomes empty instead of the read failing.
        ReadHeader(document.documentElement().firstChildElement(QStringLiteral("Header")));
        return true;
    }

    void WriteHeader(QDomElement& header) override { header.setAttribute(QStringLiteral("Title"), title); }
    void ReadHeader(const QDomElement& header) override { title = header.attribute(QStringLiteral("Title")); }

    QStringList fileNames;
    QString title = QStringLiteral("run");
    bool failWrite = false;
    bool cancelRead = false;
    int writes = 0;
    int reads = 0;
};

class TestManager : public ZAppDocumentManager
{
public:
    explicit TestManager(bool folderStore, QWidget* view = nullptr)
        : ZAppDocumentManager(view != nullptr, folderStore, view)
    {
        SetDocumentExtension(QStringLiteral(".kn"));
    }
    ZAppDocument* CreateDocumentObject(const QString& name) override
    {
        auto* document = new TestDocument(name);
        // The hook runs before the document is returned to the manager, so switches such as
        // failWrite or cancelRead already hold for its first write or read. An empty hook is
        // skipped.
        if (configure)
            configure(*document);
        return document;
    }
    // The cast is valid because CreateDocumentObject, the manager's factory, makes nothing but
    // TestDocument objects.
    TestDocument* Current() const { return static_cast<TestDocument*>(GetModel()->CurrentDocument()); }
    using ZAppDocumentManager::timerEvent;

    std::function<void(TestDocument&)> configure;
};

// Records the document calls and the progress; cancels at a chosen step.
class RecordingWorkspace : public IWorkspace
{
public:
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}
    void BeginProgressTask(const ProgressCounter& counter) override
    {
        calls << QStringLiteral("begin %1").arg(counter.total);
    }
    void EndProgressTask(const ProgressCounter&) override { calls << QStringLiteral("end"); }
    void ProgressStepDone(const ProgressCounter&) override
    {
        // Steps are counted over all tasks of the test, as a new task does not reset the counter.
        // With cancelAtStep at 3 the third step throws and later ones pass again; the default of
        // -1 is never reached because the count starts at 1. Steps are kept out of the call list,
        // so expected lists do not depend on their number.
        ++steps;
        if (steps == cancelAtStep)
            throw ProgressCancelException();
    }
    void ShowProgress(bool cancellable, const QString&, const QString&) override
    {
        calls << (cancellable ? QStringLiteral("show cancellable") : QStringLiteral("show"));
    }
    void CloseProgress() override { calls << QStringLiteral("close"); }
    void NewDocumentCreated() override { calls << QStringLiteral("new document"); }
    void PrepareForReset() override { calls << QStringLiteral("prepare reset"); }
    void ResetDone() override { calls << QStringLiteral("reset done"); }

    QStringList calls;
    int steps = 0;
    int cancelAtStep = -1;
};

// Writes its calls into the workspace's list, so the order of both shows.
class RecordingExperiment : public IDocumentExperiment
{
public:
    // The list is held by reference and must outlive this object.
    explicit RecordingExperiment(QStringList& calls) : m_calls(calls) {}
    void ClearNamespaces() override { m_calls << QStringLiteral("namespaces"); }
    void StopExperimentControl() override { m_calls << QStringLiteral("experiment control"); }
    void ResetRepository() override { m_calls << QStringLiteral("repository"); }
    void ResetCalculator() override { m_calls << QStringLiteral("calculator"); }
    void ResetHardware() override { m_calls << QStringLiteral("hardware"); }
    void SetDocumentLoading(bool loading) override
    {
        // The parameter hides the member of the same name, hence this->. The member keeps the
        // latest state, while the list keeps each change.
        this->loading = loading;
        m_calls << (loading ? QStringLiteral("loading") : QStringLiteral("loaded"));
    }
    bool loading = false;

private:
    QStringList& m_calls;
};

// A file that raises a full disk at its n-th write (counted over every file
// this file system made), or when it is put on the disk.
class FailingFile : public ForwardingZipFile
{
public:
    FailingFile(std::unique_ptr<CZipAbstractFile> file, int& writesLeft, bool failFlush)
        : ForwardingZipFile(std::move(file)), m_writesLeft(writesLeft), m_failFlush(failFlush)
    {
    }
    void Flush() override
    {
        // The error is raised before the wrapped file is flushed.
        if (m_failFlush)
            CZipException::Throw(EIO, GetWrapped().GetFilePath());
        ForwardingZipFile::Flush();
    }
    void Write(const void* buffer, quint32 count) override
    {
        // With writesLeft at 2, two writes go through and the third finds 0 and throws before any
        // of its bytes reach the wrapped file. The counter is then -1, so later writes succeed
        // again. A negative value switches the failure off and is not counted down further.
        if (m_writesLeft >= 0 && m_writesLeft-- == 0)
            CZipException::Throw(ENOSPC, GetWrapped().GetFilePath());
        ForwardingZipFile::Write(buffer, count);
    }

private:
    // A reference to the counter of the file system that made this file, so all its files draw on
    // the same count. That file system must outlive them.
    int& m_writesLeft;
    bool m_failFlush;
};

// The real file system with failures where the test puts them.
class FaultyFileSystem : public IDocumentFileSystem
{
public:
    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override
    {
        // The path is noted before the error is raised, so refused creations appear in the list
        // too.
        created << path;
        if (createError)
            CZipException::Throw(createError, path);
        return std::make_unique<FailingFile>(ZDocumentFileSystem::Instance().CreateNewFile(path), writesLeft,
                                             failFlush);
    }
    int Replace(const QString& from, const QString& to) override
    {
        // A set error is returned without calling the real replace, so both files stay as they
        // are.
        return replaceError ? replaceError : ZDocumentFileSystem::Instance().Replace(from, to);
    }
    int SyncFolder(const QString& folder) override
    {
        ++folderSyncs;
        return ZDocumentFileSystem::Instance().SyncFolder(folder);
    }
    bool RemoveFile(const QString& path) override { return ZDocumentFileSystem::Instance().RemoveFile(path); }
    int GetPermissions(const QString& path) override
    {
        return ZDocumentFileSystem::Instance().GetPermissions(path);
    }
    int SetPermissions(const QString& path, int permissions) override
    {
        return permissionsError ? permissionsError
                                : ZDocumentFileSystem::Instance().SetPermissions(path, permissions);
    }
    // As a normal user sees it: a file of readOnly, or one without a write bit.
    bool IsReadOnly(const QString& path) override
    {
        // The comparison uses absolute paths, so entries of readOnly must be added in the form
        // absoluteFilePath gives; a relative path would never match.
        return readOnly.contains(QFileInfo(path).absoluteFilePath()) ||
               ZDocumentFileSystem::Instance().IsReadOnly(path);
    }

    QStringList created;
    QStringList readOnly;
    // In the error fields 0 means no failure. Any other value is used as the error number,
    // returned by the permission and replace calls and thrown by the creation.
    int permissionsError = 0;
    int createError = 0;
    int writesLeft = -1;
    bool failFlush = false;
    int replaceError = 0;
    int folderSyncs = 0;
};

// A private home for one test: the documents root and the settings live in
// it; the settings application name is "Kinetra".
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The old values are saved before they are overwritten, so that TearDown can put them back
        // for tests sharing the process.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           m_home.path() + QStringLiteral("/config"));
        m_oldApplicationName = GetSettingsApplicationName();
        SetSettingsApplicationName(QStringLiteral("Kinetra"));
        // The staging path is shared by the whole process, so it is cleared here as well as in
        // TearDown, and a path left by a test without this fixture does not leak in.
        ClearExperimentStagingPath();
        SetProgressSink(&workspace);
        IDocumentExperiment::Install(&experiment);
    }
    void TearDown() override
    {
        // The installed pointers refer to members of this fixture. They are withdrawn here, before
        // the members are destroyed.
        IDocumentExperiment::Install(nullptr);
        SetProgressSink(nullptr);
        ClearExperimentStagingPath();
        SetSettingsApplicationName(m_oldApplicationName);
        qputenv("HOME", m_oldHome);
    }

    // Builds the path without creating anything; without an argument it is the home folder itself.
    QString Home(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_home.path() : m_home.path() + QLatin1Char('/') + relative;
    }
    QString Root() const { return ZAppDocument::GetDocumentsRootFolder().absolutePath(); }
    // A new settings object is made for each call, so the test needs none of its own kept open.
    static QVariant Setting(const QString& key)
    {
        ZSettings settings;
        return settings.value(key);
    }
    static void SetSetting(const QString& key, const QVariant& value)
    {
        ZSettings settings;
        settings.setValue(key, value);
    }

    RecordingWorkspace workspace;
    // The experiment binds to the workspace's list, so the workspace has to be declared first: it
    // is then constructed before the experiment and destroyed after it.
    RecordingExperiment experiment{workspace.calls};

private:
    // The folder and its contents are deleted when this member is destroyed, which happens after
    // TearDown.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QString m_oldApplicationName;
};

} // namespace DocumentTests
