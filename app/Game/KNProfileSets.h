#pragma once

#include "Game/KNProfileSet.h"

#include <QList>
#include <QPair>
#include <QUuid>

#include <optional>
#include <vector>

class QDomElement;

// The game's profile sets, one for each kind of motion sensor the default
// document knows, and the set in play (a copy the player's choices change).
// It reads the sets from the configuration, takes back the measurement a
// document chose, and finds the set of a motion sensor that connects: its
// own, or the set of its kind moved onto it when a device plugged again
// brings a new sensor with new columns.
// GUI thread.
class KNProfileSets
{
public:
    // What the sets make of a sensor that connects.
    struct SensorMatch
    {
        // The set of the sensor, or of its kind; -1 when none fits.
        int index = -1;
        // The set of its kind as it reads the new sensor's columns; none
        // when the sensor has a set of its own.
        std::optional<KNProfileSet> moved;

        bool IsFound() const { return index >= 0; }
        // A set moved onto a sensor whose columns are not there yet.
        bool LacksColumns() const;
    };

    const std::vector<KNProfileSet>& GetSets() const { return m_sets; }
    const KNProfileSet& GetCurrent() const { return m_current; }
    KNProfileSet& GetCurrent() { return m_current; }

    // The "ProfileSet" children of the root in document order, each with its
    // "Profile" elements (type 6 position, any other velocity); the first
    // set becomes the one in play. Without sets the one in play stays.
    void Read(const QDomElement& root);
    // The set that measures the column (position or velocity) comes into
    // play with that measurement chosen and its first profile; nothing
    // changes for a null column or one no set measures.
    void ChooseMeasurement(const QUuid& measurementId);
    // Every set names its targets and sets its velocity window.
    void PrepareSources();

    SensorMatch Match(const QUuid& sensorId, int sensorKind) const;
    // The columns of the set a match moves, each with the new sensor's
    // column of the same kind (position, velocity, acceleration).
    QList<QPair<QUuid, QUuid>> MovedColumns(const SensorMatch& match) const;
    // The matched set comes into play, built again now that its sensor is
    // there; a moved set first replaces the set of its kind. With
    // keepChoice the player's profile and measurement stay.
    void Take(const SensorMatch& match, bool keepChoice);

private:
    std::vector<KNProfileSet> m_sets;
    KNProfileSet m_current;
};
