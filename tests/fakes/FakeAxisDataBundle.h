/*
 * Keeps its state in plain public members that a test can fill and read directly. Setters ignore a
 * channel other than 0 or 1, and getters answer such a channel with the default token, unit -1 or
 * false. SaveInto and LoadFrom share one child element, whose presence is all that survives a save
 * and a load.
 */
#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataStore/Values/ZDataToken.h"
#include "Plot/IAxisDataBundle.h"

#include <QDomElement>
#include <QList>
#include <QStringList>

// A two-channel bundle for axis tests: it keeps tokens and units per channel,
// answers a clock-time flag the test sets, and saves one marker element.
class FakeAxisDataBundle : public IAxisDataBundle
{
public:
    void SetInputToken(int channel, const ZDataToken& token) override
    {
        if (Valid(channel))
            tokens[channel] = token;
    }
    ZDataToken GetInputToken(int channel) const override
    {
        return Valid(channel) ? tokens[channel] : ZDataToken::DefaultToken();
    }
    void SetInputUnitType(int channel, int unitType) override
    {
        if (Valid(channel))
            units[channel] = unitType;
    }
    int GetInputUnitType(int channel) const override { return Valid(channel) ? units[channel] : -1; }
    bool IsClockTimeInput(int channel) const override { return Valid(channel) && clockTime[channel]; }
    // Records the descriptors it was given, with their channels.
    bool ApplyAdapterDescriptor(int channel, const ZDataAdapterDescriptor& descriptor) override
    {
        if (!Valid(channel))
            return false;
        // The two lists grow together, so entry i of one belongs to entry i of the other; a
        // rejected channel adds to neither.
        adapterChannels.append(channel);
        adapters.append(descriptor);
        return true;
    }
    void SaveInto(QDomElement& element) const override
    {
        element.appendChild(element.ownerDocument().createElement(QStringLiteral("FakeBundle")));
    }
    void LoadFrom(const QDomElement& element) override
    {
        // Assigned on each load, so loading an element without the child sets it back to false.
        loadedFromMarker = !element.firstChildElement(QStringLiteral("FakeBundle")).isNull();
    }

    ZDataToken tokens[2];
    int units[2] = {-1, -1};
    bool clockTime[2] = {false, false};
    bool loadedFromMarker = false;
    QList<int> adapterChannels;
    QList<ZDataAdapterDescriptor> adapters;

private:
    static bool Valid(int channel) { return channel == 0 || channel == 1; }
};
