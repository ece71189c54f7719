/*
 * Turns short lists of (time, value) points into targets, variants and evenly spaced samples. The
 * walking and cart tables go through one helper that makes each row a Target, and Full and Mini
 * combine the resulting lists with sensor numbers. Samples later expands a target's points for
 * whoever stores or draws the curve. The functions share no changing state, so each call builds
 * its result anew.
 */
#include "GameTargetTable.h"

#include <cmath>

namespace {

using Kind = GameTargetTable::Kind;
using Points = std::vector<std::pair<double, double>>;
using Target = GameTargetTable::Target;

// The tables fill this by position, so the order of the fields must not change. The icon pointer
// is borrowed and has to stay valid until MakeTarget has copied the text.
struct Row
{
    const char* icon;
    double xMin, xMax, yMin, yMax;
    int stop;
    double timer;
    Points points;
};

// The start condition is not part of a row and keeps the Target default of 3.
Target MakeTarget(Kind kind, int number, const Row& row)
{
    Target target;
    target.kind = kind;
    target.number = number;
    target.points = row.points;
    target.scaleXMin = row.xMin;
    target.scaleXMax = row.xMax;
    target.scaleYMin = row.yMin;
    target.scaleYMax = row.yMax;
    target.stopCondition = row.stop;
    target.timerSeconds = row.timer;
    target.iconName = QString::fromLatin1(row.icon);
    return target;
}

// The motion sensors' targets: walking in front of the sensor, 0.4 to 1.8 m.
std::vector<Target> WalkingTargets()
{
    // Each curve runs from 0 to 10 s, the length of its timer. The steepest leg is in the ninth
    // one, 0.6 m in one second, which stays below the limit of 1 m/s.
    const Points positions[] = {
        {{0, 0.5}, {4, 0.5}, {7, 1.5}, {10, 1.5}},
        {{0, 1.5}, {3, 1.5}, {6, 0.5}, {10, 0.5}},
        {{0, 1.0}, {2, 1.0}, {4, 1.8}, {6, 1.8}, {8, 1.0}, {10, 1.0}},
        {{0, 0.5}, {5, 1.8}, {10, 0.5}},
        {{0, 1.8}, {2, 1.8}, {5, 0.6}, {7, 0.6}, {10, 1.2}},
        {{0, 0.6}, {2, 1.2}, {4, 1.2}, {6, 0.6}, {8, 1.2}, {10, 1.2}},
        {{0, 1.2}, {3, 0.6}, {5, 0.6}, {8, 1.6}, {10, 1.6}},
        {{0, 0.8}, {1, 0.8}, {4, 1.7}, {6, 1.7}, {9, 0.8}, {10, 0.8}},
        {{0, 1.5}, {5, 1.5}, {6, 0.9}, {10, 0.9}},
        {{0, 0.4}, {2.5, 1.0}, {5, 0.4}, {7.5, 1.0}, {10, 0.4}},
    };
    // A level holds until the next point, so no closing point at 10 s is needed. The first curve
    // stands still for 3 s, moves at 0.3 m/s until 7 s, which covers 1.2 m, and then stands still
    // again.
    const Points velocities[] = {
        {{0, 0.0}, {3, 0.3}, {7, 0.0}},
        {{0, 0.0}, {2, -0.4}, {5, 0.0}, {7, 0.4}},
        {{0, 0.2}, {5, -0.2}},
        {{0, 0.0}, {2, 0.5}, {4, 0.0}, {6, -0.5}, {8, 0.0}},
        {{0, -0.3}, {3, 0.0}, {6, 0.3}},
        {{0, 0.4}, {2, 0.0}, {5, -0.4}, {7, 0.0}},
        {{0, 0.0}, {4, 0.6}, {6, 0.0}},
        {{0, -0.2}, {2, 0.2}, {4, -0.2}, {6, 0.2}, {8, 0.0}},
        {{0, 0.0}, {1, 0.3}, {4, -0.3}, {7, 0.3}},
        {{0, 0.5}, {2, -0.5}, {4, 0.5}, {6, -0.5}, {8, 0.0}},
    };
    std::vector<Target> targets;
    // The bound must equal the number of curves in the table; the same holds for the three loops
    // like it.
    for (int i = 0; i < 10; ++i) {
        // The array is a named variable so that the pointer in the row outlives the call to
        // MakeTarget.
        const QByteArray icon = QByteArray("P") + QByteArray::number(i + 1) + ".ico";
        targets.push_back(
            MakeTarget(Kind::Position, i + 1, {icon.constData(), -3, 10, 0, 2, 10, 10, positions[i]}));
    }
    for (int i = 0; i < 10; ++i) {
        const QByteArray icon = QByteArray("V") + QByteArray::number(i + 1) + ".ico";
        targets.push_back(
            MakeTarget(Kind::Velocity, i + 1, {icon.constData(), -3, 10, -1, 1, 10, 10, velocities[i]}));
    }
    return targets;
}

// The Roller Kit cart's targets: pushing the cart along its track.
std::vector<Target> CartTargets()
{
    // Cart rows carry their own axes and timer. The timer has to be 5 or 10 s, the two lengths of
    // the full variant, or the builder refuses the target.
    const Row positions[] = {
        {"P1.ico", -2, 5, -0.2, 0.6, 5, 5, {{0, 0}, {1, 0}, {3, 0.5}, {5, 0.5}}},
        {"P2.ico", -2, 5, -0.6, 0.2, 5, 5, {{0, 0}, {1, 0}, {3, -0.5}, {5, -0.5}}},
        {"P3.png", -2, 10, -0.2, 0.2, 10, 10, {{0, 0}, {2, 0.15}, {5, -0.15}, {8, 0.15}, {10, 0}}},
        {"P4.png", -2, 10, -0.5, 0.5, 10, 10, {{0, 0}, {3, 0.4}, {7, -0.4}, {10, 0}}},
        {"P5.png", -2, 5, 0, 1, 5, 5, {{0, 0.1}, {1, 0.1}, {4, 0.9}, {5, 0.9}}},
        {"P6.png", -3, 10, 0, 1, 10, 10, {{0, 0.1}, {4, 0.9}, {6, 0.9}, {10, 0.1}}},
        {"P7.png", -2, 10, 0, 1, 10, 10, {{0, 0.2}, {3, 0.2}, {5, 0.8}, {8, 0.8}, {10, 0.5}}},
        {"P8.ico", -2, 10, 0, 1, 10, 10, {{0, 0.5}, {2, 0.9}, {5, 0.1}, {8, 0.9}, {10, 0.5}}},
        {"P9.ico", -2, 10, -0.5, 0.5, 10, 10, {{0, 0}, {2, 0.4}, {4, 0.4}, {6, -0.4}, {8, -0.4}, {10, 0}}},
        {"P10.ico", -2, 10, -0.5, 0.5, 10, 10, {{0, -0.4}, {5, 0.4}, {10, -0.4}}},
    };
    const Row velocities[] = {
        {"V1.ico", -2, 5, -0.2, 0.2, 5, 5, {{0, 0}, {1, 0.15}, {3, -0.15}}},
        {"V2.ico", -2, 5, -0.2, 0.2, 5, 5, {{0, 0}, {1, -0.15}, {3, 0.15}}},
        {"V3.png", -2, 10, -0.5, 0.5, 10, 10, {{0, 0.3}, {3, 0}, {6, -0.3}, {9, 0}}},
        {"V4.png", -2, 10, -0.2, 0.2, 10, 10, {{0, 0.1}, {5, -0.1}}},
        {"V5.png", -2, 5, 0, 0.25, 5, 5, {{0, 0}, {1, 0.2}, {4, 0.1}}},
        {"V6.png", -2, 10, 0, 0.2, 10, 10, {{0, 0.05}, {3, 0.15}, {7, 0.05}}},
        {"V7.png", -2, 10, -0.2, 0.4, 10, 10, {{0, 0}, {2, 0.3}, {5, -0.1}, {8, 0}}},
        {"V8.ico", -2, 10, -0.4, 0.4, 10, 10, {{0, 0.3}, {3, -0.3}, {6, 0.3}, {9, 0}}},
        {"V9.ico", -2, 10, -0.6, 0.6, 10, 10, {{0, 0.5}, {2, -0.5}, {4, 0.5}, {6, -0.5}, {8, 0}}},
        {"V10.ico", -2, 10, -0.5, 0.5, 10, 10, {{0, -0.4}, {5, 0.4}}},
    };
    std::vector<Target> targets;
    for (int i = 0; i < 10; ++i)
        targets.push_back(MakeTarget(Kind::Position, i + 1, positions[i]));
    for (int i = 0; i < 10; ++i)
        targets.push_back(MakeTarget(Kind::Velocity, i + 1, velocities[i]));
    return targets;
}

} // namespace

