/*
 * Edits the list settings of an address file on a working copy (m_copy, made from the file) and
 * writes them back only when Ok is pressed. Each page builder creates its controls and binds them:
 * boundBox and boundChoice tie named general Bindings to check boxes and combos in m_boxes and
 * m_choices, and m_fieldControls pairs each per-field binding with its control. loadGeneral and
 * loadField copy from m_copy into the controls, and storeGeneral and storeField copy back; the
 * field page stores the previous field before loading the next, so edits survive switching between
 * fields. accept stores every page, then storeSettings applies the copy to the file and gives the
 * rebuild flags that Open returns. The field, index and header pages are built only for an
 * unprotected file, and the constructor and accept test some of their pointers before use.
 */
#include "flijstset.h"

#include "core/addressfile.h"
#include "core/dateformat.h"
#include "core/fieldtypes.h"
#include "core/messageasker.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace listsettings;

namespace {

// Starts from the application font, so an empty name or a size of 0 keeps the default; the style
// bits map to 0x01 bold, 0x02 italic, 0x04 underline and 0x08 strike-out, so a style of 0x05 gives
// a bold, underlined font.
QFont fontOf(const FontRecord& rec)
{
    QFont font = QApplication::font();
    if (!rec.name().isEmpty())
        font.setFamily(rec.name());
    if (rec.pointSize() > 0)
        font.setPointSize(rec.pointSize());
    font.setBold(rec.style() & 0x01);
    font.setItalic(rec.style() & 0x02);
    font.setUnderline(rec.style() & 0x04);
    font.setStrikeOut(rec.style() & 0x08);
    return font;
}

// The reverse of fontOf; QFont reports a point size of -1 for a pixel-sized font, which is stored
// as 9 points.
void storeFont(FontRecord& rec, const QFont& font)
{
    rec.setName(font.family());
    rec.setPointSize(font.pointSize() > 0 ? font.pointSize() : 9);
    rec.setStyle(quint8((font.bold() ? 0x01 : 0) | (font.italic() ? 0x02 : 0) |
                        (font.underline() ? 0x04 : 0) | (font.strikeOut() ? 0x08 : 0)));
}

// Packs red into the low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412. Alpha is dropped.
qint32 storedOf(const QColor& c)
{
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Matches the exact text including its ampersand; unknown text gives null, and the control is then
// left out of the binding maps.
const Binding* bindingNamed(const char* text)
{
    for (const Binding& b : generalBindings())
        if (qstrcmp(b.text, text) == 0)
            return &b;
    return nullptr;
}

// A negative stored colour means the window colour, so the sample shows the palette's base colour.
void paintSample(QPushButton* button, qint32 colour)
{
    const QColor c =
        colour < 0 ? QApplication::palette().color(QPalette::Base) : colourFromStored(colour);
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

} // namespace

// m_copy is taken from file here; every edit goes to the copy, so Cancel leaves the file
// untouched.
TFlijstSet::TFlijstSet(AddressFile& file, int field, MessageAsker* asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker), m_copy(file), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("listSettings"));
    setWindowTitle(QStringLiteral("Lijst instellingen"));
    const bool protectedFile = file.header.protectionMode() != 0;
    // The field, index and header pages change the layout: not on a protected file.
    if (!protectedFile)
        m_tabs->addTab(buildFieldPage(), QStringLiteral("&Veld instellingen"));
    m_tabs->addTab(buildGeneralPage(), QStringLiteral("Alg&emeen"));
    m_tabs->addTab(buildSearchPage(), QStringLiteral("&Snel zoeken"));
    m_tabs->addTab(buildEditPage(), QStringLiteral("&Bewerken"));
    m_tabs->addTab(buildColumnsPage(), QStringLiteral("Velden i&n lijst"));
    if (!protectedFile) {
        m_tabs->addTab(buildIndexPage(), QStringLiteral("&Index"));
        m_tabs->addTab(buildHeaderPage(), QStringLiteral("Koptekst"));
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFlijstSet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFlijstSet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // Runs after all pages exist, because it fills controls spread over the general, search and
    // columns pages.
    loadGeneral();
    // Picks the requested field, else the first listed column, else the first entry; with no
    // columns field 0 is looked up, findData fails and max gives row 0.
    if (m_fieldList) {
        int row = m_fieldList->findData(field);
        if (row < 0) {
            const int first = m_copy.columns.empty() ? 0 : m_copy.columns.front();
            row = std::max(0, m_fieldList->findData(first));
        }
        m_fieldList->setCurrentIndex(row);
        // Called directly because setCurrentIndex emits no change when that row is already
        // current, as it is for the first entry.
        loadField(m_fieldList->currentData().toInt());
    }
}

quint32 TFlijstSet::Open(int mode)
{
    // Selects the tab with exactly this text, ampersand included; when no tab matches, for example
    // the field page on a protected file, the current tab stays.
    const auto page = [this](const QString& title) {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (m_tabs->tabText(i) == title)
                m_tabs->setCurrentIndex(i);
    };
    switch (mode) {
    case FontPage:
        page(QStringLiteral("Alg&emeen"));
        // The font dialog is queued to open once exec runs; chooseFont clears the flag, so the
        // queued call does nothing if chooseFont already ran.
        m_fontOnOpen = true;
        QTimer::singleShot(0, this, [this] {
            if (m_fontOnOpen)
                chooseFont();
        });
        break;
    case FieldPage:
        page(QStringLiteral("&Veld instellingen"));
        break;
    case SearchPage:
        page(QStringLiteral("&Snel zoeken"));
        break;
    default:
        m_tabs->setCurrentIndex(0);
        break;
    }
    // Cancel returns 0; Ok returns the flags accept got from storeSettings.
    if (exec() != QDialog::Accepted)
        return 0;
    return m_rebuild;
}

// The text is both the caption and the lookup key; a box whose text has no binding is still
// returned but is not loaded or stored.
QCheckBox* TFlijstSet::boundBox(const char* text)
{
    const Binding* b = bindingNamed(text);
    auto* box = new QCheckBox(QString::fromUtf8(text));
    if (b)
        m_boxes[b] = box;
    return box;
}

// The combo shows no caption of its own, so the binding text is set as its accessible name.
QComboBox* TFlijstSet::boundChoice(const char* text, const QStringList& entries)
{
    const Binding* b = bindingNamed(text);
    auto* combo = new QComboBox;
    combo->addItems(entries);
    combo->setAccessibleName(QString::fromUtf8(text));
    if (b)
        m_choices[b] = combo;
    return combo;
}

// ---- the field page

QWidget* TFlijstSet::buildFieldPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    m_fieldList = new QComboBox;
    m_fieldList->setObjectName(QStringLiteral("fieldList"));
    // Item data is the field number, in the order FilterEditor::fieldOrder gives.
    for (int f : filter::FilterEditor::fieldOrder(m_file, false))
        m_fieldList->addItem(AddressFile::withoutAccelerators(m_file.fieldName(f)), f);
    // The controls are stored into the previous field (m_field) before the new one is loaded; the
    // other order would lose the edits or write them to the wrong field.
    connect(m_fieldList, &QComboBox::currentIndexChanged, this, [this] {
        storeField();
        loadField(m_fieldList->currentData().toInt());
    });
    layout->addWidget(new QLabel(QStringLiteral("Veld:")), 0, 0);
    layout->addWidget(m_fieldList, 0, 1, 1, 2);

