#pragma once

#include <QString>
#include <QStringList>

class QAction;

// The controls the game is played with, as the game controller drives them:
// Record, the user button with its players' menu and the measurement
// button. The window's side makes them (KNGameActions) and reports the
// player's presses to the controller's slots; a game without a window has
// none. GUI thread.
class IGameControls
{
public:
    virtual ~IGameControls() = default;

    // The action of the key (those of IWindowGame); null for a key that
    // names none.
    virtual QAction* GetAction(int key) const = 0;

    // Tool tips and texts again in the program's language; Record's names
    // Stop while the experiment samples.
    virtual void Retranslate(bool sampling) = 0;

    virtual void SetRecordEnabled(bool enabled) = 0;
    virtual bool IsRecordPressed() const = 0;
    // Record released as the player would release it: the controller hears
    // it (SlotRecord(false)) when it was pressed.
    virtual void ReleaseRecord() = 0;
    // Record names what a press does: stop while a run is under way.
    virtual void ShowRecordTip(bool running) = 0;

    // The player's name on the user button (an ampersand shown as typed).
    virtual void ShowUserName(const QString& name) = 0;
    // The same, and the button enabled only when there are players.
    virtual void ShowUserName(const QString& name, bool hasPlayers) = 0;
    // The text on the user button.
    virtual QString UserNameText() const = 0;
    virtual void SetUserNameText(const QString& text) = 0;
    // The players' menu: the rename entry, then the players sorted by name
    // as one choice, the current one marked; each entry holds its player's
    // name as its data and triggers the controller's SlotPickUserName.
    virtual void FillUserMenu(QStringList names, const QString& current) = 0;
    virtual void ClearUserMenu() = 0;

    // Every control but Record; the user button only when there are players.
    virtual void SetToolBarEnabled(bool enabled, bool hasPlayers) = 0;

    // The measurement button pressed for position, the button told quietly.
    virtual void ShowMeasurement(bool position) = 0;
    // The same, told as any change of the button.
    virtual void SetMeasurementChecked(bool position) = 0;
    // The name of the measurement kind on the measurement button.
    virtual void ShowMeasurementName(const QString& name) = 0;
};
