/*
 * Edits the choice lists of the file's list fields before any change is written to the file. The
 * first time a field is shown, its list is copied from TKeuzeveld into an Edit in m_edits, and
 * every later change works on that copy. Switching to another field therefore keeps the edits made
 * to earlier fields. Preferred items are kept as positions in the item vector, so every move,
 * removal, drag or clear must remap them, and showItems() redraws the list after each change. On
 * Ok, applyEdits() asks about removed choices that records still use, then writes each edited
 * field through TKeuzeveld::apply.
 */
#include "kiesveld.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Caps the entry box and truncates both typed and pasted items to this many characters.
constexpr int kMaxText = 80;
// Added only to the displayed text of preferred items; the item text itself stays unchanged.
const QString kPreferred = QStringLiteral(" <!>");

} // namespace

TKiesveld::TKiesveld(AddressFile& file, MessageAsker* asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker), m_fields(new QComboBox(this)),
      m_list(new QListWidget(this)), m_entry(new QLineEdit(this)), m_count(new QLabel(this)),
      m_sorted(new QCheckBox(QStringLiteral("Sorteren"), this)),
      m_hide(new QPushButton(QStringLiteral("Item Verbergen"), this))
{
    setObjectName(QStringLiteral("TKiesveld"));
    setWindowTitle(QStringLiteral("Lijsten bewerken"));
    // Field numbers run from 1 to fieldCount(). Only fields whose type is 24 or 25 are offered,
    // each with its field number as item data.
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const int type = file.fields.at(f).type();
        if (type == 24 || type == 25)
            m_fields->addItem(AddressFile::withoutAccelerators(file.fieldName(f)) +
                                  QStringLiteral(" (") + fieldtypes::TypeName(type) + u')',
                              f);
    }
    m_entry->setMaxLength(kMaxText);
    m_entry->setPlaceholderText(QStringLiteral("Nieuw item"));
    m_count->setToolTip(QStringLiteral("Aantal items"));
    // Dragging reorders rows inside the list only; the rowsMoved connection below hands the new
    // order to storeOrder().
    m_list->setDragDropMode(QAbstractItemView::InternalMove);

    auto* add = new QPushButton(QStringLiteral("Item Toevoegen"), this);
    auto* up = new QPushButton(QStringLiteral("Omhoog"), this);
    auto* down = new QPushButton(QStringLiteral("Omlaag"), this);
    auto* preferred = new QPushButton(QStringLiteral("Voorkeur"), this);
    auto* remove = new QPushButton(QStringLiteral("Item Verwijderen"), this);
    auto* paste = new QPushButton(QStringLiteral("Plakken"), this);
    auto* clear = new QPushButton(QStringLiteral("Alles wissen"), this);
    paste->setToolTip(QStringLiteral("Items van klembord toevoegen (één item per regel)"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);

    auto* side = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(add), static_cast<QWidget*>(up), static_cast<QWidget*>(down),
          static_cast<QWidget*>(preferred), static_cast<QWidget*>(m_hide),
          static_cast<QWidget*>(remove), static_cast<QWidget*>(paste), static_cast<QWidget*>(clear),
          static_cast<QWidget*>(m_sorted), static_cast<QWidget*>(m_count)})
        side->addWidget(w);
    side->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_fields, 0, 0, 1, 2);
    grid->addWidget(m_entry, 1, 0);
    grid->addWidget(m_list, 2, 0);
    grid->addLayout(side, 1, 1, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    resize(460, 420);

    // Switching fields loads the new one; the previous field's Edit stays in m_edits with its
    // changes.
    connect(m_fields, &QComboBox::currentIndexChanged, this,
            [this] { loadField(m_fields->currentData().toInt()); });
    connect(m_entry, &QLineEdit::returnPressed, this, &TKiesveld::addItem);
    connect(add, &QPushButton::clicked, this, &TKiesveld::addItem);
    // Moving is refused on a sorted list and at either end. The two items are swapped, and so are
    // their positions in preferred. Example: with preferred {2}, moving row 2 down makes it {3},
    // and a preferred row 3 would become 2.
    auto move = [this](int step) {
        const int row = currentItem();
        Edit& e = current();
        const int to = row + step;
        if (e.sorted || row < 0 || to < 0 || to >= int(e.items.size()))
            return;
        std::swap(e.items[size_t(row)], e.items[size_t(to)]);
        for (int& p : e.preferred)
            p = p == row ? to : p == to ? row : p;
        showItems();
        m_list->setCurrentRow(to);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(down, &QPushButton::clicked, this, [move] { move(1); });
    connect(preferred, &QPushButton::clicked, this, [this] {
        const int row = currentItem();
        if (row < 0)
            return;
        Edit& e = current();
        // When the field's type is 24, several items may be preferred. For any other listed type,
        // marking a row replaces the single preferred item. Clicking an already preferred row
        // unmarks it in both cases.
        const bool selection = m_file.fields.at(m_field).type() == 24;
        if (e.preferred.contains(row))
            e.preferred.removeAll(row);
        else if (selection)
            e.preferred << row;
        else
            e.preferred = {row};
        showItems();
        m_list->setCurrentRow(row);
    });
    // Hidden items stay in the list; showItems() draws them italic and greyed with the tooltip
    // "Verborgen".
    connect(m_hide, &QPushButton::clicked, this, [this] {
        const int row = currentItem();
        if (row < 0)
            return;
        TKeuzeveld::Choice& c = current().items[size_t(row)];
        c.hidden = !c.hidden;
        showItems();
        m_list->setCurrentRow(row);
    });
    // After erasing the row, its own preferred mark is dropped and every higher position moves
    // down by one. Example: preferred {1, 4} and removing row 1 gives {3}.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = currentItem();
        if (row < 0)
            return;
        Edit& e = current();
        e.items.erase(e.items.begin() + row);
        e.preferred.removeAll(row);
        for (int& p : e.preferred)
            if (p > row)
                --p;
        showItems();
        // Keeps the selection on the same row, or on the new last row when the last item was
        // removed.
        m_list->setCurrentRow(qMin(row, m_list->count() - 1));
    });
    // The flag is stored only while a field is loaded. The tooltip on "Omhoog" explains why moving
    // does nothing on a sorted list.
    connect(m_sorted, &QCheckBox::toggled, this, [this, up](bool on) {
        if (m_field)
            current().sorted = on;
        up->setToolTip(on ? QStringLiteral("Niet beschikbaar, items zijn gesorteerd") : QString());
    });
    // The bounds check covers rows that do not match the current Edit. The button text follows the
    // hidden state of the selected item.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        const bool hidden =
            row >= 0 && row < int(current().items.size()) && current().items[size_t(row)].hidden;
        m_hide->setText(hidden ? QStringLiteral("Item Weergeven")
                               : QStringLiteral("Item Verbergen"));
    });
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this, &TKiesveld::storeOrder);
    const auto pasteClipboard = [this] {
        if (const QClipboard* clipboard = QGuiApplication::clipboard())
            pasteItems(clipboard->text());
    };
    connect(paste, &QPushButton::clicked, this, pasteClipboard);
    // Ctrl+V on the list pastes items; in the entry box it stays plain typing.
    auto* pasteKey =
        new QShortcut(QKeySequence::Paste, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pasteKey, &QShortcut::activated, this, pasteClipboard);
    connect(clear, &QPushButton::clicked, this, &TKiesveld::clearAll);
    // The dialog closes only when applyEdits() succeeds; a refused question or a failed apply
    // leaves it open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (applyEdits())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns false at once when the file has no list fields. An unknown Kolnr falls back to the first
