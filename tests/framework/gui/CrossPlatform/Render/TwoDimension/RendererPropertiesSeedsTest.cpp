// The seeds of the property loader's fuzz target, replayed in the ordinary
// test build: each loads into a property set whose opacities stay in range,
// whose offsets stay finite and whose saved text reads back the same.
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString SavedText(const ZDataRenderBasicProperties& properties)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Renderer"));
    document.appendChild(root);
    properties.Save(root);
    return document.toString();
}

} // namespace

TEST(RendererPropertiesSeedsTest, EverySeedLoadsIntoABoundedSetThatSavesStably)
{
    const QDir folder(QStringLiteral(KINETRA_RENDERER_SEEDS_DIR));
    const QStringList seeds = folder.entryList(QDir::Files);
    ASSERT_GE(seeds.size(), 5);
    for (const QString& name : seeds) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(file.readAll()));

        ZDataRenderBasicProperties properties;
        properties.Load(document.documentElement());
        EXPECT_GE(properties.masterOpacity, 1.0);
        EXPECT_LE(properties.masterOpacity, 255.0);
        EXPECT_GE(properties.statisticsOpacity, 0.05);
        EXPECT_LE(properties.statisticsOpacity, 1.0);
        EXPECT_TRUE(std::isfinite(properties.independentOffset));
        EXPECT_TRUE(std::isfinite(properties.dependentOffset));
        EXPECT_TRUE(properties.baseColor.isValid());

        const QString first = SavedText(properties);
        QDomDocument again;
        ASSERT_TRUE(again.setContent(first));
        ZDataRenderBasicProperties reloaded;
        reloaded.Load(again.documentElement());
        EXPECT_EQ(SavedText(reloaded), first);
    }
}
