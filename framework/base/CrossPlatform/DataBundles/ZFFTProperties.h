#pragma once

#include <QDomElement>
#include <QString>

class QDomDocument;

// A spectrum bundle's own saved settings, the "BundleFFTProperties" element
// beside its bundle element: numbers in the C locale, every attribute
// written. A missing or unreadable number reads 0 (the owner brings sizes
// into bounds); the frequency unit only counts when its attribute is there
// and holds a unit code (-1 .. 0x80FF): any other text marks it damaged.
class ZFFTProperties
{
public:
    static QString ElementName() { return QStringLiteral("BundleFFTProperties"); }

    // The element with every attribute, made in the document (not added).
    QDomElement Write(QDomDocument& document) const;
    // The settings the element holds.
    static ZFFTProperties Read(const QDomElement& properties);

    bool normalization = false;
    unsigned idealSampleRequired = 0;
    unsigned currentSampleRequired = 0;
    unsigned buffPosSize = 0;
    unsigned lastBuffPos = 0;
    double minimumXAxis = 0.0;
    double maximumXAxis = 0.0;
    double samplingFrequency = 0.0;
    unsigned maximumSampleSize = 0;
    bool hasUnitType = false;
    int unitType = 0;
    // The attribute is there but holds no unit code: the bundle keeps its unit.
    bool unitTypeDamaged = false;
};
