/*
 * A field layout editor: a table with a fixed kRows rows in which every row below m_rows' size is
 * empty, the first of them taking a name for a new field, and an options panel that shows the
 * settings of the current row's type and writes them back into that row's FieldDef. Edits change
 * only the copies in m_rows; the AddressFile is only read, for original definitions, stored
 * formulas and masks, values and records. Code that writes table items or option controls sets
 * m_filling, so cellChanged, optionChanged and caseChanged ignore the signals those writes raise.
 * Open returns 0 on cancel, and otherwise 0x100 with bit 0 set when m_rowHeights was set by a
 * retype to type 7.
 */
#include "veldindeel.h"

#include "calc/formulaengine.h"
#include "calcdialogs.h"
#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "maskeredit.h"
#include "storage/datafiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

/// The one flag-byte option some types show: its caption, hint and bit.
struct TypeOption
{
    const char* text;
    const char* hint;
    quint8 bit;
};

// Returns the single extra check box a type shows, or nullptr. Its bits reuse values of other
// constants (0x20 as kFileLinkBit, 0x04 as kCapitalBit and kSecondsBit), but no type that has a
// type option shows those boxes, so they never meet on one field.
const TypeOption* typeOptionOf(int type)
{
    static const TypeOption kOnlyYes{"&Toon alleen \"J\" in lijst",
                                     "Alleen \"J\" wordt weergegeven in de lijst", 0x20};
    static const TypeOption kShowPicture{"Afbeelding tonen", "Afbeelding op bewerkscherm tonen",
                                         0x04};
    static const TypeOption kCounterFix{"Volg Nr Correctie", "", 0x04};
    if ((type >= 1 && type <= 6) || type == 99)
        return &kOnlyYes;
    if (type == 11)
        return &kShowPicture;
    if (type == 30 || type == 31)
        return &kCounterFix;
    return nullptr;
}

enum Column
{
    NameColumn = 0,
    TypeColumn = 1,
    LengthColumn = 2,
};

constexpr quint8 kHiddenBit = 0x40; // flag byte: not on the edit screen
constexpr quint8 kUniqueBit = 0x02; // flag byte: unique values; sorted for list fields
// Seconds and the capital letter share 0x04; the first is shown only for type 34, the second only
// for types 0, 7, 15 and 64.
constexpr quint8 kSecondsBit = 0x04;
constexpr quint8 kCapitalBit = 0x04;  // flag byte of a text field: first letter upper case
constexpr quint8 kFileLinkBit = 0x20; // flag byte of a text field: "Op te Starten bestand"
// Date option byte: "Datumnotatie", the order of day, month and year in bits 0..1. Only the
// three orders the program shows, reads and sorts by are offered.
constexpr quint8 kDateOrderMask = 0x03;
constexpr quint8 kQrBit = 0x80; // byte 65 of a "Streepjescode" field: a QR code
// Names typed in the table are cut to this many characters.
constexpr int kMaxName = 80;

// Only these types show "&Sorteren", and for them the unique bit means sorted.
bool isListType(int type)
{
    return type == 24 || type == 25;
}

quint8 flags(const FieldDef& d)
{
    return d.u8(FieldDef::Flags1Off);
}
// Sets or clears one bit of the flag byte and keeps the others.
void setFlag(FieldDef& d, quint8 bit, bool on)
{
    d.setU8(FieldDef::Flags1Off, quint8(on ? (flags(d) | bit) : (flags(d) & ~bit)));
}

// The unit of old values a "Tijd" field is made from, as the "Bron bevat" list orders them.
// Seconds are read as they stand; the others carry the unit mark of the time reader.
const QChar kTimeSources[] = {QChar(), u'!', u'$', u'%', u'%', u'&'};

} // namespace

