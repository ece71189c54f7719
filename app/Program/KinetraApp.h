#pragma once

#include "Program/KinetraCommandLine.h"
#include "Program/KinetraStartupSeams.h"

#include <QApplication>

#include <memory>

class KNDocumentManager;
class KinetraLifecycle;
class MainWindow;

// The program's application object: one instance, on the stack of main. It
// sets the default font, reads the command line and sets the program's
// identity when built; Initialize runs the start-up and Shutdown, after the
// event loop, the shutdown. GUI thread.
class KinetraApp : public QApplication
{
    Q_OBJECT
public:
    KinetraApp(int& argc, char** argv, KinetraStartupSeams seams = KinetraStartupSeams());
    ~KinetraApp() override;

    // The process's application object, or null when it is not a KinetraApp.
    static KinetraApp* Instance();

    // Runs the start-up; returns 0 (it has no failing step).
    int Initialize();
    // Runs the shutdown once.
    void Shutdown();

    const KinetraCommandLine& GetCommandLine() const { return m_commandLine; }
    MainWindow* GetMainWindow() const;
    // Display scale factor: 1 in this system (2 and up would choose the
    // high-DPI style sheet).
    int GetDisplayScale() const { return m_displayScale; }

    // Shows the system's text of the error code in an error box over the main
    // window; nothing when the system has no text for it.
    void ShowSystemError(int code);
    // The game's document manager (null before start-up step 17).
    KNDocumentManager* GetDocumentManager() const;
    // The document wrappers with the program's error reporting (see
    // KinetraLifecycle::SaveDocument and OpenDocument).
    bool SaveDocument(const QString& path);
    bool OpenDocument(const QString& path);

    // Arial 10 without kerning, for every widget.
    static QFont GetDefaultFont();

private:
    KinetraCommandLine m_commandLine;
    std::unique_ptr<KinetraLifecycle> m_lifecycle;
    int m_displayScale = 1;
};