GameTargetTable::Variant GameTargetTable::Full()
{
    Variant variant;
    variant.fileName = QStringLiteral("Kinetra.ini");
    // The second number picks the list below: 0 is walking, 1 is the cart. Reordering the lists
    // means changing these indexes.
    variant.sensors = {{1130, 0}, {21130, 0}, {2048, 0}, {2027, 1}};
    variant.targetLists = {WalkingTargets(), CartTargets()};
    return variant;
}

GameTargetTable::Variant GameTargetTable::Mini()
{
    Variant variant;
    variant.fileName = QStringLiteral("KinetraMini.ini");
    variant.sensors = {{1130, 0}};
    // Both lengths are set, because the defaults of 10 s and 5 s would not fit the 1 s targets.
    variant.longTimerSeconds = 1.0;
    variant.shortTimerSeconds = 1.0;
    const Row position{"P1.ico", -1, 2, 0, 2, 1, 1, {{0, 0.5}, {1, 1.0}}};
    const Row velocity{"V1.ico", -1, 2, -1, 1, 1, 1, {{0, 0.5}}};
    Target p = MakeTarget(Kind::Position, 1, position);
    Target v = MakeTarget(Kind::Velocity, 1, velocity);
    p.stopCondition = v.stopCondition = 1;
    variant.targetLists = {{p, v}};
    return variant;
}

