/*
 * Offers the profiles through a KNProfilePickerData, which the QML reads and in which the choice
 * is stored. The object is published before the source is loaded and withdrawn in the destructor,
 * before it is deleted as a child.
 */
#include "Dialogs/KNProfilePicker.h"

#include "Dialogs/KNDialogResources.h"

#include <QQmlContext>

KNProfilePicker::KNProfilePicker(const QVector<KNProfilePickerData::Profile>& profiles,
                                 const QUuid& currentId, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(engine, owner), m_data(new KNProfilePickerData(profiles, currentId, this))
{
    rootContext()->setContextProperty(QStringLiteral("KNProfilePickerData"), m_data);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNProfileDialog.qml"))));
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    if (QObject* dialog = FindQmlDialog())
        dialog->setProperty("title", KNDialogResources::Text(11032));
}

KNProfilePicker::~KNProfilePicker()
{
    rootContext()->setContextProperty(QStringLiteral("KNProfilePickerData"), nullptr);
}

QUuid KNProfilePicker::GetChosenProfileId() const
{
    // Until a choice is made this is the id passed to the constructor, so the result of exec must
    // tell whether the player chose.
    return m_data ? m_data->GetChosenProfileId() : QUuid();
}
