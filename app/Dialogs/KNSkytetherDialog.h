#pragma once

#include "Plot/ZAppDialog.h"

class IKNWirelessLink;
class KNSkytetherDialogData;

// Chooses a wireless device to connect: the list refreshes every 1500 ms
// while the dialog is open; a click connects the row 200 ms later, ending
// with -1 when the connection holds and 12344321 when it fails. The
// wireless scan runs while the dialog lives. GUI thread.
class KNSkytetherDialog : public ZAppDialog
{
    Q_OBJECT

public:
    static constexpr int kFailedResult = 12344321;

    // `link` must outlive the dialog.
    KNSkytetherDialog(IKNWirelessLink& link, QQmlEngine* engine, QWidget* owner);
    ~KNSkytetherDialog() override;

    // The device last passed to the connection (empty and 0 without the
    // QML's data object).
    QString GetChosenDeviceName() const;
    int GetChosenDeviceType() const;

private:
    KNSkytetherDialogData* FindData() const;

    IKNWirelessLink& m_link;
};
