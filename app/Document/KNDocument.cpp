/*
 * Turns the live experiment into the main.xml tree and back. Writing makes elements under one root
 * and hands them to the owners that fill them; reading parses the staged file, checks its root and
 * hands the elements out again, in an order that differs from the one in the file. An owner that
 * does not exist is passed over, while the progress goes on. Formula columns left from earlier
 * saves are taken out of the repository element before the data store sees it, and the hardware is
 * rescanned last.
 */
#include "Document/KNDocument.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Snapshots/ZSnapshotManager.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

namespace {

// These names are part of the saved format. Writer and reader share them, so with a changed one
// the reader would no longer find that element in games already saved.
const QString kMainXml = QStringLiteral("main.xml");
const QString kHeader = QStringLiteral("Header");
const QString kNameFactory = QStringLiteral("NameFactory");
const QString kHardware = QStringLiteral("Hardware");
const QString kRepository = QStringLiteral("DataRepository");
const QString kCalculator = QStringLiteral("CalculationManager");
const QString kExperimentControl = QStringLiteral("ExperimentControl");
const QString kWorkspace = QStringLiteral("Workspace");
const QString kSnapshots = QStringLiteral("SnapshotManager");
// The calculator names the hidden column of a formula's column function
// "internal_<formula>_<function>_<address>".
const QLatin1String kFormulaPartPrefix("internal_");

// The locale's keep-stored-names flag as it was when the guard was made,
// restored when it goes (also when an exception ends the read).
class StoredNamesRestore
{
public:
    StoredNamesRestore() : m_saved(ZLocaleSettings::GetInstance().GetReadStoredNames()) {}
    ~StoredNamesRestore() { ZLocaleSettings::GetInstance().SetReadStoredNames(m_saved); }
    // A copy would write the saved flag back a second time, whenever it happened to go.
    StoredNamesRestore(const StoredNamesRestore&) = delete;
    StoredNamesRestore& operator=(const StoredNamesRestore&) = delete;

private:
    bool m_saved;
};

// The returned element is a handle to the node in the tree, so what an owner writes into it
// afterwards lands in the document.
QDomElement AppendElement(QDomDocument& document, QDomElement& parent, const QString& name)
{
    QDomElement element = document.createElement(name);
    parent.appendChild(element);
    return element;
}

} // namespace

KNDocument::KNDocument(const QString& name, QObject* parent) : ZAppDocument(name, parent) {}

QString KNDocument::RootName()
{
    return QStringLiteral("KinetraExperiment");
}

