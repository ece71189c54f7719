#pragma once

#include "Window/IWindowGame.h"

#include <memory>

class KinetraView;
class KNController;
class KNGameActions;

// The main window's game: the game controller, created with the window and
// its view and deleted with the window, and the toolbar actions it is played
// with; its toolbar and sensor notices go to the window's slots. GUI thread.
class KNControllerLink : public IWindowGame
{
public:
    KNControllerLink(MainWindow& window, KinetraView& view);
    ~KNControllerLink() override;

    KNController& GetController() const { return *m_controller; }
    KNGameActions& GetActions() const { return *m_actions; }

    void ConnectWindow(MainWindow& window) override;
    QAction* GetAction(int key) const override;
    bool IsMotionSensorAvailable() const override;
    bool HasMotionSensor() const override;
    QUuid MotionSensorId() const override;
    KNProfile CurrentProfile() const override;
    QUuid ProfileMeasurementId() const override;
    void Save(QDomElement& workspace) override;
    void Load(const QDomElement& workspace) override;
    void ApplyDefaultDocument() override;
    void Reset() override;
    void Reinitialize() override;
    QString CurrentUserName() const override;
    QStringList UserNames() const override;
    void AddUser(const QString& name) override;
    void RenameUser(const QString& name) override;
    bool IsModified() const override;
    void SetModified() override;
    bool HasRunsToExport() const override;
    bool ExportCsv(const QString& path, QString* error) const override;

private:
    std::unique_ptr<KNController> m_controller;
    // After the controller: let go of it first.
    std::unique_ptr<KNGameActions> m_actions;
};
