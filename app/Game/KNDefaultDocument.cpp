/*
 * Reads the "main.xml" entry of a zip archive into memory, parses it and hands the children of its
 * root to the hardware, repository, calculator and experiment owners. Reading and loading share
 * the same steps: OpenArchive, then ReadEntryBytes, then ParseDocument. The load parses before it
 * extracts and extracts every entry before it applies the first element, so a failure up to that
 * point leaves the owners untouched. A std::exception thrown while the archive is read or the
 * elements are loaded is caught, logged and returned as false.
 */
#include "Game/KNDefaultDocument.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/ZFile.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>

#include <exception>

// The compiled-in resources live in a static library: registered on first
// use, before anything opens them.
static void InitGameResources()
{
    // The initializer of a function-local static runs once, so later calls cost only a check. The
    // function stands outside the namespace below because Q_INIT_RESOURCE cannot be used inside
    // one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(KinetraGame);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const QString kMainXml = QStringLiteral("main.xml");
const QString kRoot = QStringLiteral("SubSystems");
const QString kHardware = QStringLiteral("Hardware");
const QString kRepository = QStringLiteral("DataRepository");
const QString kCalculator = QStringLiteral("CalculationManager");
const QString kExperimentControl = QStringLiteral("ExperimentControl");

// The locale's keep-stored-names flag, off for the life of the guard.
class StoredNamesOff
{
public:
    // The flag is read in the initializer list, before the body switches it off; the other order
    // would save false and lose the user's setting.
    StoredNamesOff() : m_saved(ZLocaleSettings::GetInstance().GetReadStoredNames())
    {
        ZLocaleSettings::GetInstance().SetReadStoredNames(false);
    }
    // Runs on every way out of the scope, a return in a catch block included. Copying is deleted
    // because a copy would write the flag back a second time.
    ~StoredNamesOff() { ZLocaleSettings::GetInstance().SetReadStoredNames(m_saved); }
    StoredNamesOff(const StoredNamesOff&) = delete;
    StoredNamesOff& operator=(const StoredNamesOff&) = delete;

private:
    bool m_saved;
};

// The archive over the resource, opened read-only; closed by its owner.
bool OpenArchive(const QString& path, ZFile& file, CZipArchive& archive)
{
    // The path may name a compiled-in resource, which cannot be found until it is registered.
    InitGameResources();
    if (!file.Open(path, QIODevice::ReadOnly, false))
        return false;
    return archive.OpenArchiveFile(file, 1);
}

// Fills bytes only after the whole entry has been read, so a false answer leaves the caller's
// array as it was.
bool ReadEntryBytes(CZipArchive& archive, QByteArray& bytes)
{
    const ZipIndex index = archive.FindEntry(kMainXml);
    if (index == kZipNoEntry)
        return false;
    const CZipFileHeader* header = archive.GetEntryHeader(index);
    if (!header)
        return false;
    const quint64 size = header->GetUncompressedSize();
    // A size equal to the bound still passes. The bound of 64 << 20 = 67108864 also keeps the int
    // cast of the allocation below within range.
    if (size > KNDefaultDocument::kMaxMainXmlSize) {
        qWarning("The default document's main.xml declares %llu bytes; refused", size);
        return false;
    }
    if (!archive.OpenEntryForReading(index))
        return false;
    QByteArray read(int(size), Qt::Uninitialized);
    quint32 done = 0;
    // One ReadEntry call may deliver less than was asked for. With 1000 bytes declared and reads
    // of 600, 300 and 0, the loop ends with done at 900 and the entry counts as incomplete.
    while (done < size) {
        const quint32 got = archive.ReadEntry(read.data() + done, quint32(size - done));
        if (got == 0)
            break;
        done += got;
    }
    // A short entry, or one with more than it declares, is not the document.
    char extra = 0;
    // The extra byte is asked for only when the declared size was reached; getting none proves
    // that the entry ends there.
    const bool complete = done == size && archive.ReadEntry(&extra, 1) == 0;
    archive.CloseEntryForReading(!complete);
    if (!complete)
        return false;
    bytes = read;
    return true;
}

// Sets document only when the text parses and the root is "SubSystems"; otherwise the caller's
// document keeps its content.
bool ParseDocument(const QByteArray& bytes, QDomDocument& document)
{
    QString error;
    int line = 0;
    QDomDocument parsed;
    if (!parsed.setContent(bytes, &error, &line)) {
        qWarning() << "The default document's main.xml does not parse:" << error << "line" << line;
        return false;
    }
    if (parsed.documentElement().tagName() != kRoot)
        return false;
    document = parsed;
    return true;
}

} // namespace

