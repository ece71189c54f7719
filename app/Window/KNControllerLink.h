#pragma once

#include "Window/IWindowGame.h"

#include <memory>

class KinetraView;
class KNController;

// The main window's game: the game controller, created with the window and
// its view and deleted with the window. GUI thread.
class KNControllerLink : public IWindowGame
{
public:
    KNControllerLink(MainWindow& window, KinetraView& view);
    ~KNControllerLink() override;

    KNController& GetController() const { return *m_controller; }

    void ConnectWindow(MainWindow& window) override;
    QAction* GetAction(int key) const override;
    bool IsMotionSensorAvailable() const override;
    bool HasMotionSensor() const override { return m_hasMotionSensor; }
    QUuid MotionSensorId() const override;
    QUuid ProfileMeasurementId() const override;
    KNProfile CurrentProfile() const override;
    void Save(QDomElement& workspace) override;
    void Load(const QDomElement& workspace) override;
    void ApplyDefaultDocument() override;
    void Reset() override;
    void Reinitialize() override;
    QString CurrentUserName() const override { return m_userName; }
    QStringList UserNames() const override { return m_userNames; }
    void AddUser(const QString& name) override;
    void RenameUser(const QString& name) override;
    bool IsModified() const override { return m_modified; }
    void SetModified() override { m_modified = true; }

private:
    std::unique_ptr<KNController> m_controller;
    KinetraView& m_view;
    QString m_userName;
    QStringList m_userNames;
    bool m_hasMotionSensor = false;
    bool m_modified = false;
};