int GameTargetTable::SampleCount(double seconds)
{
    // Rounds instead of truncating, since the quotient may land just below a whole number. The
    // extra one is the sample at time 0: 5 s gives 100 steps and 101 samples.
    return int(std::lround(seconds / kPeriod)) + 1;
}

std::vector<double> GameTargetTable::Samples(const Target& target)
{
    std::vector<double> samples;
    const int count = SampleCount(target.timerSeconds);
    for (int k = 0; k < count; ++k) {
        const double t = k * kPeriod;
        // Without points the curve is flat at 0; before the first point it has that point's level.
        double value = target.points.empty() ? 0.0 : target.points.front().second;
        for (size_t i = 0; i < target.points.size(); ++i) {
            const auto& [time, level] = target.points[i];
            // The small tolerance counts a sample as having reached a point when rounding leaves k
            // * kPeriod just short of it. Otherwise a velocity step could come one sample late.
            if (t < time - 1e-9)
                break;
            value = level;
            if (target.kind == Kind::Position && i + 1 < target.points.size()) {
                const auto& [nextTime, nextLevel] = target.points[i + 1];
                // Only the leg that contains t is interpolated. In the first walking curve at 5 s
                // the leg from 4 s to 7 s gives 0.5 + 1.0 * 1 / 3, about 0.83. After the last
                // point its level is held.
                if (t < nextTime)
                    value = level + (nextLevel - level) * (t - time) / (nextTime - time);
            }
        }
        samples.push_back(value);
    }
    return samples;
}
