/*
 * Saves the running experiment by building one XML document and packing it with the files it
 * names. Save loads the template, lets BuildDocument append what the hardware, repository,
 * calculator and experiment control write about themselves, and turns the result into text before
 * the archive is opened. The same document is then searched for file names, so the packed files
 * follow from what those owners saved. Progress runs on an outer counter for the stages and an
 * inner one for the files.
 */
#include "Export/OrreryExperimentFile.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Documents/ZDocumentArchive.h"
#include "Documents/ZDocumentFileSystem.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Export/ExportArchiveWriter.h"
#include "Export/OrreryWorkspaceTemplate.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Zip/CZipException.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace {

const QString kRootName = QStringLiteral("ZenithExperiment");
const QString kMainFileName = QStringLiteral("main.xml");
const QString kVideos = QStringLiteral("videos");
constexpr int kDefaultLevel = -1;
constexpr int kStored = 0;

// QDom elements are handles to shared nodes, so whatever a caller later writes into the returned
// element lands in the document.
QDomElement AppendElement(QDomDocument& document, QDomElement& parent, const QString& name)
{
    QDomElement element = document.createElement(name);
    parent.appendChild(element);
    return element;
}

} // namespace

OrreryExperimentFile::OrreryExperimentFile(const QString& targetPath)
    : OrreryExperimentFile(targetPath, ZDocumentFileSystem::Instance())
{
}

OrreryExperimentFile::OrreryExperimentFile(const QString& targetPath, IDocumentFileSystem& files)
    : m_targetPath(targetPath), m_files(files)
{
}

bool OrreryExperimentFile::Save()
{
    if (m_targetPath.isEmpty())
        return false;
    // The four steps are the template, the document, its text and the archive.
    ProgressCounter counter{4, 0};
    ReportProgressBegin(counter);
    bool written = false;
    ProgressCounter files{0, 0};
    // Tells the exits below whether the inner counter is running, so that it is ended once if
    // begun and not at all otherwise.
    bool filesBegun = false;
    try {
        QDomDocument document;
        LoadTemplate(document);
        // A failed parse leaves a null root with an empty tag name, so this catches it as well as
        // a root of another name. BuildDocument looks the root up by name and would append to a
        // null element without the bare one made here.
        if (document.documentElement().tagName() != kRootName) {
            qWarning() << "The Orrery workspace template does not parse";
            document = QDomDocument();
            document.appendChild(document.createElement(kRootName));
        }
        ReportProgressStep(counter);
        BuildDocument(document);
        ReportProgressStep(counter);
        const QByteArray mainFile = MainFileText(document);
        ReportProgressStep(counter);

        // Declared inside the try block so that an exception destroys it, and with it the
        // uncommitted temporary file, before a handler runs.
        ExportArchiveWriter archive(m_targetPath, m_files);
        archive.Open();
        archive.AddData(kMainFileName, mainFile, kDefaultLevel);
        // Only names that stay inside a staging subfolder reach the archive.
        QStringList names;
        CollectFileNames(document.documentElement(), names);
        const QList<QPair<QString, QString>> packable = ZDocumentArchive::ResolvePackableFiles(names);
        // The extra step is for the commit: three files make a total of four, and no files still
        // make one.
        files.total = int(packable.size()) + 1;
        ReportProgressBegin(files);
        filesBegun = true;
        for (const auto& entry : packable) {
            archive.AddFile(entry.first, entry.second,
                            entry.second.contains(kVideos) ? kStored : kDefaultLevel);
            ReportProgressStep(files);
        }
        written = archive.Commit();
        ReportProgressStep(files);
        ReportProgressEnd(files);
        filesBegun = false;
        ReportProgressStep(counter);
    } catch (const CZipException& e) {
        // Archive errors become a false result and go on to the shared counter ends below, whereas
        // other exceptions are passed on.
        qWarning().noquote() << "The experiment file could not be written:" << m_targetPath << e.what();
        written = false;
    } catch (...) {
        // The rethrow bypasses the ends after the try block, so both counters are closed here, the
        // inner one first.
        if (filesBegun)
            ReportProgressEnd(files);
        ReportProgressEnd(counter);
        throw;
    }
    if (filesBegun)
        ReportProgressEnd(files);
    ReportProgressEnd(counter);
    return written;
}

void OrreryExperimentFile::LoadTemplate(QDomDocument& document)
{
    // The parse result is not returned; Save judges the outcome by the root's name.
    document.setContent(OrreryWorkspaceTemplate::Text());
}

void OrreryExperimentFile::BuildDocument(QDomDocument& document)
{
    ProgressCounter counter{6, 0};
    ReportProgressBegin(counter);
    // The document must already have this root, which Save makes sure of before calling.
    QDomElement root = document.firstChildElement(kRootName);

    QDomElement header = AppendElement(document, root, QStringLiteral("Header"));
    WriteHeader(header);
    ReportProgressStep(counter);

    QDomElement names = AppendElement(document, root, QStringLiteral("NameFactory"));
    Namespaces::SaveNamespaces(names);
    ReportProgressStep(counter);

    AppendElement(document, root, QStringLiteral("AVDeviceEnumerator"));
    ReportProgressStep(counter);

    QDomElement hardware = AppendElement(document, root, QStringLiteral("Hardware"));
    // Without a current owner the element stays in the document but empty; the repository,
    // calculator and experiment control are treated the same way.
    if (Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent())
        zuzer->SaveSettings(hardware);
    ReportProgressStep(counter);

    QDomElement repository = AppendElement(document, root, QStringLiteral("DataRepository"));
    if (ZDataRepository* store = ZDataRepository::Instance())
        store->Save(repository);
    QDomElement calculator = document.createElement(QStringLiteral("CalculationManager"));
    if (ZCalcManager* manager = GetCalcManager())
        manager->Save(calculator);
    // Appended after the repository has saved itself, so the calculator's element is the last
    // child of "DataRepository" and not a child of the root.
    repository.appendChild(calculator);
    ReportProgressStep(counter);

    QDomElement control = AppendElement(document, root, QStringLiteral("ExperimentControl"));
    if (ZExperimentControl* experiment = ZExperimentControl::GetCurrent())
        experiment->Save(control);
    ReportProgressStep(counter);
    ReportProgressEnd(counter);
}

void OrreryExperimentFile::WriteHeader(QDomElement& header)
{
    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    header.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0"));
    header.setAttribute(QStringLiteral("Language"), locale.GetLanguageAbbreviation());
    // Written in hexadecimal without a prefix: a language id of 1033 becomes "409".
    header.setAttribute(QStringLiteral("LanguageID"), QString::number(locale.GetLanguageId(), 16));
    header.setAttribute(QStringLiteral("DecimalSeparator"), locale.GetDecimalPoint());
    header.setAttribute(QStringLiteral("ArgumentSeparator"), locale.GetFunctionArgumentSeparator());
    header.setAttribute(QStringLiteral("DigitCharacters"), locale.GetNativeDigits());
    header.setAttribute(QStringLiteral("ImportedFileName"), QString());
}

QByteArray OrreryExperimentFile::MainFileText(const QDomDocument& document)
{
    return document.toByteArray(1);
}

void OrreryExperimentFile::CollectFileNames(const QDomNode& node, QStringList& names)
{
    // The starting node's own attribute is not read. Each child comes before its descendants: an
    // element a holding b, followed by a sibling c, gives the names of a, b, c.
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = child.attribute(QStringLiteral("FileName"));
        if (!name.isEmpty())
            names.append(name);
        CollectFileNames(child, names);
    }
}
