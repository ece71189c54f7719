#pragma once

// The parse options an expression keeps: degrees mode ("UsesDeg"), decimal
// comma ("UsesDC") and the third option saved with it ("UsesTM").
struct CalcExpressionOptions
{
    bool usesDeg = false;
    bool usesDC = false;
    bool usesTM = false;
};
