/*
 * Pairs the text's source columns with the open file's fields by editing the ImportMapping it is
 * given by reference. Each button or checkbox calls one mapping method and then refresh(), which
 * rebuilds the source and pair lists from the mapping. The target list is filled once in the
 * constructor. updateGuidance() sets the hint text and which buttons are enabled after every
 * change of the current rows. Pairs change in the mapping as soon as a button is pressed, but the
 * option widgets below the lists are copied into the mapping only by accept().
 */
#include "importmappingdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Makes the caption the buddy of the list, so the mnemonic in the caption moves focus to the list.
// The list gets stretch 1 so it, not the label, takes the column's spare height.
QListWidget* listIn(QVBoxLayout* column, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* list = new QListWidget(parent);
    label->setBuddy(list);
    column->addWidget(label);
    column->addWidget(list, 1);
    return list;
}

} // namespace

ImportMappingDialog::ImportMappingDialog(ImportMapping& mapping, bool selection, QWidget* parent)
    : QDialog(parent), m_mapping(mapping)
{
    setWindowTitle(QStringLiteral("Gegevens importeren"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;

    auto* sourceColumn = new QVBoxLayout;
    m_sources = listIn(sourceColumn, QStringLiteral("&Bron velden"), this);
    // Starts from the mapping's sourceOnce. Toggling it writes the new value straight into the
    // mapping and refreshes the lists, without waiting for Ok.
    m_once = new QCheckBox(QStringLiteral("Bron veld éénmaal"), this);
    m_once->setChecked(mapping.sourceOnce);
    auto* onceRow = new QHBoxLayout;
    onceRow->addWidget(m_once);
    onceRow->addWidget(new QLabel(QStringLiteral("toepassen"), this));
    onceRow->addStretch();
    sourceColumn->addLayout(onceRow);
    lists->addLayout(sourceColumn, 1);

    auto* targetColumn = new QVBoxLayout;
    m_targets = listIn(targetColumn, QStringLiteral("Huidige (&doel) velden"), this);
    lists->addLayout(targetColumn, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(QStringLiteral("I&mporteren"), this);
    m_match = new QPushButton(QStringLiteral("AA"), this);
    m_match->setToolTip(QStringLiteral("Selecteer gelijke veldnamen,\n\"Shift+klik\" = Volgorde "
                                       "als Doel velden"));
    m_remove = new QPushButton(QStringLiteral("&Verwijder"), this);
    m_key = new QPushButton(QStringLiteral("&Sleutel"), this);
    for (QPushButton* b : {m_import, m_match, m_remove, m_key})
        buttons->addWidget(b);
    buttons->addStretch();
    lists->addLayout(buttons);

    auto* pairColumn = new QVBoxLayout;
    m_pairs = listIn(pairColumn, QStringLiteral("Importeer bron » Doel ve&ld"), this);
    lists->addLayout(pairColumn, 1);
    layout->addLayout(lists, 1);

    m_guidance = new QLabel(this);
    m_guidance->setObjectName(QStringLiteral("guidance"));
    layout->addWidget(m_guidance);

    auto* options = new QHBoxLayout;
    auto* into = new QGroupBox(QStringLiteral("Velden invoegen in:"), this);
    auto* intoLayout = new QVBoxLayout(into);
    m_newRecords = new QRadioButton(QStringLiteral("&Nieuwe records"), into);
    m_selection = new QRadioButton(QStringLiteral("Selectie van &records"), into);
    // The selection radio can only be chosen when records are selected. It starts checked when the
    // mapping asks for intoSelection and a selection exists; otherwise "Nieuwe records" is
    // checked.
    m_selection->setEnabled(selection);
    (mapping.intoSelection && selection ? m_selection : m_newRecords)->setChecked(true);
    intoLayout->addWidget(m_newRecords);
    intoLayout->addWidget(m_selection);
    options->addWidget(into);

    m_keyOptions = new QGroupBox(QStringLiteral("Sleutel"), this);
    auto* keyLayout = new QFormLayout(m_keyOptions);
    m_found = new QComboBox(m_keyOptions);
    m_found->addItems({QStringLiteral("Doel veld overschrijven"),
                       QStringLiteral("Alleen leeg doel veld invullen"),
                       QStringLiteral("Doel veld aanvullen"),
                       QStringLiteral("Nieuwe gegevens negeren")});
    // The order of the four items must follow the values of AppendSettings::Found, because the
    // index is cast to the enum here and cast back in storeOptions(). The same holds for the two
    // items of m_lost.
    m_found->setCurrentIndex(int(mapping.found));
    m_lost = new QComboBox(m_keyOptions);
    m_lost->addItems({QStringLiteral("Gegevens in nieuw record plaatsen"),
                      QStringLiteral("Nieuwe gegevens negeren")});
    m_lost->setCurrentIndex(int(mapping.lost));
    m_selectChanged = new QCheckBox(QStringLiteral("Selecteer gewijzigde records"), m_keyOptions);
    m_selectChanged->setChecked(mapping.selectChanged);
    keyLayout->addRow(QStringLiteral("&Gevonden:"), m_found);
    keyLayout->addRow(QStringLiteral("N&iet gevonden:"), m_lost);
    keyLayout->addRow(m_selectChanged);
    options->addWidget(m_keyOptions, 1);
    layout->addLayout(options);

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &ImportMappingDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    // Item data holds the column or field number, not the row, so the pair is added by number.
    // Nothing happens unless both lists have a current item.
    connect(m_import, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* s = m_sources->currentItem();
        const QListWidgetItem* t = m_targets->currentItem();
        if (!s || !t)
            return;
        m_mapping.add(s->data(Qt::UserRole).toInt(), t->data(Qt::UserRole).toInt());
        refresh();
    });
    // The button is disabled while no pair is current, so currentRow() is a valid pair index here.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_mapping.remove(m_pairs->currentRow());
        refresh();
    });
    // matchNames gets true when Shift is held during the click, which the tooltip describes as
    // following the order of the target fields.
    connect(m_match, &QPushButton::clicked, this, [this] {
        m_mapping.matchNames(QApplication::keyboardModifiers() & Qt::ShiftModifier);
        refresh();
    });
    // refresh() clears the pair list and so drops its current row. The row is set again
    // afterwards, so the same pair stays selected and "Sleutel" can be pressed again.
    connect(m_key, &QPushButton::clicked, this, [this] {
        const int row = m_pairs->currentRow();
        m_mapping.toggleKey(row);
        refresh();
        m_pairs->setCurrentRow(row);
    });
    connect(m_once, &QCheckBox::toggled, this, [this](bool on) {
        m_mapping.sourceOnce = on;
        refresh();
    });
    connect(m_sources, &QListWidget::currentRowChanged, this, [this] { updateGuidance(); });
    connect(m_targets, &QListWidget::currentRowChanged, this, [this] { updateGuidance(); });
    connect(m_pairs, &QListWidget::currentRowChanged, this, [this] { updateGuidance(); });
    // A double-click in either list acts as the import button. The import handler still checks
    // that both lists have a current item.
    connect(m_sources, &QListWidget::itemDoubleClicked, m_import, &QPushButton::click);
    connect(m_targets, &QListWidget::itemDoubleClicked, m_import, &QPushButton::click);

    // Target fields are listed once, here, and refresh() never rebuilds them, so the current
    // target survives every pairing.
    for (int f : mapping.targets()) {
        auto* item = new QListWidgetItem(mapping.targetName(f), m_targets);
        item->setData(Qt::UserRole, f);
    }
    refresh();
    resize(760, 460);
}

