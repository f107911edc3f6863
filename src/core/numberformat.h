#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

class QLocale;

/// The program's number and date format (a program setting, never read from the process
/// locale inside formatting code).
struct NumberFormat
{
    QChar decimalSeparator = u',';
    QChar thousandsSeparator = u'.';
    QChar dateSeparator = u'-';
    /// Texts that replace "J" and "N" of check-box fields when the file asks for them.
    QString checkMarkYes = QStringLiteral("\u2714");
    QString checkMarkNo = QStringLiteral("\u274C");

    /// The separators of a locale; the Dutch conventions where the locale gives none.
    static NumberFormat fromLocale(const QLocale& locale);

    /// A strict "reads as a number" parse: optional sign, digits with at most one decimal
    /// separator, optional exponent. No blanks inside, no "inf", no hex.
    bool parseReal(QStringView text, double* out) const;
    /// A whole number in the given range.
    static bool parseInteger(QStringView text, qint64 min, qint64 max, qint64* out);
};
