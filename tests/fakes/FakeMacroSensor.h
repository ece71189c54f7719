#pragma once

#include "Hardware/Macros/NorvaMacroList.h"
#include "fakes/FakeMacroOwner.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>
#include <vector>

// What a sensor does with the macros of its datasheet, as far as decoding
// goes: one measurement per "Measurement" element of a "Sensor" element, each
// with the macro the builder makes of it, ordered into a macro list. A sensor
// whose inputs do not resolve is refused: it decodes nothing.
class FakeMacroSensor
{
public:
    // host: what the macros ask of the hardware manager through their
    // sensor (null: none).
    FakeMacroSensor(const QDomElement& sensorElement, double period, INorvaSensorHost* host = nullptr)
        : sensor(sensorElement.attribute(QStringLiteral("ID")).toInt(), period, nullptr, host)
    {
        std::vector<NorvaMeasurementMacro*> macros;
        for (QDomElement element = sensorElement.firstChildElement(QStringLiteral("Measurement"));
             !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
            auto owner =
                std::make_unique<FakeMacroOwner>(element.attribute(QStringLiteral("ID")).toInt(), &sensor,
                                                 element.attribute(QStringLiteral("Internal")).toInt() != 0);
            owner->macro = NorvaMeasurementMacro::BuildMacroFromDatasheet(element, owner.get());
            macros.push_back(owner->macro.get());
            owners.push_back(std::move(owner));
        }
        accepted = list.ResolveMacroInputs(macros);
    }

    // The first "Sensor" element of the text (itself or below the root).
    static QDomElement ParseSensor(const QString& text, QDomDocument& document)
    {
        document.setContent(text);
        const QDomElement root = document.documentElement();
        return root.tagName() == QLatin1String("Sensor") ? root
                                                         : root.firstChildElement(QStringLiteral("Sensor"));
    }

    // Every buffer gets its capacity and mode, as the hardware manager does
    // before a run.
    void Configure(int capacity, bool batch)
    {
        for (const auto& owner : owners)
            owner->ConfigureSampleBuffer(capacity, batch);
    }

    int Decode(const QByteArray& bytes, double startTime, bool rawPass = false)
    {
        if (!accepted)
            return 0;
        return list.ProcessSampleBuffer(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                                        sensor.GetSamplePeriod(true), startTime, rawPass);
    }

    FakeMacroOwner* Owner(int id) const
    {
        for (const auto& owner : owners) {
            if (owner->GetID() == id)
                return owner.get();
        }
        return nullptr;
    }

    // Declared first: the owners point at it.
    FakeNorvaSensor sensor;
    std::vector<std::unique_ptr<FakeMacroOwner>> owners;
    NorvaMacroList list;
    bool accepted = false;
};