TVeldIndeel::TVeldIndeel(const AddressFile& file, MessageAsker* asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker), m_rows(currentFieldRows(file)),
      m_table(new QTableWidget(kRows, 3, this)), m_options(new QGroupBox(this)),
      m_optionsTitle(new QLabel(m_options)),
      m_hidden(new QCheckBox(QStringLiteral("Niet op bewerkscherm"), m_options)),
      m_unique(new QCheckBox(QStringLiteral("&Gegevens zijn uniek"), m_options)),
      m_global(new QCheckBox(QStringLiteral("Algemeen Veld"), m_options)),
      m_sorted(new QCheckBox(QStringLiteral("&Sorteren"), m_options)),
      m_max32(new QCheckBox(QStringLiteral("Maximaal 32 items"), m_options)),
      m_seconds(new QCheckBox(QStringLiteral("Inclusief seconden"), m_options)),
      m_general(new QCheckBox(QStringLiteral("Algemene &formule"), m_options)),
      m_upper(new QCheckBox(QStringLiteral("H&oofdletters"), m_options)),
      m_lower(new QCheckBox(QStringLiteral("&Kleine letters"), m_options)),
      m_capital(new QCheckBox(QStringLiteral("Eerste letter = Hoofdletter"), m_options)),
      m_fileLink(new QCheckBox(QStringLiteral("Op te &Starten bestand"), m_options)),
      m_typeOption(new QCheckBox(m_options)),
      m_dateFormatLabel(new QLabel(QStringLiteral("Datumnotatie"), m_options)),
      m_dateFormat(new QComboBox(m_options)),
      m_barcodeLabel(new QLabel(QStringLiteral("Streepjescode"), m_options)),
      m_barcode(new QComboBox(m_options)),
      m_linesLabel(new QLabel(QStringLiteral("Aantal regels"), m_options)),
      m_lines(new QSpinBox(m_options)),
      m_lowLabel(new QLabel(QStringLiteral("Laagste waarde"), m_options)),
      m_low(new QSpinBox(m_options)),
      m_highLabel(new QLabel(QStringLiteral("Hoogste waarde"), m_options)),
      m_high(new QSpinBox(m_options)),
      m_sourceLabel(new QLabel(QStringLiteral("Bron bevat"), m_options)),
      m_source(new QComboBox(m_options)),
      m_maskButton(new QPushButton(QStringLiteral("Bewerk invoermasker..."), m_options))
{
    setObjectName(QStringLiteral("TVeldIndeel"));
    setWindowTitle(QStringLiteral("Velden definiëren"));
    m_table->setObjectName(QStringLiteral("fieldTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Veldnaam"), QStringLiteral("Type"), QStringLiteral("Lengte")});
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(TypeColumn, 150);
    m_table->setColumnWidth(LengthColumn, 60);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setMinimumWidth(420);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);

    m_global->setToolTip(QStringLiteral("De waarde in dit veld is hetzelfde voor alle records."));
    m_hidden->setToolTip(QStringLiteral("Verbergen op bewerkscherm"));
    m_general->setToolTip(QStringLiteral("Formule geldt voor alle records"));
    // The order of these items is the index into kTimeSources used by showOptions and
    // optionChanged.
    m_source->addItems({QStringLiteral("Seconden"), QStringLiteral("Minuten"),
                        QStringLiteral("Uren"), QStringLiteral("UUMMSS"), QStringLiteral("UUMM"),
                        QStringLiteral("MMSS")});
    // The low and high values of type 26 may be any 32-bit value.
    for (QSpinBox* box : {m_low, m_high})
        box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_dateFormat->setObjectName(QStringLiteral("dateFormat"));
    // The item index is the value stored in the low two bits of the display byte.
    m_dateFormat->addItems({QStringLiteral("DMJ"), QStringLiteral("MDJ"), QStringLiteral("JMD")});
    m_barcode->setObjectName(QStringLiteral("barcodeKind"));
    m_barcode->addItems({QStringLiteral("Barcode"), QStringLiteral("QR-code")});
    m_barcode->setItemData(0, QStringLiteral("Kix / Barcode"), Qt::ToolTipRole);
    m_fileLink->setObjectName(QStringLiteral("fileLink"));

    auto* optionLayout = new QFormLayout(m_options);
    optionLayout->addRow(m_optionsTitle);
    for (QCheckBox* box : {m_hidden, m_unique, m_global, m_sorted, m_max32, m_seconds, m_general,
                           m_upper, m_lower, m_capital, m_fileLink, m_typeOption})
        optionLayout->addRow(box);
    optionLayout->addRow(m_dateFormatLabel, m_dateFormat);
    optionLayout->addRow(m_barcodeLabel, m_barcode);
    optionLayout->addRow(m_linesLabel, m_lines);
    optionLayout->addRow(m_lowLabel, m_low);
    optionLayout->addRow(m_highLabel, m_high);
    optionLayout->addRow(m_sourceLabel, m_source);
    optionLayout->addRow(m_maskButton);
    connect(m_maskButton, &QPushButton::clicked, this, &TVeldIndeel::editMask);
    m_options->setMinimumWidth(260);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    auto* remove = new QPushButton(QStringLiteral("&Verwijder veld"), this);
    auto* insert = new QPushButton(QStringLiteral("Veld &invoegen"), this);
    auto* up = new QPushButton(QStringLiteral("Om&hoog"), this);
    auto* down = new QPushButton(QStringLiteral("Om&laag"), this);
    auto* minimum = new QPushButton(QStringLiteral("Toon min. veldlengte"), this);
    ok->setDefault(true);
    help->setEnabled(false);
    for (QPushButton* b : {ok, cancel, help, remove, insert, up, down, minimum})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(m_options);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(right);
    layout->addLayout(buttons);
    resize(940, 560);

    connect(ok, &QPushButton::clicked, this, [this] {
        m_table->setCurrentCell(currentRow(), TypeColumn); // commits an open editor
        // A type 26 row whose high value is below its low value gets them swapped: low 10 and high
        // 3 are kept as low 3 and high 10.
        for (NewFieldRow& r : m_rows)
            if (r.def.type() == 26 && r.def.value36() < r.def.value32()) {
                const qint32 low = r.def.value36();
                r.def.setI32(FieldDef::Value36Off, r.def.value32());
                r.def.setI32(FieldDef::Value32Off, low);
            }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, [this] { deleteRow(currentRow()); });
    connect(insert, &QPushButton::clicked, this, &TVeldIndeel::insertRow);
    connect(up, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(minimum, &QPushButton::clicked, this, &TVeldIndeel::showMinimumLength);
    connect(m_table, &QTableWidget::cellChanged, this, &TVeldIndeel::cellChanged);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { showOptions(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == TypeColumn)
            showTypeMenu(row, QCursor::pos());
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_table->indexAt(pos);
        if (index.isValid())
            showTypeMenu(index.row(), m_table->viewport()->mapToGlobal(pos));
    });
    // These boxes write through optionChanged. The global box listens to clicked, which only user
    // clicks emit, so showOptions setting it never raises the confirmation.
    for (QCheckBox* box :
         {m_hidden, m_unique, m_sorted, m_max32, m_seconds, m_general, m_fileLink, m_typeOption})
        connect(box, &QCheckBox::toggled, this, &TVeldIndeel::optionChanged);
    for (QCheckBox* box : {m_upper, m_lower, m_capital})
        connect(box, &QCheckBox::toggled, this, [this, box] { caseChanged(box); });
    for (QComboBox* box : {m_dateFormat, m_barcode})
        connect(box, &QComboBox::currentIndexChanged, this, &TVeldIndeel::optionChanged);
    connect(m_global, &QCheckBox::clicked, this, [this](bool on) {
        const int row = currentRow();
        if (row < 0 || row >= int(m_rows.size()))
            return;
        FieldDef& d = m_rows[size_t(row)].def;
        // Turning it on needs a Yes; a refusal unchecks the box and leaves the definition as it
        // was.
        if (on &&
            !ask(QStringLiteral("Veldtype ") + fieldtypes::TypeName(d.type()) +
                     QStringLiteral(" Instellen"),
                 QStringLiteral("Met de optie \"Algemeen Veld\" is de waarde van het\rveld \"") +
                     m_rows[size_t(row)].name +
                     QStringLiteral("\" voor ieder record hetzelfde!\r\rDe Optie \"Algemeen "
                                    "Veld\" toepassen?"),
                 false)) {
            m_global->setChecked(false);
            return;
        }
        // The global bit lives in flags3. Turning it on also clears the unique bit, and
        // showOptions then disables the unique box.
        d.setU8(FieldDef::Flags3Off, quint8(on ? (d.flags3() | FieldDef::kGlobalBit)
                                               : (d.flags3() & ~FieldDef::kGlobalBit)));
        if (on)
            setFlag(d, kUniqueBit, false);
        showOptions();
    });
    for (QSpinBox* box : {m_lines, m_low, m_high})
        connect(box, &QSpinBox::valueChanged, this, &TVeldIndeel::optionChanged);
    connect(m_source, &QComboBox::currentIndexChanged, this, &TVeldIndeel::optionChanged);

    fillTable();
    m_table->setCurrentCell(0, NameColumn);
    showOptions();
}

