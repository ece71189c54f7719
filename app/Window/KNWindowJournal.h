#pragma once

class MainWindow;
struct KNWindowSeams;

// The main window's journal: the snapshot of the game view (rendered at
// 1024 x 768 in printer-friendly colours with the player's name), the count
// on the snapshot button and the journal dialog. GUI thread.
class KNWindowJournal
{
public:
    // The size of a snapshot.
    static constexpr int kSnapshotWidth = 1024;
    static constexpr int kSnapshotHeight = 768;

    // window and seams outlive this.
    KNWindowJournal(MainWindow& window, const KNWindowSeams& seams);
    KNWindowJournal(const KNWindowJournal&) = delete;
    KNWindowJournal& operator=(const KNWindowJournal&) = delete;

    // A snapshot is being rendered: the view shows the printer's colours.
    bool IsTakingSnapshot() const { return m_takingSnapshot; }
    // The count label follows the journal; the game counts as changed
    // unless a document is being opened.
    void UpdateSnapshotCount();
    // Renders the view into the journal, then shows the journal; nothing
    // without a scene, and nothing added when the rendering fails.
    void TakeSnapShot();
    void ShowJournalDialog();
    // Empties the journal and hides the count.
    void ClearJournal();

private:
    MainWindow& m_window;
    const KNWindowSeams& m_seams;
    bool m_takingSnapshot = false;
};
