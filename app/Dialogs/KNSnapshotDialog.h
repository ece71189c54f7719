#pragma once

#include "Dialogs/KNJournalSeams.h"
#include "Plot/ZAppDialog.h"

class KNSnapshotDialogData;

// The journal: pages through the snapshots, newest first, and saves,
// prints, copies or deletes the one shown. UpdateSnapshotCount follows every
// deletion. The result is always -1. GUI thread.
class KNSnapshotDialog : public ZAppDialog
{
    Q_OBJECT

public:
    // Empty seams are the program's own; a failed save is told in a warning
    // box over the owner.
    KNSnapshotDialog(QQmlEngine* engine, QWidget* owner, const KNJournalSeams& seams = KNJournalSeams());
    ~KNSnapshotDialog() override;

    // The QML's data object; null when the QML did not load.
    KNSnapshotDialogData* GetData() const;

signals:
    void UpdateSnapshotCount();

private:
    KNJournalSeams m_seams;
};
