#pragma once

#include <QDialog>

struct NumberFormat;
class QComboBox;
class QLabel;

/// "Datumnotatie": a field's own date format, typed or taken from the examples, with today
/// shown in it. An empty format gives the field's standard notation back.
class DateFormatDialog final : public QDialog
{
    Q_OBJECT

public:
    DateFormatDialog(const NumberFormat& format, const QString& pattern, QWidget* parent = nullptr);

    QString pattern() const;
    QComboBox* patternBox() const { return m_pattern; }

private:
    void showExample();

    const NumberFormat& m_format;
    QComboBox* m_pattern;
    QLabel* m_example;
};
