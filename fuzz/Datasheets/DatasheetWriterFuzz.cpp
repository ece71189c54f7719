// Writes arbitrary (mutated) datasheet documents in the datasheet layout. The
// document the writer wrote must parse again, with the same elements in the
// same order and every attribute's value unchanged, but for the control
// characters XML cannot hold (the reader lets some through; the writer drops
// them); text is dropped.
#include "Datasheets/DatasheetXmlWriter.h"
#include "support/XmlMutator.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void QuietWriter(QtMsgType, const QMessageLogContext&, const QString&) {}

void CheckWriter(bool condition)
{
    if (!condition)
        std::abort();
}

// Order lists of the datasheet files, with line breaks so alignment is used.
const QVector<QStringList> kWriterOrder = {
    {QStringLiteral("Sensor"), QStringLiteral("ID"), QStringLiteral("\n"), QStringLiteral("Tag"),
     QStringLiteral("Version")},
    {QStringLiteral("Sensor/Measurement"), QStringLiteral("ID"), QStringLiteral("NameTag"), QStringLiteral("\n"),
     QStringLiteral("UnitType"), QStringLiteral("Type"), QStringLiteral("Inputs"), QStringLiteral("Params")},
    {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("Tag"), QStringLiteral("\n")},
    {QStringLiteral("Macro"), QStringLiteral("\n"), QStringLiteral("MeasID"), QStringLiteral("Tag")},
};

// The value without the characters XML 1.0 cannot hold.
QString Storable(QString value)
{
    value.remove(QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F\\x{FFFE}\\x{FFFF}]")));
    return value;
}

void CompareElements(const QDomElement& original, const QDomElement& written)
{
    CheckWriter(original.tagName() == written.tagName());
    const QDomNamedNodeMap attributes = original.attributes();
    CheckWriter(attributes.count() == written.attributes().count());
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        CheckWriter(written.hasAttribute(attribute.name()));
        CheckWriter(written.attribute(attribute.name()) == Storable(attribute.value()));
    }
    QDomElement back = written.firstChildElement();
    for (QDomElement child = original.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        CheckWriter(!back.isNull());
        CompareElements(child, back);
        back = back.nextSiblingElement();
    }
    CheckWriter(back.isNull());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(&QuietWriter), true);
    (void)quiet;
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    buffer.write("<!DOCTYPE Datasheets>\r\n");
    WriteDatasheetElement(document.documentElement(), buffer, kWriterOrder);
    QDomDocument written;
    CheckWriter(written.setContent(buffer.data()));
    CompareElements(document.documentElement(), written.documentElement());
    return 0;
}
