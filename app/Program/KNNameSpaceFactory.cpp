/*
 * Supplies the display names for runs from the string resources: the format is fetched once in
 * StartSubsystem, the null and unknown names at each call.
 */
#include "Program/KNNameSpaceFactory.h"

#include "Foundation/Settings/ZResourceManager.h"

namespace {

constexpr int kRunFormatText = 10008;
constexpr int kNoRunText = 10009;

} // namespace

const QString KNNameSpaceFactory::kRunNamespace = QStringLiteral("Run");

void KNNameSpaceFactory::StartSubsystem()
{
    SetNameFormat(kRunNamespace, ZResourceManager::GetInstance().GetString(kRunFormatText));
}

QString KNNameSpaceFactory::GetNullName(const QString& nameSpace) const
{
    // Ignores case, unlike GetUnknownName: "run" gets the resource text here but "*" there.
    if (nameSpace.compare(kRunNamespace, Qt::CaseInsensitive) == 0)
        return ZResourceManager::GetInstance().GetString(kNoRunText);
    return QStringLiteral("Bad namespace type");
}

QString KNNameSpaceFactory::GetUnknownName(const QString& nameSpace) const
{
    if (nameSpace == kRunNamespace)
        return ZResourceManager::GetInstance().GetString(kNoRunText);
    return QStringLiteral("*");
}