    auto* widthBox = new QGroupBox(QStringLiteral("Kolombreedte"));
    auto* widthLayout = new QHBoxLayout(widthBox);
    m_autoWidth = new QCheckBox(QStringLiteral("Auto&matisch"));
    m_width = new QSpinBox;
    m_width->setRange(10, 25000);
    m_width->setToolTip(QStringLiteral("Breedte in Pixels"));
    // Automatic width greys out the pixel spin box.
    connect(m_autoWidth, &QCheckBox::toggled, m_width, &QWidget::setDisabled);
    widthLayout->addWidget(m_autoWidth);
    widthLayout->addWidget(m_width);
    layout->addWidget(widthBox, 1, 0, 1, 2);

    auto* colourBox = new QGroupBox(QStringLiteral("Kolomkleur"));
    auto* colourLayout = new QHBoxLayout(colourBox);
    m_windowColour = new QCheckBox(QStringLiteral("Windows &kleur"));
    m_colourSample = new QPushButton(QStringLiteral("Voorbeeld"));
    // Ticking sets m_colour to -1; unticking alone leaves -1, and the box is unticked again only
    // when a colour is picked.
    connect(m_windowColour, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_colour = -1;
        paintSample(m_colourSample, m_colour);
    });
    connect(m_colourSample, &QPushButton::clicked, this, [this] {
        // With the window colour in use, the picker starts at white.
        const QColor start = m_colour < 0 ? QColor(Qt::white) : colourFromStored(m_colour);
        const QColor c = QColorDialog::getColor(start, this, QStringLiteral("Kolomkleur"));
        if (!c.isValid())
            return;
        m_colour = storedOf(c);
        m_windowColour->setChecked(false);
        paintSample(m_colourSample, m_colour);
    });
    auto* format = new QPushButton(QStringLiteral("Veld &Opmaak..."));
    // openFieldFormat is an optional callback that receives the field shown now; without it the
    // button does nothing.
    connect(format, &QPushButton::clicked, this, [this] {
        if (openFieldFormat)
            openFieldFormat(m_field);
    });
    colourLayout->addWidget(m_windowColour);
    colourLayout->addWidget(m_colourSample);
    colourLayout->addWidget(format);
    layout->addWidget(colourBox, 1, 2);

    auto* nameBox = new QGroupBox(QStringLiteral("Veldnaam opties:"));
    auto* nameLayout = new QFormLayout(nameBox);
    m_hint = new QLineEdit;
    m_hint->setObjectName(QStringLiteral("columnHint"));
    nameLayout->addRow(QStringLiteral("Hint:"), m_hint);
    layout->addWidget(nameBox, 2, 0, 1, 3);

    auto* options = new QGridLayout;
    int row = 0;
    const QStringList align = {QStringLiteral("Links"), QStringLiteral("Centreren"),
                               QStringLiteral("Rechts")};
    // A choice binding gets an alignment combo with three entries, and "Uitlijnen:" gets a fourth
    // and goes under the hint; the other controls fill a two-column grid at row/2 and row%2, so
    // the first two share grid row 0.
    for (const FieldBinding& fb : fieldBindings()) {
        const QString text = QString::fromUtf8(fb.binding.text);
        QWidget* control = nullptr;
        if (fb.binding.choice) {
            auto* combo = new QComboBox;
            combo->addItems(align);
            if (text == u"Uitlijnen:")
                combo->addItem(QStringLiteral("Als veld"));
            combo->setAccessibleName(text);
            auto* label = new QLabel(text);
            label->setBuddy(combo);
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(label);
            h->addWidget(combo);
            if (text == u"Uitlijnen:") {
                nameLayout->addRow(holder);
            } else {
                options->addWidget(holder, row / 2, row % 2);
                ++row;
            }
            m_fieldControls.emplace_back(&fb, combo);
            continue;
        }
        auto* box = new QCheckBox(text);
        control = box;
        // These two boxes go into the name group instead of the grid.
        if (text == u"Leestekens" || text == u"Tweede naam")
            nameLayout->addRow(box);
        else {
            options->addWidget(box, row / 2, row % 2);
            ++row;
        }
        m_fieldControls.emplace_back(&fb, control);
    }
    layout->addLayout(options, 3, 0, 1, 3);

    auto* values = new QFormLayout;
    // Kept so loadField can hide whole form rows with setRowVisible.
    m_values = values;
    m_minRows = new QSpinBox;
    m_minRows->setRange(1, 99);
    values->addRow(QStringLiteral("Minimun regelhoogte:"), m_minRows);
    m_dateFormat = new QLineEdit;
    m_dateFormat->setObjectName(QStringLiteral("dateFormat"));
    m_dateLabel = new QLabel(QStringLiteral("Datumnotatie:"));
    m_dateLabel->setToolTip(QStringLiteral("Klik voor datum voorbeelden"));
    // The tool tip previews the typed format on the current time, using the file's number format;
    // an empty format shows no tip.
    connect(m_dateFormat, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_dateFormat->setToolTip(
            text.isEmpty()
                ? QString()
                : dateformat::format(text, QDateTime::currentDateTime(), m_file.numberFormat));
    });
    values->addRow(m_dateLabel, m_dateFormat);

    m_agePanel = new QWidget;
    auto* ageLayout = new QHBoxLayout(m_agePanel);
    ageLayout->setContentsMargins(0, 0, 0, 0);
    m_showAge = new QCheckBox(QStringLiteral("&Toon Leeftijd in lijst"));
    ageLayout->addWidget(m_showAge);
    // One box per ageUnits entry in the same order; loadField and storeField index both in
    // parallel.
    for (const AgeUnit& unit : ageUnits()) {
        auto* box = new QCheckBox(QString::fromUtf8(unit.text));
        m_ageUnits.push_back(box);
        ageLayout->addWidget(box);
    }
    values->addRow(QStringLiteral("Leeftijd opmaak"), m_agePanel);

    auto* currency = new QWidget;
    auto* currencyLayout = new QHBoxLayout(currency);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    m_currencyBox = new QCheckBox(QStringLiteral("Valu&ta symbool:"));
    m_currency = new QLineEdit;
    m_currency->setMaxLength(8);
    currencyLayout->addWidget(m_currencyBox);
    currencyLayout->addWidget(m_currency);
    values->addRow(currency);

    auto* decimals = new QWidget;
    auto* decimalsLayout = new QHBoxLayout(decimals);
    decimalsLayout->setContentsMargins(0, 0, 0, 0);
    m_decimalsLabel = new QLabel(QStringLiteral("Decimalen"));
    m_decimals = new QSpinBox;
    m_decimals->setRange(0, 15);
    m_decimals->setToolTip(QStringLiteral("0 = Toon alle decimalen"));
    m_fixedDecimals = new QCheckBox(QStringLiteral("&Vast"));
    decimalsLayout->addWidget(m_decimalsLabel);
    decimalsLayout->addWidget(m_decimals);
    decimalsLayout->addWidget(m_fixedDecimals);
    m_leadingZeros = new QCheckBox(QStringLiteral("&Voorloopnul Max:"));
    m_zeroDigits = new QSpinBox;
    m_zeroDigits->setRange(1, 50);
    decimalsLayout->addWidget(m_leadingZeros);
    decimalsLayout->addWidget(m_zeroDigits);
    values->addRow(decimals);

    m_separatorLabel = new QLabel(QStringLiteral("Scheidingsteken:"));
    m_separator = new QComboBox;
    m_separator->addItems(separators());
    values->addRow(m_separatorLabel, m_separator);
    layout->addLayout(values, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);
    return page;
}

