/*
 * Runs the wireless chooser around a QML dialog. The constructor loads the QML, which makes its
 * own data object, then sets the texts, connects the signals and starts the scan that the
 * destructor stops. The getters hold no copy of the choice: each call looks up the QML's data
 * object and reads it there.
 */
#include "Dialogs/KNSkytetherDialog.h"

#include "Dialogs/IKNWirelessLink.h"
#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNSkytetherDialogData.h"

#include <QQmlEngine>
#include <QQuickItem>

KNSkytetherDialog::KNSkytetherDialog(IKNWirelessLink& link, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(engine, owner), m_link(link)
{
    static const int registered = qmlRegisterType<KNSkytetherDialogData>("com.Kinetra.SkytetherDialogData", 1,
                                                                         0, "SkytetherDialogData");
    (void)registered;
    // The QML creates its data object without a link argument, so the link waits in a static that
    // the object copies while setSource runs. It must be set before loading and cleared
    // afterwards, or a later instance could pick up this dialog's link.
    KNSkytetherDialogData::SetLinkForNewInstances(&m_link);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNSkytetherDialog.qml"))));
    KNSkytetherDialogData::SetLinkForNewInstances(nullptr);
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", KNDialogResources::Text(10033));
        dialog->setProperty("connecting", KNDialogResources::Text(10109));
        // The string tables have no text of a search under way.
        dialog->setProperty("searching", QStringLiteral("Searching for wireless interfaces\u2026"));
        dialog->setProperty("nothingFound", KNDialogResources::Text(10036));
    }
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    m_link.StartScan();
}

KNSkytetherDialog::~KNSkytetherDialog()
{
    m_link.StopScan();
}

KNSkytetherDialogData* KNSkytetherDialog::FindData() const
{
    QQuickItem* root = rootObject();
    // Matches both the type and the objectName "skytetherData"; renaming the object in the QML
    // makes the getters return empty and 0.
    return root ? root->findChild<KNSkytetherDialogData*>(QStringLiteral("skytetherData")) : nullptr;
}

QString KNSkytetherDialog::GetChosenDeviceName() const
{
    const KNSkytetherDialogData* data = FindData();
    return data ? data->GetChosenDeviceName() : QString();
}

int KNSkytetherDialog::GetChosenDeviceType() const
{
    const KNSkytetherDialogData* data = FindData();
    return data ? data->GetChosenDeviceType() : 0;
}
