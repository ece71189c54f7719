/*
 * Loads a statistics element, saves it into another document and checks that the attributes and
 * the child element come through as they were.
 */
#include "DataStore/DataSet/ZDataStats.h"

#include <QDomDocument>
#include <gtest/gtest.h>

TEST(DataStatsTest, LoadedStatisticsAreWrittenBackUnchanged)
{
    QDomDocument source;
    ASSERT_TRUE(source.setContent(
        QStringLiteral("<Statistics Mean=\"2.5\" Count=\"4\"><Range Min=\"1\"/></Statistics>")));
    ZDataStats stats;
    EXPECT_TRUE(stats.IsEmpty());
    stats.Load(source.documentElement());
    // A QDomElement is a handle to shared data. The change would show up in the saved result if
    // the statistics held on to the source element instead of a copy.
    source.documentElement().setAttribute(QStringLiteral("Mean"), QStringLiteral("changed"));
    EXPECT_FALSE(stats.IsEmpty());

    QDomDocument target;
    QDomElement element = target.createElement(QStringLiteral("Statistics"));
    target.appendChild(element);
    stats.Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("Mean")), QStringLiteral("2.5"));
    EXPECT_EQ(element.attribute(QStringLiteral("Count")), QStringLiteral("4"));
    EXPECT_EQ(element.firstChildElement(QStringLiteral("Range")).attribute(QStringLiteral("Min")),
              QStringLiteral("1"));
}
