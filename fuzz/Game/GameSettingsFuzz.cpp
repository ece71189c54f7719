// Reads arbitrary bytes as the user's settings file and, the same bytes, as
// the system's "Products.ini", the way the game reads them: the high-score
// table of every profile the file names (and of one it does not) and the two
// products the share menu hands a game to. Checks: no crash; a table holds at
// most its read limit of entries, each with a finite score, highest first,
// and a score above them all added to it leaves at most ten, that one first;
// a product found has a program path. The readers are pure Qt and Foundation:
// they are built into the target alone.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNHighScoreTable.h"
#include "Game/KNProductLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString kGameSettingsOrganisation = QStringLiteral("FuzzOrganisation");

// The folder the user settings files go to, set up once.
QString GameSettingsFolder()
{
    static int argc = 1;
    static char name[] = "GameSettingsFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;
    static const bool ready = [] {
        QCoreApplication::setOrganizationName(kGameSettingsOrganisation);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        return QDir(folder.path()).mkdir(kGameSettingsOrganisation);
    }();
    Check(ready);
    return folder.path() + QLatin1Char('/') + kGameSettingsOrganisation + QLatin1Char('/');
}

void CheckTable(const QVector<KNHighScoreTable::Entry>& entries)
{
    Check(entries.size() <= KNHighScoreTable::kMaxReadEntries);
    for (int i = 0; i < entries.size(); ++i) {
        Check(std::isfinite(entries[i].score));
        Check(i == 0 || entries[i - 1].score >= entries[i].score);
    }
}

// Reads a table, adds a score above every stored one and reads it again.
void ExerciseTable(const QUuid& measurement, const QUuid& target)
{
    KNHighScoreTable table(measurement, target);
    const QVector<KNHighScoreTable::Entry> read = table.Read();
    CheckTable(read);
    const double best = read.isEmpty() ? 0.0 : read.first().score;
    const double score = std::isfinite(best + 1.0) ? best + 1.0 : best;
    const QUuid player(QStringLiteral("{00000000-0000-0000-0000-0000000000aa}"));
    if (!table.Add(QStringLiteral("Fuzz"), player, score, QStringLiteral("Unknown")))
        return;
    const QVector<KNHighScoreTable::Entry> again = table.Read();
    CheckTable(again);
    Check(again.size() <= KNHighScoreTable::kMaxEntries);
    Check(!again.isEmpty() && again.first().score == score);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GameSettingsFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Qt keeps parsed INI files in a cache keyed by name: each input gets its own.
    static quint64 counter = 0;
    const QString application = QStringLiteral("Game%1").arg(++counter);
    const QString path = GameSettingsFolder() + application + QStringLiteral(".ini");
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly) &&
              file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    SetSettingsApplicationName(application);

    // Every profile the file names: groups of braced ids within braced ids.
    QVector<QPair<QUuid, QUuid>> profiles;
    {
        ZSettings settings;
        for (const QString& group : settings.childGroups()) {
            const QUuid measurement(group);
            if (measurement.isNull())
                continue;
            settings.beginGroup(group);
            for (const QString& inner : settings.childGroups()) {
                const QUuid target(inner);
                if (!target.isNull() && profiles.size() < 8)
                    profiles.append({measurement, target});
            }
            settings.endGroup();
        }
    }
    profiles.append({QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}")),
                     QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000002}"))});
    for (const auto& profile : profiles)
        ExerciseTable(profile.first, profile.second);

    const KNProductLocator products(path);
    QString program;
    if (products.FindOrreryProgram(program))
        Check(!program.isEmpty());
    program.clear();
    if (products.FindEmberpadProgram(program))
        Check(!program.isEmpty());
    KNProductLocator::Version version;
    ZSettings settings;
    KNProductLocator::ParseVersion(settings.value(QStringLiteral("Orrery/Version")).toString(), version);

    QFile::remove(path);
    return 0;
}