// Parses into a document of its own and assigns it to the caller's only at the end, so a refused
// file leaves the caller's document as it was. The reason is written only when error is not null.
bool KNDocument::ParseMainXml(const QByteArray& bytes, QDomDocument& document, QString* error)
{
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    if (!parsed.setContent(bytes, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("main.xml does not parse: %1 (line %2, column %3)")
                         .arg(message)
                         .arg(line)
                         .arg(column);
        return false;
    }
    const QString root = parsed.documentElement().tagName();
    if (root != RootName()) {
        if (error)
            *error = QStringLiteral("main.xml is not a game: its root is \"%1\"").arg(root);
        return false;
    }
    document = parsed;
    return true;
}

// Expects an empty document, since XML allows one root element. Each owner fills its element in
// place, so the tree is complete only after the snapshots.
bool KNDocument::WriteDocument(QDomDocument& document)
{
    ProgressCounter counter{kWriteSteps, 0};
    ReportProgressBegin(counter);

    QDomElement root = document.createElement(RootName());
    document.appendChild(root);

    QDomElement header = AppendElement(document, root, kHeader);
    WriteHeader(header);
    ReportProgressStep(counter);

    QDomElement names = AppendElement(document, root, kNameFactory);
    Namespaces::SaveNamespaces(names);
    ReportProgressStep(counter);

    QDomElement hardware = AppendElement(document, root, kHardware);
    // Without hardware the element stays empty but is still written.
    if (Zuzer::IZuzer* zuzer = Zuzer::GetZuzer())
        zuzer->SaveSettings(hardware);
    ReportProgressStep(counter);

    // No progress step follows the repository; it shares the calculator's.
    QDomElement repository = AppendElement(document, root, kRepository);
    if (ZDataRepository* store = ZDataRepository::Instance())
        store->Save(repository);

    // The calculator fills its element before it joins the root.
    QDomElement calculator = document.createElement(kCalculator);
    if (ZCalcManager* manager = GetCalcManager())
        manager->Save(calculator);
    root.appendChild(calculator);
    ReportProgressStep(counter);

    QDomElement control = AppendElement(document, root, kExperimentControl);
    if (ZExperimentControl* experiment = ZExperimentControl::GetCurrent())
        experiment->Save(control);
    ReportProgressStep(counter);

    // Unlike the other elements, this one is missing from the file when there is no workspace.
    // ReadOwners then finds none and would hand a null element to a workspace.
    if (IWorkspace* workspace = GetProgressSink()) {
        QDomElement element = AppendElement(document, root, kWorkspace);
        workspace->Save(element);
    }
    ReportProgressStep(counter);

    QDomElement snapshots = AppendElement(document, root, kSnapshots);
    ZSnapshotManager::Instance().Save(snapshots);
    ReportProgressStep(counter);

    // The file comes last, when every owner has filled its element.
    WriteDocumentToMainFile(document);
    ReportProgressStep(counter);
    ReportProgressEnd(counter);
    return true;
}

// The language id is written in hexadecimal without a prefix, 1033 as "409", and ReadHeader must
// parse it with the same base.
void KNDocument::WriteHeader(QDomElement& header)
{
    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    header.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0"));
    header.setAttribute(QStringLiteral("Language"), locale.GetLanguageAbbreviation());
    header.setAttribute(QStringLiteral("LanguageID"), QString::number(locale.GetLanguageId(), 16));
    header.setAttribute(QStringLiteral("DecimalSeparator"), locale.GetDecimalPoint());
    header.setAttribute(QStringLiteral("ArgumentSeparator"), locale.GetFunctionArgumentSeparator());
    header.setAttribute(QStringLiteral("DigitCharacters"), locale.GetNativeDigits());
}

// A game without a header gives a null element here; its attributes read as empty, so both members
// lose the values of the read before.
void KNDocument::ReadHeader(const QDomElement& header)
{
    m_readVersion = header.attribute(QStringLiteral("Version"));
    m_readLanguage = header.attribute(QStringLiteral("Language"));
    if (header.hasAttribute(QStringLiteral("LanguageID"))) {
        // Read for completeness only: none of them is applied.
        bool valid = false;
        const int languageId = header.attribute(QStringLiteral("LanguageID")).toInt(&valid, 16);
        qDebug().noquote() << "File header's language id" << (valid ? languageId : -1) << "decimal"
                           << header.attribute(QStringLiteral("DecimalSeparator")) << "arguments"
                           << header.attribute(QStringLiteral("ArgumentSeparator")) << "digits"
                           << header.attribute(QStringLiteral("DigitCharacters"));
    }
    qDebug().noquote() << "File header's version=" + m_readVersion;
}

// Each early return ends the progress it began and comes before any owner has read. Two progress
// steps are reported here and six in ReadOwners, which together make kReadSteps.
bool KNDocument::ReadDocument(QDomDocument& document)
{
    // Must be made before the flag is changed below, or it would save the changed value. It lives
    // until the return, so the rescan at the end still runs with the flag off.
    StoredNamesRestore namesRestore;
    ProgressCounter counter{kReadSteps, 0};
    ReportProgressBegin(counter);

    QFile file(GetStagingFolder(0).absoluteFilePath(kMainXml));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("Error opening main.xml");
        ReportProgressEnd(counter);
        return false;
    }
    ReportProgressStep(counter);
    QString error;
    const bool parsed = ParseMainXml(file.readAll(), document, &error);
    file.close();
    if (!parsed) {
        // Nothing is read from a file that is not a whole game.
        qWarning().noquote() << error;
        ReportProgressEnd(counter);
        return false;
    }
    // The root shares its nodes with the caller's document: columns that ReadOwners drops are gone
    // from that one too.
    const QDomElement root = document.documentElement();
    ReadHeader(root.firstChildElement(kHeader));
    ReportProgressStep(counter);

    // Saved objects keep the current language's names while they are read.
    ZLocaleSettings::GetInstance().SetReadStoredNames(false);
    ReadOwners(root, counter);
    ReportProgressEnd(counter);

    BringHardwareUpToDate();
    return true;
}