void TFlijstSet::loadField(int field)
{
    // m_field is set before the validity check so storeField targets this field; for an invalid
    // field the controls keep their old values and storeField does nothing.
    m_field = field;
    if (!m_copy.fields.isValid(field))
        return;
    const FieldTable& t = m_copy.fields;
    const FieldDef& d = t.at(field);
    const int type = d.type();
    QString hint = QStringLiteral("Veldtype = ") + fieldtypes::TypeName(type);
    if (d.isGlobal())
        hint += QStringLiteral("\n(Algemeen Veld)");
    m_fieldList->setToolTip(hint);

    // A width of 0 means automatic; the spin box then shows the width in the field definition, at
    // least 10.
    const int width = m_copy.columnWidth(field);
    m_autoWidth->setChecked(width == 0);
    m_width->setValue(width > 0 ? width : std::max<int>(10, d.u16(FieldDef::ColumnWidthOff)));
    m_colour = m_copy.columnColour(field);
    m_windowColour->setChecked(m_colour < 0);
    paintSample(m_colourSample, m_colour);
    // hints, dateFormats and currency are indexed by field - 1, so field 1 uses entry 0; value()
    // gives an empty string past the end.
    m_hint->setText(m_copy.hints.value(field - 1));

    // Bindings not shownFor this field are hidden and their boxes shown unticked; storeField skips
    // them, so their stored values stay as they are.
    for (const auto& [fb, control] : m_fieldControls) {
        const bool shown = fb->shownFor(t, field);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setVisible(shown);
            box->setChecked(shown && m_copy.checked(fb->binding, field));
            // "Tweede naam" can be ticked only when the field name contains a semicolon.
            if (QString::fromUtf8(fb->binding.text) == u"Tweede naam")
                box->setEnabled(m_file.fieldName(field).contains(u';'));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->parentWidget()->setVisible(shown);
            combo->setCurrentIndex(m_copy.choice(fb->binding, field));
        }
    }
    // A file-name text field swaps its path instead of its name parts.
    for (const auto& [fb, control] : m_fieldControls)
        if (QString::fromUtf8(fb->binding.text) == u"&Wissel naam")
            static_cast<QCheckBox*>(control)->setText(
                (d.flags1() & 0x20) ? QStringLiteral("&Verberg pad bestandsnaam")
                                    : QStringLiteral("&Wissel naam"));

    // The minimum-rows row shows only for type 11; a stored 0 shows 2 and any other value is
    // clamped to 1..99.
    const bool picture = type == 11;
    m_values->setRowVisible(m_minRows, picture);
    m_minRows->setValue(std::clamp<int>(d.u8(FieldDef::DisplayOff), 1, 99));
    if (d.u8(FieldDef::DisplayOff) == 0)
        m_minRows->setValue(2);

    // Date format and age controls show only for fields of kind 0.
    const bool date = t.IsFieldKind(0, field);
    m_dateLabel->setVisible(date);
    m_dateFormat->setVisible(date);
    m_dateFormat->setText(m_copy.dateFormats.value(field - 1));
    m_values->setRowVisible(m_agePanel, date);
    m_showAge->setChecked(m_copy.ageShown(field));
    for (size_t i = 0; i < m_ageUnits.size(); ++i)
        m_ageUnits[i]->setChecked(m_copy.ageUnit(field, ageUnits()[i]));

    const bool money = t.IsFieldKind(10, field);
    m_currencyBox->parentWidget()->setVisible(money);
    m_currencyBox->setChecked(d.flags1() & 0x04);
    // An empty stored symbol shows the locale's currency symbol.
    m_currency->setText(m_copy.currency.value(field - 1).isEmpty()
                            ? QLocale().currencySymbol()
                            : m_copy.currency.value(field - 1));

    // Decimals show for type 27, or for types 40 and 41 when value32 has bit 0x1000 clear and a
    // low byte of 1.
    const bool real = type == 27 || ((type == 40 || type == 41) && !(d.value32() & 0x1000) &&
                                     (d.value32() & 0xFF) == 1);
    m_decimalsLabel->setVisible(real);
    m_decimals->setVisible(real);
    m_fixedDecimals->setVisible(real);
    m_decimals->setValue(m_copy.decimals(field));
    // "Vast" uses flag bit 0x04, the same bit the currency box reads above.
    m_fixedDecimals->setChecked(real && (d.flags1() & 0x04));
    const bool zeros = t.IsFieldKind(11, field) || type == 32;
    m_leadingZeros->setVisible(zeros);
    m_zeroDigits->setVisible(zeros);
    m_leadingZeros->setChecked(m_copy.leadingZeros(field) > 0);
    // A stored count of 0 means off; the spin box then offers 10.
    m_zeroDigits->setValue(m_copy.leadingZeros(field) > 0 ? m_copy.leadingZeros(field) : 10);

    const bool choice = type == 24;
    m_separatorLabel->setVisible(choice);
    m_separator->setVisible(choice);
    m_separator->setCurrentIndex(m_copy.separator(field));
}

