// Entry point of the test executables that lay out, paint or show widgets: a
// widget application object in test mode, on the offscreen platform unless
// the environment chooses another, so fonts and painting work without a
// display and settings never touch the real user's files.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Norva Vozadivovo"));
    QCoreApplication::setApplicationName(QStringLiteral("KinetraTests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
