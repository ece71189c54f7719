/*
 * Saves a ZAxisUsage as a child element of an XML node and reads it back, then loads from nodes
 * where that element is absent or malformed.
 */
#include "Render/PlotArea/ZAxisUsage.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

TEST(ZAxisUsage, SaveWritesIndexAndRoleAndLoadReadsThemBack)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Axis"));
    document.appendChild(root);
    QDomNode node = root;
    ZAxisUsage(nullptr, ZAxisUsage::RightDependent, 4).Save(node);

    const QDomElement saved = root.firstChildElement(QStringLiteral("ZAxisUsage"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.attribute(QStringLiteral("ZAUIndex")), QStringLiteral("4"));
    EXPECT_EQ(saved.attribute(QStringLiteral("ZAUAxisRole")), QStringLiteral("2"));

    // Load is given the parent and finds the ZAxisUsage child itself, as Save was given the parent
    // to write under.
    ZAxisUsage loaded;
    loaded.Load(root);
    EXPECT_EQ(loaded.GetRole(), 2);
    EXPECT_EQ(loaded.GetIndex(), 4);
}

TEST(ZAxisUsage, LoadWithoutElementKeepsValuesAndBadAttributesReadAsZero)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Axis"));
    ZAxisUsage usage(nullptr, ZAxisUsage::LeftDependent, 3);
    usage.Load(root);
    EXPECT_EQ(usage.GetRole(), 1);
    EXPECT_EQ(usage.GetIndex(), 3);

    // The index cannot be parsed and the role attribute is absent: both read as 0 and overwrite 3
    // and 1, whereas the absent element above changed neither.
    QDomElement bad = document.createElement(QStringLiteral("ZAxisUsage"));
    bad.setAttribute(QStringLiteral("ZAUIndex"), QStringLiteral("x7"));
    root.appendChild(bad);
    usage.Load(root);
    EXPECT_EQ(usage.GetRole(), 0);
    EXPECT_EQ(usage.GetIndex(), 0);
}

} // namespace