void TFlijstSet::storeField()
{
    // Uses m_field, the field loaded last, because during a switch the combo already shows the
    // next field.
    const int field = m_field;
    if (!m_copy.fields.isValid(field))
        return;
    const FieldTable& t = m_copy.fields;
    const int type = t.at(field).type();
    for (const auto& [fb, control] : m_fieldControls) {
        // Hidden bindings are skipped so values the user could not see are not overwritten.
        if (!fb->shownFor(t, field))
            continue;
        if (auto* box = qobject_cast<QCheckBox*>(control))
            m_copy.setChecked(fb->binding, box->isChecked(), field);
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            m_copy.setChoice(fb->binding, combo->currentIndex(), field);
    }
    // Automatic width is stored as 0 and the window colour as -1, the same markers loadField
    // reads.
    m_copy.setColumnWidth(field, m_autoWidth->isChecked() ? 0 : m_width->value());
    m_copy.setColumnColour(field, m_windowColour->isChecked() ? -1 : m_colour);
    m_copy.hints[field - 1] = m_hint->text();
    // Only type 11 writes the row count, into the field definition in the copy.
    if (type == 11)
        m_copy.fields.at(field).setU8(FieldDef::DisplayOff, quint8(m_minRows->value()));
    if (t.IsFieldKind(0, field)) {
        m_copy.dateFormats[field - 1] = m_dateFormat->text().trimmed();
        std::vector<bool> units;
        for (QCheckBox* box : m_ageUnits)
            units.push_back(box->isChecked());
        // Switching the age off keeps the units chosen for the next time.
        if (m_showAge->isChecked() || m_copy.ageShown(field))
            m_copy.setAge(field, m_showAge->isChecked(), units);
    }
    if (t.IsFieldKind(10, field))
        m_copy.setCurrency(field, m_currencyBox->isChecked(), m_currency->text());
    // isVisibleTo tests the spin box and its parents up to this dialog, not whether the dialog
    // itself is on screen.
    if (m_decimals->isVisibleTo(this))
        m_copy.setDecimals(field, m_decimals->value(), m_fixedDecimals->isChecked());
    if (t.IsFieldKind(11, field) || type == 32)
        m_copy.setLeadingZeros(field, m_leadingZeros->isChecked() ? m_zeroDigits->value() : 0);
    if (type == 24)
        m_copy.setSeparator(field, m_separator->currentIndex());
}

// ---- general, search and edit pages

QWidget* TFlijstSet::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    int row = 0;
    // Each text is both the caption and the binding key; boxes fill two columns, at grid row row/2
    // and column row%2.
    for (const char* text :
         {"Verti&cale lijnen", "&Horizontale lijnen", "C&ursor volgt record",
          "&Klikbox in selectie kolom", "Lijs&t instelling = Sorteer instelling",
          "Geen cursor indicatoren", "Herbereken kolombreedte", "Hoog contrast scheidingslijnen",
          "Indicatie gekoppeld record", "Record gewijzigd", "Open cursor"}) {
        QCheckBox* box = boundBox(text);
        layout->addWidget(box, row / 2, row % 2);
        ++row;
        if (qstrcmp(text, "Indicatie gekoppeld record") == 0) {
            int position = -1;
            // Enabled only when the file's options hold an "LNK" entry; the search starts at
            // position -1.
            box->setEnabled(m_file.options.FindNext(QStringLiteral("LNK"), position) >= 0);
        }
    }
    // Rounds row up to even so the next widgets start on a new grid row: 11 boxes give 12, grid
    // row 6.
    row = (row + 1) / 2 * 2;

    auto* font = new QPushButton(QStringLiteral("&Lettertype"));
    m_fontSample = new QLabel;
    connect(font, &QPushButton::clicked, this, &TFlijstSet::chooseFont);
    layout->addWidget(font, row / 2, 0);
    layout->addWidget(m_fontSample, row / 2, 1);
    // row counts half grid rows, so adding 2 moves down one grid row.
    row += 2;

    auto* height = new QWidget;
    auto* heightLayout = new QHBoxLayout(height);
    heightLayout->setContentsMargins(0, 0, 0, 0);
    heightLayout->addWidget(new QLabel(QStringLiteral("Cel hoogte")));
    m_autoRowHeight = new QCheckBox(QStringLiteral("Auto&matisch"));
    m_rowHeight = new QSpinBox;
    m_rowHeight->setRange(5, 255);
    connect(m_autoRowHeight, &QCheckBox::toggled, m_rowHeight, &QWidget::setDisabled);
    heightLayout->addWidget(m_autoRowHeight);
    heightLayout->addWidget(m_rowHeight);
    layout->addWidget(height, row / 2, 0);

    auto* frozen = new QWidget;
    auto* frozenLayout = new QHBoxLayout(frozen);
    frozenLayout->setContentsMargins(0, 0, 0, 0);
    auto* frozenLabel = new QLabel(QStringLiteral("Kolo&mmen 1 t/m"));
    frozenLayout->addWidget(frozenLabel);
    m_frozen = new QSpinBox;
    frozenLabel->setBuddy(m_frozen);
    m_frozen->setRange(0, 63);
    frozenLayout->addWidget(m_frozen);
    frozenLayout->addWidget(new QLabel(QStringLiteral("altijd in beeld")));
    layout->addWidget(frozen, row / 2, 1);
    row += 2;

    QCheckBox* inList = boundBox("Klikbo&x in lijst ipv J of N (veldtype klikbox)");
    QCheckBox* ownChars = boundBox("Klikbox karakter J =");
    m_yesChar = new QLineEdit;
    m_noChar = new QLineEdit;
    m_yesChar->setMaxLength(2);
    m_noChar->setMaxLength(2);
    // The two boxes exclude each other: ticking one unticks the other, while unticking leaves the
    // other alone.
    connect(inList, &QCheckBox::toggled, this, [ownChars](bool on) {
        if (on)
            ownChars->setChecked(false);
    });
    connect(ownChars, &QCheckBox::toggled, this, [inList](bool on) {
        if (on)
            inList->setChecked(false);
    });
    layout->addWidget(inList, row / 2, 0, 1, 2);
    row += 2;
    auto* chars = new QWidget;
    auto* charsLayout = new QHBoxLayout(chars);
    charsLayout->setContentsMargins(0, 0, 0, 0);
    charsLayout->addWidget(ownChars);
    charsLayout->addWidget(m_yesChar);
    charsLayout->addWidget(new QLabel(QStringLiteral("N =")));
    charsLayout->addWidget(m_noChar);
    layout->addWidget(chars, row / 2, 0, 1, 2);
    row += 2;

    auto* rows = new QWidget;
    auto* rowsLayout = new QHBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    auto* rowsLabel = new QLabel(QStringLiteral("&Rijen kleuren:"));
    QComboBox* colouring = boundChoice(
        "&Rijen kleuren:", {QStringLiteral("Uit"), QStringLiteral("Automatisch"),
                            QStringLiteral("Even rijen"), QStringLiteral("Oneven rijen")});
    rowsLabel->setBuddy(colouring);
    auto* rowColour = new QPushButton(QStringLiteral("Rij kleur"));
    // The row colour goes straight into the copy's header rather than through storeGeneral, so
    // Cancel still discards it; the sample is painted only after a colour is picked.
    connect(rowColour, &QPushButton::clicked, this, [this, rowColour] {
        const QColor c = QColorDialog::getColor(
            colourFromStored(m_copy.header.i32(AddressFileHeader::ListColourOff)), this,
            QStringLiteral("Rij kleur"));
        if (c.isValid()) {
            m_copy.header.setI32(AddressFileHeader::ListColourOff, storedOf(c));
            paintSample(rowColour, storedOf(c));
        }
    });
    // Coloured rows need no horizontal lines.
    connect(colouring, &QComboBox::activated, this, [this](int index) {
        // Any choice other than "Uit" unticks horizontal lines; activated fires only on user
        // choices, not on loadGeneral's setCurrentIndex.
        if (index > 0)
            m_boxes[bindingNamed("&Horizontale lijnen")]->setChecked(false);
    });
    rowsLayout->addWidget(rowsLabel);
    rowsLayout->addWidget(colouring);
    rowsLayout->addWidget(rowColour);
    layout->addWidget(rows, row / 2, 0, 1, 2);
    layout->setRowStretch(row / 2 + 1, 1);
    return page;
}

