#pragma once

#include <string>
#include <vector>

// One problem of NIST's Statistical Reference Datasets for nonlinear
// least-squares regression, read from its fixture under
// fixtures/NistNonlinear/: the observations, the two certified start
// points, the certified parameters and residual sum of squares, and the
// model as a function of x and the parameters.
class NistProblem
{
public:
    // The problems kept as fixtures, by name.
    static std::vector<std::string> Names();
    // Reads the fixture of the named problem; false when it cannot be read
    // or the name has no model.
    bool Load(const std::string& name);

    // The model's value at x for the parameters b (ParameterCount values).
    double Model(double x, const double* b) const;
    int ParameterCount() const { return int(certified.size()); }
    int ObservationCount() const { return int(x.size()); }
    // The residual sum of squares of the parameters b.
    double ResidualSum(const double* b) const;

    std::string name;
    std::vector<double> x, y;
    std::vector<double> start[2];
    std::vector<double> certified;
    double certifiedResidualSum = 0.0;

private:
    int m_model = -1;
};
