#include "Window/KNMessageBoxDialogs.h"

#include <QDebug>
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

void KNMessageBoxDialogs::ShowJournal()
{
    qWarning() << "No journal dialog to show";
}

void KNMessageBoxDialogs::ShowWarning(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, m_owner);
    Run(box, false);
}

void KNMessageBoxDialogs::CloseClosable()
{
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
    const int answer = box.exec();
    m_closable.removeAll(guard);
    if (answer == kClosed)
        return kClosed;
    return answer == QMessageBox::Ok ? kAccepted : kClosed;
}