void ImportMappingDialog::refresh()
{
    // The source list is rebuilt on each refresh because the mapping decides which sources are
    // offered. The old row is clamped to the new count: row 5 with 3 sources left becomes row 2.
    // An empty list gives -1, which means no current row.
    const int source = m_sources->currentRow();
    m_sources->clear();
    for (int c : m_mapping.sources()) {
        auto* item = new QListWidgetItem(m_mapping.sourceName(c), m_sources);
        item->setData(Qt::UserRole, c);
    }
    m_sources->setCurrentRow(std::min(source, m_sources->count() - 1));
    m_pairs->clear();
    for (int i = 0; i < int(m_mapping.pairs().size()); ++i)
        m_pairs->addItem(m_mapping.pairText(i));
    // The key options only matter when a pair is marked as the key, so they are hidden while
    // keyField() is negative.
    m_keyOptions->setVisible(m_mapping.keyField() >= 0);
    updateGuidance();
}

// The import button needs both a source and a target; "Verwijder" and "Sleutel" need a current
// pair. Ok stays disabled until at least one pair exists.
void ImportMappingDialog::updateGuidance()
{
    const bool source = m_sources->currentItem() != nullptr;
    const bool target = m_targets->currentItem() != nullptr;
    m_guidance->setText(ImportMapping::guidance(source, target));
    m_import->setEnabled(source && target);
    m_remove->setEnabled(m_pairs->currentRow() >= 0);
    m_key->setEnabled(m_pairs->currentRow() >= 0);
    m_ok->setEnabled(!m_mapping.pairs().empty());
}

void ImportMappingDialog::accept()
{
    storeOptions();
    QDialog::accept();
}

// Casts the combo indexes back to the enums, so the combo item order must match the enum order set
// up in the constructor.
void ImportMappingDialog::storeOptions()
{
    m_mapping.found = AppendSettings::Found(m_found->currentIndex());
    m_mapping.lost = AppendSettings::Lost(m_lost->currentIndex());
    m_mapping.selectChanged = m_selectChanged->isChecked();
    m_mapping.intoSelection = m_selection->isChecked();
}
