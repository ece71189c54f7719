#pragma once

// A structure-aware mutator for the XML document fuzz targets. Byte mutations
// almost never keep a document well formed, so a loader behind
// QDomDocument::setContent sees few inputs that get past parsing. This one
// parses the document part of an input (see StagedInput.h), changes it as a
// crafted document would (an attribute value mutated, set to an edge value or
// to another attribute's value; an element repeated, dropped or moved), and
// writes it back with the input's file and link parts. An input that does not
// parse, and one in four of the others, gets libFuzzer's own byte mutations.
//
// A target includes this header and defines
//     KINETRA_XML_CUSTOM_MUTATOR
// once, below the include, to install it as LLVMFuzzerCustomMutator.

#include "support/StagedInput.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace FuzzSupport {

inline QList<QDomElement> AllElements(const QDomElement& root)
{
    QList<QDomElement> elements;
    QList<QDomElement> pending{root};
    while (!pending.isEmpty()) {
        const QDomElement element = pending.takeLast();
        elements.append(element);
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            pending.append(child);
    }
    return elements;
}

inline QString MutatedText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const size_t used = size_t(bytes.size());
    const size_t maxSize = used + 16;
    bytes.resize(int(maxSize));
    bytes.resize(int(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), used, maxSize)));
    return QString::fromUtf8(bytes);
}

inline QString EdgeValue(std::mt19937& random)
{
    static const char* const values[] = {
        "",           "0",          "1",          "-1",         "2",
        "4294967295", "4294967296", "2147483647", "-2147483648", "nan",
        "inf",        "-inf",       "1e309",      "5e-324",     "0.5",
        "TRUE",       "FALSE",      "{00000000-0000-0000-0000-000000000000}",
        "data/missing.tmp",         "../data/x.tmp",            "data/",
        "images/JournalSnapshot0.png",
    };
    return QString::fromLatin1(values[random() % (sizeof(values) / sizeof(values[0]))]);
}

// Mutates the document in place; false when nothing could be changed.
inline bool MutateDocument(QDomDocument& document, std::mt19937& random)
{
    const QList<QDomElement> elements = AllElements(document.documentElement());
    if (elements.isEmpty())
        return false;
    QDomElement element = elements.at(int(random() % uint32_t(elements.size())));
    const QDomNamedNodeMap attributes = element.attributes();
    QDomElement other = elements.at(int(random() % uint32_t(elements.size())));
    switch (random() % 8) {
    case 0:
    case 1:
    case 2: {
        if (attributes.isEmpty())
            return false;
        const QDomAttr attribute = attributes.item(int(random() % uint32_t(attributes.count()))).toAttr();
        element.setAttribute(attribute.name(), MutatedText(attribute.value()));
        return true;
    }
    case 3: {
        if (attributes.isEmpty())
            return false;
        const QDomAttr attribute = attributes.item(int(random() % uint32_t(attributes.count()))).toAttr();
        element.setAttribute(attribute.name(), EdgeValue(random));
        return true;
    }
    case 4: {
        // Another attribute's value (an id that repeats, a file another store names).
        const QDomNamedNodeMap from = other.attributes();
        if (attributes.isEmpty() || from.isEmpty())
            return false;
        const QDomAttr target = attributes.item(int(random() % uint32_t(attributes.count()))).toAttr();
        const QDomAttr source = from.item(int(random() % uint32_t(from.count()))).toAttr();
        element.setAttribute(target.name(), source.value());
        return true;
    }
    case 5: {
        // Repeat an element beside itself.
        if (element == document.documentElement())
            return false;
        element.parentNode().insertAfter(element.cloneNode(true), element);
        return true;
    }
    case 6: {
        if (element == document.documentElement())
            return false;
        element.parentNode().removeChild(element);
        return true;
    }
    default: {
        // Move (a copy of) an element under another one, never under itself.
        if (element == document.documentElement())
            return false;
        for (QDomNode up = other; !up.isNull(); up = up.parentNode()) {
            if (up == element)
                return false;
        }
        other.appendChild(element.cloneNode(true));
        return true;
    }
    }
}

inline size_t MutateXmlInput(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::mt19937 random(seed);
    const QByteArray all(reinterpret_cast<const char*>(data), int(size));
    const int split = NextPart(all, 0);
    const QByteArray text = split < 0 ? all : all.left(split);
    const QByteArray files = split < 0 ? QByteArray() : all.mid(split);
    QDomDocument document;
    if (random() % 4 == 0 || !document.setContent(text))
        return LLVMFuzzerMutate(data, size, maxSize);
    bool changed = false;
    for (int tries = 0; tries < 8 && !changed; ++tries)
        changed = MutateDocument(document, random);
    if (!changed)
        return LLVMFuzzerMutate(data, size, maxSize);
    const QByteArray out = document.toByteArray(1) + files;
    if (size_t(out.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.constData(), size_t(out.size()));
    return size_t(out.size());
}

} // namespace FuzzSupport

#define KINETRA_XML_CUSTOM_MUTATOR                                                                          \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) \
    {                                                                                                       \
        return FuzzSupport::MutateXmlInput(data, size, maxSize, seed);                                      \
    }
