/*
 * Gives a main window under test fakes for its game, its dialogs and its other outside calls. A
 * test fills the public fields with the answers it wants, passes Seams() to the window, and
 * afterwards reads the counters and lists in which the fakes recorded the calls. Most callbacks
 * read the world's fields at the moment they are called, so answers can change while the window
 * runs. They capture the world by address, so it must outlive every window that holds them.
 */
#pragma once

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNWindowSeams.h"

#include <QAction>
#include <QDir>
#include <QDomElement>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

// The game of a main window under test: actions by key, a motion sensor a
// test plugs in and out, and the calls the window made.
class FakeWindowGame : public IWindowGame
{
public:
    FakeWindowGame()
    {
        // Relies on the action keys being consecutive, with RecordAction first and ShareAction
        // last; both ends get an action.
        for (int key = RecordAction; key <= ShareAction; ++key) {
            auto action = std::make_unique<QAction>(QStringLiteral("action %1").arg(key));
            actions[key] = std::move(action);
        }
    }

    void ConnectWindow(MainWindow&) override { ++connects; }
    QAction* GetAction(int key) const override
    {
        // Uses find() because operator[] is not available in a const method. The action stays
        // owned by the fake, and an unknown key gives null.
        auto found = actions.find(key);
        return found == actions.end() ? nullptr : found->second.get();
    }
    bool IsMotionSensorAvailable() const override { return sensorAvailable; }
    bool HasMotionSensor() const override { return hasMotionSensor; }
    QUuid MotionSensorId() const override { return motionSensorId; }
    QUuid ProfileMeasurementId() const override { return measurementId; }
    KNProfile CurrentProfile() const override { return profile; }
    void Save(QDomElement& workspace) override
    {
        // The new element has to be created by the document that owns the workspace. It is empty,
        // just enough to show that the game was asked to save.
        workspace.appendChild(workspace.ownerDocument().createElement(QStringLiteral("Controller")));
    }
    void Load(const QDomElement& workspace) override
    {
        // Records the tag of the first child, so a workspace beginning with the element written by
        // Save() gives "Load:Controller", and one without child elements gives "Load:".
        calls << QStringLiteral("Load:") + workspace.firstChildElement().tagName();
    }
    void ApplyDefaultDocument() override { calls << QStringLiteral("ApplyDefaultDocument"); }
    void Reset() override { calls << QStringLiteral("Reset"); }
    void Reinitialize() override { calls << QStringLiteral("Reinitialize"); }
    QString CurrentUserName() const override
    {
        // The hook runs before the failure flag is read, so it can set failUserName and make this
        // same call throw.
        if (onUserName)
            onUserName();
        if (failUserName)
            throw std::runtime_error("no player");
        return userName;
    }
    QStringList UserNames() const override { return names; }
    void AddUser(const QString& name) override { calls << QStringLiteral("AddUser:") + name; }
    void RenameUser(const QString& name) override { calls << QStringLiteral("RenameUser:") + name; }
    bool IsModified() const override { return modified; }
    // Only this flag is set and no call is recorded. Nothing in the fake clears it, not even
    // Reset(), so a test that needs an unmodified game must do that itself.
    void SetModified() override { modified = true; }
    bool HasRunsToExport() const override { return runsToExport; }
    bool ExportCsv(const QString& path, QString* error) const override
    {
        // The path is noted before the outcome is decided, so failed exports are listed too. The
        // list is mutable because the interface makes this method const.
        csvPaths << path;
        if (!csvWorks && error)
            *error = QStringLiteral("disk full");
        return csvWorks;
    }

    std::map<int, std::unique_ptr<QAction>> actions;
    bool sensorAvailable = false;
    bool hasMotionSensor = false;
    // Both ids are random for each game, so a test must read them from the fake and cannot use
    // fixed values.
    QUuid motionSensorId = QUuid::createUuid();
    QUuid measurementId = QUuid::createUuid();
    KNProfile profile;
    QString userName = QStringLiteral("Unknown");
    // CurrentUserName throws, as a fault inside a snapshot would.
    bool failUserName = false;
    // Runs when the window asks for the player's name.
    std::function<void()> onUserName;
    QStringList names = {QStringLiteral("Bo")};
    bool modified = false;
    int connects = 0;
    QStringList calls;
    bool csvWorks = true;
    bool runsToExport = true;
    mutable QStringList csvPaths;
};

// Dialogs that answer at once and remember what was asked.
class FakeWindowDialogs : public IWindowDialogs
{
public:
    // One record serves sensor warnings, plain warnings and questions; only sensor warnings carry
    // a real closable value, the others store false.
    struct Shown
    {
        QString title;
        QString message;
        bool closable;
    };

