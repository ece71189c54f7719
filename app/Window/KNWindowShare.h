#pragma once

#include <QObject>
#include <QString>

class KNProductHandover;
class MainWindow;
struct KNShareSeams;

// The main window's share menu: the players' runs as a comma-separated text
// file, and the game handed to Emberpad (after the save question) or to
// Orrery, after which the program ends. The entries of products that are
// missing or too old are disabled; the installed products are looked up
// once, when the window is made. GUI thread.
class KNWindowShare : public QObject
{
    Q_OBJECT

public:
    // window and seams outlive this.
    KNWindowShare(MainWindow& window, const KNShareSeams& seams);
    ~KNWindowShare() override;
    KNWindowShare(const KNWindowShare&) = delete;
    KNWindowShare& operator=(const KNWindowShare&) = delete;

    // Makes the hand-over (a child of the window), enables the product
    // entries and connects the menu's entries to the window's commands.
    void SetUp();
    KNProductHandover* GetHandover() const { return m_handover; }
    // The game goes to a product that must not wait for a save question.
    bool IsHandingOverWithoutAsking() const { return m_handoverWithoutAsking; }

    void ExportData();
    void ShareAsEmberpad();
    void ShareAsOrrery();

private:
    // Once a product has started: the program ends, without asking after
    // Emberpad's save question, else through the window's close.
    void QuitAfterHandover();
    QString ChooseSaveFile(const QString& caption, const QString& filter);

    MainWindow& m_window;
    const KNShareSeams& m_seams;
    KNProductHandover* m_handover = nullptr;
    bool m_handoverWithoutAsking = false;
};
