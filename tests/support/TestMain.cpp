// Entry point of every test executable: a Qt application object in test mode,
// so settings and standard folders never touch the real user's files.
#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Norva Vozadivovo"));
    QCoreApplication::setApplicationName(QStringLiteral("KinetraTests"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
