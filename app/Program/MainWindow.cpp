/*
 * Builds the main window and shows the progress of long operations in a dialog. The constructor
 * makes the window the progress sink; ShowProgress opens the dialog, the task callbacks move its
 * bar, and CloseProgress deletes it. Without a dialog those callbacks do nothing. A new document
 * is filled through the callable given at construction.
 */
#include "Program/MainWindow.h"

#include "Foundation/ProgressCancelException.h"
#include "Foundation/ProgressCounter.h"
#include "Foundation/ProgressReporting.h"

#include <QApplication>
#include <QDomElement>
#include <QProgressDialog>
#include <QWidget>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kMinimumHeight = 695;

} // namespace

MainWindow::MainWindow(const QString& startDocument, std::function<void()> applyDefaultDocument,
                       QWidget* parent)
    : QMainWindow(parent), m_startDocument(startDocument),
      m_applyDefaultDocument(std::move(applyDefaultDocument))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Kinetra"));
    setCentralWidget(new QWidget(this));
    setMinimumSize(kWidth, kMinimumHeight);
    resize(kWidth, kHeight);
    SetProgressSink(this);
}

MainWindow::~MainWindow()
{
    // Another sink may have taken over since; its registration must stay.
    if (GetProgressSink() == this)
        SetProgressSink(nullptr);
}

void MainWindow::ApplyDefaultSettings()
{
    if (m_applyDefaultDocument)
        m_applyDefaultDocument();
}

void MainWindow::Save(QDomElement&)
{
    // The window keeps nothing of its own in the document yet.
}

void MainWindow::Load(const QDomElement&) {}

void MainWindow::BeginProgressTask(const ProgressCounter& counter)
{
    if (m_progress) {
        m_progress->setMaximum(counter.total);
        m_progress->setValue(counter.done);
    }
}

void MainWindow::EndProgressTask(const ProgressCounter& counter)
{
    // When the total is the dialog's maximum, Qt's defaults reset and hide the dialog here; the
    // object lives on until CloseProgress.
    if (m_progress)
        m_progress->setValue(counter.total);
}

void MainWindow::ProgressStepDone(const ProgressCounter& counter)
{
    if (!m_progress)
        return;
    // On a modal dialog setValue also processes events, so a click on Cancel is seen by the check
    // that follows. The exception unwinds through the operation that reported the step.
    m_progress->setValue(counter.done);
    if (m_progress->wasCanceled())
        throw ProgressCancelException();
}

void MainWindow::ShowProgress(bool cancellable, const QString& title, const QString& text)
{
    CloseProgress();
    // A null label leaves out the cancel button. With the range 0 to 0 the bar only shows
    // activity, until BeginProgressTask sets a total.
    m_progress = new QProgressDialog(text, cancellable ? tr("Cancel") : QString(), 0, 0, this);
    m_progress->setWindowTitle(title);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    m_progress->show();
}

void MainWindow::CloseProgress()
{
    delete m_progress;
    m_progress = nullptr;
}

void MainWindow::NewDocumentCreated()
{
    ApplyDefaultSettings();
}
