/*
 * Checks how a colour is written to and read from XML attributes named R, G, B and A, which sit on
 * a named child element or, without a name, on the parent itself. One test writes colours and
 * reads one back. The other feeds hand-made attributes to the reader and pins down how much of the
 * target colour a bad one leaves unchanged.
 */
#include "Plot/ColorElement.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

namespace {

QDomElement MakeRoot(QDomDocument& document)
{
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    return root;
}

} // namespace

TEST(ColorElementTest, WritesAChildOrTheParentAndReadsItBack)
{
    QDomDocument document;
    QDomElement root = MakeRoot(document);
    ASSERT_TRUE(WriteColorElement(root, QStringLiteral("Grid"), QColor(1, 2, 3, 4)));
    const QDomElement child = root.firstChildElement(QStringLiteral("Grid"));
    ASSERT_FALSE(child.isNull());
    EXPECT_EQ(child.attribute(QStringLiteral("R")), QStringLiteral("1"));
    EXPECT_EQ(child.attribute(QStringLiteral("A")), QStringLiteral("4"));
    QColor color;
    ASSERT_TRUE(ReadColorElement(root, QStringLiteral("Grid"), color));
    EXPECT_EQ(color, QColor(1, 2, 3, 4));

    // Without a child name the attributes land on the root itself, beside the Grid child written
    // above.
    ASSERT_TRUE(WriteColorElement(root, QString(), QColor(9, 8, 7)));
    EXPECT_EQ(root.attribute(QStringLiteral("B")), QStringLiteral("7"));
    // A null element offers nowhere to write, so the call has to report failure.
    EXPECT_FALSE(WriteColorElement(QDomElement(), QStringLiteral("Grid"), Qt::red));
}

TEST(ColorElementTest, ReadStopsAtTheFirstBadAttributeKeepingThoseBefore)
{
    struct Case
    {
        const char* r;
        const char* g;
        const char* b;
        const char* a;
        bool ok;
        QColor expected;
    };
    // No case writes 100 to a channel, so a 100 in a result shows a channel the reader left alone.
    const QColor start(100, 100, 100, 100);
    // The attributes count in the order R, G, B, A. With B at 300, R and G are already taken over,
    // so the result is 10, 20 and the old 100 for both B and A.
    const Case cases[] = {
        {"10", "20", "30", "40", true, QColor(10, 20, 30, 40)},
        {"abc", "20", "30", "40", false, start},
        {"10", "", "30", "40", false, QColor(10, 100, 100, 100)},
        {"10", "20", "300", "40", false, QColor(10, 20, 100, 100)},
        {"10", "20", "30", "-1", false, QColor(10, 20, 30, 100)},
    };
    for (const Case& c : cases) {
        QDomDocument document;
        QDomElement root = MakeRoot(document);
        QDomElement child = document.createElement(QStringLiteral("C"));
        child.setAttribute(QStringLiteral("R"), QString::fromLatin1(c.r));
        child.setAttribute(QStringLiteral("G"), QString::fromLatin1(c.g));
        child.setAttribute(QStringLiteral("B"), QString::fromLatin1(c.b));
        child.setAttribute(QStringLiteral("A"), QString::fromLatin1(c.a));
        root.appendChild(child);
        QColor color = start;
        EXPECT_EQ(ReadColorElement(root, QStringLiteral("C"), color), c.ok) << c.r << c.g << c.b << c.a;
        EXPECT_EQ(color, c.expected) << c.r << c.g << c.b << c.a;
    }
    QDomDocument document;
    QDomElement root = MakeRoot(document);
    QColor color = start;
    // With no such child, or no colour attributes on the root, reading fails and the colour keeps
    // its start value.
    EXPECT_FALSE(ReadColorElement(root, QStringLiteral("Missing"), color));
    EXPECT_FALSE(ReadColorElement(root, QString(), color));
    EXPECT_EQ(color, start);
}
