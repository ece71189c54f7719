// Opens an unpacked document as the document layer would: arbitrary document
// text over a staging folder that the input lays out, files and symbolic links
// to a folder outside it included (see support/StagedInput.h). The document's
// children load as what they name: "DataRepository" into a repository whose
// sources keep real data sets (support/StandInSources.h), "DataSet" into data
// sets, "FileSet" into the file sets of a video source and "SnapshotManager"
// into the journal's snapshots. Each is then used (samples read and appended
// past the room the files gave, a snapshot added, snapshots removed) and let
// go, which deletes what it deletes. Checks: no crash; nothing outside the
// staging folder is read (no canary sample or picture comes back), written or
// deleted (the canary folder is as it was); every picture a snapshot reads lies
// inside the staging "images" folder; every run reads back its samples after
// it grew and after the others were used (no run lost its files to another
// or shares one with it).
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/FileSets/ZFileSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataValue.h"
#include "Snapshots/ZSnapshot.h"
#include "Snapshots/ZSnapshotManager.h"
#include "fakes/FakeVideoDataSource.h"
#include "support/StagedInput.h"
#include "support/StandInSources.h"
#include "support/XmlMutator.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

constexpr int32_t kRunGroup = 1;

// The samples of a data set, bit for bit. Read one by one: a block read across
// an empty segment (which a refused store leaves) is a fault of its own.
QByteArray Samples(const ZDataSet& dataSet)
{
    QByteArray bytes;
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue value;
        dataSet.GetFullDataAtIndex(i, value);
        char record[ZDataValue::RecordSize];
        value.WriteRecord(record);
        bytes.append(record, int(sizeof record));
    }
    return bytes;
}

// A run used as a document's editor would use it, with what it read last.
struct UsedRun
{
    const ZDataSet* run;
    QByteArray samples;
};

// Reads every sample, then appends as many again as the data set holds (at
// least one; values of its own, by the tag), which grows its stores past the
// room their files gave: the samples it had read back the same afterwards.
UsedRun UseRun(ZDataSet& dataSet, size_t tag)
{
    FuzzSupport::CheckNoCanaryIn(dataSet);
    const QByteArray before = Samples(dataSet);
    const uint32_t count = std::min<uint32_t>(dataSet.GetFullDataCount(), 5000);
    for (uint32_t i = 0; i <= count; ++i)
        dataSet.AppendPair(ZDataValue(1.0e6 + i), ZDataValue(double(tag) * 1.0e4 + i), true);
    FuzzSupport::CheckNoCanaryIn(dataSet);
    const QByteArray after = Samples(dataSet);
    if (!after.startsWith(before))
        std::abort();
    return UsedRun{&dataSet, after};
}

bool IsCanaryPicture(const QImage& image)
{
    return image.width() == 3 && image.height() == 5 && image.pixel(1, 2) == FuzzSupport::kCanaryColour;
}

// Aborts unless the picture file lies directly inside the staging "images"
// folder, reached through no link.
void CheckInsideImages(const QString& path, const FuzzSupport::ScratchStaging& staging)
{
    const QString images = QFileInfo(staging.Path()).canonicalFilePath() + QStringLiteral("/images");
    const QFileInfo file(path);
    if (file.isSymLink() || QFileInfo(file.absolutePath()).canonicalFilePath() != images)
        std::abort();
}

void UseSnapshots(ZSnapshotManager& manager, const FuzzSupport::ScratchStaging& staging)
{
    for (int i = 0; i < manager.GetSnapshotCount(); ++i) {
        const ZSnapshot* snapshot = manager.GetSnapshot(i);
        if (IsCanaryPicture(snapshot->GetImage()))
            std::abort();
        if (!snapshot->GetImage().isNull())
            CheckInsideImages(snapshot->GetFileName(), staging);
    }
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00u);
    manager.AddSnapshot(picture, QStringLiteral("added"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    while (manager.GetSnapshotCount() > 0)
        manager.RemoveSnapshot(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZDataRepository& repository = FuzzSupport::StandInRepository();
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    const FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    {
        // Runs keep their samples while the others are used: no two share a file.
        std::vector<UsedRun> used;
        FakeVideoDataSource video;
        std::vector<std::unique_ptr<ZFileSet>> fileSets;
        std::vector<std::unique_ptr<ZDataSet>> dataSets;
        ZSnapshotManager snapshots;
        bool repositoryLoaded = false;
        for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString name = child.tagName();
            if (name == QLatin1String("DataRepository")) {
                // One repository per document: a second load would replace the runs in use.
                if (repositoryLoaded)
                    continue;
                repositoryLoaded = true;
                repository.Load(child);
                for (int i = 0; i < repository.GetSourceCount(); ++i) {
                    if (auto* source = dynamic_cast<FuzzSupport::AnySource*>(repository.GetSourceAt(i))) {
                        for (const auto& run : source->Runs())
                            used.push_back(UseRun(*run, used.size()));
                    }
                }
            } else if (name == QLatin1String("DataSet")) {
                auto dataSet = std::make_unique<ZDataSet>(nullptr);
                dataSet->Load(child);
                dataSet->LoadTransactions(child);
                used.push_back(UseRun(*dataSet, used.size()));
                dataSets.push_back(std::move(dataSet));
            } else if (name == QLatin1String("FileSet")) {
                auto fileSet = std::make_unique<ZFileSet>(QUuid(), 0, kRunGroup, false, &video);
                fileSet->Load(child);
                fileSets.push_back(std::move(fileSet));
            } else if (name == QLatin1String("SnapshotManager")) {
                snapshots.Load(child);
            }
        }
        UseSnapshots(snapshots, staging);
        for (const UsedRun& run : used) {
            if (Samples(*run.run) != run.samples)
                std::abort();
        }
        repository.ResetForNewExperiment();
    }
    staging.CheckOutsideUntouched();
    return 0;
}
