#pragma once

#include <QString>

#include <utility>
#include <vector>

// The content of the game's built-in default document as data: every target
// curve with its profile's axes, thresholds and icon, for the full document
// (four sensor kinds) and for the small variant the game's tests load.
// Positions are piecewise linear through their points, velocities constant
// from each point's time on; nobody has to move faster than 1 m/s.
class GameTargetTable
{
public:
    enum class Kind
    {
        Position,
        Velocity
    };

    struct Target
    {
        Kind kind = Kind::Position;
        // 1-based number within its kind ("Position 3").
        int number = 0;
        // (time, value) points.
        std::vector<std::pair<double, double>> points;
        double scaleXMin = -3.0;
        double scaleXMax = 10.0;
        double scaleYMin = 0.0;
        double scaleYMax = 2.0;
        int startCondition = 3;
        int stopCondition = 10;
        // The length of the target's game timer in seconds.
        double timerSeconds = 10.0;
        QString iconName;
    };

    struct SensorKind
    {
        int sensorId = 0;
        // Index into the target lists of the variant: the sets of the
        // first three kinds share one list.
        int targetList = 0;
    };

    struct Variant
    {
        QString fileName;
        std::vector<SensorKind> sensors;
        std::vector<std::vector<Target>> targetLists;
        // The lengths of the two game timers.
        double longTimerSeconds = 10.0;
        double shortTimerSeconds = 5.0;
    };

    GameTargetTable() = delete;

    static constexpr double kPeriod = 0.05;

    static Variant Full();
    // One motion sensor (1130), one position and one velocity profile on
    // 1 s timers (21 samples).
    static Variant Mini();

    // The samples of the target at 0, kPeriod, ... up to its timer's length.
    static std::vector<double> Samples(const Target& target);
    static int SampleCount(double seconds);
};