// entry. loadField is called directly because the combo already sits on index 0 after filling, so
// setCurrentIndex(0) emits no change signal.
bool TKiesveld::Open(int Kolnr)
{
    if (m_fields->count() == 0)
        return false;
    const int i = m_fields->findData(Kolnr);
    m_fields->setCurrentIndex(i >= 0 ? i : 0);
    loadField(m_fields->currentData().toInt());
    return exec() == QDialog::Accepted;
}

TKiesveld::Edit& TKiesveld::current()
{
    // operator[] creates an empty Edit when the field has none yet.
    return m_edits[m_field];
}

int TKiesveld::currentItem() const
{
    return m_list->currentRow();
}

// Invalid field numbers are ignored. Only the first load of a field reads it from the file and
// turns its default ids into item positions; later loads reuse the stored Edit. The blocker keeps
// the sorted checkbox's handler from running while it is set.
void TKiesveld::loadField(int field)
{
    if (!m_file.fields.isValid(field))
        return;
    m_field = field;
    if (!m_edits.count(field)) {
        const TKeuzeveld list(m_file, field);
        Edit e;
        e.items = list.choices();
        e.sorted = list.sorted();
        const QList<int> defaults = list.defaults();
        for (size_t i = 0; i < e.items.size(); ++i)
            if (defaults.contains(e.items[i].id))
                e.preferred << int(i);
        m_edits[field] = e;
    }
    const QSignalBlocker block(m_sorted);
    m_sorted->setChecked(current().sorted);
    showItems();
}

void TKiesveld::showItems()
{
    // Blocking the list's signals keeps clear() and the refill from firing the current-row handler
    // halfway through. Each row's data holds its position in items, which storeOrder() reads back
    // after a drag.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const Edit& e = current();
    for (size_t i = 0; i < e.items.size(); ++i) {
        const TKeuzeveld::Choice& c = e.items[i];
        auto* item = new QListWidgetItem(
            c.text + (e.preferred.contains(int(i)) ? kPreferred : QString()), m_list);
        item->setData(Qt::UserRole, int(i));
        if (c.hidden) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
            item->setToolTip(QStringLiteral("Verborgen"));
        }
    }
    m_count->setText(QStringLiteral("Aantal items: %1").arg(e.items.size()));
}

