/*
 * Loads a nonlinear regression problem from a text fixture and evaluates its model and its sum of
 * squared residuals. Load turns the problem name into an index, which Model later uses to choose
 * the formula, and fills the data, the two starting points and the certified values. It has to
 * succeed before the other methods mean anything.
 */
#include "NistProblem.h"

#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>

namespace {

// The models, in the order of NistProblemNames.
const char* const NistProblemNames[] = {"Misra1a", "Misra1b", "Misra1c", "Misra1d", "DanWood", "BoxBOD",
                                        "Rat42",   "Rat43",   "MGH09",   "MGH10",   "MGH17"};

// Replaces the contents of out with the fields from index first on. It fails on the first field
// that is no number, and also when there are none, so a key without values is refused.
bool ReadNistNumbers(const QStringList& fields, int first, std::vector<double>& out)
{
    out.clear();
    // The C locale keeps the decimal point a point whatever the system's regional settings are.
    const QLocale c = QLocale::c();
    for (int i = first; i < fields.size(); ++i) {
        bool ok = false;
        out.push_back(c.toDouble(fields[i], &ok));
        if (!ok)
            return false;
    }
    return !out.empty();
}

} // namespace

std::vector<std::string> NistProblem::Names()
{
    return std::vector<std::string>(std::begin(NistProblemNames), std::end(NistProblemNames));
}

bool NistProblem::Load(const std::string& problem)
{
    // Reset first, so that after an unknown name Model gives NaN instead of evaluating the
    // previously loaded problem.
    m_model = -1;
    for (int i = 0; i < int(std::size(NistProblemNames)); ++i)
        if (problem == NistProblemNames[i])
            m_model = i;
    if (m_model < 0)
        return false;
    QFile file(
        QStringLiteral(KINETRA_FIXTURES_DIR "/NistNonlinear/%1.txt").arg(QString::fromStdString(problem)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    name = problem;
    x.clear();
    y.clear();
    std::vector<double> values;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The line is trimmed and not empty, so there is at least one field.
        const QString key = fields[0];
        if (key == QLatin1String("start1")) {
            if (!ReadNistNumbers(fields, 1, start[0]))
                return false;
        } else if (key == QLatin1String("start2")) {
            if (!ReadNistNumbers(fields, 1, start[1]))
                return false;
        } else if (key == QLatin1String("certified")) {
            if (!ReadNistNumbers(fields, 1, certified))
                return false;
        } else if (key == QLatin1String("residual-sum")) {
            if (!ReadNistNumbers(fields, 1, values) || values.size() != 1)
                return false;
            certifiedResidualSum = values[0];
        } else {
            // A line without a known key must be a data pair. A misspelled key ends here as well
            // and fails the load, because it does not parse as a number.
            if (!ReadNistNumbers(fields, 0, values) || values.size() != 2)
                return false;
            // The observed value comes first in the file and the independent one second.
            y.push_back(values[0]);
            x.push_back(values[1]);
        }
    }
    // Both starting points need one value per certified parameter, or a fit would begin with the
    // wrong number of them.
    return !x.empty() && !certified.empty() && start[0].size() == certified.size() &&
           start[1].size() == certified.size();
}

// Reads b without a length, so the caller must supply as many parameters as the chosen formula
// uses: from two for the first six up to five for MGH17.
double NistProblem::Model(double t, const double* b) const
{
    // The case numbers are positions in NistProblemNames; inserting a name anywhere but at the end
    // shifts the formulas after it.
    switch (m_model) {
    case 0: // Misra1a
        return b[0] * (1.0 - std::exp(-b[1] * t));
    case 1: // Misra1b
        return b[0] * (1.0 - std::pow(1.0 + b[1] * t / 2.0, -2.0));
    case 2: // Misra1c
        return b[0] * (1.0 - std::pow(1.0 + 2.0 * b[1] * t, -0.5));
    case 3: // Misra1d
        return b[0] * b[1] * t * std::pow(1.0 + b[1] * t, -1.0);
    case 4: // DanWood
        return b[0] * std::pow(t, b[1]);
    case 5: // BoxBOD
        return b[0] * (1.0 - std::exp(-b[1] * t));
    case 6: // Rat42
        return b[0] / (1.0 + std::exp(b[1] - b[2] * t));
    case 7: // Rat43
        return b[0] / std::pow(1.0 + std::exp(b[1] - b[2] * t), 1.0 / b[3]);
    case 8: // MGH09
        return b[0] * (t * t + t * b[1]) / (t * t + t * b[2] + b[3]);
    case 9: // MGH10
        return b[0] * std::exp(b[1] / (t + b[2]));
    case 10: // MGH17
        return b[0] + b[1] * std::exp(-t * b[3]) + b[2] * std::exp(-t * b[4]);
    default:
        return std::nan("");
    }
}

// Unweighted: observed 3 and 5 against modelled 2 and 7 give 1 + 4 = 5. Without data the sum is 0,
// and a NaN from the model carries through to the result.
double NistProblem::ResidualSum(const double* b) const
{
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - Model(x[i], b);
        sum += r * r;
    }
    return sum;
}
