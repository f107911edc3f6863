/*
 * A widget for choosing fields from two lists. m_fields holds the offered fields in their order,
 * and m_order the chosen field numbers. The lists are never edited directly but rebuilt from these
 * two by fill after every change: the left list shows each offered field that is not chosen, in
 * the order offered, and the right list the chosen ones in m_order. Each item carries its field
 * number in Qt::UserRole. add, remove and move change m_order, refill, restore a current row and
 * emit changed, while updateButtons enables the buttons from the current rows and the maximum.
 */
#include "selecteerveld.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TSelecteerveld::TSelecteerveld(const QString& label, QWidget* parent)
    : QWidget(parent), m_available(new QListWidget(this)), m_chosen(new QListWidget(this)),
      m_add(new QPushButton(QStringLiteral(">"), this)),
      m_remove(new QPushButton(QStringLiteral("<"), this)),
      m_up(new QPushButton(QStringLiteral("Om&hoog"), this)),
      m_down(new QPushButton(QStringLiteral("O&mlaag"), this))
{
    m_add->setToolTip(QStringLiteral("Veld toevoegen"));
    m_remove->setToolTip(QStringLiteral("Veld verwijderen"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* availableLabel = new QLabel(QStringLiteral("Beschikbare velden"), this);
    availableLabel->setBuddy(m_available);
    auto* chosenLabel = new QLabel(label, this);
    chosenLabel->setBuddy(m_chosen);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(chosenLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_chosen, 1, 2);

    connect(m_add, &QPushButton::clicked, this, &TSelecteerveld::add);
    connect(m_remove, &QPushButton::clicked, this, &TSelecteerveld::remove);
    connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
    // A double click works like the arrow buttons: add and remove act on the current item, which
    // the click has already set.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TSelecteerveld::add);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &TSelecteerveld::remove);
    connect(m_available, &QListWidget::currentRowChanged, this, &TSelecteerveld::updateButtons);
    connect(m_chosen, &QListWidget::currentRowChanged, this, &TSelecteerveld::updateButtons);
    updateButtons();
}

void TSelecteerveld::setFields(std::vector<std::pair<int, QString>> fields)
{
    m_fields = std::move(fields);
    // Chosen fields that are no longer offered are dropped; nameOf returns a null string only for
    // numbers not on offer.
    std::erase_if(m_order, [this](int f) { return nameOf(f).isNull(); });
    fill();
}

void TSelecteerveld::setChosen(const std::vector<int>& fields)
{
    m_order.clear();
    // Skips numbers not on offer and duplicates, and stops adding at the maximum, so {3, 3, 5}
    // with a maximum of 1 gives {3}.
    for (const int f : fields)
        if (!nameOf(f).isNull() && std::find(m_order.begin(), m_order.end(), f) == m_order.end() &&
            (m_maximum == 0 || int(m_order.size()) < m_maximum))
            m_order.push_back(f);
    fill();
}

std::vector<int> TSelecteerveld::chosen() const
{
    return m_order;
}

void TSelecteerveld::setMaximum(int maximum)
{
    m_maximum = maximum;
    // Lowering the maximum cuts the chosen fields from the end.
    if (m_maximum > 0 && int(m_order.size()) > m_maximum)
        m_order.resize(size_t(m_maximum));
    fill();
}

QString TSelecteerveld::nameOf(int field) const
{
    for (const auto& [f, name] : m_fields)
        if (f == field)
            return name.isNull() ? QStringLiteral("") : name;
    return QString();
}

void TSelecteerveld::fill()
{
    m_available->clear();
    m_chosen->clear();
    for (const auto& [f, name] : m_fields) {
        if (std::find(m_order.begin(), m_order.end(), f) != m_order.end())
            continue;
        auto* item = new QListWidgetItem(name, m_available);
        item->setData(Qt::UserRole, f);
    }
    for (const int f : m_order) {
        auto* item = new QListWidgetItem(nameOf(f), m_chosen);
        item->setData(Qt::UserRole, f);
    }
    updateButtons();
}

void TSelecteerveld::add()
{
    QListWidgetItem* item = m_available->currentItem();
    if (!item || (m_maximum > 0 && int(m_order.size()) >= m_maximum))
        return;
    const int row = m_available->currentRow();
    m_order.push_back(item->data(Qt::UserRole).toInt());
    fill();
    // Keeps the cursor at the same place in the available list; when the last item was taken the
    // cursor moves up one, and when the list is now empty the row is -1 and nothing is current.
    m_available->setCurrentRow(qMin(row, m_available->count() - 1));
    m_chosen->setCurrentRow(m_chosen->count() - 1);
    Q_EMIT changed();
}

void TSelecteerveld::remove()
{
    const int row = m_chosen->currentRow();
    // Rows of the chosen list match positions in m_order one to one, because fill builds that list
    // from it.
    if (row < 0 || row >= int(m_order.size()))
        return;
    m_order.erase(m_order.begin() + row);
    fill();
    m_chosen->setCurrentRow(qMin(row, m_chosen->count() - 1));
    Q_EMIT changed();
}

void TSelecteerveld::move(int step)
{
    const int row = m_chosen->currentRow();
    const int to = row + step;
    // A move past either end of the list does nothing.
    if (row < 0 || to < 0 || to >= int(m_order.size()))
        return;
    std::swap(m_order[size_t(row)], m_order[size_t(to)]);
    fill();
    m_chosen->setCurrentRow(to);
    Q_EMIT changed();
}

void TSelecteerveld::updateButtons()
{
    // A maximum of 0 means there is no limit.
    const bool room = m_maximum == 0 || int(m_order.size()) < m_maximum;
    m_add->setEnabled(room && m_available->currentRow() >= 0);
    const int row = m_chosen->currentRow();
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_chosen->count());
}
