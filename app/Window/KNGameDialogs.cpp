/*
 * Passes the main window's dialog requests to one KNDialogCommands object and turns its results
 * into the answers the window knows, such as kClosed and kAccepted. Results that the dialogs have
 * already dealt with themselves come back as kClosed, so the window does not act on them again.
 * Both constructors end in the one that takes a link, which the commands go on using.
 */
#include "Window/KNGameDialogs.h"

#include "Dialogs/IKNWirelessLink.h"
#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNZuzerWirelessLink.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMultiMap>

KNGameDialogs::KNGameDialogs(QQmlEngine* engine, QWidget* owner)
    : KNGameDialogs(engine, owner, std::make_unique<KNZuzerWirelessLink>())
{
}

// m_link is declared before m_commands, so it is set when the commands are given it and is
// destroyed after them; swapping the members would break both. The parameter is empty once moved
// from, hence *m_link.
KNGameDialogs::KNGameDialogs(QQmlEngine* engine, QWidget* owner, std::unique_ptr<IKNWirelessLink> link)
    : m_link(std::move(link)),
      m_commands(std::make_unique<KNDialogCommands>(engine, owner, *m_link))
{
}

KNGameDialogs::~KNGameDialogs() = default;

int KNGameDialogs::ShowSensorWarning(const QUuid& measurementId, const QString& title, const QString& message,
                                     bool closable)
{
    const int result = m_commands->ShowSensorWarning(measurementId, title, message, closable);
    return result == kChooseWireless ? kClosed : result;
}

int KNGameDialogs::ShowWirelessConnections()
{
    const int result = m_commands->ShowWirelessChooser();
    return result == kConnectionFailed ? kClosed : result;
}

int KNGameDialogs::ShowLanguagePicker(int& chosenIndex)
{
    if (!m_commands->PickLanguage())
        return kClosed;
    // The picker reports only that a choice was made, so the choice is read back from the
    // settings. An abbreviation that no available language has leaves chosenIndex at -1 and
    // answers kClosed.
    const QString chosen = ZSettings().value(QStringLiteral("Language")).toString();
    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    chosenIndex = -1;
    for (int i = 0; i < locale.GetAvailableLanguageCount(); ++i) {
        if (locale.GetAvailableLanguageAbbreviation(i) == chosen) {
            chosenIndex = i;
            break;
        }
    }
    return chosenIndex < 0 ? kClosed : kAccepted;
}

void KNGameDialogs::ShowAbout()
{
    m_commands->ShowAbout(QCoreApplication::applicationVersion());
}

int KNGameDialogs::ShowNameInput(const QString& name, const QStringList& takenNames, QString& entered)
{
    QString typed;
    const bool accepted = name.isEmpty() ? m_commands->AskNewUserName(takenNames, &typed)
                                         : m_commands->AskRenameUser(name, takenNames, &typed);
    if (!accepted)
        return kClosed;
    entered = typed;
    return kAccepted;
}

int KNGameDialogs::ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores)
{
    // Sorted by score, lowest first; a multimap keeps both of two players with 80 points.
    QMultiMap<double, QString> table;
    for (const KNHighScoreTable::Entry& entry : scores)
        table.insert(entry.score, entry.name);
    return m_commands->ShowHighScores(table) ? kResetHighScores : kClosed;
}

void KNGameDialogs::ShowJournal(const std::function<void()>& snapshotDeleted)
{
    m_commands->ShowJournal(snapshotDeleted);
}

void KNGameDialogs::ShowWarning(const QString& title, const QString& message)
{
    m_commands->ShowWarning(title, message);
}

bool KNGameDialogs::AskQuestion(const QString& title, const QString& message)
{
    return m_commands->AskQuestion(title, message);
}

void KNGameDialogs::CloseClosable()
{
    emit m_commands->ForceCloseDialogs();
}
