#pragma once

#include <QString>

class FormulaEngine;
class TGegevens;

/// Expands a text template for one record in one forward pass: "[formula]" becomes the
/// formatted result, "{Vn}" the display text of field n, "{Kn,a,b}" b characters of it from
/// position a (a = -1: the last b); "!" before the closing brace removes blanks, "." turns the
/// first "," into ".". Inserted text is never read again, so values that hold codes stay as
/// they are.
QString expandTemplate(const FormulaEngine& engine, const TGegevens& record, const QString& text);
