#pragma once

// Inputs of the document fuzz targets: the text of a document followed by the
// parts of its unpacked staging folder, so one input can carry an XML element,
// the sample or picture files it names, and a folder layout with symbolic links:
//
//     <DataSet ...> ... </DataSet>
//     %%file data/ABCD.tmp
//     <the file's bytes>
//     %%file images/JournalSnapshot0.png
//     <the file's bytes>
//     %%link videos -> outside
//     %%link data/EFGH.tmp -> outside/sample.tmp
//
// A part starts at "\n%%file " or "\n%%link ", its header runs to the next line
// feed and a file's bytes to the next part or the end. Files are written only
// under names "data/<name>", "images/<name>" or "videos/<name>". A link is made
// in place of a staging subfolder ("data", "images", "videos") or of a file of
// one, pointing at "outside[/<name>]" (a folder beside the staging folder that
// holds canary files, see ScratchStaging), "staging/<subfolder>[/<name>]" or
// "missing" (nothing); every target lies inside the fuzzer's own scratch
// folder, so whatever a loader does through a link stays there, and the canary
// check says whether it went outside the staging folder.

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/DirectoryRemoval.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace FuzzSupport {

inline const QByteArray& FilePartMarker()
{
    static const QByteArray marker("\n%%file ");
    return marker;
}

inline const QByteArray& LinkPartMarker()
{
    static const QByteArray marker("\n%%link ");
    return marker;
}

// Where the next part starts at or after `from`; -1 when none does.
inline int NextPart(const QByteArray& all, int from)
{
    const int file = all.indexOf(FilePartMarker(), from);
    const int link = all.indexOf(LinkPartMarker(), from);
    if (file < 0 || link < 0)
        return file < 0 ? link : file;
    return std::min(file, link);
}

struct StagedInput
{
    QByteArray document;
    std::vector<std::pair<QString, QByteArray>> files;
    // Link name and target, as described above.
    std::vector<std::pair<QString, QString>> links;
};

inline bool IsSubfolderName(const QString& name)
{
    return name == QLatin1String("data") || name == QLatin1String("images") ||
           name == QLatin1String("videos");
}

inline bool IsPlainComponent(const QString& name)
{
    return !name.isEmpty() && name.size() <= 200 && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QChar(0));
}

inline bool IsStageableName(const QString& name)
{
    const int slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    return IsSubfolderName(name.left(slash)) && IsPlainComponent(name.mid(slash + 1));
}

inline bool IsLinkName(const QString& name)
{
    return IsSubfolderName(name) || IsStageableName(name);
}

// "outside", "outside/<name>", "staging/<subfolder>", "staging/<subfolder>/<name>" or "missing".
inline bool IsLinkTarget(const QString& target)
{
    const QStringList parts = target.split(QLatin1Char('/'));
    if (parts.at(0) == QLatin1String("missing"))
        return parts.size() == 1;
    if (parts.at(0) == QLatin1String("outside"))
        return parts.size() == 1 || (parts.size() == 2 && IsPlainComponent(parts.at(1)));
    if (parts.at(0) == QLatin1String("staging"))
        return (parts.size() == 2 || parts.size() == 3) && IsSubfolderName(parts.at(1)) &&
               (parts.size() == 2 || IsPlainComponent(parts.at(2)));
    return false;
}

inline StagedInput SplitStagedInput(const uint8_t* data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), int(size));
    StagedInput input;
    int at = NextPart(all, 0);
    input.document = at < 0 ? all : all.left(at);
    while (at >= 0) {
        const bool isLink = all.mid(at, LinkPartMarker().size()) == LinkPartMarker();
        const int headerStart = at + FilePartMarker().size();
        const int next = NextPart(all, headerStart);
        const int end = next < 0 ? all.size() : next;
        int lineEnd = all.indexOf('\n', headerStart);
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = isLink ? end : -1;
        if (lineEnd >= 0) {
            const QString header = QString::fromUtf8(all.mid(headerStart, lineEnd - headerStart)).trimmed();
            if (isLink) {
                const int arrow = header.indexOf(QLatin1String(" -> "));
                const QString name = header.left(arrow).trimmed();
                const QString target = header.mid(arrow + 4).trimmed();
                if (arrow > 0 && IsLinkName(name) && IsLinkTarget(target))
                    input.links.emplace_back(name, target);
            } else if (IsStageableName(header)) {
                input.files.emplace_back(header, all.mid(lineEnd + 1, end - lineEnd - 1));
            }
        }
        at = next;
    }
    return input;
}

// The process's QCoreApplication, made on first use.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    (void)app;
}

// The canaries: files outside the staging folder that no loader may read,
// write or delete. A sample file of kCanaryValue records, a 3 x 5 PNG picture
// of kCanaryColour (0xAARRGGBB) and a video file.
constexpr double kCanaryValue = -7.0123456789e77;
constexpr unsigned int kCanaryColour = 0xFF123456u;

