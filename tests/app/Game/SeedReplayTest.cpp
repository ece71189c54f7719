// The seeds of the default document's fuzz target, replayed through the
// controller's reading: each reads without a crash into profiles whose axes
// are finite ranges.
#include "Game/KNController.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

TEST(DefaultDocumentSeeds, EverySeedReadsIntoDrawableProfiles)
{
    // The seed directory is compiled in as a macro. A wrong path gives an empty list, not an
    // error, so the count check below stops the test before it can pass on nothing.
    const QDir seeds(QStringLiteral(KINETRA_GAME_SEEDS_DIR));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 3);
    int sets = 0;
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QDomDocument document;
        // A seed that does not parse as XML is skipped, not failed; the count of sets at the end
        // proves that some did parse.
        if (!document.setContent(file.readAll()))
            continue;
        KNController controller;
        controller.ReadGameConfiguration(document.documentElement());
        for (const KNProfileSet& set : controller.GetProfileSets()) {
            ++sets;
            // The two iterators of the insert come from separate calls, so GetVelocityProfiles
            // must return a reference to one vector.
            std::vector<KNProfile> profiles = set.GetPositionProfiles();
            profiles.insert(profiles.end(), set.GetVelocityProfiles().begin(),
                            set.GetVelocityProfiles().end());
            for (const KNProfile& profile : profiles) {
                // The strict comparison also refuses a range of no width, and isfinite refuses
                // limits such as minus to plus infinity, which are in order.
                EXPECT_TRUE(std::isfinite(profile.scaleXMin) && std::isfinite(profile.scaleXMax) &&
                            profile.scaleXMin < profile.scaleXMax)
                    << name.toStdString();
                EXPECT_TRUE(std::isfinite(profile.scaleYMin) && std::isfinite(profile.scaleYMax) &&
                            profile.scaleYMin < profile.scaleYMax)
                    << name.toStdString();
            }
        }
    }
    EXPECT_GT(sets, 0) << "at least one seed holds a profile set";
}
