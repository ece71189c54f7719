// The declination of the magnetic model against an outside synthesis:
// GeographicLib's Schmidt-normalised spherical harmonics summed over the
// same coefficients (advanced by their rates to the date), the field taken
// as minus the potential's gradient at the geocentric position of the
// geodetic one and turned into the local north and east.
#include "Interfaces/MagneticModel/MagneticModel.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic1.hpp>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace {

constexpr int kReferenceDegree = 12;
constexpr double kReferenceEpoch = 2015.0;
constexpr double kReferenceRadiusKm = 6371.2;

// Coefficients of a field of the real model's size and shape: a strong
// tilted dipole, then terms falling off with the degree, signs and sizes
// varying with n and m, and rates of a few nanotesla a year.
double ReferenceG(int n, int m)
{
    if (n == 1)
        return m == 0 ? -29404.5 : -1450.7;
    return 2400.0 / std::pow(1.9, n - 2) * std::sin(1.3 * n + 0.7 * m + 0.1);
}
double ReferenceH(int n, int m)
{
    if (m == 0)
        return 0.0;
    if (n == 1)
        return 4652.9;
    return 2100.0 / std::pow(2.0, n - 2) * std::cos(0.9 * n - 1.1 * m + 0.4);
}
double ReferenceGDot(int n, int m) { return 9.5 * std::sin(0.5 * n + m) / n; }
double ReferenceHDot(int n, int m) { return m == 0 ? 0.0 : -7.25 * std::cos(0.3 * n - m) / n; }

// The coefficients in the classic file layout (numbers in the C locale).
QByteArray ReferenceCofText()
{
    QByteArray text = QByteArray::number(kReferenceEpoch, 'f', 1) + "            WMM-REF        12/15/2014\n";
    for (int n = 1; n <= kReferenceDegree; ++n) {
        for (int m = 0; m <= n; ++m)
            text += QByteArray::number(n) + " " + QByteArray::number(m) + " " +
                    QByteArray::number(ReferenceG(n, m), 'f', 6) + " " + QByteArray::number(ReferenceH(n, m), 'f', 6) +
                    " " + QByteArray::number(ReferenceGDot(n, m), 'f', 6) + " " +
                    QByteArray::number(ReferenceHDot(n, m), 'f', 6) + "\n";
    }
    return text + "999999999999999999999999999999999999999999999999\n";
}

// The file's values as written (six decimals), so both sides sum the same
// numbers.
double ReferenceRounded(double value) { return QByteArray::number(value, 'f', 6).toDouble(); }

// GeographicLib's sum over the same coefficients: C and S in its column
// order (m outer, n inner; S without the m = 0 column). The sum keeps
// pointers to the vectors, so they live as long as it does.
class ReferenceField
{
public:
    ReferenceField()
        : m_c(size_t((kReferenceDegree + 1) * (kReferenceDegree + 2) / 2)),
          m_s(size_t(kReferenceDegree * (kReferenceDegree + 1) / 2)), m_c1(m_c.size()), m_s1(m_s.size())
    {
        const int N = kReferenceDegree;
        for (int m = 0; m <= N; ++m) {
            for (int n = std::max(m, 1); n <= N; ++n) {
                const size_t k = size_t(m * N - m * (m - 1) / 2 + n);
                m_c[k] = ReferenceRounded(ReferenceG(n, m));
                m_c1[k] = ReferenceRounded(ReferenceGDot(n, m));
                if (m > 0) {
                    m_s[k - size_t(N + 1)] = ReferenceRounded(ReferenceH(n, m));
                    m_s1[k - size_t(N + 1)] = ReferenceRounded(ReferenceHDot(n, m));
                }
            }
        }
        m_field = GeographicLib::SphericalHarmonic1(m_c, m_s, N, m_c1, m_s1, N, kReferenceRadiusKm,
                                                    GeographicLib::SphericalHarmonic1::SCHMIDT);
    }

    // Degrees east of north at a geodetic position (height above the
    // ellipsoid, km) tau years after the epoch.
    double Declination(double latitude, double longitude, double heightKm, double tau) const
    {
        const GeographicLib::Geocentric earth(6378.137, 1 / 298.257223563);
        double x = 0, y = 0, z = 0;
        earth.Forward(latitude, longitude, heightKm, x, y, z);
        double gx = 0, gy = 0, gz = 0;
        m_field(tau, x, y, z, gx, gy, gz);
        const double degree = std::acos(-1.0) / 180.0;
        const double phi = latitude * degree;
        const double lambda = longitude * degree;
        const double bx = -gx, by = -gy, bz = -gz;
        const double east = -std::sin(lambda) * bx + std::cos(lambda) * by;
        const double north = -std::sin(phi) * std::cos(lambda) * bx - std::sin(phi) * std::sin(lambda) * by +
                             std::cos(phi) * bz;
        return std::atan2(east, north) / degree;
    }

private:
    std::vector<double> m_c, m_s, m_c1, m_s1;
    GeographicLib::SphericalHarmonic1 m_field;
};

} // namespace

TEST(MagneticModelReferenceTest, DeclinationsAgreeWithGeographicLibsSynthesisWithinAMicrodegree)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/WMM.COF");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReferenceCofText());
    }
    const QByteArray cof = QFile::encodeName(path);
    MAGtype_Date date;
    date.Year = 2017;
    date.Month = 9;
    date.Day = 14;
    ASSERT_TRUE(MAG_DecimalYearFromDate(&date, nullptr));
    const double tau = date.DecimalYear - kReferenceEpoch;
    const ReferenceField reference;

    int compared = 0;
    for (double latitude : {-89.9, -71.25, -45.5, -10.0, 0.0, 0.3, 23.4, 52.1, 80.0, 89.9}) {
        for (double longitude : {-180.0, -120.5, -45.0, 0.0, 15.0, 90.0, 179.9, 360.0}) {
            for (double heightKm : {0.0, 0.3, 12.5, 400.0}) {
                // Without a geoid grid the height above sea level is the
                // height above the ellipsoid.
                const MAG_DeclinationResult ours =
                    MAG_DeclinationAt(cof.constData(), longitude, latitude, heightKm, 2017, 9, 14, nullptr);
                ASSERT_TRUE(ours.modelAllocated);
                const double theirs = reference.Declination(latitude, longitude, heightKm, tau);
                EXPECT_NEAR(std::remainder(ours.declination - theirs, 360.0), 0.0, 1e-6)
                    << "at " << latitude << ", " << longitude << ", " << heightKm << " km: " << ours.declination
                    << " against " << theirs;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 320);
}
