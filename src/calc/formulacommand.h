#pragma once

#include <QString>
#include <optional>

/// The choices of "Speciale opdrachten (formule)": one special command of the formula
/// language, written out by `buildFormulaCommand`.
struct FormulaCommandSpec
{
    enum class Kind
    {
        OtherRecord, // {Innn;{Vn}}
        Compare,     // {C[nnn];X1;X2;[R0;Rk;Rg]}
        Statistics,  // {Sx[,o];{Va}}
        DateCode,    // {N;d;m;j}
        DateInfo,    // {Ax,{Va}}
    };
    Kind kind = Kind::OtherRecord;
    /// "Record met ID nr:"; nothing for "Eigen record".
    std::optional<int> recordId;
    int field = 1;
    QString x2;               // compare: the field code or value to compare with
    QString r0, rk, rg;       // compare: the results (all empty: -1, 0, 1)
    int statistic = 1;        // S0..S9
    QChar statisticOption;    // '0', '2', '3', '4' or none
    int day = 99, month = 99; // 99: today's
    int year = 9999;          // 9999: this year
    int info = 0;             // A0..A9
};

/// The text of the command, to put in place of the selection of the calling edit box.
QString buildFormulaCommand(const FormulaCommandSpec& spec);
