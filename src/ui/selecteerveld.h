#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

/// The two-list field chooser ("select field"): the fields on offer at the left, the chosen
/// ones in their order at the right.
class TSelecteerveld final : public QWidget
{
    Q_OBJECT

public:
    /// `label` names the chosen list ("P&rint velden", ...).
    explicit TSelecteerveld(const QString& label, QWidget* parent = nullptr);

    /// The fields on offer: field number and name.
    void setFields(std::vector<std::pair<int, QString>> fields);
    /// Chooses these fields in this order; numbers not on offer are left out.
    void setChosen(const std::vector<int>& fields);
    std::vector<int> chosen() const;
    /// At most this many fields can be chosen (0 = no limit).
    void setMaximum(int maximum);
    QListWidget* chosenList() const { return m_chosen; }
    QListWidget* availableList() const { return m_available; }

    void add();
    void remove();
    /// Moves the current chosen field up (-1) or down (+1).
    void move(int step);

Q_SIGNALS:
    void changed();

private:
    void fill();
    void updateButtons();
    QString nameOf(int field) const;

    std::vector<std::pair<int, QString>> m_fields;
    std::vector<int> m_order;
    int m_maximum = 0;
    QListWidget* m_available;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
};
