#pragma once

#include <QFrame>

class IWindowGame;
class KNConnectionIndicator;
class QAction;
class QLabel;
class QToolButton;
class ZToolButton;

// The main window's one-row toolbar, left to right: documents menu, player
// name and new player, record, measurement, profile and high scores, the
// connection indicator, snapshot (with its count) and journal, share, info.
// The game's buttons carry the game's actions; the window connects the
// others. GUI thread.
class KNToolBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 15;
    static constexpr int kMargin = 5;

    // game may be null (no game actions on the buttons).
    KNToolBar(IWindowGame* game, QWidget* parent = nullptr);

    // The icon of a tool: the file for the normal mode and, for the disabled
    // mode, the file named by the path before its first "." and "_Disabled.ico".
    static QIcon MakeToolIcon(const QString& path);
    static QString DisabledIconPath(const QString& path);

    ZToolButton* GetDocumentsButton() const { return m_documents; }
    ZToolButton* GetNameSelector() const { return m_nameSelector; }
    ZToolButton* GetNewUserButton() const { return m_newUser; }
    ZToolButton* GetRecordButton() const { return m_record; }
    ZToolButton* GetMeasurementSelector() const { return m_measurement; }
    ZToolButton* GetProfileButton() const { return m_profile; }
    ZToolButton* GetHighScoresButton() const { return m_highScores; }
    KNConnectionIndicator* GetIndicator() const { return m_indicator; }
    ZToolButton* GetSnapshotButton() const { return m_snapshot; }
    QLabel* GetSnapshotCount() const { return m_snapshotCount; }
    ZToolButton* GetJournalButton() const { return m_journal; }
    ZToolButton* GetShareButton() const { return m_share; }
    ZToolButton* GetInfoButton() const { return m_info; }

    // The menu entries, for the window to connect.
    QAction* GetNewAction() const { return m_new; }
    QAction* GetOpenAction() const { return m_open; }
    QAction* GetSaveAction() const { return m_save; }
    QAction* GetSaveAsAction() const { return m_saveAs; }
    QAction* GetQuitAction() const { return m_quit; }
    QAction* GetExportDataAction() const { return m_exportData; }
    QAction* GetOpenInEmberpadAction() const { return m_openInEmberpad; }
    QAction* GetOpenInOrreryAction() const { return m_openInOrrery; }
    QAction* GetSelectLanguageAction() const { return m_selectLanguage; }
    QAction* GetCheckFirmwareAction() const { return m_checkFirmware; }
    QAction* GetAboutAction() const { return m_about; }

    // Enables or disables the buttons that must wait while a run records:
    // high scores, info, journal and documents.
    void SetToolsEnabled(bool enabled);

private:
    ZToolButton* AddButton(const QString& objectName);
    void AddSpacer();

    ZToolButton* m_documents = nullptr;
    ZToolButton* m_nameSelector = nullptr;
    ZToolButton* m_newUser = nullptr;
    ZToolButton* m_record = nullptr;
    ZToolButton* m_measurement = nullptr;
    ZToolButton* m_profile = nullptr;
    ZToolButton* m_highScores = nullptr;
    KNConnectionIndicator* m_indicator = nullptr;
    ZToolButton* m_snapshot = nullptr;
    QLabel* m_snapshotCount = nullptr;
    ZToolButton* m_journal = nullptr;
    ZToolButton* m_share = nullptr;
    ZToolButton* m_info = nullptr;

    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_exportData = nullptr;
    QAction* m_openInEmberpad = nullptr;
    QAction* m_openInOrrery = nullptr;
    QAction* m_selectLanguage = nullptr;
    QAction* m_checkFirmware = nullptr;
    QAction* m_about = nullptr;
};
