#pragma once

#include "calc/formulaengine.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "recordtestfile.h"

#include <QTimeZone>
#include <memory>

// A file with one field of each kind formulas read, keys 1..N, and a pinned today.
//   1 integer, 2 real, 3 money, 4 date, 5 time, 6 yes/no, 7 text, 8 general formula,
//   9 local formula, 10 general formula (second)
struct CalcFixture
{
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0))};
    std::unique_ptr<AddressFile> file;
    std::unique_ptr<FormulaEngine> engine;

    explicit CalcFixture(int records = 1)
    {
        file = makeTestFile({26, 27, 28, 33, 34, 3, 0, 40, 41, 40}, records, &clock);
        for (int f = 1; f <= file->fieldCount(); ++f)
            file->fields.at(f).setKey(f);
        engine = std::make_unique<FormulaEngine>(*file);
    }
    TGegevens& rec(int index = 1) { return file->records.RecordAt(index); }
    void set(int field, const QString& value, int index = 1)
    {
        rec(index).SetVeldStr(field, value);
    }
    void setFormula(int field, const QString& text)
    {
        file->options.SetData(QStringLiteral("REK"), file->fields.at(field).key(), text);
        engine->reset();
    }
    FormulaResult eval(const QString& text, int index = 1)
    {
        return engine->evaluate(text, rec(index));
    }
};