QWidget* TFlijstSet::buildSearchPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(boundBox("I&dentieke hoofdletters / kleine letters"));
    layout->addWidget(boundBox("&Zoek resultaat bevat de tekens die u typt"));
    QComboBox* mode =
        boundChoice("Snel zoeken in", {QStringLiteral("Snel zoeken in kolom:"),
                                       QStringLiteral("Snel zoeken in alle kolommen"),
                                       QStringLiteral("Snel zoeken in Geselecteerde kolom")});
    mode->setObjectName(QStringLiteral("quickSearchMode"));
    layout->addWidget(mode);
    m_searchColumn = new QComboBox;
    m_searchColumn->setObjectName(QStringLiteral("quickSearchColumn"));
    m_searchColumn->setAccessibleName(QStringLiteral("Snel zoeken in kolo&m:"));
    layout->addWidget(m_searchColumn);
    // The column list applies only to the first mode, searching in one column.
    connect(mode, &QComboBox::currentIndexChanged, m_searchColumn,
            [this](int i) { m_searchColumn->setEnabled(i == 0); });
    layout->addWidget(boundBox("\"Vaste\" kolom(men) uitgezonderd"));
    layout->addWidget(boundBox("&Wis zoektekst na 10 seconden"));
    layout->addWidget(boundBox("Filter uitschakelen als niets gevonden"));
    layout->addStretch();
    return page;
}

QWidget* TFlijstSet::buildEditPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Na openen bestand naar"),
                   boundChoice("Na openen bestand naar",
                               {QStringLiteral("Eerste record"), QStringLiteral("Laatste record"),
                                QStringLiteral("Laatst getoonde record"),
                                QStringLiteral("Laatst bewerkt record")}));
    QCheckBox* follows = boundBox("Lijst volgt bewer&kscherm");
    QCheckBox* notListed = boundBox("Niet in lijst,  eerste vel&d");
    // The second box is enabled only while the first is ticked.
    connect(follows, &QCheckBox::toggled, notListed, &QWidget::setEnabled);
    layout->addRow(follows);
    layout->addRow(notListed);
    layout->addRow(boundBox("Open bewerks&cherm bij nieuw record"));
    layout->addRow(QStringLiteral("E&nter toets activeert:"),
                   boundChoice("E&nter toets activeert:", {QStringLiteral("Bewerkscherm"),
                                                           QStringLiteral("Bewerken in lijst")}));
    layout->addRow(QStringLiteral("Sluit be&werkscherm"),
                   boundChoice("Sluit be&werkscherm",
                               {QStringLiteral("Niet sluiten"), QStringLiteral("Met de Esc toets"),
                                QStringLiteral("Automatisch")}));
    layout->addRow(boundBox("Nieuw record met PgDn bij laatste record"));
    layout->addRow(boundBox("Dubbelklik = Open bewerkscherm"));
    layout->addRow(boundBox("Spatiebalk = Bewerk veld in lijst"));
    layout->addRow(boundBox("Klik in geselecteerd veld = Bewerk veld in lijst"));
    layout->addRow(boundBox("Toon bewerkscherm na openen bestand"));
    return page;
}

void TFlijstSet::loadGeneral()
{
    for (auto& [b, box] : m_boxes)
        box->setChecked(m_copy.checked(*b));
    for (auto& [b, combo] : m_choices)
        combo->setCurrentIndex(std::min(m_copy.choice(*b), combo->count() - 1));
    m_autoRowHeight->setChecked(m_copy.rowHeight() == 0);
    // A row height of 0 means automatic; the spin box shows the stored byte, at least 5.
    m_rowHeight->setValue(std::max<int>(5, m_copy.settings.u8(34)));
    m_frozen->setValue(m_copy.frozenColumns());
    m_yesChar->setText(m_copy.yesChar);
    m_noChar->setText(m_copy.noChar);
    m_fontSample->setFont(fontOf(m_copy.gridFont));
    m_fontSample->setText(fontOf(m_copy.gridFont).family());
    // refreshColumns fills m_searchColumn before its index is set; the stored column counts from
    // 1, so 0 and 1 both select the first entry.
    refreshColumns();
    m_searchColumn->setCurrentIndex(std::max(0, m_copy.quickSearchColumn() - 1));
    // Set here as well because the mode combo may not emit a change while loading.
    m_searchColumn->setEnabled(m_choices[bindingNamed("Snel zoeken in")]->currentIndex() == 0);
}

void TFlijstSet::storeGeneral()
{
    for (auto& [b, box] : m_boxes)
        m_copy.setChecked(*b, box->isChecked());
    for (auto& [b, combo] : m_choices)
        m_copy.setChoice(*b, combo->currentIndex());
    m_copy.setRowHeight(m_autoRowHeight->isChecked() ? 0 : m_rowHeight->value());
    m_copy.setFrozenColumns(m_frozen->value());
    m_copy.yesChar = m_yesChar->text();
    m_copy.noChar = m_noChar->text();
    // Stored back counting from 1; an empty column list stores 0.
    m_copy.setQuickSearchColumn(m_searchColumn->count() > 0 ? m_searchColumn->currentIndex() + 1
                                                            : 0);
}