inline const std::vector<std::pair<QString, QByteArray>>& CanaryFiles()
{
    static const std::vector<std::pair<QString, QByteArray>> files = [] {
        QByteArray samples(100 * ZDataValue::RecordSize, '\0');
        for (int i = 0; i < 100; ++i)
            ZDataValue::WriteRecord(samples.data() + i * ZDataValue::RecordSize, kCanaryValue,
                                    ZDataValue::Real);
        static const char png[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00"
            "\x00\x05\x08\x02\x00\x00\x00\x0f\x13\xc1\xf5\x00\x00\x00\x10\x49\x44\x41\x54\x78\xda\x63"
            "\x10\x32\x09\x83\x20\x06\x22\x59\x00\xe0\xba\x09\x25\x78\xce\xe8\xc1\x00\x00\x00\x00\x49"
            "\x45\x4e\x44\xae\x42\x60\x82";
        return std::vector<std::pair<QString, QByteArray>>{
            {QStringLiteral("sample.tmp"), samples},
            {QStringLiteral("JournalSnapshot0.png"), QByteArray(png, int(sizeof png - 1))},
            {QStringLiteral("clip"), QByteArray("a canary video")},
        };
    }();
    return files;
}

inline bool IsCanaryValue(double value)
{
    return value == kCanaryValue;
}

// A scratch folder with the staging folder ("staging", set as the experiment
// staging folder for the whole run) and the canary folder ("outside") beside
// it. Refill empties the staging folder, renews the canaries, and lays out the
// input's files and links.
class ScratchStaging
{
public:
    ScratchStaging()
    {
        QDir(m_root.path()).mkdir(QStringLiteral("staging"));
        QDir(m_root.path()).mkdir(QStringLiteral("outside"));
        SetExperimentStagingPath(QDir(Path()));
        CreateStagingSubfolders();
        WriteCanaries();
        Instance() = this;
    }
    ~ScratchStaging()
    {
        if (Instance() == this)
            Instance() = nullptr;
    }
    ScratchStaging(const ScratchStaging&) = delete;
    ScratchStaging& operator=(const ScratchStaging&) = delete;

    QString Path() const { return m_root.path() + QStringLiteral("/staging"); }
    QString OutsidePath() const { return m_root.path() + QStringLiteral("/outside"); }

    void Refill(const StagedInput& input) const
    {
        // Links are removed as links, never followed.
        RemoveDirectoryRecursively(Path());
        WriteCanaries();
        for (const char* folder : {"data", "images", "videos"})
            QDir(Path()).mkdir(QLatin1String(folder));
        for (const auto& file : input.files) {
            QFile out(Path() + QLatin1Char('/') + file.first);
            if (out.open(QIODevice::WriteOnly))
                out.write(file.second);
        }
        for (const auto& link : input.links) {
            // A link inside a subfolder that an earlier part made a link would
            // land outside the staging folder.
            const int slash = link.first.indexOf(QLatin1Char('/'));
            if (slash > 0 && QFileInfo(Path() + QLatin1Char('/') + link.first.left(slash)).isSymLink())
                continue;
            const QString name = Path() + QLatin1Char('/') + link.first;
            const QFileInfo existing(name);
            if (existing.isDir() && !existing.isSymLink())
                QDir(name).removeRecursively();
            else if (existing.exists() || existing.isSymLink())
                QFile::remove(name);
            QFile::link(m_root.path() + QLatin1Char('/') + link.second, name);
        }
    }

    // The files of the staging subfolders as they are now, as an input's files.
    StagedInput Capture() const
    {
        StagedInput captured;
        for (const char* folder : {"data", "images", "videos"}) {
            const QString path = Path() + QLatin1Char('/') + QLatin1String(folder);
            if (QFileInfo(path).isSymLink())
                continue;
            for (const QFileInfo& entry :
                 QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                QFile file(entry.filePath());
                if (!entry.isSymLink() && file.open(QIODevice::ReadOnly))
                    captured.files.emplace_back(QLatin1String(folder) + QLatin1Char('/') + entry.fileName(),
                                                file.readAll());
            }
        }
        return captured;
    }

    // Aborts unless the scratch folder holds exactly the staging folder and the
    // canary folder, and the canary folder exactly its canaries, unchanged.
    void CheckOutsideUntouched() const
    {
        const auto entries = [](const QString& path) {
            return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
        };
        if (entries(m_root.path()) != QStringList{QStringLiteral("outside"), QStringLiteral("staging")})
            std::abort();
        QStringList expected;
        for (const auto& canary : CanaryFiles())
            expected.append(canary.first);
        expected.sort();
        if (entries(OutsidePath()) != expected)
            std::abort();
        for (const auto& canary : CanaryFiles()) {
            QFile file(OutsidePath() + QLatin1Char('/') + canary.first);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != canary.second)
                std::abort();
        }
    }

    // The scratch staging of the process, once made.
    static ScratchStaging*& Instance()
    {
        static ScratchStaging* instance = nullptr;
        return instance;
    }

private:
    void WriteCanaries() const
    {
        RemoveDirectoryRecursively(OutsidePath());
        for (const auto& canary : CanaryFiles()) {
            QFile out(OutsidePath() + QLatin1Char('/') + canary.first);
            if (out.open(QIODevice::WriteOnly))
                out.write(canary.second);
        }
    }

    QTemporaryDir m_root;
};

// Declared first in a fuzz target's body, so that it goes last: after every
// loaded object has gone (and deleted what it deletes), the canaries are checked.
struct OutsideCheck
{
    OutsideCheck() = default;
    OutsideCheck(const OutsideCheck&) = delete;
    OutsideCheck& operator=(const OutsideCheck&) = delete;
    ~OutsideCheck()
    {
        if (ScratchStaging* staging = ScratchStaging::Instance())
            staging->CheckOutsideUntouched();
    }
};

inline ScratchStaging& ProcessStaging()
{
    EnsureApplication();
    static ScratchStaging staging;
    return staging;
}

// Stages the input's files and links in the process's scratch staging folder
// (ProcessStaging) and parses its document text; false when the text is not
// XML. The split input is handed back when asked for.
inline bool StageAndParse(const uint8_t* data, size_t size, QDomDocument& document,
                          StagedInput* split = nullptr)
{
    ScratchStaging& staging = ProcessStaging();
    const StagedInput input = SplitStagedInput(data, size);
    staging.Refill(input);
    if (split)
        *split = input;
    return document.setContent(input.document);
}

} // namespace FuzzSupport
