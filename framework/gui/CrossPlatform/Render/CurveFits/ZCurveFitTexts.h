#pragma once

#include "DataStore/Contracts/CurveFitParams.h"

#include <QString>
#include <QVector>

// One parameter as a curve-fit display shows it: its abbreviation and name,
// and the index of the parameter it stands for in the fit's parameter vector.
struct CurveFitParameterDescription
{
    QString abbreviation;
    QString name;
    int parameterIndex = 0;
};

// One result statistic of a finished fit.
struct CurveFitResult
{
    QString name;
    QString abbreviation;
    double value = 0.0;
    bool valid = false;
};

// The fixed tables behind the curve-fit display types 0-24: the name, the
// equation template ("%1" stands for the independent symbol), the fit model
// and its term count, the parameter descriptions, the default values and
// locks, the result statistics and the fit status texts. Codes outside 0-24
// behave as type 17 (no fit). The texts are not translated.
class ZCurveFitTexts
{
public:
    enum
    {
        UserDefinedType = 16,
        NoFitType = 17,
        NoModel = -1,
        ModelsTermCount = -1,
    };

    // The type's name; false for the types that set none (7, 17, others).
    static bool GetName(int type, QString& name);
    // The equation template of the type; types 3 and 14 choose theirs by the
    // term count; empty for types 7, 16, 17 and others.
    static QString GetEquationTemplate(int type, int countOfTerms);
    static QString GetPolynomialTemplate(int countOfTerms);
    static QString GetSineSeriesTemplate(int countOfTerms);
    // The fit model code the type uses (16 for the user model), NoModel for
    // type 17 and others.
    static int GetModel(int type);
    // The term count the type sets on its model, or ModelsTermCount.
    static int GetFixedTermCount(int type);
    // Type 21 sets the model's weighted option.
    static bool IsWeighted(int type);
    // Minimum, maximum and initial term counts.
    static void GetTermLimits(int type, int& minimum, int& maximum, int& count);
    // A new linear renderer draws types 0, 1 and 21.
    static bool IsLinear(int type);
    // The descriptions of a standard type; x0 names are made from the
    // equation symbol ("%1Naught"). Empty for 16, 17 and others.
    static QVector<CurveFitParameterDescription> GetParameterDescriptions(int type,
                                                                          const QString& equationSymbol);
    // Replaces the first default values and locks of the type when the vector
    // has at least as many entries as the type needs.
    static void ApplyDefaultValues(int type, int countOfTerms, QVector<ZData::CurveFit::Params>& defaults);
    static QVector<CurveFitResult> GetResultDescriptions(int type);
    static QString GetFitStatusText(int status);
    // The name and abbreviation of a parameter that no description reaches.
    static QString InvalidParameterText();
};
