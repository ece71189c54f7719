#pragma once

#include "Foundation/IWorkspace.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class QProgressDialog;

// The program's one window and the framework's workspace: while it exists it
// receives the progress of long operations and fills each new document with
// the default document. The toolbar and the game view join it later; until
// then it shows an empty central area. GUI thread.
class MainWindow : public QMainWindow, public IWorkspace
{
    Q_OBJECT
public:
    // startDocument: the document named on the command line (may be empty).
    // applyDefaultDocument: fills a new document; empty: nothing to apply.
    MainWindow(const QString& startDocument, std::function<void()> applyDefaultDocument,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    QString GetStartDocument() const { return m_startDocument; }
    // Applies the default document to the live experiment.
    void ApplyDefaultSettings();

    // IWorkspace
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    void BeginProgressTask(const ProgressCounter& counter) override;
    void EndProgressTask(const ProgressCounter& counter) override;
    void ProgressStepDone(const ProgressCounter& counter) override;
    void ShowProgress(bool cancellable, const QString& title, const QString& text) override;
    void CloseProgress() override;
    void NewDocumentCreated() override;
    void PrepareForReset() override {}
    void ResetDone() override {}

    bool IsShowingProgress() const { return m_progress != nullptr; }

private:
    QString m_startDocument;
    std::function<void()> m_applyDefaultDocument;
    QProgressDialog* m_progress = nullptr;
};