    int ShowSensorWarning(const QUuid&, const QString& title, const QString& message, bool closable) override
    {
        // The warning is recorded before the hook runs, so the hook can inspect it. The answer is
        // read afterwards, so the hook can still choose it.
        warnings.push_back({title, message, closable});
        if (onShow)
            onShow();
        return sensorAnswer;
    }
    int ShowWirelessConnections() override
    {
        ++wirelessShown;
        return wirelessAnswer;
    }
    int ShowLanguagePicker(int& chosenIndex) override
    {
        // The index is written whatever the answer is, so with the defaults the caller receives -1
        // together with kClosed.
        chosenIndex = languageIndex;
        return languageAnswer;
    }
    void ShowAbout() override { ++aboutShown; }
    int ShowNameInput(const QString& name, const QStringList& takenNames, QString& entered) override
    {
        nameShown = name;
        namesTaken = takenNames;
        // The entered name is handed over even when the answer is kClosed, which lets a test see
        // whether the window ignores it then.
        entered = nameEntered;
        return nameAnswer;
    }
    int ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores) override
    {
        scoresShown = scores;
        return scoresAnswer;
    }
    void ShowJournal(const std::function<void()>& snapshotDeleted) override
    {
        ++journalShown;
        // The hook receives the window's callback and may call it as often as it likes to play a
        // deletion. Without a hook the callback is not called at all.
        if (onJournal)
            onJournal(snapshotDeleted);
    }
    void ShowWarning(const QString& title, const QString& message) override
    {
        boxes.push_back({title, message, false});
    }
    bool AskQuestion(const QString& title, const QString& message) override
    {
        questions.push_back({title, message, false});
        return questionAnswer;
    }
    // Only counts the request. The fake's dialogs return at once, so there is nothing to close.
    void CloseClosable() override { ++forcedCloses; }

    std::vector<Shown> warnings;
    std::vector<Shown> boxes;
    std::vector<Shown> questions;
    bool questionAnswer = false;
    int sensorAnswer = kClosed;
    int wirelessAnswer = kClosed;
    int wirelessShown = 0;
    int journalShown = 0;
    QVector<KNHighScoreTable::Entry> scoresShown;
    int scoresAnswer = kClosed;
    int aboutShown = 0;
    int languageAnswer = kClosed;
    int languageIndex = -1;
    int nameAnswer = kClosed;
    QString nameEntered;
    QString nameShown;
    QStringList namesTaken;
    int forcedCloses = 0;
    // Runs while a sensor warning is "open".
    std::function<void()> onShow;
    // Runs while the journal is "open", with what it calls after a deletion.
    std::function<void(const std::function<void()>&)> onJournal;
};

// Seams for a window under test: the fake game (kept by the window, watched
// through `game`), fake dialogs, and sensors by EUID.
struct FakeWindowWorld
{
    // The dialogs exist from the start, so a test can set answers before it calls Seams(). They
    // are shared with the seams, and what they recorded stays readable after the window is gone.
    FakeWindowWorld() { dialogs = std::make_shared<FakeWindowDialogs>(); }

    KNWindowSeams Seams()
    {
        KNWindowSeams seams;
        seams.makeGame = [this](MainWindow&, KinetraView&) {
            auto made = std::make_unique<FakeWindowGame>();
            // The address is taken before ownership passes to the caller. `game` is null until the
            // window makes its game, dangles once that game is destroyed, and points to the newest
            // one if several are made.
            game = made.get();
            return made;
        };
        seams.dialogs = dialogs;
        seams.sensorIdOf = [this](const QUuid& id) {
            // Sensors are keyed by the text of QUuid::toString(), braces included, so a test must
            // insert them in that same form. An unknown id gives -1.
            auto found = sensors.find(id.toString());
            return found == sensors.end() ? -1 : found->second;
        };
        // Ignores which measurement is asked for: one field answers for them all.
        seams.sensorIdOfMeasurement = [this](const QUuid&) { return measurementSensor; };
        seams.isOpeningDocument = [this] { return opening; };
        seams.openDocument = [this](const QString& path) {
            // Nothing is opened; the path is noted and success reported.
            opened << path;
            return true;
        };
        seams.stopWirelessScan = [this] { ++scansStopped; };
        // The clock is copied here, while the callbacks above look up their fields later. A test
        // must set `now` before calling Seams(), because a later change does not reach the window.
        seams.now = now;
        return seams;
    }

    FakeWindowGame* game = nullptr;
    std::shared_ptr<FakeWindowDialogs> dialogs;
    std::map<QString, int> sensors;
    int measurementSensor = -1;
    bool opening = false;
    QStringList opened;
    int scansStopped = 0;
    // The window's clock; empty: the real one.
    std::function<QDateTime()> now;
};

// The program's English texts from its compiled-in string tables.
inline bool LoadEnglishTexts()
{
    SetResourcePath(QDir(QStringLiteral(":/Resources")));
    // The texts go into the shared instance and stay there after the call. The result should be
    // checked, since a failed load is reported only through it.
    return ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu"));
}
