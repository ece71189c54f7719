#pragma once

// Inputs of the document fuzz targets: the text of a document followed by the
// files that its staging folder holds, so one input can carry an XML element
// and the sample or picture files it names:
//
//     <DataSet ...> ... </DataSet>
//     %%file data/ABCD.tmp
//     <the file's bytes>
//     %%file images/JournalSnapshot0.png
//     <the file's bytes>
//
// A file part starts at "\n%%file ", its name runs to the next line feed and its
// bytes to the next part or the end. Only names of the form "data/<name>",
// "images/<name>" or "videos/<name>" are written, so a fuzzer never writes
// outside its own scratch staging folder.

#include "Foundation/ZApplicationPaths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace FuzzSupport {

inline const QByteArray& FilePartMarker()
{
    static const QByteArray marker("\n%%file ");
    return marker;
}

struct StagedInput
{
    QByteArray document;
    std::vector<std::pair<QString, QByteArray>> files;
};

inline bool IsStageableName(const QString& name)
{
    const int slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString folder = name.left(slash);
    const QString file = name.mid(slash + 1);
    if (folder != QLatin1String("data") && folder != QLatin1String("images") &&
        folder != QLatin1String("videos"))
        return false;
    return !file.isEmpty() && file.size() <= 200 && !file.contains(QLatin1Char('/')) &&
           !file.contains(QLatin1Char('\\')) && file != QLatin1String(".") && file != QLatin1String("..") &&
           !file.contains(QChar(0));
}

inline StagedInput SplitStagedInput(const uint8_t* data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), int(size));
    const QByteArray& marker = FilePartMarker();
    StagedInput input;
    int at = all.indexOf(marker);
    input.document = at < 0 ? all : all.left(at);
    while (at >= 0) {
        const int nameStart = at + marker.size();
        const int next = all.indexOf(marker, nameStart);
        const int end = next < 0 ? all.size() : next;
        const int lineEnd = all.indexOf('\n', nameStart);
        if (lineEnd >= 0 && lineEnd <= end) {
            const QString name = QString::fromUtf8(all.mid(nameStart, lineEnd - nameStart)).trimmed();
            if (IsStageableName(name))
                input.files.emplace_back(name, all.mid(lineEnd + 1, end - lineEnd - 1));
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

// A scratch staging folder, set as the experiment staging folder for the whole
// run. Refill empties its subfolders and writes the input's files.
class ScratchStaging
{
public:
    ScratchStaging()
    {
        SetExperimentStagingPath(QDir(m_folder.path()));
        CreateStagingSubfolders();
    }

    QString Path() const { return m_folder.path(); }

    void Refill(const StagedInput& input) const
    {
        for (const char* folder : {"data", "images", "videos"}) {
            QDir dir(m_folder.path() + QLatin1Char('/') + QLatin1String(folder));
            if (!dir.exists())
                QDir(m_folder.path()).mkdir(QLatin1String(folder));
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                dir.remove(name);
        }
        for (const auto& file : input.files) {
            QFile out(m_folder.path() + QLatin1Char('/') + file.first);
            if (out.open(QIODevice::WriteOnly))
                out.write(file.second);
        }
    }

private:
    QTemporaryDir m_folder;
};

// Stages the input's files in the process's scratch staging folder and parses
// its document text; false when the text is not XML.
inline bool StageAndParse(const uint8_t* data, size_t size, QDomDocument& document)
{
    EnsureApplication();
    static ScratchStaging staging;
    const StagedInput input = SplitStagedInput(data, size);
    staging.Refill(input);
    return document.setContent(input.document);
}

} // namespace FuzzSupport