// Rebuilds items and preferred from the positions stored in the rows. Example: items A, B, C with
// C dragged to the top gives rows holding 2, 0, 1, so items become C, A, B, and a preferred A
// (position 0) becomes row 1.
void TKiesveld::storeOrder()
{
    // The list was reordered by dragging: take its order over.
    Edit& e = current();
    std::vector<TKeuzeveld::Choice> items;
    QList<int> preferred;
    for (int row = 0; row < m_list->count(); ++row) {
        const int was = m_list->item(row)->data(Qt::UserRole).toInt();
        items.push_back(e.items[size_t(was)]);
        if (e.preferred.contains(was))
            preferred << row;
    }
    e.items = items;
    e.preferred = preferred;
    showItems();
}

// Does nothing on empty text or when no field is loaded. New items get id 0 and are not hidden.
// When the list already holds maxChoices() items, the program beeps and the text stays in the
// entry box.
void TKiesveld::addItem()
{
    const QString text = m_entry->text().trimmed().left(kMaxText);
    if (text.isEmpty() || !m_field)
        return;
    const TKeuzeveld list(m_file, m_field);
    Edit& e = current();
    if (int(e.items.size()) >= list.maxChoices()) {
        QApplication::beep();
        return;
    }
    e.items.push_back({0, text, false});
    m_entry->clear();
    showItems();
    m_list->setCurrentRow(m_list->count() - 1);
}

// Splits on runs of CR and LF, so blank lines and CRLF pairs yield no empty items. Each line is
// trimmed and truncated. The question is asked once for all lines. Adding stops at maxChoices()
// with a beep: with room 10, 8 items and 5 lines, 2 are added and the count returned is 2.
int TKiesveld::pasteItems(const QString& text)
{
    if (!m_field)
        return 0;
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (const QString item = line.trimmed().left(kMaxText); !item.isEmpty())
            lines << item;
    if (lines.isEmpty() ||
        !ask(QStringLiteral("Plakken"), QStringLiteral(" Items van Klembord toevoegen?")))
        return 0;
    const int room = TKeuzeveld(m_file, m_field).maxChoices();
    Edit& e = current();
    int added = 0;
    for (const QString& item : std::as_const(lines)) {
        if (int(e.items.size()) >= room) {
            // The list is full: what is left is not added.
            QApplication::beep();
            break;
        }
        e.items.push_back({0, item, false});
        ++added;
    }
    showItems();
    m_list->setCurrentRow(m_list->count() - 1);
    return added;
}

// Returns false without asking when no field is loaded or the list is already empty.
bool TKiesveld::clearAll()
{
    if (!m_field || current().items.empty() ||
        !ask(windowTitle(), QStringLiteral("Alle items wissen ?")))
        return false;
    Edit& e = current();
    e.items.clear();
    e.preferred.clear();
    showItems();
    return true;
}

// Runs two passes. The first asks every question before anything is written, so refusing for any
// field leaves the file unchanged. Old choices are matched to the edited ones by id, and only
// dropped choices with usage above zero are counted. The second pass applies each field and stops
// with a beep at the first failure.
bool TKiesveld::applyEdits()
{
    // Removing a choice from the records cannot be undone: say how many records lose it.
    for (const auto& [field, e] : m_edits) {
        const TKeuzeveld list(m_file, field);
        int records = 0;
        QStringList names;
        for (const TKeuzeveld::Choice& old : list.choices()) {
            const bool kept =
                std::any_of(e.items.begin(), e.items.end(),
                            [&](const TKeuzeveld::Choice& c) { return c.id == old.id; });
            if (kept)
                continue;
            if (const int n = list.usage(old.id); n > 0) {
                records += n;
                names << u'"' + old.text + u'"';
            }
        }
        if (records > 0 &&
            !ask(windowTitle(),
                 QStringLiteral("Verwijderde items (%1) worden uit %2 record(s) van veld \"%3\" "
                                "gewist.\rDit kan niet ongedaan worden gemaakt.\r\rDoorgaan?")
                     .arg(names.join(QStringLiteral(", ")))
                     .arg(records)
                     .arg(AddressFile::withoutAccelerators(m_file.fieldName(field)))))
            return false;
    }
    for (const auto& [field, e] : m_edits) {
        TKeuzeveld list(m_file, field);
        if (!list.apply(e.items, e.sorted, e.preferred)) {
            QApplication::beep();
            return false;
        }
    }
    return true;
}

// With a MessageAsker, the question is a Yes/No warning with the second button focused. Without
// one, a QMessageBox is shown, and CR in the text becomes LF for its line breaks.
bool TKiesveld::ask(const QString& title, const QString& text)
{
    using namespace messageoption;
    if (m_asker)
        return m_asker->ask(makeMessageRequest(title, text, kYesNo | kWarning | kSecondFocused))
                   .result == MessageResult::Yes;
    QString shown = text;
    shown.replace(u'\r', u'\n');
    return QMessageBox::question(this, title, shown) == QMessageBox::Yes;
}
