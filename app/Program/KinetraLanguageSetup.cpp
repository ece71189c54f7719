/*
 * Settles which language the run uses, loads its string tables and copies texts, looked up by
 * number, into the shared number, repository, parameter and calculator objects. The tables are
 * loaded before any text is handed out, because the lookups read the resource manager they fill. A
 * text the table lacks leaves the receiver as it was: its present value goes in as the fallback,
 * or an empty result is skipped. The repository, the parameter manager and the calculator may each
 * be absent, and their part is then passed over without a message.
 */
#include "Program/KinetraLanguageSetup.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZResourceManager.h"

#include <QApplication>
#include <QDebug>
#include <QSettings>

const char* const KinetraLanguageSetup::kStringsBaseName = "Kinetra";

namespace {

// KinetraLifecycle::Start reads the same key with its own literal, so the two spellings must stay
// equal.
const QLatin1String kLanguageKey("Language");

// The id is held by reference, so the table may only name ids that outlive it.
struct NamedParameter
{
    const QUuid& id;
    int text;
};

} // namespace

QString KinetraLanguageSetup::TextOr(int id, const QString& fallback)
{
    const QString text = ZResourceManager::GetInstance().GetString(id);
    // A missing id is recognised by the text that GetString returns for it. An entry that exists
    // but is empty passes this test and comes back empty, not as the fallback.
    if (text == QLatin1String(ZResourceManager::kBadResourceId))
        return fallback;
    return text;
}

void KinetraLanguageSetup::Run(QString& language, bool showStringIds, const QSettings& settings)
{
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    QString chosen = settings.value(kLanguageKey).toString();
    if (chosen.isEmpty())
        chosen = locale.GetLanguageAbbreviation();
    // Start has already tried the command line and the same setting, so in that call the language
    // is still empty only when both gave nothing. The locale's own abbreviation is then adopted
    // and handed back through the reference.
    if (language.isEmpty()) {
        language = chosen;
        locale.LoadAvailableLanguages(language, true);
    }

    ZResourceManager& strings = ZResourceManager::GetInstance();
    strings.SetShowIds(showStringIds);
    const QString baseName = QLatin1String(kStringsBaseName);
    if (!strings.LoadStrings(baseName))
        qWarning() << "No string table for the language" << locale.GetLanguageAbbreviation();
    strings.LoadCalculatorTokens(baseName);
    if (ZHWResourceInfo* hardwareStrings = ZHWResourceInfo::Instance())
        hardwareStrings->Reload();

    if (locale.IsRightToLeft())
        QApplication::setLayoutDirection(Qt::RightToLeft);
    else if (QApplication::layoutDirection() != Qt::LeftToRight)
        QApplication::setLayoutDirection(Qt::LeftToRight);

    LoadNameUnitPatterns(strings);
    // Set after the table's patterns, so round brackets stand whatever those hold: "m" becomes
    // "(m)".
    SetLabelPattern(LabelPattern::UnitBrackets, QStringLiteral("(%1)"));

    ZNumberConventions::UpdateNumberSeparators();
    // Each text is its own fallback here and below: without an entry 9054, PlusText is assigned to
    // itself and keeps its value.
    ZNumberConventions::SetSpecialValueTexts(TextOr(9070, ZNumberConventions::PositiveInfinityText),
                                             TextOr(9071, ZNumberConventions::NegativeInfinityText),
                                             TextOr(9072, ZNumberConventions::NotANumberText));
    ZNumberConventions::PlusText = TextOr(9054, ZNumberConventions::PlusText);
    ZNumberConventions::MinusText = TextOr(9055, ZNumberConventions::MinusText);
    ZNumberConventions::ExponentLetterText = TextOr(9064, ZNumberConventions::ExponentLetterText);
    ZNumberConventions::TimesText = TextOr(9057, ZNumberConventions::TimesText);
    ZNumberConventions::StarText = TextOr(9056, ZNumberConventions::StarText);
    ZNumberConventions::TimesTenPatternText = TextOr(9097, ZNumberConventions::TimesTenPatternText);
    ZNumberConventions::CaretText = TextOr(9060, ZNumberConventions::CaretText);

    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        const QString timeName = TextOr(10007, QString());
        const QString timeSymbol = TextOr(11041, QString());
        if (!timeName.isEmpty()) {
            repository->SetTimeText1(timeName);
            repository->SetTimeText2(timeName);
            repository->SetTimeText3(timeName);
            repository->SetTimeText4(timeName);
        }
        if (!timeSymbol.isEmpty())
            repository->SetTimeSymbolText(timeSymbol);
        // New data sets are named with the language's word for a data set
        // and their number ("Set 3", "Datensatz 3").
        const QString setWord = TextOr(10091, QString());
        if (!setWord.isEmpty())
            repository->SetDefaultDataSetName(setWord + QStringLiteral(" %1"));
        ZData::IDataSource* source = repository->FindMeasurement(repository->GetMasterTimeToken().GetEUID());
        // The cast gives null both for no source and for a source of another type, so either is
        // skipped.
        if (auto* time = dynamic_cast<ZTimeMeasurement*>(source))
            time->AdoptSharedNames();
    }

    if (ZDataParameterManager* parameters = ZDataParameterManager::Instance()) {
        namespace Ids = ZData::RunParameterIds;
        const NamedParameter names[] = {{Ids::RunNumber, 10000},          {Ids::RunName, 10001},
                                        {Ids::RunStartTime, 10002},       {Ids::RunStopTime, 10003},
                                        {Ids::RecordingStartTime, 10004}, {Ids::SampleRates, 10005},
                                        {Ids::SamplingMode, 10006}};
        for (const NamedParameter& name : names) {
            const QString text = TextOr(name.text, QString());
            // A parameter without a text in this language keeps the name it has.
            if (!text.isEmpty())
                parameters->SetParameterName(name.id, text);
        }
    }

    if (ZCalcManager* calculator = GetCalcManager())
        calculator->GetLocalization().ReadFromStrings(strings);
}