QString KNDefaultDocument::ResourcePath()
{
    return QStringLiteral(":/Resources/Kinetra.ini");
}

bool KNDefaultDocument::ReadMainXml(const QString& archivePath, QByteArray& bytes)
{
    // The file is declared before the archive, so it is destroyed after the archive that was
    // opened over it.
    ZFile file;
    CZipArchive archive;
    bool read = false;
    try {
        if (OpenArchive(archivePath, file, archive))
            read = ReadEntryBytes(archive, bytes);
        // Reached also when the archive did not open or the entry was refused; only a complete
        // read closes normally.
        archive.CloseArchive(read ? CZipArchive::CloseNormal : CZipArchive::CloseAfterException);
    } catch (const std::exception& failure) {
        qWarning("The default document %s cannot be read: %s", qUtf8Printable(archivePath), failure.what());
        archive.CloseArchive(CZipArchive::CloseAfterException);
        read = false;
    }
    return read;
}

bool KNDefaultDocument::ReadDocument(const QString& archivePath, QDomDocument& document)
{
    QByteArray bytes;
    return ReadMainXml(archivePath, bytes) && ParseDocument(bytes, document);
}

bool KNDefaultDocument::LoadDefaultDocumentSettings(const QString& archivePath)
{
    if (!HasExperimentStagingPath()) {
        qWarning("No staging folder for the default document");
        return false;
    }
    // The document and the staging path are declared outside the try block because the loads
    // further down still need the document after the archive has been closed.
    const QString staging = GetStagingFolder(0).absolutePath();
    QDomDocument document;
    ZFile file;
    CZipArchive archive;
    bool extracted = false;
    try {
        if (OpenArchive(archivePath, file, archive)) {
            QByteArray bytes;
            // Parsing comes first, so an archive without a usable "main.xml" puts nothing into the
            // staging folder. The loop then stops at the first entry that fails to extract.
            extracted = ReadEntryBytes(archive, bytes) && ParseDocument(bytes, document);
            for (ZipIndex i = 0; extracted && i < archive.GetEntryCount(); ++i)
                extracted = archive.ExtractEntry(i, staging);
        }
        archive.CloseArchive(extracted ? CZipArchive::CloseNormal : CZipArchive::CloseAfterException);
    } catch (const std::exception& failure) {
        qWarning("The default document %s cannot be extracted: %s", qUtf8Printable(archivePath),
                 failure.what());
        archive.CloseArchive(CZipArchive::CloseAfterException);
        extracted = false;
    }
    if (!extracted)
        return false;

    // Created only once the archive part has succeeded, and alive to the end of the function, so
    // it covers all four loads.
    StoredNamesOff namesOff;
    const QDomElement root = document.documentElement();
    try {
        // A missing child comes back as a null element, and its owner is then skipped without an
        // error, as it is when the owner itself does not exist.
        const QDomElement hardware = root.firstChildElement(kHardware);
        if (Zuzer::IZuzer* zuzer = Zuzer::GetZuzer(); zuzer && !hardware.isNull())
            zuzer->LoadSettings(hardware);
        const QDomElement repositoryElement = root.firstChildElement(kRepository);
        if (ZDataRepository* repository = ZDataRepository::Instance();
            repository && !repositoryElement.isNull())
            repository->Load(repositoryElement);
        // Saved documents keep the calculator under the root; the default
        // document nests it in the repository's element.
        QDomElement calculator = root.firstChildElement(kCalculator);
        // Searching below a null repository element gives a null element again, so a document with
        // neither place simply skips the calculator.
        if (calculator.isNull())
            calculator = repositoryElement.firstChildElement(kCalculator);
        if (ZCalcManager* manager = GetCalcManager(); manager && !calculator.isNull())
            manager->Load(calculator);
        const QDomElement control = root.firstChildElement(kExperimentControl);
        if (ZExperimentControl* experiment = ZExperimentControl::GetCurrent();
            experiment && !control.isNull())
            experiment->Load(control);
    } catch (const std::exception& failure) {
        // Owners loaded before the exception keep what they were given; false here does not mean
        // that nothing changed.
        qWarning("The default document could not be applied to the end: %s", failure.what());
        return false;
    }
    return true;
}