int TVeldIndeel::Open()
{
    if (exec() != QDialog::Accepted)
        return 0;
    return 0x100 | (m_rowHeights ? 1 : 0);
}

int TVeldIndeel::currentRow() const
{
    return m_table->currentRow();
}

// Types 40 and 41 both show "Formule"; the general box tells them apart.
QString TVeldIndeel::typeText(const FieldDef& d) const
{
    const int type = d.type();
    if (type == 40 || type == 41)
        return QStringLiteral("Formule");
    return fieldtypes::TypeName(type);
}

// Items are made on first use. Field rows have an editable name and, for types with a length other
// than 40, an editable length; the type cell is changed only through the menu. The entry row just
// below the fields takes only a name, and rows further down are only selectable.
void TVeldIndeel::showRow(int row)
{
    const bool used = row < int(m_rows.size());
    const bool next = row == int(m_rows.size());
    auto item = [&](int column) {
        QTableWidgetItem* it = m_table->item(row, column);
        if (!it) {
            it = new QTableWidgetItem;
            m_table->setItem(row, column, it);
        }
        return it;
    };
    QTableWidgetItem* name = item(NameColumn);
    QTableWidgetItem* type = item(TypeColumn);
    QTableWidgetItem* length = item(LengthColumn);
    Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    name->setFlags(used || next ? base | Qt::ItemIsEditable : Qt::ItemIsSelectable);
    name->setToolTip(QStringLiteral("Geef naam van het veld"));
    type->setFlags(used ? base : Qt::ItemIsSelectable);
    if (!used) {
        name->setText(QString());
        type->setText(QString());
        length->setText(QString());
        length->setFlags(Qt::ItemIsSelectable);
        return;
    }
    const NewFieldRow& r = m_rows[size_t(row)];
    name->setText(r.name);
    type->setText(typeText(r.def));
    const bool hasLength = typeHasLength(r.def.type()) && r.def.type() != 40;
    length->setText(hasLength ? QString::number(r.def.width()) : QStringLiteral("-"));
    length->setFlags(hasLength ? base | Qt::ItemIsEditable : base);
    length->setToolTip(QStringLiteral("Lengte van veld in karakters"));
}

