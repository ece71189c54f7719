#pragma once

// One main.xml through the game's real open: zipped as the only entry of a
// ".kn" file and opened by the game's document manager over a staging folder
// of its own, with a workspace that records whether the game was emptied.
// Shared by the fuzz target and the replay of its seeds. GUI thread.

#include "DefaultDocument/ReproducibleZip.h"
#include "Document/KNDocument.h"
#include "Document/KNDocumentManager.h"
#include "Documents/FileException.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDomDocument>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace FuzzSupport {

// Counts what the open asks of the main window.
class CountingWorkspace : public IWorkspace
{
public:
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override { ++loads; }
    void BeginProgressTask(const ProgressCounter&) override {}
    void EndProgressTask(const ProgressCounter&) override {}
    void ProgressStepDone(const ProgressCounter&) override {}
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override { ++newDocuments; }
    void PrepareForReset() override { ++resets; }
    void ResetDone() override {}

    int loads = 0;
    int newDocuments = 0;
    int resets = 0;
};

// What one open did.
struct GameOpenOutcome
{
    bool opened = false;
    bool threw = false;
    // The manager refused the file before the game was emptied.
    bool gameKept = false;
    int resets = 0;
    int loads = 0;
};

class GameDocumentOpener
{
public:
    GameDocumentOpener()
    {
        m_oldSink = GetProgressSink();
        SetProgressSink(&m_workspace);
        m_manager = std::make_unique<KNDocumentManager>(nullptr);
        m_manager->SetShowProgress(false);
        m_manager->OpenStartDocument();
    }
    ~GameDocumentOpener()
    {
        m_manager.reset();
        SetProgressSink(m_oldSink);
    }
    GameDocumentOpener(const GameDocumentOpener&) = delete;
    GameDocumentOpener& operator=(const GameDocumentOpener&) = delete;

    bool IsReady() const { return m_files.isValid() && HasExperimentStagingPath(); }

    GameOpenOutcome Open(const QByteArray& mainXml)
    {
        GameOpenOutcome outcome;
        const QString path = m_files.path() + QStringLiteral("/input.kn");
        QString error;
        if (!ReproducibleZip::Write(path, {{QStringLiteral("main.xml"), mainXml}}, error))
            return outcome;
        m_workspace = CountingWorkspace();
        try {
            outcome.opened = m_manager->OpenDocument(path);
        } catch (const FileException&) {
            outcome.threw = true;
            outcome.gameKept = m_manager->WasGameKeptByFailedOpen();
        }
        outcome.resets = m_workspace.resets;
        outcome.loads = m_workspace.loads;
        return outcome;
    }

    // The rules every open keeps: a main.xml that is no game never opens and
    // never empties the game; one that is a game opens.
    static bool Holds(const QByteArray& mainXml, const GameOpenOutcome& outcome)
    {
        QDomDocument parsed;
        const bool isGame = KNDocument::ParseMainXml(mainXml, parsed);
        if (!isGame)
            return !outcome.opened && outcome.threw && outcome.gameKept && outcome.resets == 0 &&
                   outcome.loads == 0;
        return outcome.opened && outcome.resets == 1 && outcome.loads == 1;
    }

private:
    QTemporaryDir m_files;
    CountingWorkspace m_workspace;
    IWorkspace* m_oldSink = nullptr;
    std::unique_ptr<KNDocumentManager> m_manager;
};

} // namespace FuzzSupport
