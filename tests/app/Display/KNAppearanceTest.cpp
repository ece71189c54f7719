/*
 * Checks the appearance object that supplies the game's colours, fonts and display scale. A
 * KNAppearance registers itself as the global IGUIAppearance while it lives, so the tests keep it
 * in narrow scopes. Its values also depend on process-wide state, the application's displayScale
 * property and the locale singleton, which the tests set and then put back.
 */
#include "Display/KNAppearance.h"

#include "Foundation/Settings/ZLocaleSettings.h"
#include "fakes/ScopedResourceFolder.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(KNAppearanceTest, FontScaleFollowsTheLanguage)
{
    struct Case
    {
        const char* language;
        double scale;
    };
    // The empty and one-letter codes check that a string too short to be a language code falls
    // back to 1.0.
    const Case cases[] = {{"arx", 1.2}, {"chx", 1.2}, {"chz", 1.2}, {"tha", 1.2}, {"jpn", 1.2},
                          {"enu", 1.0}, {"deu", 1.0}, {"", 1.0},    {"a", 1.0}};
    for (const Case& c : cases)
        EXPECT_EQ(KNAppearance::FontScaleForLanguage(QString::fromLatin1(c.language)), c.scale) << c.language;
}

TEST(KNAppearanceTest, RegistersItselfWithTheScreenColours)
{
    // Holds only if no earlier test left an appearance alive. The same check after the block shows
    // that the destructor unregisters it.
    EXPECT_EQ(IGUIAppearance::Instance(), nullptr);
    {
        KNAppearance appearance;
        EXPECT_EQ(IGUIAppearance::Instance(), &appearance);
        EXPECT_EQ(appearance.GetBackgroundBrush(), QBrush(Qt::white));
        EXPECT_EQ(appearance.GetBrushB().color(), QColor(QStringLiteral("#447fc1")));
        EXPECT_EQ(appearance.GetBrushB().style(), Qt::SolidPattern);
        EXPECT_EQ(appearance.GetPenB().color(), QColor(Qt::transparent));
        EXPECT_EQ(appearance.GetPen1().style(), Qt::NoPen);
        EXPECT_EQ(appearance.GetBrush3().style(), Qt::NoBrush);
        EXPECT_FALSE(appearance.IsUsingLegacyFonts());
        EXPECT_EQ(appearance.GetReservedValue(), 0);
        // The program's display scale stays 1 here: no high-DPI look.
        EXPECT_EQ(appearance.GetScaleFactor(), 1);
        EXPECT_FALSE(appearance.IsHighDpi());
        const QFont game = appearance.GetDisplayFont();
        EXPECT_EQ(game.family(), QStringLiteral("Arial"));
        // The conversion to int truncates: 14 * 1.2 = 16.8 becomes 16.
        EXPECT_EQ(game.pointSize(), int(14 * appearance.GetFontScaleFactor()));
    }
    EXPECT_EQ(IGUIAppearance::Instance(), nullptr);
}

TEST(KNAppearanceTest, DisplayScaleOfTwoSelectsHighDpi)
{
    KNAppearance appearance;
    // Set after construction, which shows that the scale is read when asked for and not fixed by
    // the constructor.
    qApp->setProperty("displayScale", 2);
    EXPECT_EQ(appearance.GetScaleFactor(), 2);
    EXPECT_TRUE(appearance.IsHighDpi());
    // An invalid QVariant removes the dynamic property, so the scale returns to 1 here and for the
    // tests that follow.
    qApp->setProperty("displayScale", QVariant());
    EXPECT_EQ(appearance.GetScaleFactor(), 1);
}

TEST(KNAppearanceTest, PrinterFriendlySwitchesTheColourSetAndSaysSo)
{
    KNAppearance appearance;
    QSignalSpy changed(&appearance, &IGUIAppearance::UpdateColorAppearance);
    appearance.SetPrinterFriendly(true);
    EXPECT_EQ(appearance.GetBrushB().color(), QColor(Qt::white));
    EXPECT_EQ(appearance.GetPenB().color(), QColor(Qt::black));
    EXPECT_EQ(appearance.GetBackgroundBrush(), QBrush(Qt::white));
    appearance.SetPrinterFriendly(true); // also when nothing changes
    appearance.SetPrinterFriendly(false);
    EXPECT_EQ(appearance.GetBrushB().color(), QColor(0x44, 0x7f, 0xc1));
    EXPECT_EQ(appearance.GetPenB().color(), QColor(Qt::transparent));
    // Three calls give three signals, although the second changed nothing. Each signal carries the
    // requested state: true, true, false.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(changed.at(1).at(0).toBool());
    EXPECT_FALSE(changed.at(2).at(0).toBool());
}

TEST(KNAppearanceTest, ArabicUserInterfaceScalesTheGameFont)
{
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    {
        // The fixture folder is needed just while the languages load, so its scope ends before the
        // appearance is built.
        ScopedResourceFolder resources(ScopedResourceFolder::Fixtures());
        locale.LoadAvailableLanguages(QStringLiteral("arx"), false);
    }
    ASSERT_EQ(locale.GetLanguageAbbreviation(), QStringLiteral("arx"));
    {
        KNAppearance appearance;
        EXPECT_EQ(appearance.GetFontScaleFactor(), 1.2);
        EXPECT_EQ(appearance.GetDisplayFont().pointSize(), 16);
    }
    // The locale is a singleton that outlives the test, so English is selected again before the
    // default scale is checked.
    ASSERT_TRUE(locale.SelectLanguageByAbbreviation(QStringLiteral("enu")));
    KNAppearance appearance;
    EXPECT_EQ(appearance.GetFontScaleFactor(), 1.0);
    EXPECT_EQ(appearance.GetDisplayFont().pointSize(), 14);
}
