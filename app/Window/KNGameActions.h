#pragma once

#include "Game/IGameControls.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>

class KNController;
class QAction;
class QMenu;

// The game's toolbar actions and the players' menu, which the main window
// puts on its buttons: their icons, checkable states and texts in the
// program's language. Record, when disabled, says why in its tool tip. The
// actions report what the player does through the signals, which Attach
// joins to the game controller's slots; the controller sets their states
// through IGameControls. The menu exists only in a program with widgets.
// GUI thread.
class KNGameActions : public QObject, public IGameControls
{
    Q_OBJECT

public:
    // Keys of the actions (those of IWindowGame).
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
    // Lets go of the controller it is attached to.
    ~KNGameActions() override;
    KNGameActions(const KNGameActions&) = delete;
    KNGameActions& operator=(const KNGameActions&) = delete;

    // The controls of the controller from now on: the player's presses go
    // to its slots, and the controls show its player and measurement.
    void Attach(KNController& controller);

    QAction* GetAction(int key) const override;
    // The players' menu of the user button; null without widgets.
    QMenu* GetUserMenu() const { return m_nameMenu; }

    // IGameControls
    void Retranslate(bool sampling) override;
    void SetRecordEnabled(bool enabled) override;
    bool IsRecordPressed() const override;
    void ReleaseRecord() override;
    void ShowRecordTip(bool running) override;
    void ShowUserName(const QString& name) override;
    void ShowUserName(const QString& name, bool hasPlayers) override;
    QString UserNameText() const override;
    void SetUserNameText(const QString& text) override;
    void FillUserMenu(QStringList names, const QString& current) override;
    void ClearUserMenu() override;
    void SetToolBarEnabled(bool enabled, bool hasPlayers) override;
    void ShowMeasurement(bool position) override;
    void SetMeasurementChecked(bool position) override;
    void ShowMeasurementName(const QString& name) override;

signals:
    void RecordToggled(bool checked);
    void MeasurementTriggered();
    void ProfilePickerTriggered();
    // The players' menu is about to open.
    void UserMenuAboutToShow();

private:
    QAction* Make(int key);

    std::map<int, QAction*> m_actions;
    QMenu* m_nameMenu = nullptr;
    QPointer<KNController> m_controller;
};
