/*
 * Answers the main window's dialog requests with Qt's stock message boxes and line input. The
 * boxes go through Run, which shows one modally, keeps it in m_closable while it is open if it may
 * be closed from outside, and reduces its result to kAccepted or kClosed. CloseClosable works on
 * that list. Requests with no stock counterpart are logged.
 */
#include "Window/KNMessageBoxDialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>

KNMessageBoxDialogs::KNMessageBoxDialogs(QWidget* owner) : m_owner(owner) {}

KNMessageBoxDialogs::~KNMessageBoxDialogs()
{
    CloseClosable();
}

int KNMessageBoxDialogs::ShowSensorWarning(const QUuid&, const QString& title, const QString& message,
                                           bool closable)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, m_owner);
    return Run(box, closable);
}

int KNMessageBoxDialogs::ShowWirelessConnections()
{
    qWarning() << "No wireless device list to show";
    return kClosed;
}

int KNMessageBoxDialogs::ShowLanguagePicker(int&)
{
    qWarning() << "No language picker to show";
    return kClosed;
}

void KNMessageBoxDialogs::ShowAbout()
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    QCoreApplication::applicationName() + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion(),
                    QMessageBox::Ok, m_owner);
    Run(box, true);
}

int KNMessageBoxDialogs::ShowNameInput(const QString& name, const QStringList&, QString& entered)
{
    bool accepted = false;
    // entered is overwritten even on cancel, when getText returns an empty string, so callers must
    // go by the answer and not by the text.
    entered = QInputDialog::getText(m_owner, QCoreApplication::applicationName(), QString(),
                                    QLineEdit::Normal, name, &accepted);
    return accepted ? kAccepted : kClosed;
}

int KNMessageBoxDialogs::ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores)
{
    QStringList lines;
    // One line per player, with the score rounded to a whole number in the default locale's style:
    // 1234.4 reads "1,234" in English.
    for (const KNHighScoreTable::Entry& entry : scores)
        lines << entry.name + QLatin1Char('\t') + QLocale().toString(entry.score, 'f', 0);
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    lines.join(QLatin1Char('\n')), QMessageBox::Ok, m_owner);
    return Run(box, true);
}

void KNMessageBoxDialogs::ShowJournal()
{
    qWarning() << "No journal dialog to show";
}

void KNMessageBoxDialogs::ShowWarning(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, m_owner);
    // Not closable: CloseClosable passes this box over, and it stays until the player answers it.
    Run(box, false);
}

void KNMessageBoxDialogs::CloseClosable()
{
    // Works on a copy, since Run takes boxes out of m_closable as they close. The guards turn null
    // when a box is destroyed.
    const QList<QPointer<QMessageBox>> boxes = m_closable;
    for (const QPointer<QMessageBox>& box : boxes) {
        if (box)
            box->done(kClosed);
    }
}

int KNMessageBoxDialogs::Run(QMessageBox& box, bool closable)
{
    QPointer<QMessageBox> guard(&box);
    if (closable)
        m_closable.append(guard);
    // exec runs its own event loop, so CloseClosable can be called while it waits; done(kClosed)
    // then becomes the answer here.
    const int answer = box.exec();
    m_closable.removeAll(guard);
    if (answer == kClosed)
        return kClosed;
    return answer == QMessageBox::Ok ? kAccepted : kClosed;
}
