/*
 * Lets the player pick a language from a list and turns the chosen index into a settings value.
 * Both constructors pass their names and current index to Build, which creates the data object,
 * loads the QML and sets its texts. The QML stores the choice in the data object, where
 * GetChosenLanguageIndex reads it.
 */
#include "Dialogs/KNLanguagePicker.h"

#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNLanguagePickerData.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <QQmlContext>

KNLanguagePicker::KNLanguagePicker(const QStringList& displayNames, int currentIndex, QQmlEngine* engine,
                                   QWidget* owner)
    : ZAppDialog(engine, owner)
{
    Build(displayNames, currentIndex);
}

KNLanguagePicker::KNLanguagePicker(QQmlEngine* engine, QWidget* owner) : ZAppDialog(engine, owner)
{
    QStringList names;
    // Fills the names and returns the current language's index in one call.
    const int current = ZLocaleSettings::GetInstance().GetLanguageDisplayNames(names, false);
    Build(names, current);
}

void KNLanguagePicker::Build(const QStringList& displayNames, int currentIndex)
{
    m_data = new KNLanguagePickerData(displayNames, currentIndex, this);
    // Set before the source is loaded, so that the QML's bindings find the object from the start.
    rootContext()->setContextProperty(QStringLiteral("KNLanguagePickerData"), m_data);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNLanguagePickerDialog.qml"))));
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", KNDialogResources::Text(10053));
        // Text 11000 is put in the place marker of text 10056.
        dialog->setProperty("noteText", KNDialogResources::Text(10056).arg(KNDialogResources::Text(11000)));
        dialog->setProperty("okButtonText", KNDialogResources::Text(5013));
        dialog->setProperty("cancelButtonText", KNDialogResources::Text(5014));
    }
}

KNLanguagePicker::~KNLanguagePicker()
{
    // The QML must let go of the data object before it is deleted as this dialog's child.
    rootContext()->setContextProperty(QStringLiteral("KNLanguagePickerData"), nullptr);
}

int KNLanguagePicker::GetChosenLanguageIndex() const
{
    return m_data ? m_data->GetCurrentLanguageIndex() : -1;
}

QString KNLanguagePicker::AbbreviationOf(int index)
{
    const ZLocaleSettings& settings = ZLocaleSettings::GetInstance();
    // With five languages, 0 to 4 pass and -1 or 5 gives an empty string. The index counts the
    // installed languages, so a list given to the first constructor must have their order.
    if (index < 0 || index >= settings.GetAvailableLanguageCount())
        return QString();
    return settings.GetAvailableLanguageAbbreviation(index);
}
