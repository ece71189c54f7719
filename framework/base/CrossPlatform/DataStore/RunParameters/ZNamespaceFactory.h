#pragma once

#include "DataStore/RunParameters/INamespaceFactory.h"
#include "Foundation/Process/IMajorSubsystem.h"

#include <QMap>
#include <QString>

namespace Namespaces {

// The process-wide namespace factory: holds one display format per name space
// ("Run #%1") and clears the number tables when a document is closed. The
// application may install a derived factory that knows its own name spaces.
class ZNamespaceFactory : public INamespaceFactory, public IMajorSubsystem
{
public:
    ZNamespaceFactory() = default;
    ZNamespaceFactory(const ZNamespaceFactory&) = delete;
    ZNamespaceFactory& operator=(const ZNamespaceFactory&) = delete;
    ~ZNamespaceFactory() override = default;

    // The installed factory; a base factory is installed on first use when none is.
    static ZNamespaceFactory* Instance();
    // True while a factory is installed (Instance has not yet made one otherwise).
    static bool IsInstalled();
    // Installs a factory (ownership passes); the one installed so far is deleted.
    static void Install(ZNamespaceFactory* factory);
    // Deletes the installed factory, if any.
    static void Uninstall();

    void StartSubsystem() override {}
    void StopSubsystem() override;
    void ShutdownSubsystem() override {}

    QString GetNullName(const QString& nameSpace) const override;
    QString GetName(const ZNumberedObjectID& id) const override;
    QString GetUnknownName(const QString& nameSpace) const override;
    QString GetAnyName(const QString& nameSpace) const override;

    // Sets the display format of a name space; %1 stands for the number.
    void SetNameFormat(const QString& nameSpace, const QString& format);

private:
    QMap<QString, QString> m_formats;
};

} // namespace Namespaces
