#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

class QAction;
class QMenu;

// The game's toolbar actions and the players' menu, which the main window
// puts on its buttons: their icons, checkable states and texts in the
// program's language. Record, when disabled, says why in its tool tip. The
// actions report what the player does through the signals; the game sets
// their states. The menu exists only in a program with widgets. GUI thread.
class KNGameActions : public QObject
{
    Q_OBJECT

public:
    // Keys of the actions.
    enum ActionKey
    {
        RecordAction = 0,
        UserNameAction = 1,
        MeasurementAction = 2,
        ProfilePickerAction = 3,
        NewUserAction = 4,
        RenameUserAction = 5,
        SnapshotAction = 6,
        ShareAction = 7,
    };

    KNGameActions();
    ~KNGameActions() override;
    KNGameActions(const KNGameActions&) = delete;
    KNGameActions& operator=(const KNGameActions&) = delete;

    // The action of the key; null for a key that names none.
    QAction* GetAction(int key) const;
    // The players' menu of the user button; null without widgets.
    QMenu* GetUserMenu() const { return m_nameMenu; }
    // The disabled-mode icon beside an action icon: the path before its
    // first "." followed by "_Disabled.ico"; empty without a ".".
    static QString DisabledIconPath(const QString& path);

    // Tool tips and texts again in the program's language; Record's names
    // Stop while the experiment samples.
    void Retranslate(bool sampling);
    // Record names what a press does: stop while a run is under way.
    void ShowRecordTip(bool running);
    // The player's name on the user button (an ampersand shown as typed).
    void ShowUserName(const QString& name);
    // The same, and the button enabled only when there are players.
    void ShowUserName(const QString& name, bool hasPlayers);
    // Every action but Record; the user button only when there are players.
    void SetToolBarEnabled(bool enabled, bool hasPlayers);
    // The measurement button pressed for position, without a trigger.
    void ShowMeasurement(bool position);
    // The menu: the rename entry, a separator and the players sorted by
    // name as one choice, the current one marked.
    void FillUserMenu(QStringList names, const QString& current);
    void ClearUserMenu();

signals:
    void RecordToggled(bool checked);
    void MeasurementTriggered();
    void ProfilePickerTriggered();
    // A player picked in the menu.
    void UserPicked(const QString& name);
    // The players' menu is about to open.
    void UserMenuAboutToShow();

private:
    QAction* Make(int key);

    std::map<int, QAction*> m_actions;
    QMenu* m_nameMenu = nullptr;
};
