/*
 * Checks how KNProductLocator turns an INI list of installed products into a program path and a
 * yes or no on the version. Two tests write a list and program files through ProductList, give the
 * list's path to a locator and look at both results: the returned bool and the path argument. The
 * last test covers the step before that, how the default list is picked from the folders in
 * XDG_CONFIG_DIRS. That variable belongs to the whole process, so the test puts its old value
 * back.
 */
#include "Game/KNProductLocator.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A products list in a temporary folder, with program files.
class ProductList
{
public:
    ProductList() { EXPECT_TRUE(m_folder.isValid()); }

    QString IniPath() const { return m_folder.path() + QStringLiteral("/Products.ini"); }
    // The product's group; the program file is made unless withFile is false.
    QString Install(const QString& product, const QString& version, bool withFile = true)
    {
        // The folder name holds a space, so a path cut at a space would fail the comparison with
        // the returned program.
        const QString appFolder = m_folder.path() + QLatin1Char('/') + product + QStringLiteral(" App");
        EXPECT_TRUE(QDir().mkpath(appFolder));
        const QString program = appFolder + QLatin1Char('/') + product;
        if (withFile) {
            QFile file(program);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            // Only the file goes: its folder and list entry stay, so a case with withFile false
            // differs from a good one in that alone.
            QFile::remove(program);
        }
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.beginGroup(product);
        ini.setValue(QStringLiteral("AppPath"), appFolder);
        ini.setValue(QStringLiteral("Version"), version);
        ini.endGroup();
        ini.sync();
        return program;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST(ProductLocator, OrreryFrom111AndEmberpadFrom2AreNewEnoughAndOlderOnesStillGiveTheirPath)
{
    const struct
    {
        const char* product;
        const char* version;
        bool newEnough;
    } cases[] = {
        {"Orrery", "1.0.0", false},    {"Orrery", "1.0.9", false},  {"Orrery", "1.1.0", false},
        {"Orrery", "1.1.1", true},     {"Orrery", "1.2.0", true},   {"Orrery", "2.0.0", true},
        {"Orrery", "0.9.99", false},   {"Orrery", "1.1.1.7", true}, {"Emberpad", "1.9.9", false},
        {"Emberpad", "1.99.0", false}, {"Emberpad", "2.0.0", true}, {"Emberpad", "3.1.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product << " " << c.version);
        ProductList list;
        const QString product = QString::fromLatin1(c.product);
        const QString program = list.Install(product, QString::fromLatin1(c.version));
        KNProductLocator locator(list.IniPath());
        QString path;
        const bool found = product == QLatin1String("Orrery") ? locator.FindOrreryProgram(path)
                                                              : locator.FindEmberpadProgram(path);
        EXPECT_EQ(found, c.newEnough);
        // Checked for refused versions too: false with a path means installed but too old.
        EXPECT_EQ(path, program);
    }
}

TEST(ProductLocator, NoEntryNoProgramFileOrNoReadableVersionGivesNothing)
{
    // The first row lacks just the file; the others have it but a version that cannot be read,
    // such as two parts, a letter, 70000 or a minus sign.
    const struct
    {
        const char* version;
        bool withFile;
    } cases[] = {
        {"2.0.0", false}, {"", true}, {"2.0", true}, {"2.x.0", true}, {"2.0.70000", true}, {"-2.0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.withFile);
        ProductList list;
        list.Install(QStringLiteral("Emberpad"), QString::fromLatin1(c.version), c.withFile);
        // A leftover value shows that a failed search clears the argument.
        QString path = QStringLiteral("stale");
        EXPECT_FALSE(KNProductLocator(list.IniPath()).FindEmberpadProgram(path));
        EXPECT_TRUE(path.isEmpty());
    }
    ProductList onlyEmberpad;
    onlyEmberpad.Install(QStringLiteral("Emberpad"), QStringLiteral("2.0.0"));
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(KNProductLocator(onlyEmberpad.IniPath()).FindOrreryProgram(path));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(
        KNProductLocator(onlyEmberpad.IniPath() + QStringLiteral(".missing")).FindEmberpadProgram(path));
}

TEST(ProductLocator, TheListIsTakenFromTheFirstSystemConfigurationFolderThatHasIt)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(QDir(second.path()).mkpath(QStringLiteral("Norva dodavuzeza")));
    QFile list(second.path() + QStringLiteral("/Norva dodavuzeza/Products.ini"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    const QByteArray old = qgetenv("XDG_CONFIG_DIRS");
    // The relative entry is passed over, first holds no list, so the answer comes from second; an
    // empty file is enough.
    qputenv("XDG_CONFIG_DIRS",
            (QStringLiteral("relative:") + first.path() + QLatin1Char(':') + second.path()).toUtf8());
    EXPECT_EQ(KNProductLocator::DefaultIniPath(), list.fileName());
    qputenv("XDG_CONFIG_DIRS", first.path().toUtf8());
    EXPECT_EQ(KNProductLocator::DefaultIniPath(), QString());
    // qgetenv gives a null array for an unset variable, which must be unset again, not set to
    // empty.
    if (old.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", old);
}
