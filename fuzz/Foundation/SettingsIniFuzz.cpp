// Reads arbitrary bytes as the user's INI settings file and as the common
// resource file, the way the program reads them, and checks what it relies on:
// no crash, every key readable, a value written through the settings store
// read back unchanged by the next store, and a common resource path refused
// past its length limit.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Platform/ZCommonResourceRegistry.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kOrganisation = QStringLiteral("FuzzOrganisation");

QString SettingsFolder()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The program reads its settings with a GUI application running: a value
    // stored as a serialised pixmap or bitmap is then read like any other.
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    static QGuiApplication app(argc, argv);
    static QTemporaryDir folder;
    static const bool ready = [] {
        QCoreApplication::setOrganizationName(kOrganisation);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        return QDir(folder.path()).mkdir(kOrganisation);
    }();
    (void)ready;
    return folder.path() + QLatin1Char('/') + kOrganisation + QLatin1Char('/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Qt keeps parsed INI files in a cache keyed by name: each input gets its own.
    static quint64 counter = 0;
    const QString application = QStringLiteral("Fuzz%1").arg(++counter);
    const QString path = SettingsFolder() + application + QStringLiteral(".ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    SetSettingsApplicationName(application);
    {
        ZSettings settings;
        if (settings.fileName() != path)
            std::abort();
        for (const QString& key : settings.allKeys())
            settings.value(key).toString();
        for (const QString& group : settings.childGroups()) {
            settings.beginGroup(group);
            settings.childKeys();
            settings.endGroup();
        }
        settings.setValue(QStringLiteral("Language"), QStringLiteral("dex"));
        settings.setValue(QStringLiteral("Recent/Count"), 3);
    }
    {
        ZSettings settings;
        if (settings.value(QStringLiteral("Language")).toString() != QStringLiteral("dex") ||
            settings.value(QStringLiteral("Recent/Count")).toInt() != 3)
            std::abort();
    }

    QString common;
    if (ZCommonResourceRegistry(path).ReadCommonResourcePath(common) &&
        (common.isEmpty() || common.size() > ZCommonResourceRegistry::kMaxPathLength))
        std::abort();
    QFile::remove(path);
    return 0;
}
