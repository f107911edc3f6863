#pragma once

#include <QWidget>

class AddressFile;

/// The edit screen ("Bewerken"): one record at a time on a form generated from the field
/// table and the layout in the option store; also the query form and placement mode.
class TNewEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit TNewEdit(QWidget* parent = nullptr);
    ~TNewEdit() override;
};