// The order is names, hardware, experiment control, repository, calculator, snapshots, workspace;
// in the file the experiment control stands after the calculator. An owner whose element is
// missing gets a null one, except the snapshot manager, which is not called.
void KNDocument::ReadOwners(const QDomElement& root, ProgressCounter& counter)
{
    Namespaces::LoadNamespaces(root.firstChildElement(kNameFactory));
    ReportProgressStep(counter);

    if (Zuzer::IZuzer* zuzer = Zuzer::GetZuzer())
        zuzer->LoadSettings(root.firstChildElement(kHardware));
    ReportProgressStep(counter);

    if (ZExperimentControl* experiment = ZExperimentControl::GetCurrent())
        experiment->Load(root.firstChildElement(kExperimentControl));
    ReportProgressStep(counter);

    // The columns must go before the store loads the element, or it would read them with the rest.
    QDomElement repository = root.firstChildElement(kRepository);
    if (const int dropped = DropStaleFormulaColumns(repository))
        qDebug().noquote() << "Left out" << dropped << "hidden columns of score formulas the game makes anew";
    if (ZDataRepository* store = ZDataRepository::Instance())
        store->Load(repository);
    ReportProgressStep(counter);

    // Older games keep the calculator inside the repository's element.
    QDomElement calculator = root.firstChildElement(kCalculator);
    if (calculator.isNull())
        calculator = repository.firstChildElement(kCalculator);
    // The element can still be null here, when neither place holds a calculator.
    if (ZCalcManager* manager = GetCalcManager())
        manager->Load(calculator);
    ReportProgressStep(counter);

    // Has no progress step of its own; the one after the workspace counts for both.
    const QDomElement snapshots = root.firstChildElement(kSnapshots);
    if (!snapshots.isNull())
        ZSnapshotManager::Instance().Load(snapshots);

    if (IWorkspace* workspace = GetProgressSink())
        workspace->Load(root.firstChildElement(kWorkspace));
    ReportProgressStep(counter);
}

int KNDocument::DropStaleFormulaColumns(QDomElement& repository)
{
    const QString sourceElement = QStringLiteral("DataSource");
    const QString calculationType = QString::number(ZCalculationMeasurement::Type);
    // Collected first and removed after the walk: a removed element has no next sibling, so
    // removing at once would end the loop at the first match.
    QList<QDomElement> stale;
    for (QDomElement source = repository.firstChildElement(sourceElement); !source.isNull();
         source = source.nextSiblingElement(sourceElement)) {
        // Only hidden calculations under the calculator's own name for them:
        // a column a player could see or name is never taken.
        bool visible = true;
        ReadBoolAttribute(source, QStringLiteral("Visible"), visible);
        // All three conditions must hold. A hidden calculation named "internal_3_avg_A1" goes; the
        // same one made visible stays, and so does a hidden one named "Average".
        if (!visible && source.attribute(QStringLiteral("DataMeasSourceType")) == calculationType &&
            source.attribute(QStringLiteral("LongName")).startsWith(kFormulaPartPrefix))
            stale.append(source);
    }
    for (QDomElement& source : stale)
        repository.removeChild(source);
    return stale.size();
}

void KNDocument::BringHardwareUpToDate()
{
    // A program without a hardware session has nothing to rescan, and the read still succeeds.
    if (Zuzer::IHardwareSession* hardware = Zuzer::GetHardwareSession())
        hardware->RescanAfterDocumentLoad(kDevicePasses);
}