// Rewrites every row under m_filling, so no cellChanged edits reach m_rows.
void TVeldIndeel::fillTable()
{
    m_filling = true;
    for (int row = 0; row < kRows; ++row)
        showRow(row);
    m_filling = false;
}

void TVeldIndeel::cellChanged(int row, int column)
{
    if (m_filling)
        return;
    const QString text = m_table->item(row, column)->text();
    // Runs on every return: it re-shows the edited row and the row below, so typed text that was
    // refused is replaced by the stored value and, after a field is added, the next row becomes
    // the entry row.
    const QScopeGuard refresh([this, row] {
        m_filling = true;
        showRow(row);
        showRow(row + 1 < kRows ? row + 1 : row);
        m_filling = false;
        showOptions();
    });
    if (column == NameColumn) {
        const QString name = text.left(kMaxName);
        // A non-blank name typed in the entry row appends a new field built by newFieldDef(0, 40)
        // with no source field; a blank one adds nothing.
        if (row == int(m_rows.size())) {
            if (!name.trimmed().isEmpty())
                m_rows.push_back({0, newFieldDef(0, 40), name, {}, {}, {}});
        } else if (row < int(m_rows.size())) {
            m_rows[size_t(row)].name = name;
        }
        return;
    }
    if (column != LengthColumn || row >= int(m_rows.size()))
        return;
    bool ok = false;
    const int length = text.trimmed().toInt(&ok);
    // Text that is not a number, or is negative, is ignored and the guard shows the old width
    // again.
    if (!ok || length < 0)
        return;
    // The width is kept in one byte, so 256 and up are refused: typing 300 shows the message and
    // the old width comes back.
    if (length >= 256) {
        tell(windowTitle() + QStringLiteral(" - Fout !"), QStringLiteral("Maximale lengte = 255"));
        return;
    }
    // A length of 0 asks to delete the field. The deletion is queued so the table is not refilled
    // inside the signal of the item being edited.
    if (length == 0) {
        QTimer::singleShot(0, this, [this, row] { deleteRow(row); });
        return;
    }
    m_rows[size_t(row)].def.setWidth(quint8(length));
}

void TVeldIndeel::deleteRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // A refusal re-shows the row, which also restores the width when a 0 length led here.
    if (!ask(QStringLiteral("Verwijder veld"),
             QStringLiteral("Nr. %1  \"%2\"").arg(row + 1).arg(m_rows[size_t(row)].name), true)) {
        m_filling = true;
        showRow(row);
        m_filling = false;
        return;
    }
    m_rows.erase(m_rows.begin() + row);
    fillTable();
    // The same row index stays current: deleting the last of five fields at row 4 leaves row 4,
    // now the entry row, current.
    m_table->setCurrentCell(qMin(row, int(m_rows.size())), NameColumn);
    showOptions();
}

