// The seeds of the axis loader's fuzz target, replayed in the ordinary test
// build: each loads into a tick model and an axis that stay usable.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZLinearScaleValues.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

// Each seed goes through two loaders, the bare tick model and a full axis. Both must come out with
// a finite, ordered range and a positive division size, whatever numbers the seed held.
TEST(AxisStateSeedsTest, EverySeedLoadsIntoAUsableModelAndAxis)
{
    const QDir folder(QStringLiteral(KINETRA_AXIS_SEEDS_DIR));
    const QStringList seeds = folder.entryList(QDir::Files);
    // A folder with no seeds would let the loop pass without testing anything, so a minimum count
    // is demanded first.
    ASSERT_GE(seeds.size(), 4);
    for (const QString& name : seeds) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(file.readAll()));
        const QDomElement root = document.documentElement();

        ZLinearScaleValues values;
        values.Load(root);
        // A seed whose vertical attribute is absent or empty gives a horizontal axis.
        ZLinearAxis axis(nullptr, nullptr, nullptr, root.attribute(QStringLiteral("vertical")).isEmpty(),
                         true);
        axis.resize(300, 300);
        axis.Load(root);
        for (const ZScaleState& s : {values.GetState(), axis.GetScaleState()}) {
            EXPECT_TRUE(std::isfinite(s.minimum) && std::isfinite(s.maximum));
            EXPECT_LT(s.minimum, s.maximum);
            EXPECT_GT(s.divisionSize, 0.0);
            EXPECT_TRUE(std::isfinite(s.divisionSize));
            EXPECT_LE(s.majorCount, 30.0);
            EXPECT_TRUE(std::isfinite(s.firstMajorValue));
        }
        QList<QLineF> major;
        QList<QLineF> minor;
        axis.ComputeTickLines(major, minor);
        // Thirty divisions have thirty-one ends, so one line more than the limit on majorCount is
        // allowed.
        EXPECT_LE(major.size(), 31);
    }
}
