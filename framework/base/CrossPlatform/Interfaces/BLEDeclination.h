#pragma once

#include <functional>

class BLEInterface;
struct MAG_DeclinationResult;

// The magnetic declination a compass sensor (id 2045) of a wireless
// interface takes from the position its position sensor (id 2038) reports:
// once latitude and longitude have been read, the World Magnetic Model gives
// the declination there for today's date. A view of the interface it
// serves, made for each poll; GUI thread.
class BLEDeclination
{
public:
    // The declination at (longitude, latitude, height above sea level in km)
    // for today; null: the model of the installed coefficient file.
    using Model = std::function<MAG_DeclinationResult(double longitude, double latitude, double heightKm)>;

    static constexpr int kPositionSensor = 2038;
    static constexpr int kCompassSensor = 2045;

    BLEDeclination(BLEInterface& owner, Model model) : m_owner(owner), m_model(std::move(model)) {}

    // The position check of a connection poll while the declination is
    // pending; false when the interface has no position sensor (nothing
    // left to wait for).
    bool CheckPosition(bool& pending);
    // Computes the declination and hands it to the first compass sensor.
    void HandleMagneticDeclination(double longitude, double latitude, double heightKm, bool& pending);

    // The installed model: the coefficient file of the common resource folder.
    static MAG_DeclinationResult InstalledModel(double longitude, double latitude, double heightKm);

private:
    BLEInterface& m_owner;
    Model m_model;
};