void TFlijstSet::chooseFont()
{
    // Clears the flag so the font dialog queued by Open does not open a second time.
    m_fontOnOpen = false;
    bool ok = false;
    const QFont font =
        QFontDialog::getFont(&ok, fontOf(m_copy.gridFont), this, QStringLiteral("Lettertype"));
    if (!ok)
        return;
    storeFont(m_copy.gridFont, font);
    m_fontSample->setFont(font);
    m_fontSample->setText(font.family());
}

// ---- the columns page

QWidget* TFlijstSet::buildColumnsPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    m_available = new QListWidget;
    m_available->setObjectName(QStringLiteral("availableFields"));
    m_chosen = new QListWidget;
    m_chosen->setObjectName(QStringLiteral("chosenFields"));
    layout->addWidget(new QLabel(QStringLiteral("Velden")), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Velden in &lijst")), 0, 2);
    layout->addWidget(m_available, 1, 0, 4, 1);
    layout->addWidget(m_chosen, 1, 2, 4, 1);
    // Each button sits in grid column 1 at the given row and runs slot when clicked.
    const auto button = [&](const QString& text, int row, auto slot) {
        auto* b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b, row, 1);
    };
    // Adds the selected available field at the end, and does nothing once the list holds
    // AddressFile::kChosenFieldsSize columns.
    button(QStringLiteral("→"), 1, [this] {
        if (auto* item = m_available->currentItem()) {
            if (m_copy.columns.size() >= size_t(AddressFile::kChosenFieldsSize))
                return;
            m_copy.columns.push_back(item->data(Qt::UserRole).toInt());
            refreshColumns();
        }
    });
    button(QStringLiteral("←"), 2, [this] {
        // Rows of m_chosen match m_copy.columns one to one, since refreshColumns lists them in
        // that order; after removal the selection stays on the same row or the new last one.
        const int row = m_chosen->currentRow();
        if (row < 0)
            return;
        m_copy.columns.erase(m_copy.columns.begin() + row);
        refreshColumns();
        m_chosen->setCurrentRow(std::min(row, m_chosen->count() - 1));
    });
    button(QStringLiteral("Omhoog"), 3, [this] {
        const int row = m_chosen->currentRow();
        if (row <= 0)
            return;
        // Swapping in the copy and refreshing moves the entry; the selection then follows it.
        std::swap(m_copy.columns[size_t(row)], m_copy.columns[size_t(row - 1)]);
        refreshColumns();
        m_chosen->setCurrentRow(row - 1);
    });
    button(QStringLiteral("Omlaag"), 4, [this] {
        const int row = m_chosen->currentRow();
        if (row < 0 || row + 1 >= int(m_copy.columns.size()))
            return;
        std::swap(m_copy.columns[size_t(row)], m_copy.columns[size_t(row + 1)]);
        refreshColumns();
        m_chosen->setCurrentRow(row + 1);
    });
    auto* rowNumbers = new QCheckBox(QStringLiteral("Regelnummers ipv record ID"));
    rowNumbers->setChecked(m_copy.rowNumbers());
    // The setting goes straight into the copy and renames the entry for field 0.
    connect(rowNumbers, &QCheckBox::toggled, this, [this](bool on) {
        m_copy.setRowNumbers(on);
        refreshColumns();
    });
    layout->addWidget(rowNumbers, 5, 0, 1, 3);
    return page;
}

void TFlijstSet::refreshColumns()
{
    // Field 0 is the ID column; its name depends on the row-number setting.
    const QString idName =
        m_copy.rowNumbers() ? QStringLiteral("«Regelnr.»") : QStringLiteral("«Record ID»");
    const auto nameOf = [&](int f) {
        return f == 0 ? idName : AddressFile::withoutAccelerators(m_file.fieldName(f));
    };
    // Both lists are rebuilt from the copy: chosen in column order, available as field 0 plus
    // every field in order that is not already chosen.
    if (m_chosen) {
        m_chosen->clear();
        m_available->clear();
        for (int f : m_copy.columns) {
            auto* item = new QListWidgetItem(nameOf(f), m_chosen);
            item->setData(Qt::UserRole, f);
        }
        std::vector<int> all = {0};
        for (int f : filter::FilterEditor::fieldOrder(m_file, false))
            all.push_back(f);
        for (int f : all) {
            if (std::find(m_copy.columns.begin(), m_copy.columns.end(), f) != m_copy.columns.end())
                continue;
            auto* item = new QListWidgetItem(nameOf(f), m_available);
            item->setData(Qt::UserRole, f);
        }
    }
    // The quick-search column list follows the chosen columns.
    if (m_searchColumn) {
        // The old selection is kept by index and clamped to the new count: index 5 with three
        // columns becomes 2, and -1 becomes 0.
        const int keep = m_searchColumn->currentIndex();
        m_searchColumn->clear();
        int n = 0;
        for (int f : m_copy.columns)
            m_searchColumn->addItem(QStringLiteral("%1 (%2)").arg(++n).arg(nameOf(f)));
        m_searchColumn->setCurrentIndex(std::clamp(keep, 0, m_searchColumn->count() - 1));
    }
}

// ---- the index page

