#include "TeskColors.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSet>
#include <QString>

#include <utility>

namespace {

KilnerColor AsColorRef(const QColor& color)
{
    return KilnerColor(color.red()) | (KilnerColor(color.green()) << 8) | (KilnerColor(color.blue()) << 16);
}

TEST(TeskColorNames, EveryNameHasItsCssKeywordValue)
{
    QSet<QString> names;
    for (int i = 0; i < TeskColors::NameCount(); ++i) {
        const TeskColors::Named& named = TeskColors::NameAt(i);
        names.insert(QString::fromLatin1(named.name).toLower());
        if (QString::fromLatin1(named.name) == "grayText") {
            EXPECT_EQ(named.color, 0x808080u);
            continue;
        }
        ASSERT_TRUE(QColor::isValidColor(named.name)) << named.name;
        EXPECT_EQ(named.color, AsColorRef(QColor(named.name))) << named.name;
    }
    // The whole keyword list: every name Qt knows except "transparent".
    for (const QString& name : QColor::colorNames()) {
        if (name != "transparent") {
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        }
    }
    EXPECT_EQ(names.size(), TeskColors::NameCount());
}

TEST(TeskColorValues, ParseColorEx)
{
    const struct
    {
        const char* text;
        KilnerColor color;
        int found;
    } cases[] = {
        {"#abc", 0xCCBBAA, 1},
        {"abc", 0xCCBBAA, 0},
        {"#000", 0x000000, 1},
        {"#fff", 0xFFFFFF, 1},
        {"#f", 0x0000FF, 1},
        {"#112233", 0x332211, 1},
        {"#1122", 0x002211, 1},
        {"#12zz56", 0x560012, 1},
        {"rgb(300,0,0)", 0x0000FF, 1},
        {"rgb(10, 20,30)", 0x1E140A, 1},
        {"rgb(100%,0%,50%)", 0x8000FF, 1},
        {"rgb(5)", 0x000005, 1},
        {"grey", 0x808080, 1},
        {"slategray", 0x908070, 1},
        {"lightgray", 0xD3D3D3, 1},
        {"LightGrey", 0xD3D3D3, 1},
        {"grayText", 0x808080, 1},
        {"  Red ", 0x0000FF, 1},
        {"transparent", 0xFFFFFF, 1},
        {"", 0xFFFFFF, 0},
        {"   ", 0xFFFFFF, 0},
        {"solid", 0x000000, 0},
    };
    for (const auto& c : cases) {
        int found = -1;
        EXPECT_EQ(TeskColors::ParseColorEx(c.text, &found), c.color) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
    EXPECT_EQ(TeskColors::ParseColor(nullptr), 0xFFFFFFu);
}

TEST(TeskColorValues, ColorToHtmlWritesRedGreenBlueAndTakesTheReadersWhiteAsWhite)
{
    const std::pair<KilnerColor, const char*> cases[] = {
        {0x0000FF, "#ff0000"}, {0xFEFEFE, "#ffffff"}, {0x000000, "#000000"},
        {0x123456, "#563412"}, {0xFFFFFF, "#ffffff"},
    };
    for (const auto& c : cases) {
        char buffer[8] = "xxxxxxx";
        EXPECT_STREQ(TeskColors::ColorToHtml(c.first, buffer), c.second) << std::hex << c.first;
        // Written back, the text gives the colour again (white stays white).
        EXPECT_EQ(TeskColors::ParseColor(buffer), c.first == 0xFEFEFE ? 0xFFFFFFu : c.first);
    }
}

} // namespace
