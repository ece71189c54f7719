#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// The built-in default document, the zip ":/Resources/Kinetra.ini" whose
// "main.xml" has the root element "SubSystems": reading its main.xml, and
// applying it to the framework's owners when a new game document is made.
// Usable without a window. GUI thread.
class KNDefaultDocument
{
public:
    KNDefaultDocument() = delete;

    // The compiled-in resource.
    static QString ResourcePath();
    // The largest "main.xml" read: a larger declared size is refused before
    // anything is allocated.
    static constexpr quint64 kMaxMainXmlSize = quint64(64) << 20;

    // The uncompressed bytes of the archive's "main.xml"; false (nothing in
    // bytes) when the archive does not open, has no such entry, declares an
    // entry beyond the bound or does not read to the end.
    static bool ReadMainXml(const QString& archivePath, QByteArray& bytes);
    // ReadMainXml, parsed; false when it is not a well-formed document
    // whose root is "SubSystems".
    static bool ReadDocument(const QString& archivePath, QDomDocument& document);

    // Extracts every entry into the experiment staging folder, then loads,
    // from below "SubSystems", "Hardware" into the hardware manager,
    // "DataRepository" into the data repository, "CalculationManager" (the
    // root's, else the one nested in "DataRepository") into the calculation
    // manager and "ExperimentControl" into the experiment control, each
    // when both the element and its owner exist. The locale's keep-stored-
    // names flag is off during the loads and restored afterwards, whatever
    // happens. True when the document was applied; false, with nothing
    // applied, when the archive, its entries or its main.xml cannot be read
    // or no staging folder is set.
    static bool LoadDefaultDocumentSettings(const QString& archivePath = ResourcePath());
};