void TVeldIndeel::insertRow()
{
    // Inserts at the current row, or at row 0 when none is current; at the entry row it appends. A
    // full table, or a current row below the entry row, does nothing.
    const int row = qMax(0, currentRow());
    if (int(m_rows.size()) >= kRows || row > int(m_rows.size()))
        return;
    m_rows.insert(
        m_rows.begin() + row,
        NewFieldRow{0, newFieldDef(0, 40), QStringLiteral("Veld %1").arg(row + 1), {}, {}, {}});
    fillTable();
    m_table->setCurrentCell(row, NameColumn);
}

void TVeldIndeel::moveRow(int step)
{
    const int row = currentRow();
    const int to = row + step;
    if (row < 0 || row >= int(m_rows.size()) || to < 0 || to >= int(m_rows.size()))
        return;
    std::swap(m_rows[size_t(row)], m_rows[size_t(to)]);
    fillTable();
    m_table->setCurrentCell(to, m_table->currentColumn());
}

void TVeldIndeel::setRowType(int row, int type)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    NewFieldRow& r = m_rows[size_t(row)];
    if (r.def.type() == type)
        return;
    // A type with a length keeps the old width when the old type had one, otherwise it gets 20; a
    // type without a length gets 8 for type 24 and 0 for the others.
    const int width = typeHasLength(type) ? (typeHasLength(r.def.type()) ? r.def.width() : 20)
                                          : (type == 24 ? 8 : 0);
    // A field from the file is retyped from the file's own definition, so option changes made to
    // the copy are not carried over; new fields are retyped from their copy.
    if (r.from > 0)
        r.def = retypedFieldDef(m_file.fields.at(r.from), type, width);
    else
        r.def = retypedFieldDef(r.def, type, width);
    // Checked after the retype, so it sees the requested type and the retyped definition's type.
    if (type == 7 || r.def.type() == 7)
        m_rowHeights = true;
    m_filling = true;
    showRow(row);
    m_filling = false;
    showOptions();
}

void TVeldIndeel::showTypeMenu(int row, const QPoint& globalPos)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    QMenu menu(QStringLiteral("Veldtype"), this);
    menu.setObjectName(QStringLiteral("typeMenu"));
    QHash<QString, QMenu*> submenus;
    const bool switchOffered = offersReadOnlySwitch(row);
    // Entries with a negative type create a submenu found later by its text; entries whose parent
    // submenu is not made yet are left out. Type 41 is also checked for a type 40 field, as both
    // are "Formule".
    for (const FieldTypeMenuItem& item : fieldTypeMenu()) {
        if (item.type == 99 && !switchOffered)
            continue;
        QMenu* parent = item.parent ? submenus.value(QString::fromUtf8(item.parent)) : &menu;
        if (!parent)
            continue;
        if (item.type < 0) {
            submenus.insert(QString::fromUtf8(item.text),
                            parent->addMenu(QString::fromUtf8(item.text)));
            continue;
        }
        QAction* a = parent->addAction(QString::fromUtf8(item.text));
        a->setData(item.type);
        a->setCheckable(true);
        a->setChecked(m_rows[size_t(row)].def.type() == item.type ||
                      (item.type == 41 && m_rows[size_t(row)].def.type() == 40));
    }
    if (QAction* chosen = menu.exec(globalPos))
        chooseType(row, chosen->data().toInt());
}

bool TVeldIndeel::offersReadOnlySwitch(int row) const
{
    // A file has one read-only switch: it is offered while no other row holds it.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (int(i) != row && m_rows[i].def.type() == 99)
            return false;
    return true;
}

// Other types go straight to setRowType, which does nothing when the type is unchanged.
void TVeldIndeel::chooseType(int row, int type)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (type == 41) {
        // "&Formule" keeps a general formula general and opens the formula editor.
        if (m_rows[size_t(row)].def.type() != 40)
            setRowType(row, 41);
        editFormula(row);
        return;
    }
    setRowType(row, type);
}

