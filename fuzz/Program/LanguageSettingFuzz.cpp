// Reads arbitrary bytes as the user's INI settings file and takes its
// "Language" as start-up does: the available languages are listed from the
// delivered string tables with the stored choice preferred, then the
// language set-up loads the texts and hands them to the framework (the data
// repository, its run parameters and the calculator exist, as at start-up).
// Checks: no crash; a language of the tables is always chosen, the stored
// one exactly when it names one of them; the texts of the chosen table are
// loaded (the program's name reads "Kinetra" in every table), and the
// repository's time column and run parameters carry no untranslated key;
// the choice written back as the language picker writes it comes back the
// same.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Program/KinetraLanguageSetup.h"
#include "support/OffscreenApplication.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using FuzzSupport::Check;

QString Folder()
{
    FuzzSupport::EnsureOffscreenApplication("LanguageSettingFuzz");
    static QTemporaryDir folder;
    static const bool ready = [] {
        SetResourcePath(QDir(QStringLiteral(":/Resources")));
        SetSettingsApplicationName(QStringLiteral("Kinetra"));
        // The repository's time column is a real one, as the program's creators make it.
        ZTimeMeasurement::Register();
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        return folder.isValid();
    }();
    Check(ready);
    return folder.path();
}

bool IsKey(const QString& text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('!')) && text.endsWith(QLatin1Char('!'));
}

// The language start-up arrives at from the settings.
QString StartWith(const QSettings& settings)
{
    QString language = settings.value(QStringLiteral("Language")).toString();
    ZLocaleSettings::GetInstance().LoadAvailableLanguages(language, true);
    KinetraLanguageSetup::Run(language, false, settings);
    return ZLocaleSettings::GetInstance().GetLanguageAbbreviation();
}

QStringList Available()
{
    QStringList languages;
    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    for (int i = 0; i < locale.GetAvailableLanguageCount(); ++i)
        languages << locale.GetAvailableLanguageAbbreviation(i);
    return languages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = Folder();
    // QSettings keeps parsed INI files by name: each input gets its own.
    static quint64 counter = 0;
    const QString path = folder + QStringLiteral("/Kinetra%1.ini").arg(++counter);
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly) &&
              file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    QString stored;
    QString chosen;
    {
        QSettings settings(path, QSettings::IniFormat);
        stored = settings.value(QStringLiteral("Language")).toString();
        chosen = StartWith(settings);
    }
    const QStringList languages = Available();
    Check(!languages.isEmpty());
    Check(languages.contains(chosen));
    if (languages.contains(stored))
        Check(chosen == stored);
    Check(ZResourceManager::GetInstance().GetString(11000) == QLatin1String("Kinetra"));
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* time = repository->FindMeasurement(repository->GetMasterTimeToken().GetEUID());
    Check(time != nullptr && !IsKey(time->GetLongName()) && !time->GetLongName().isEmpty());
    Check(!IsKey(ZDataParameterManager::Instance()->GetParameterName(ZData::RunParameterIds::RunName)));

    // The picker stores the chosen language's abbreviation; the next start
    // takes the same language.
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Language"), chosen);
        settings.sync();
    }
    {
        QSettings settings(folder + QStringLiteral("/Kinetra%1.ini").arg(counter), QSettings::IniFormat);
        Check(StartWith(settings) == chosen);
    }
    QFile::remove(path);
    return 0;
}
