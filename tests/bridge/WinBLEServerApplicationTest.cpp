#include "WinBLEServerApplication.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Platform/ICommonResourceRegistry.h"

#include "support/MessageCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// An empty path stands for nothing recorded: the read then returns false and leaves the caller's
// string as it was.
class RecordedRegistry : public ICommonResourceRegistry
{
public:
    explicit RecordedRegistry(const QString& path) : m_path(path) {}
    bool ReadCommonResourcePath(QString& path) const override
    {
        if (m_path.isEmpty())
            return false;
        path = m_path;
        return true;
    }

private:
    QString m_path;
};

// Puts the process's names and folders back after a test changed them.
struct IdentityRestore
{
    // These initialisers read the current values at construction, so the object has to exist
    // before anything is changed.
    QString organisation = QCoreApplication::organizationName();
    QString domain = QCoreApplication::organizationDomain();
    QString application = QCoreApplication::applicationName();
    QString settingsName = GetSettingsApplicationName();
    QString resources = GetResourceFolderPath();
    QString commonResources = GetCommonResourcePath();
    ~IdentityRestore()
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setOrganizationDomain(domain);
        QCoreApplication::setApplicationName(application);
        SetSettingsApplicationName(settingsName);
        SetResourcePath(QDir(resources));
        SetCommonResourcePath(commonResources);
    }
};

} // namespace

TEST(WinBLEServerApplicationTest, TakesTheMainProgramsIdentityAndFolders)
{
    IdentityRestore restore;
    struct Case
    {
        const char* recorded;
        const char* expected;
    };
    // Without a recorded path the folder is derived from the program's directory and kept
    // unnormalised, ".." included. A recorded path is taken as it stands, here with a space in it.
    for (const Case& c : {Case{"", "/opt/kinetra/bin/../CommonResources"},
                          Case{"/srv/common resources", "/srv/common resources"}}) {
        // A fresh capture for each case, so lines logged by the first cannot satisfy the checks of
        // the second.
        MessageCapture capture;
        WinBLEServerApplication::ApplyIdentity(RecordedRegistry(QString::fromUtf8(c.recorded)),
                                               QStringLiteral("/opt/kinetra/bin"));
        EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Norva Vozadivovo"));
        EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kinetra"));
        EXPECT_EQ(GetSettingsApplicationName(), QStringLiteral("Kinetra"));
        EXPECT_EQ(GetResourceFolderPath(), QStringLiteral(":/Resources"));
        EXPECT_EQ(GetCommonResourcePath(), QString::fromUtf8(c.expected));

        const QString log = capture.GetLines().join(QLatin1Char('\n'));
        // The folder of the organisation's system-scope settings.
        EXPECT_TRUE(log.contains(QStringLiteral("Common App Path ")) &&
                    log.contains(QStringLiteral("/Norva Vozadivovo\"")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Resource Path \":/Resources\""))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Common Resource Path"))) << log.toStdString();
    }
}