void TVeldIndeel::editFormula(int row)
{
    // The formula editor needs a MessageAsker; without one nothing happens.
    if (row < 0 || row >= int(m_rows.size()) || !m_asker)
        return;
    NewFieldRow& r = m_rows[size_t(row)];
    QString current;
    // The starting text is the formula already edited in this dialog, else for a type 40 field
    // from the file its stored "REK" option under the field's key, else empty.
    if (r.formula)
        current = *r.formula;
    else if (r.from > 0 && m_file.fields.at(r.from).type() == 40)
        current = m_file.options.value(QStringLiteral("REK"), m_file.fields.at(r.from).key());
    const FormulaEngine engine(m_file);
    // The editor evaluates against the record at row 1 when the file has records, otherwise record
    // 0.
    const int record = m_file.records.recordCount() > 0 ? m_file.records.RowToIndex(1) : 0;
    Trekenen editor(engine, 0, record, *m_asker, this);
    editor.setFreeText(current);
    editor.exec();
    // A formula is kept only when the editor returns one; closing it otherwise leaves the row's
    // formula unchanged.
    if (const std::optional<QString> text = editor.chosenFormula())
        r.formula = *text;
}

// Loads every control from the current row's definition under m_filling, so none of the setters
// writes back. For rows that are not fields the panel is disabled and its title cleared.
void TVeldIndeel::showOptions()
{
    const int row = currentRow();
    const bool used = row >= 0 && row < int(m_rows.size());
    m_options->setEnabled(used);
    if (!used) {
        m_optionsTitle->setText(QString());
        return;
    }
    const NewFieldRow& r = m_rows[size_t(row)];
    const FieldDef& d = r.def;
    const int type = d.type();
    m_filling = true;
    m_optionsTitle->setText(QStringLiteral("Veld: ") + AddressFile::withoutAccelerators(r.name) +
                            QStringLiteral(" - ") + typeText(d));
    m_hidden->setChecked(flags(d) & kHiddenBit);
    // Hidden for list types, logic byte types, and types 1, 2, 40 and 41.
    const bool uniqueShown = !isListType(type) && !fieldtypes::isLogicByteType(type) && type != 1 &&
                             type != 2 && type != 40 && type != 41;
    m_unique->setVisible(uniqueShown);
    m_unique->setChecked(flags(d) & kUniqueBit);
    m_unique->setEnabled(!d.isGlobal());
    m_global->setChecked(d.isGlobal());
    m_sorted->setVisible(isListType(type));
    // For list types the same unique bit drives "Sorteren".
    m_sorted->setChecked(flags(d) & kUniqueBit);
    m_max32->setVisible(type == 24);
    m_max32->setChecked(d.width() == 4);
    m_seconds->setVisible(type == 34);
    m_seconds->setChecked(flags(d) & kSecondsBit);
    // The source list is shown only for a type 34 field made from a file field that was neither
    // type 34 nor a text line type.
    const bool converted = type == 34 && r.from > 0 && m_file.fields.at(r.from).type() != 34 &&
                           !fieldtypes::isTextLineType(m_file.fields.at(r.from).type());
    m_sourceLabel->setVisible(converted);
    m_source->setVisible(converted);
    int source = 0;
    // The last match wins: entries 3 and 4 hold the same mark, so a stored '%' shows as entry 4,
    // and an unset source shows as 0.
    for (int i = 1; i < int(std::size(kTimeSources)); ++i)
        if (r.timeSource == kTimeSources[i])
            source = i;
    m_source->setCurrentIndex(source);
    m_general->setVisible(type == 40 || type == 41);
    m_general->setChecked(type == 40);
    // The one spin box holds value32 for three uses: lines (1..10 for type 7, 1..99 for type 0),
    // digits before the decimal comma (1..15 for type 28), and the next number (any value for
    // types 30 and 31).
    const bool lines = type == 0 || type == 7;
    m_linesLabel->setVisible(lines || type == 28 || type == 30 || type == 31);
    m_lines->setVisible(m_linesLabel->isVisible());
    if (lines) {
        m_linesLabel->setText(QStringLiteral("Aantal regels"));
        m_lines->setRange(1, type == 7 ? 10 : 99);
        m_lines->setToolTip(type == 7 ? QStringLiteral("Verdeel karakters over x regels")
                                      : QStringLiteral("Aantal regels invoervak"));
    } else if (type == 28) {
        m_linesLabel->setText(QStringLiteral("Cijfers voor de komma:"));
        m_lines->setRange(1, 15);
    } else {
        m_linesLabel->setText(QStringLiteral("Volgende Nr"));
        m_lines->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    // The range is set first because setValue clamps to it; a value32 of 0 on a type 0 field shows
    // 1.
    m_lines->setValue(qMax(m_lines->minimum(), d.value32()));
    m_lowLabel->setVisible(type == 26);
    m_low->setVisible(type == 26);
    m_highLabel->setVisible(type == 26);
    m_high->setVisible(type == 26);
    m_low->setValue(d.value32());
    m_high->setValue(d.value36());
    m_maskButton->setVisible(type == 0 || type == 15 || type == 64 || type == 32);
    const bool plainText = type == 0 || type == 15 || type == 64;
    m_upper->setVisible(plainText);
    m_lower->setVisible(plainText);
    m_capital->setVisible(plainText || type == 7);
    // Upper and lower case are read from the type (64 and 15), not from a flag.
    m_upper->setChecked(type == 64);
    m_lower->setChecked(type == 15);
    m_capital->setChecked((plainText || type == 7) && (flags(d) & kCapitalBit));
    m_fileLink->setVisible(plainText || type == 7);
    m_fileLink->setChecked(flags(d) & kFileLinkBit);
    const TypeOption* option = typeOptionOf(type);
    m_typeOption->setVisible(option);
    if (option) {
        m_typeOption->setText(QString::fromUtf8(option->text));
        m_typeOption->setToolTip(QString::fromUtf8(option->hint));
        m_typeOption->setChecked(flags(d) & option->bit);
    }
    m_dateFormatLabel->setVisible(type == 33);
    m_dateFormat->setVisible(type == 33);
    // The low two bits are clamped to the last entry, so a stored 3 shows as "JMD".
    m_dateFormat->setCurrentIndex(qBound(0, d.u8(FieldDef::DisplayOff) & kDateOrderMask, 2));
    m_barcodeLabel->setVisible(type == 38);
    m_barcode->setVisible(type == 38);
    m_barcode->setCurrentIndex((d.u8(FieldDef::Flags65Off) & kQrBit) ? 1 : 0);
    m_filling = false;
}

// The three case boxes are exclusive: checking one clears the others under m_filling, and the
// definition is then written once.
void TVeldIndeel::caseChanged(QCheckBox* box)
{
    const int row = currentRow();
    if (m_filling || row < 0 || row >= int(m_rows.size()))
        return;
    m_filling = true;
    if (box->isChecked())
        for (QCheckBox* other : {m_upper, m_lower, m_capital})
            if (other != box)
                other->setChecked(false);
    m_filling = false;
    caseOptionsChanged(row);
}

void TVeldIndeel::caseOptionsChanged(int row)
{
    NewFieldRow& r = m_rows[size_t(row)];
    FieldDef& d = r.def;
    // Only types 0, 15 and 64 are retyped: upper gives 64, lower gives 15, neither gives 0. Type 7
    // only takes the capital bit.
    if (d.type() == 0 || d.type() == 15 || d.type() == 64)
        d.setType(quint8(m_upper->isChecked() ? 64 : m_lower->isChecked() ? 15 : 0));
    setFlag(d, kCapitalBit, m_capital->isChecked());
    m_filling = true;
    // Re-shows the row because the type name shown in the table may have changed.
    showRow(row);
    m_filling = false;
    showOptions();
}

// Writes the visible controls of the current row into its definition; ignored while controls are
// being filled or when no field row is current.
void TVeldIndeel::optionChanged()
{
    const int row = currentRow();
    if (m_filling || row < 0 || row >= int(m_rows.size()))
        return;
    NewFieldRow& r = m_rows[size_t(row)];
    FieldDef& d = r.def;
    const int type = d.type();
    setFlag(d, kHiddenBit, m_hidden->isChecked());
    if (isListType(type))
        setFlag(d, kUniqueBit, m_sorted->isChecked());
    else if (m_unique->isVisible())
        setFlag(d, kUniqueBit, m_unique->isChecked() && !d.isGlobal());
    if (type == 24)
        d.setWidth(m_max32->isChecked() ? 4 : 8);
    if (type == 34) {
        setFlag(d, kSecondsBit, m_seconds->isChecked());
        r.timeSource = kTimeSources[qBound(0, m_source->currentIndex(), 5)];
    }
    if (m_fileLink->isVisible())
        setFlag(d, kFileLinkBit, m_fileLink->isChecked());
    if (const TypeOption* option = typeOptionOf(type))
        setFlag(d, option->bit, m_typeOption->isChecked());
    if (type == 33)
        d.setU8(FieldDef::DisplayOff, quint8((d.u8(FieldDef::DisplayOff) & ~kDateOrderMask) |
                                             (m_dateFormat->currentIndex() & kDateOrderMask)));
    if (type == 38) {
        // Only the kind is kept here; the barcode's own settings have their own dialog.
        const quint8 byte65 = d.u8(FieldDef::Flags65Off);
        d.setU8(FieldDef::Flags65Off, m_barcode->currentIndex() == 1 ? quint8(byte65 | kQrBit)
                                                                     : quint8(byte65 & ~kQrBit));
    }
    // Value32 is written only while the spin box is shown; type 26 never shows it, so its low
    // value below is not overwritten.
    if (m_lines->isVisible())
        d.setI32(FieldDef::Value32Off, m_lines->value());
    if (type == 26) {
        d.setI32(FieldDef::Value32Off, m_low->value());
        d.setI32(FieldDef::Value36Off, m_high->value());
    }
    if ((type == 40 || type == 41) && m_general->isChecked() != (type == 40)) {
        // A general formula has no length; a local one gets its old width back, or 20.
        const int oldWidth = r.from > 0 ? m_file.fields.at(r.from).width() : 0;
        d.setType(m_general->isChecked() ? 40 : 41);
        d.setWidth(m_general->isChecked() ? 0 : quint8(oldWidth > 0 ? oldWidth : 20));
        m_filling = true;
        // Re-shows the row and panel because the type and length changed.
        showRow(row);
        m_filling = false;
        showOptions();
    }
}

void TVeldIndeel::showMinimumLength()
{
    const int row = currentRow();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const NewFieldRow& r = m_rows[size_t(row)];
    // Only fields taken from the file are measured; a new field reports that it holds no data.
    const LongestValue longest = r.from > 0 ? longestValue(m_file, r.from) : LongestValue{};
    if (longest.length == 0) {
        tell(windowTitle(),
             QStringLiteral("Het veld \"") + r.name + QStringLiteral("\" bevat geen gegevens."));
        return;
    }
    QString text = QStringLiteral("Minimale lengte veld {V%1} \"%2\" = %3 karakters!")
                       .arg(row + 1)
                       .arg(r.name)
                       .arg(longest.length);
    // The record id is added only when longestValue gives one that is not negative.
    if (longest.recordId >= 0)
        text += QStringLiteral("\rRecID: %1").arg(longest.recordId);
    tell(windowTitle(), text);
}

// True when the file has records and some file field is left out or given another type. Example:
// file fields 1 to 3 with rows made from 1 and 3 leaves field 2 out, so it returns true. A file
// without records never loses values.
bool TVeldIndeel::losesValues() const
{
    if (m_file.records.recordCount() == 0)
        return false;
    // One slot more than the field count because field numbers start at 1.
    std::vector<bool> kept(size_t(m_file.fieldCount() + 1), false);
    for (const NewFieldRow& r : m_rows) {
        if (r.from <= 0)
            continue;
        kept[size_t(r.from)] = true;
        if (r.def.type() != m_file.fields.at(r.from).type())
            return true;
    }
    for (int f = 1; f <= m_file.fieldCount(); ++f)
        if (!kept[size_t(f)])
            return true;
    return false;
}

bool TVeldIndeel::ask(const QString& title, const QString& text, bool warning)
{
    using namespace messageoption;
    // Through the MessageAsker, with a warning or question icon, only Yes counts as yes. Without
    // one a Qt question box is used, with the "\r" line breaks of these texts turned into "\n".
    if (m_asker)
        return m_asker
                   ->ask(makeMessageRequest(title, text, kYesNo | (warning ? kWarning : kQuestion)))
                   .result == MessageResult::Yes;
    QString shown = text;
    shown.replace(u'\r', u'\n');
    return QMessageBox::question(this, title, shown) == QMessageBox::Yes;
}

void TVeldIndeel::tell(const QString& title, const QString& text)
{
    if (m_asker) {
        m_asker->ask(makeMessageRequest(title, text, 0));
        return;
    }
    QString shown = text;
    shown.replace(u'\r', u'\n');
    QMessageBox::information(this, title, shown);
}

void TVeldIndeel::editMask()
{
    const int row = currentRow();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    NewFieldRow& r = m_rows[size_t(row)];
    // Starts from the mask already edited in this dialog, else for a file field from its stored
    // "REK" option under the field's key, else empty.
    const QString current =
        r.mask
            ? *r.mask
            : (r.from > 0 ? m_file.options.value(QStringLiteral("REK"), r.def.key()) : QString());
    TMaskerEdit dialog(AddressFile::withoutAccelerators(r.name), r.def.width(), current,
                       datafiles::readShipped(QStringLiteral("Lmdxzwmasks.msk")), m_asker, this);
    // The new mask is kept only when the mask dialog's Open returns true.
    if (dialog.Open())
        r.mask = dialog.mask();
}
