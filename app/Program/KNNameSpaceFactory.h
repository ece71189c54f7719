#pragma once

#include "DataStore/RunParameters/ZNamespaceFactory.h"

// The game's namespace factory: runs are named "Run #<n>" in the current
// language, and the null and unknown run carry the language's "No Run".
// Installed at start-up when no factory exists; lives to the end of the
// process. GUI thread.
class KNNameSpaceFactory : public Namespaces::ZNamespaceFactory
{
public:
    static const QString kRunNamespace;

    KNNameSpaceFactory() = default;

    // Sets the format of "Run" to text 10008 of the loaded strings.
    void StartSubsystem() override;

    // Text 10009 for "Run" in any case, else "Bad namespace type".
    QString GetNullName(const QString& nameSpace) const override;
    // Text 10009 for "Run" exactly, else "*".
    QString GetUnknownName(const QString& nameSpace) const override;
};
