#pragma once

#include "Game/KNProfile.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class MainWindow;
class QAction;
class QDomElement;

// The game as the main window sees it: the toolbar actions it puts on its
// buttons, the motion sensor's state, the game's part of a document and its
// reset steps. The window owns one for its whole life; the program's is the
// game controller, tests use a recorder. GUI thread.
class IWindowGame
{
public:
    // The toolbar actions by key.
    enum ActionKey
    {
        RecordAction = 0,
        UserNameAction = 1,
        MeasurementAction = 2,
        ProfileAction = 3,
        NewUserAction = 4,
        RenameUserAction = 5,
        SnapshotAction = 6,
        ShareAction = 7,
    };

    virtual ~IWindowGame() = default;

    // Connects the game's notices to the window's slots: the toolbar state to
    // UpdateToolState, the motion sensor's connection and loss to
    // MotionSensorConnected and MotionSensorDisconnected (queued).
    virtual void ConnectWindow(MainWindow& window) = 0;

    // The action of the key; null when the game has none.
    virtual QAction* GetAction(int key) const = 0;

    // Whether the motion sensor of the profiles in use is plugged in now.
    virtual bool IsMotionSensorAvailable() const = 0;
    // Whether a motion sensor has been taken for this game.
    virtual bool HasMotionSensor() const = 0;
    // The EUID of the motion sensor whose profiles are in use.
    virtual QUuid MotionSensorId() const = 0;
    // The profile being played.
    virtual KNProfile CurrentProfile() const = 0;
    // The measured source of the current profile.
    virtual QUuid ProfileMeasurementId() const = 0;

    // The game's element inside the document's workspace element.
    virtual void Save(QDomElement& workspace) = 0;
    virtual void Load(const QDomElement& workspace) = 0;

    // A new document was made from the default document: the player becomes
    // "Unknown", the configuration is read again, the run parameters are
    // defined and the view refreshed.
    virtual void ApplyDefaultDocument() = 0;
    // Before and after the document is cleared.
    virtual void Reset() = 0;
    virtual void Reinitialize() = 0;

    virtual QString CurrentUserName() const = 0;
    // Every player's name.
    virtual QStringList UserNames() const = 0;
    // A new player, who becomes the current one.
    virtual void AddUser(const QString& name) = 0;
    // The current player's new name.
    virtual void RenameUser(const QString& name) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified() = 0;
    // Whether the game holds a run that ExportCsv would write.
    virtual bool HasRunsToExport() const = 0;
    // Writes the players' runs as comma-separated text; false with a reason
    // (error may be null) when the file could not be written.
    virtual bool ExportCsv(const QString& path, QString* error) const = 0;
};