QWidget* TFlijstSet::buildIndexPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    m_indexList = new QListWidget;
    m_indexList->setObjectName(QStringLiteral("indexList"));
    layout->addWidget(m_indexList, 0, 0, 9, 1);

    auto* form = new QFormLayout;
    m_subject = new QLineEdit;
    m_subject->setObjectName(QStringLiteral("indexSubject"));
    m_condition = new QLineEdit;
    m_condition->setObjectName(QStringLiteral("indexCondition"));
    m_indexHint = new QLineEdit;
    m_indexField = new QComboBox;
    // The first entry, data 0, stands for no field.
    m_indexField->addItem(QString(), 0);
    for (int f : filter::FilterEditor::fieldOrder(m_file, false))
        m_indexField->addItem(AddressFile::withoutAccelerators(m_file.fieldName(f)), f);
    form->addRow(QStringLiteral("Index onderwerp:"), m_subject);
    form->addRow(QStringLiteral("Filter:"), m_condition);
    form->addRow(QStringLiteral("Hint:"), m_indexHint);
    form->addRow(QStringLiteral("Veld voor filter:"), m_indexField);
    layout->addLayout(form, 0, 1, 1, 2);

    // When addIndex refuses the entry, a beep is the only reply; m_indexRow is reset before the
    // list is rebuilt so the selection change that follows does not write the editor text over the
    // entry at the old row.
    const auto add = [this] {
        IndexEntry e{m_subject->text().trimmed(), m_condition->text(), m_indexHint->text(),
                     m_indexField->currentData().toInt()};
        if (!m_copy.addIndex(e)) {
            QApplication::beep();
            return;
        }
        m_indexRow = -1;
        refreshIndex();
        m_indexList->setCurrentRow(m_indexList->count() - 1);
    };
    auto* addButton = new QPushButton(QStringLiteral("Toevoegen"));
    connect(addButton, &QPushButton::clicked, this, add);
    // Enter stores, Shift+Enter adds with the subject as the start of the condition, Ctrl+Enter
    // adds.
    connect(m_subject, &QLineEdit::returnPressed, this, [this, add] {
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        if (mods & Qt::ShiftModifier) {
            // The subject is trimmed and a '*' appended: a subject "Jan" gives the condition
            // "Jan*".
            m_condition->setText(m_subject->text().trimmed() + u'*');
            add();
        } else if (mods & Qt::ControlModifier) {
            add();
        } else {
            storeIndexEdit();
        }
    });
    // Moving is blocked while the index is sorted; the pending edit is stored first, then the
    // entry moves and stays selected, clamped to the list.
    const auto moveBy = [this](int step) {
        const int row = m_indexList->currentRow();
        if (row < 0 || m_sortIndex->isChecked())
            return;
        storeIndexEdit();
        m_copy.moveIndex(row, row + step);
        m_indexRow = -1;
        refreshIndex();
        m_indexList->setCurrentRow(std::clamp(row + step, 0, m_indexList->count() - 1));
    };
    auto* up = new QPushButton(QStringLiteral("Omhoog"));
    connect(up, &QPushButton::clicked, this, [moveBy] { moveBy(-1); });
    auto* down = new QPushButton(QStringLiteral("Omlaag"));
    connect(down, &QPushButton::clicked, this, [moveBy] { moveBy(1); });
    auto* remove = new QPushButton(QStringLiteral("Verwijderen"));
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_indexList->currentRow();
        m_indexRow = -1;
        m_copy.removeIndex(row);
        refreshIndex();
    });
    auto* prefer = new QPushButton(QStringLiteral("<!>"));
    prefer->setToolTip(QStringLiteral("Voorkeur, actief na bestand openen"));
    // The same row is selected again because refreshIndex clears the list.
    connect(prefer, &QPushButton::clicked, this, [this] {
        const int row = m_indexList->currentRow();
        m_copy.togglePreferred(row);
        refreshIndex();
        m_indexList->setCurrentRow(row);
    });
    m_withDigits = new QCheckBox(QStringLiteral("Inclusief nrs 0..9"));
    auto* make = new QPushButton(QStringLiteral("Maak index"));
    // Runs only on an empty index; makeIndex reports false when no filter field is chosen, which
    // is then shown.
    connect(make, &QPushButton::clicked, this, [this] {
        if (!m_copy.index.empty())
            return;
        if (!m_copy.makeIndex(m_indexField->currentData().toInt(), m_withDigits->isChecked())) {
            message(QStringLiteral("Alfabetische Index Maken"),
                    QStringLiteral("Kies eerst het (filter) veld waarvoor de index geldt!"), false);
            return;
        }
        m_indexRow = -1;
        refreshIndex();
    });
    auto* wipe = new QPushButton(QStringLiteral("Index wissen"));
    // Asks first; wiping also clears the preferred entry.
    connect(wipe, &QPushButton::clicked, this, [this] {
        if (!message(QStringLiteral("Index wissen"), QStringLiteral("De bestaande index wissen ?"),
                     true))
            return;
        m_copy.index.clear();
        m_copy.preferredIndex = 0;
        m_indexRow = -1;
        refreshIndex();
    });
    int row = 1;
    // These five buttons fill grid rows 1 to 5 of column 1.
    for (QWidget* w : std::initializer_list<QWidget*>{addButton, up, down, remove, prefer})
        layout->addWidget(w, row++, 1);
    layout->addWidget(make, 1, 2);
    layout->addWidget(m_withDigits, 2, 2);
    layout->addWidget(wipe, 3, 2);
    m_sortIndex = new QCheckBox(QStringLiteral("Index sorteren"));
    // Written straight into the copy; accept reads the box once more.
    connect(m_sortIndex, &QCheckBox::toggled, this, [this](bool on) { m_copy.sortIndex = on; });
    layout->addWidget(m_sortIndex, 4, 2);
    m_position = new QComboBox;
    m_position->addItems(indexPositions());
    // The low three bits of indexOptions hold the position, shown clamped to 0..4; a user choice
    // replaces only those bits.
    m_position->setCurrentIndex(std::clamp(m_copy.indexOptions & 0x07, 0, 4));
    connect(m_position, &QComboBox::activated, this,
            [this](int i) { m_copy.indexOptions = (m_copy.indexOptions & ~0x07) | i; });
    layout->addWidget(m_position, 5, 2);
    m_filterInStatus = new QCheckBox(QStringLiteral("Toon filter in statusregel"));
    // A set bit 0x10 hides the filter, so the box shows the inverse; 0x20 works the same way for
    // the subject in the hint.
    m_filterInStatus->setChecked(!(m_copy.indexOptions & 0x10));
    connect(m_filterInStatus, &QCheckBox::toggled, this, [this](bool on) {
        m_copy.indexOptions = on ? m_copy.indexOptions & ~0x10 : m_copy.indexOptions | 0x10;
    });
    layout->addWidget(m_filterInStatus, 6, 2);
    m_subjectInHint = new QCheckBox(QStringLiteral("Onderwerp in hint"));
    m_subjectInHint->setChecked(!(m_copy.indexOptions & 0x20));
    connect(m_subjectInHint, &QCheckBox::toggled, this, [this](bool on) {
        m_copy.indexOptions = on ? m_copy.indexOptions & ~0x20 : m_copy.indexOptions | 0x20;
    });
    layout->addWidget(m_subjectInHint, 7, 2);

    // The editor is first stored into the previously selected entry (m_indexRow), then loaded from
    // the new one; an unknown field selects the empty entry.
    connect(m_indexList, &QListWidget::currentRowChanged, this, [this](int row) {
        storeIndexEdit();
        m_indexRow = row;
        if (row < 0 || row >= int(m_copy.index.size()))
            return;
        const IndexEntry& e = m_copy.index[size_t(row)];
        m_subject->setText(e.subject);
        m_condition->setText(e.condition);
        m_indexHint->setText(e.hint);
        m_indexField->setCurrentIndex(std::max(0, m_indexField->findData(e.field)));
    });
    refreshIndex();
    return page;
}

