/*
 * Checks that derivative settings survive a round trip through an XML element and that loading
 * copes with absent, empty and malformed attributes. Saving adds a child element to the owner it
 * is given, and loading searches the same owner for that child.
 */
#include "Foundation/Numerics/ZDerivativeSettings.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

QDomElement Parse(QDomDocument& doc, const QString& xml)
{
    EXPECT_TRUE(doc.setContent(xml));
    return doc.documentElement();
}

TEST(ZDerivativeSettings, SavesTheDerivativeElementAndLoadsItBack)
{
    ZDerivativeSettings settings;
    settings.SetAlgorithm(3);
    settings.SetSpan(9);
    settings.SetAdaptive(true);
    QDomDocument doc;
    QDomElement owner = doc.createElement(QStringLiteral("ZuzerSettings"));
    doc.appendChild(owner);
    // An unrelated child is placed first, so the test shows that saving appends and that loading
    // finds its element by name.
    owner.appendChild(doc.createElement(QStringLiteral("Other")));
    settings.Save(owner);

    const QDomElement saved = owner.lastChildElement();
    EXPECT_EQ(saved.tagName(), QStringLiteral("Derivative"));
    EXPECT_EQ(saved.attribute("Algorithm"), QStringLiteral("3"));
    EXPECT_EQ(saved.attribute("Span"), QStringLiteral("9"));
    EXPECT_EQ(saved.attribute("IsAdaptive"), QStringLiteral("TRUE"));

    ZDerivativeSettings loaded;
    loaded.Load(owner);
    EXPECT_EQ(loaded.GetAlgorithm(), 3);
    EXPECT_EQ(loaded.GetSpan(), 9);
    EXPECT_TRUE(loaded.IsAdaptive());
}

TEST(ZDerivativeSettings, LoadFillsAbsentValuesAsDocumented)
{
    // An absent span becomes 5, while an unreadable one such as 'x7' becomes 0. An empty flag
    // counts as true, and when the element occurs twice the first one wins.
    struct Case
    {
        QString xml;
        int algorithm, span;
        bool adaptive;
    } cases[] = {
        {"<S/>", 2, 11, true}, // no element: unchanged
        {"<S><Derivative/></S>", 0, 5, true},
        {"<S><Derivative Algorithm='4' Span='x7' IsAdaptive='FALSE'/></S>", 4, 0, false},
        {"<S><Derivative Algorithm='' Span='13' IsAdaptive=''/></S>", 0, 13, true},
        {"<S><Other Algorithm='1'/><Derivative Algorithm='1' Span='3' IsAdaptive='1'/>"
         "<Derivative Algorithm='2'/></S>",
         1, 3, true},
    };
    for (const Case& c : cases) {
        ZDerivativeSettings settings;
        // Algorithm 2 and span 11 differ from the fallback values 0 and 5, so an untouched object
        // can be told from one filled with fallbacks.
        settings.SetAlgorithm(2);
        settings.SetSpan(11);
        settings.SetAdaptive(true);
        QDomDocument doc;
        settings.Load(Parse(doc, c.xml));
        EXPECT_EQ(settings.GetAlgorithm(), c.algorithm) << c.xml.toStdString();
        EXPECT_EQ(settings.GetSpan(), c.span) << c.xml.toStdString();
        EXPECT_EQ(settings.IsAdaptive(), c.adaptive) << c.xml.toStdString();
    }
}

} // namespace
