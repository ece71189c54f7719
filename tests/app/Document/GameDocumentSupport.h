#pragma once

// Shared pieces of the game document tests: a private home (settings, the
// documents root, the staging folder), a workspace that records what the
// document hands it, and document files written by the zip layer.

#include "DefaultDocument/ReproducibleZip.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Snapshots/ZSnapshotManager.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace GameDocumentTests {

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A zip of the entries, written by the zip layer.
inline void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QString error;
    ASSERT_TRUE(ReproducibleZip::Write(path, entries, error)) << error.toStdString();
}

// The main window's part as the document sees it: it writes a marker
// attribute, records every load (with the element's marker) and the
// progress, and cancels at a chosen step.
class RecordingWorkspace : public IWorkspace
{
public:
    void Save(QDomElement& element) override { element.setAttribute(QStringLiteral("Marker"), marker); }
    void Load(const QDomElement& element) override
    {
        loads << (element.isNull() ? QStringLiteral("null") : element.attribute(QStringLiteral("Marker")));
        if (onLoad)
            onLoad();
    }
    void BeginProgressTask(const ProgressCounter& counter) override
    {
        calls << QStringLiteral("begin %1").arg(counter.total);
    }
    void EndProgressTask(const ProgressCounter&) override { calls << QStringLiteral("end"); }
    void ProgressStepDone(const ProgressCounter&) override
    {
        ++steps;
        if (steps == cancelAtStep)
            throw ProgressCancelException();
    }
    void ShowProgress(bool, const QString&, const QString&) override { calls << QStringLiteral("show"); }
    void CloseProgress() override { calls << QStringLiteral("close"); }
    void NewDocumentCreated() override { calls << QStringLiteral("new document"); }
    void PrepareForReset() override { calls << QStringLiteral("prepare reset"); }
    void ResetDone() override { calls << QStringLiteral("reset done"); }

    QString marker = QStringLiteral("first");
    QStringList loads;
    QStringList calls;
    int steps = 0;
    int cancelAtStep = -1;
    std::function<void()> onLoad;
};

// Settings and the documents root in a folder of the test's own, the
// workspace registered, the journal empty; all undone afterwards.
class GameDocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           home.path() + QStringLiteral("/config"));
        hadStaging = HasExperimentStagingPath();
        oldStaging = GetExperimentStagingPath();
        oldSink = GetProgressSink();
        SetProgressSink(&workspace);
        ZSnapshotManager::Instance().Clear();
    }
    void TearDown() override
    {
        SetProgressSink(oldSink);
        ZSnapshotManager::Instance().Clear();
        if (hadStaging)
            SetExperimentStagingPath(QDir(oldStaging));
        else
            ClearExperimentStagingPath();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // A staging folder of the test's own, made current.
    QString UseStaging(const QString& name = QStringLiteral("staging"))
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        SetExperimentStagingPath(QDir(path));
        CreateStagingSubfolders();
        return path;
    }
    QString Home(const QString& name) const { return home.path() + QLatin1Char('/') + name; }

    QTemporaryDir home;
    RecordingWorkspace workspace;
    IWorkspace* oldSink = nullptr;
    bool hadStaging = false;
    QString oldStaging;
};

} // namespace GameDocumentTests
