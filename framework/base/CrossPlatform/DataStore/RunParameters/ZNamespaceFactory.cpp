/*
 * Owns the one installed factory and turns numbered ids into text through a format looked up by
 * name space. Instance makes a plain factory when none is installed, so after Uninstall the next
 * call starts again without formats.
 */
#include "DataStore/RunParameters/ZNamespaceFactory.h"

#include "DataStore/RunParameters/ZNumberedObjectID.h"

#include <memory>

namespace Namespaces {

namespace {

std::unique_ptr<ZNamespaceFactory>& Installed()
{
    static std::unique_ptr<ZNamespaceFactory> factory;
    return factory;
}

} // namespace

ZNamespaceFactory* ZNamespaceFactory::Instance()
{
    if (!Installed())
        Installed() = std::make_unique<ZNamespaceFactory>();
    return Installed().get();
}

bool ZNamespaceFactory::IsInstalled()
{
    return Installed() != nullptr;
}

void ZNamespaceFactory::Install(ZNamespaceFactory* factory)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the factory and leave it
    // dangling.
    if (Installed().get() != factory)
        Installed().reset(factory);
}

void ZNamespaceFactory::Uninstall()
{
    Installed().reset();
}

void ZNamespaceFactory::StopSubsystem()
{
    // Only the number tables are emptied; the formats stay for the next document.
    ClearNamespaces();
}

QString ZNamespaceFactory::GetNullName(const QString&) const
{
    return QStringLiteral("Bad namespace type");
}

QString ZNamespaceFactory::GetName(const ZNumberedObjectID& id) const
{
    const auto format = m_formats.constFind(id.GetNamespace());
    if (format == m_formats.cend())
        return QString();
    // With the format "Run #%1" the number 7 gives "Run #7".
    return format.value().arg(id.GetNumber());
}

QString ZNamespaceFactory::GetUnknownName(const QString&) const
{
    return QStringLiteral("*");
}

QString ZNamespaceFactory::GetAnyName(const QString&) const
{
    return QStringLiteral("*");
}

void ZNamespaceFactory::SetNameFormat(const QString& nameSpace, const QString& format)
{
    m_formats.insert(nameSpace, format);
}

} // namespace Namespaces