void TFlijstSet::storeIndexEdit()
{
    // Nothing happens while no entry is selected.
    if (m_indexRow < 0 || m_indexRow >= int(m_copy.index.size()))
        return;
    IndexEntry& e = m_copy.index[size_t(m_indexRow)];
    const QString subject = m_subject->text().trimmed();
    // An empty subject keeps the old one, so an entry never loses its name here.
    if (!subject.isEmpty())
        e.subject = subject;
    e.condition = m_condition->text().toUpper();
    e.hint = m_indexHint->text();
    e.field = m_indexField->currentData().toInt();
    // The entry is still stored; the warning only tells that a condition has no field.
    if (!e.condition.isEmpty() && e.field == 0)
        message(QStringLiteral("Index Instellen"),
                QStringLiteral("Geen Veld voor Filter ingesteld!"), false);
    // The list text is updated in place; preferredIndex counts from 1, with 0 for none, and the
    // preferred entry gets " <!>".
    if (auto* item = m_indexList->item(m_indexRow))
        item->setText(e.subject + (m_copy.preferredIndex == m_indexRow + 1 ? QStringLiteral(" <!>")
                                                                           : QString()));
}

void TFlijstSet::refreshIndex()
{
    // Signals are blocked so that clearing and refilling do not emit currentRowChanged, which
    // would run storeIndexEdit on a stale row.
    const QSignalBlocker block(m_indexList);
    m_indexList->clear();
    for (size_t i = 0; i < m_copy.index.size(); ++i)
        m_indexList->addItem(m_copy.index[i].subject + (m_copy.preferredIndex == int(i) + 1
                                                            ? QStringLiteral(" <!>")
                                                            : QString()));
    m_position->setCurrentIndex(std::clamp(m_copy.indexOptions & 0x07, 0, 4));
    // "Onderwerp in hint" is enabled only when some entry has a hint.
    m_subjectInHint->setEnabled(std::any_of(m_copy.index.begin(), m_copy.index.end(),
                                            [](const IndexEntry& e) { return !e.hint.isEmpty(); }));
}

// ---- the header page

QWidget* TFlijstSet::buildHeaderPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    layout->addRow(boundBox("Koptekst weergeven"));
    // The three texts are the left, centre and right header parts, in that order in headerTexts.
    const char* const labels[] = {"Links:", "Center", "Rechts"};
    for (int i = 0; i < 3; ++i) {
        m_headerTexts[size_t(i)] = new QLineEdit(m_copy.headerTexts[size_t(i)]);
        m_headerTexts[size_t(i)]->setObjectName(QStringLiteral("headerText%1").arg(i));
        layout->addRow(QString::fromLatin1(labels[i]), m_headerTexts[size_t(i)]);
    }
    auto* font = new QPushButton(QStringLiteral("Lettertype"));
    m_headerSample = new QLabel(QStringLiteral("Achtergrondkleur koptekst"));
    m_headerSample->setToolTip(
        QStringLiteral("Klik om de Achtergrondkleur Koptekst in te stellen..."));
    m_headerSample->setAutoFillBackground(true);
    auto* reset = new QPushButton(QStringLiteral("R"));
    reset->setToolTip(QStringLiteral("Reset, Standaard kleur"));
    // headerLook holds a QFont string, a ';' and a stored colour, split at the last ';'; without a
    // ';' the application font and button colour are used, and a negative or unreadable colour
    // keeps the button colour.
    const auto look = [this]() -> std::pair<QFont, QColor> {
        const QString stored = m_copy.headerLook;
        const qsizetype semi = stored.lastIndexOf(u';');
        QFont f = QApplication::font();
        QColor c = QApplication::palette().color(QPalette::Button);
        if (semi >= 0) {
            f.fromString(stored.left(semi));
            bool ok = false;
            const qint32 v = stored.mid(semi + 1).toInt(&ok);
            if (ok && v >= 0)
                c = colourFromStored(v);
        }
        return {f, c};
    };
    const auto show = [this, look, reset] {
        const auto [f, c] = look();
        m_headerSample->setFont(f);
        QPalette p = m_headerSample->palette();
        p.setColor(QPalette::Window, c);
        m_headerSample->setPalette(p);
        // The reset button shows only while a custom look is stored.
        reset->setVisible(!m_copy.headerLook.isEmpty());
    };
    connect(font, &QPushButton::clicked, this, [this, look, show] {
        bool ok = false;
        const auto [f, c] = look();
        const QFont chosen = QFontDialog::getFont(&ok, f, this, QStringLiteral("Lettertype"));
        if (!ok)
            return;
        // The current colour is kept with the new font, so both parts are always written; with no
        // look stored, the default button colour is stored with the font.
        m_copy.headerLook = chosen.toString() + u';' + QString::number(storedOf(c));
        show();
    });
    auto* colour = new QPushButton(QStringLiteral("Achtergrondkleur..."));
    connect(colour, &QPushButton::clicked, this, [this, look, show] {
        const auto [f, c] = look();
        const QColor chosen = QColorDialog::getColor(c, this, QStringLiteral("Koptekst"));
        if (!chosen.isValid())
            return;
        m_copy.headerLook = f.toString() + u';' + QString::number(storedOf(chosen));
        show();
    });
    connect(reset, &QPushButton::clicked, this, [this, show] {
        // Clearing the string goes back to the default font and colour.
        m_copy.headerLook.clear();
        show();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(font);
    row->addWidget(colour);
    row->addWidget(m_headerSample, 1);
    row->addWidget(reset);
    layout->addRow(row);
    show();
    return page;
}

void TFlijstSet::accept()
{
    // Every page is stored into m_copy first; storeSettings then writes the copy to the file,
    // reports changes through m_changed and returns the rebuild flags that Open passes on.
    storeField();
    storeGeneral();
    storeIndexEdit();
    // The header edits exist only when the header page was built.
    for (int i = 0; i < 3; ++i)
        if (m_headerTexts[size_t(i)])
            m_copy.headerTexts[size_t(i)] = m_headerTexts[size_t(i)]->text();
    if (m_sortIndex)
        m_copy.sortIndex = m_sortIndex->isChecked();
    m_rebuild = storeSettings(m_file, m_copy, &m_changed);
    QDialog::accept();
}

bool TFlijstSet::message(const QString& title, const QString& text, bool question)
{
    // Without an asker a message box is used: a question is true only on Yes, and a warning is
    // always false.
    if (!m_asker) {
        if (question)
            return QMessageBox::question(this, title, text) == QMessageBox::Yes;
        QMessageBox::warning(this, title, text);
        return false;
    }
    MessageRequest q;
    q.title = title;
    q.text = text;
    if (question) {
        // Questions default to No; warnings default to Yes and close by themselves after 15000 ms.
        // The result is true only when the answer is Yes.
        q.options = messageoption::kYesNo | messageoption::kQuestion;
        q.defaultResult = MessageResult::No;
    } else {
        q.options = messageoption::kWarning;
        q.defaultResult = MessageResult::Yes;
        q.delayMs = 15000;
    }
    return m_asker->ask(q).result == MessageResult::Yes;
}
