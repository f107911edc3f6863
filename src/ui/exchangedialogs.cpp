/*
 * Builds the modal dialogs for bulk-editing and copying records: a yes/all/no/cancel confirmation,
 * the field operations (find and replace or another operation), the copy-to-clipboard options, and
 * the field split/merge/insert options. Each constructor fills its widgets from the AddressFile's
 * field definitions and any starting values. Slots wired to toggles and combo changes keep
 * dependent controls enabled or disabled. After exec() the caller reads the outcome through
 * settings(), choice() or the confirm() return value. Field lists show accelerator-free names with
 * the field number stored as item data, so reading back uses that number rather than the row.
 */
#include "exchangedialogs.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fields by their names without accelerators, as the lists show them.
QList<std::pair<QString, int>> sortedFields(const AddressFile& file, const QList<int>& fields)
{
    QList<std::pair<QString, int>> out;
    for (int f : fields)
        out.append({file.plainFieldName(f), f});
    // stable_sort keeps fields whose names differ only in case in their incoming order; e.g.
    // "naam" (3) and "Adres" (1) come out as Adres, naam.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// The box is parented to the dialog and wired to accept/reject, but the caller still has to put it
// in a layout.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Field types for which fieldChosen preselects the other-operations list instead of find and
// replace; a type not listed leaves the chosen operation as it is.
bool switchesToOther(int type)
{
    return (type >= 1 && type <= 6) || type == 10 || type == 11 || (type >= 29 && type <= 31) ||
           type == 35 || type == 36 || type == 55 || type == 56 || type == 99;
}

} // namespace

// ---- TBevestigDialog

TBevestigDialog::TBevestigDialog(ShowRecord show, QWidget* parent)
    : QDialog(parent), m_show(std::move(show))
{
    setWindowTitle(QStringLiteral("Bevestig"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Wijzig veld:"), this), 0, 0);
    m_field = new QLabel(this);
    m_field->setObjectName(QStringLiteral("field"));
    grid->addWidget(m_field, 0, 1);
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("current"));
    // Plain text format so values containing markup-like characters are shown literally instead of
    // being rendered.
    m_current->setTextFormat(Qt::PlainText);
    m_current->setWordWrap(true);
    grid->addWidget(m_current, 1, 1);
    m_inLabel = new QLabel(QStringLiteral("In :"), this);
    grid->addWidget(m_inLabel, 2, 0);
    m_new = new QLabel(this);
    m_new->setObjectName(QStringLiteral("newText"));
    m_new->setTextFormat(Qt::PlainText);
    m_new->setWordWrap(true);
    grid->addWidget(m_new, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    // Each button stores its answer before closing. Cancel closes through reject() and the others
    // through accept(), so exec()'s result alone can't tell Yes from YesAll or No; confirm()
    // returns m_answer instead.
    const auto button = [this, buttons](const char* text, ConfirmAnswer answer) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            answer == ConfirmAnswer::Cancel ? reject() : accept();
        });
        buttons->addWidget(b);
        return b;
    };
    // Ja is the default button, so Enter answers Yes.
    button("&Ja", ConfirmAnswer::Yes)->setDefault(true);
    button("Ja, All&es", ConfirmAnswer::YesAll);
    button("&Nee", ConfirmAnswer::No);
    button("&Annuleren", ConfirmAnswer::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void TBevestigDialog::prepare(const ConfirmRequest& r)
{
    // An empty caption restores the plain title, so a caption from an earlier request is not
    // carried into the next confirmation.
    setWindowTitle(r.caption.isEmpty() ? QStringLiteral("Bevestig") : r.caption);
    m_field->setText(r.fieldName);
    m_current->setText(r.currentText);
    // The In label is hidden when the request has no replacement to show, but m_new is still set,
    // possibly to empty text.
    m_inLabel->setVisible(r.showIn);
    m_new->setText(r.newText);
}

ConfirmAnswer TBevestigDialog::confirm(const ConfirmRequest& r)
{
    // The optional callback gets the request's record and field before the dialog is filled and
    // blocks in exec().
    if (m_show)
        m_show(r.recordIndex, r.field);
    prepare(r);
    // Reset before exec(): closing the window or pressing Escape rejects without a button click,
    // and this default makes that count as Cancel. Without it the previous call's answer would be
    // returned.
    m_answer = ConfirmAnswer::Cancel;
    exec();
    return m_answer;
}

// ---- TspecialDialog

TspecialDialog::TspecialDialog(const AddressFile& file, int currentField, bool recordsSelected,
                               const FieldOpSettings* remembered, QWidget* parent)
    : QDialog(parent), m_file(file)
{
    setWindowTitle(QStringLiteral("Veld bewerkingen"));
    QList<int> fields;
    // Field numbers run from 1 to fields.count(); fields of type 40 or with bit 0x20 in flags2 are
    // not offered.
    for (int f = 1; f <= file.fields.count(); ++f) {
        const FieldDef& d = file.fields.at(f);
        if (d.type() != 40 && !(d.flags2() & 0x20))
            fields.append(f);
    }
    auto* fieldRow = new QHBoxLayout;
    auto* fieldLabel = new QLabel(QStringLiteral("&Voer bewerking uit op veld :"), this);
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("fields"));
    fieldLabel->setBuddy(m_fields);
    for (const auto& [name, f] : sortedFields(file, fields))
        m_fields->addItem(name, f);
    // findData returns -1 when the current field is not in the filtered list; qMax then selects
    // the first sorted entry.
    const int at = m_fields->findData(currentField);
    m_fields->setCurrentIndex(qMax(0, at));
    m_allFields = new QCheckBox(QStringLiteral("All&e velden"), this);
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(m_fields, 1);
    fieldRow->addWidget(m_allFields);

    auto* range = new QGroupBox(QStringLiteral("Bewerking uitvoeren in:"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    m_current = new QRadioButton(QStringLiteral("&Huidig record"), range);
    m_selection = new QRadioButton(QStringLiteral("&Selectie"), range);
    // The label shows when the all-records choice is subject to the active filter.
    m_all = new QRadioButton(file.filter.isOn() ? QStringLiteral("A&lle records (Filter)")
                                                : QStringLiteral("A&lle records"),
                             range);
    rangeLayout->addWidget(m_current);
    rangeLayout->addWidget(m_selection);
    rangeLayout->addWidget(m_all);
    // Selection is offered only when records are selected. The default range is then the
    // selection, otherwise all records, never the current record.
    m_selection->setEnabled(recordsSelected);
    (recordsSelected ? m_selection : m_all)->setChecked(true);

    m_replace = new QRadioButton(QStringLiteral("&Zoek && Vervang"), this);
    m_other = new QRadioButton(QStringLiteral("An&dere bewerkingen"), this);
    m_replace->setChecked(true);
    auto* replaceBox = new QGridLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("find"));
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("replacement"));
    auto* findLabel = new QLabel(QStringLiteral("Z&oek"), this);
    findLabel->setBuddy(m_find);
    auto* replLabel = new QLabel(QStringLiteral("V&ervang"), this);
    replLabel->setBuddy(m_replacement);
    replaceBox->addWidget(findLabel, 0, 0);
    replaceBox->addWidget(m_find, 0, 1);
    replaceBox->addWidget(replLabel, 1, 0);
    replaceBox->addWidget(m_replacement, 1, 1);
    m_matchCase = new QCheckBox(QStringLiteral("&Identieke hoofdletter/kleine letters"), this);
    m_wholeWords = new QCheckBox(QStringLiteral("Allee&n hele woorden"), this);
    m_noOverflow = new QCheckBox(QStringLiteral("&Geen veldlengte overschrijding"), this);
    m_noOverflow->setToolTip(QStringLiteral("Niet vervangen als veldlengte overschreden wordt."));
    replaceBox->addWidget(m_matchCase, 2, 1);
    replaceBox->addWidget(m_wholeWords, 3, 1);
    replaceBox->addWidget(m_noOverflow, 4, 1);
    m_operations = new QListWidget(this);
    m_operations->setObjectName(QStringLiteral("operations"));
    for (const QString& text : fieldops::otherOperationTexts())
        m_operations->addItem(AddressFile::withoutAccelerators(text));
    m_operations->setCurrentRow(0);

    auto* ops = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_replace);
    left->addLayout(replaceBox);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_other);
    right->addWidget(m_operations);
    ops->addLayout(left, 3);
    ops->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addWidget(range);
    layout->addLayout(ops);
    layout->addWidget(okCancel(this));

    // Each field change runs fieldChosen, which clears the find and replace texts.
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] { fieldChosen(); });
    // Ticking Alle velden greys out the field choice; settings() then reports field 0.
    connect(m_allFields, &QCheckBox::toggled, m_fields, &QWidget::setDisabled);
    connect(m_replace, &QRadioButton::toggled, this, [this] { operationChosen(); });
    connect(m_other, &QRadioButton::toggled, this, [this] { operationChosen(); });
    // Run once before restoring remembered settings: it may switch to other operations and it
    // clears the texts, so running it afterwards would wipe the restored find and replace strings.
    fieldChosen();
    // Remembered settings are reused only for the same positive field; e.g. remembered field 4 is
    // restored when the dialog opens on field 4 and ignored on field 5.
    if (remembered && remembered->field == currentField && currentField > 0) {
        const bool other = remembered->operation != FieldOperation::Replace;
        (other ? m_other : m_replace)->setChecked(true);
        if (other)
            m_operations->setCurrentRow(int(remembered->operation) - 1);
        m_find->setText(remembered->find);
        m_replacement->setText(remembered->replacement);
        // A remembered Selection range falls back to all records when nothing is selected now.
        if (remembered->range == RunRange::CurrentRecord)
            m_current->setChecked(true);
        else if (remembered->range == RunRange::Selection && recordsSelected)
            m_selection->setChecked(true);
        else
            m_all->setChecked(true);
    }
    // Syncs the enabled states with whichever operation ended up checked.
    operationChosen();
}

void TspecialDialog::fieldChosen()
{
    const int field = m_fields->currentData().toInt();
    // Returns early when the stored number is not a valid field, leaving texts and operation as
    // they were.
    if (!m_file.fields.isValid(field))
        return;
    const int type = m_file.fields.at(field).type();
    // Only listed types force other operations; types 30 and 31 land on the Counter row and the
    // rest on row 0. Other types keep the current operation.
    if (switchesToOther(type)) {
        m_other->setChecked(true);
        m_operations->setCurrentRow(type == 30 || type == 31 ? int(FieldOperation::Counter) - 1
                                                             : 0);
    }
    // Texts are cleared on every change to a valid field, including the first call from the
    // constructor.
    m_find->clear();
    m_replacement->clear();
    operationChosen();
}

void TspecialDialog::operationChosen()
{
    const bool replace = m_replace->isChecked();
    // The find/replace inputs and the operation list are never enabled together: exactly one side
    // is active.
    for (QWidget* w : std::initializer_list<QWidget*>{m_find, m_replacement, m_matchCase,
                                                      m_wholeWords, m_noOverflow})
        w->setEnabled(replace);
    m_operations->setEnabled(!replace);
}

FieldOpSettings TspecialDialog::settings() const
{
    FieldOpSettings s;
    // Field 0 stands for all fields.
    s.field = m_allFields->isChecked() ? 0 : m_fields->currentData().toInt();
    // Row r maps to FieldOperation(r + 1); e.g. row 0 gives value 1.
    s.operation = m_replace->isChecked() ? FieldOperation::Replace
                                         : FieldOperation(m_operations->currentRow() + 1);
    s.find = m_find->text();
    s.replacement = m_replacement->text();
    s.matchCase = m_matchCase->isChecked();
    s.wholeWords = m_wholeWords->isChecked();
    s.noOverflow = m_noOverflow->isChecked();
    s.range = m_current->isChecked()     ? RunRange::CurrentRecord
              : m_selection->isChecked() ? RunRange::Selection
                                         : RunRange::AllRecords;
    return s;
}

// ---- TCopyPastDialog

TCopyPastDialog::TCopyPastDialog(const AddressFile& file, int selected, bool filterOn,
                                 const Choice& start, MessageAsker* ask, QWidget* parent)
    : QDialog(parent), m_selected(selected), m_ask(ask)
{
    setWindowTitle(QStringLiteral("Record(s) naar klembord kopiëren"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fields"));
    // Every field is listed in field-number order, unsorted, and is ticked when start.fields
    // contains it. The number is kept in Qt::UserRole for choice().
    for (int f = 1; f <= file.fields.count(); ++f) {
        auto* item = new QListWidgetItem(file.plainFieldName(f), m_fields);
        item->setData(Qt::UserRole, f);
        item->setCheckState(start.fields.contains(f) ? Qt::Checked : Qt::Unchecked);
    }
    auto* fieldsLabel = new QLabel(QStringLiteral("&Kopieer velden"), this);
    fieldsLabel->setBuddy(m_fields);

    auto* mode = new QGroupBox(QStringLiteral("Kopieer als"), this);
    auto* modeLayout = new QVBoxLayout(mode);
    m_record = new QRadioButton(QStringLiteral("Lumidex &record"), mode);
    m_text = new QRadioButton(QStringLiteral("&Tekst"), mode);
    modeLayout->addWidget(m_record);
    modeLayout->addWidget(m_text);
    (start.asText ? m_text : m_record)->setChecked(true);

    auto* sep = new QGroupBox(QStringLiteral("Veld scheiding"), this);
    auto* sepLayout = new QVBoxLayout(sep);
    // Button order defines the separator index in Choice: 0 new line, 1 semicolon, 2 tab, 3 space,
    // 4 comma.
    for (const char* text : {"&Nieuwe regel", "&Puntkomma", "Ta&bteken", "&Spatie", "Ko&mma"}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), sep);
        sepLayout->addWidget(b);
        m_separators.append(b);
    }
    // qBound keeps an out-of-range start value usable; e.g. separator 7 checks Komma (4), and -1
    // checks Nieuwe regel (0).
    m_separators.value(qBound(0, start.separator, 4))->setChecked(true);

    // With the filter on and no records selected, the box is labelled Filter selectie instead.
    m_selection = new QCheckBox(filterOn && selected == 0 ? QStringLiteral("Filter selectie")
                                                          : QStringLiteral("Kopi&eer selectie"),
                                this);
    m_selection->setToolTip(QStringLiteral("Kopieer de geselecteerde records"));
    // The box is usable when records are selected or a filter is on, but it starts ticked only for
    // 1 to 10000 selected records. E.g. 12000 selected leaves it enabled but unticked.
    m_selection->setEnabled(selected > 0 || filterOn);
    m_selection->setChecked(selected >= 1 && selected <= 10000);
    m_quotes = new QCheckBox(QStringLiteral("Tekstindicators"), this);
    m_quotes->setToolTip(QStringLiteral("Gebruik tekstindicatoren"));
    m_quotes->setChecked(start.quotes);
    m_removeLineBreaks = new QCheckBox(QStringLiteral("Verwijder CRLF"), this);
    m_removeLineBreaks->setToolTip(
        QStringLiteral("Verwijder CRLF karakters (Regelterugloop) uit velden"));
    m_removeLineBreaks->setChecked(start.removeLineBreaks);

    auto* right = new QVBoxLayout;
    right->addWidget(mode);
    right->addWidget(sep);
    right->addWidget(m_selection);
    right->addWidget(m_quotes);
    right->addWidget(m_removeLineBreaks);
    right->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(fieldsLabel);
    left->addWidget(m_fields);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(okCancel(this));

    connect(m_text, &QRadioButton::toggled, this, [this] { modeChanged(); });
    connect(m_selection, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking the box with more than 10000 records selected shows message 202 through the
        // asker, if one was given, and unticks it again. The toggled(false) this emits passes
        // through here without action.
        if (on && m_selected > 10000) {
            if (m_ask)
                ShowMessageCode(*m_ask, 202);
            m_selection->setChecked(false);
        }
    });
    // Applies the start mode's enabled states; in text mode this may also tick the selection box.
    modeChanged();
}

void TCopyPastDialog::modeChanged()
{
    const bool text = m_text->isChecked();
    for (QRadioButton* b : std::as_const(m_separators))
        b->setEnabled(text);
    m_quotes->setEnabled(text);
    m_removeLineBreaks->setEnabled(text);
    // Switching to text ticks selection when it is enabled and fewer than 10000 records are
    // selected. Switching back to record mode leaves the box as it is.
    if (text && m_selection->isEnabled() && m_selected < 10000)
        m_selection->setChecked(true);
}

TCopyPastDialog::Choice TCopyPastDialog::choice() const
{
    Choice c;
    // Fields come back in list order, that is by field number, not in the order they were ticked.
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            c.fields.append(m_fields->item(i)->data(Qt::UserRole).toInt());
    c.asText = m_text->isChecked();
    // The separator buttons share one group box and are exclusive, so at most one index is
    // recorded.
    for (int i = 0; i < m_separators.size(); ++i)
        if (m_separators[i]->isChecked())
            c.separator = i;
    c.selection = m_selection->isChecked();
    // Text indicators are dropped for the new-line separator (index 0), whatever the checkbox
    // shows.
    c.quotes = m_quotes->isChecked() && c.separator != 0;
    c.removeLineBreaks = m_removeLineBreaks->isChecked();
    return c;
}

// ---- TVeldSplitDialog

namespace {

QSpinBox* numberBox(QWidget* parent, int value = 0)
{
    auto* box = new QSpinBox(parent);
    // Range -4096 to 4096; the value is 0 unless one is given.
    box->setRange(-4096, 4096);
    box->setValue(value);
    return box;
}

} // namespace

TVeldSplitDialog::TVeldSplitDialog(const RecordEditor& editor, int currentField,
                                   bool recordsSelected, QWidget* parent)
    : QDialog(parent), m_file(editor.file())
{
    setWindowTitle(QStringLiteral("Velden splitsen / samenvoegen / Tekst invoegen"));
    const AddressFile& file = m_file;
    m_fromField = new QRadioButton(QStringLiteral("Tekst uit vel&d"), this);
    m_insert = new QRadioButton(QStringLiteral("Tekst invoe&gen"), this);
    m_fromField->setChecked(true);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("source"));
    // Source and target lists come from different fieldsplit filters, the target one taking the
    // editor. Both are sorted by name and preselect the current field, or the first entry when it
    // is absent.
    for (const auto& [name, f] : sortedFields(file, fieldsplit::sourceFields(file)))
        m_source->addItem(name, f);
    m_source->setCurrentIndex(qMax(0, m_source->findData(currentField)));
    m_insertText = new QLineEdit(this);
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("target"));
    for (const auto& [name, f] : sortedFields(file, fieldsplit::targetFields(editor)))
        m_target->addItem(name, f);
    m_target->setCurrentIndex(qMax(0, m_target->findData(currentField)));

    auto* source = new QGroupBox(QStringLiteral("Bron"), this);
    auto* sourceLayout = new QGridLayout(source);
    sourceLayout->addWidget(m_fromField, 0, 0);
    sourceLayout->addWidget(m_source, 0, 1);
    sourceLayout->addWidget(m_insert, 1, 0);
    sourceLayout->addWidget(m_insertText, 1, 1);
    auto* targetLabel = new QLabel(QStringLiteral("&Doel veld"), source);
    targetLabel->setBuddy(m_target);
    sourceLayout->addWidget(targetLabel, 2, 0);
    sourceLayout->addWidget(m_target, 2, 1);

    auto* start = new QGroupBox(QStringLiteral("Begin karakter"), this);
    auto* startLayout = new QGridLayout(start);
    m_startFirst = new QRadioButton(QStringLiteral("&Eerste karakter"), start);
    m_startPosition = new QRadioButton(QStringLiteral("Karakter &positie"), start);
    m_startSearch = new QRadioButton(QStringLiteral("&Zoek tekst"), start);
    m_startFirst->setChecked(true);
    // Position and length boxes start at 1, the plus boxes at 0.
    m_startNumber = numberBox(start, 1);
    m_startText = new QLineEdit(start);
    m_startBack = new QCheckBox(QStringLiteral("Achteruit zoeken"), start);
    m_startPlus = numberBox(start);
    m_startPlus->setToolTip(QStringLiteral("plus aantal karakters"));
    startLayout->addWidget(m_startFirst, 0, 0);
    startLayout->addWidget(m_startPosition, 1, 0);
    startLayout->addWidget(m_startNumber, 1, 1);
    startLayout->addWidget(m_startSearch, 2, 0);
    startLayout->addWidget(m_startText, 2, 1);
    startLayout->addWidget(m_startBack, 3, 0);
    startLayout->addWidget(m_startPlus, 3, 1);

    auto* end = new QGroupBox(QStringLiteral("Laatste karakter"), this);
    auto* endLayout = new QGridLayout(end);
    m_endLast = new QRadioButton(QStringLiteral("&Laatste karakter"), end);
    m_endLength = new QRadioButton(QStringLiteral("Tekstle&ngte"), end);
    m_endSearch = new QRadioButton(QStringLiteral("Zoek &tekst"), end);
    m_endLast->setChecked(true);
    m_endNumber = numberBox(end, 1);
    m_endText = new QLineEdit(end);
    m_endBack = new QCheckBox(QStringLiteral("Achteruit zoeken"), end);
    m_endPlus = numberBox(end);
    endLayout->addWidget(m_endLast, 0, 0);
    endLayout->addWidget(m_endLength, 1, 0);
    endLayout->addWidget(m_endNumber, 1, 1);
    endLayout->addWidget(m_endSearch, 2, 0);
    endLayout->addWidget(m_endText, 2, 1);
    endLayout->addWidget(m_endBack, 3, 0);
    endLayout->addWidget(m_endPlus, 3, 1);

    auto* action = new QGroupBox(QStringLiteral("Opdracht"), this);
    auto* actionLayout = new QHBoxLayout(action);
    m_copy = new QRadioButton(QStringLiteral("&Kopiëren"), action);
    m_move = new QRadioButton(QStringLiteral("&Verplaatsen"), action);
    m_clear = new QRadioButton(QStringLiteral("&Wissen"), action);
    m_copy->setChecked(true);
    actionLayout->addWidget(m_copy);
    actionLayout->addWidget(m_move);
    actionLayout->addWidget(m_clear);

    auto* place = new QGroupBox(QStringLiteral("Doel / Invoegen"), this);
    auto* placeLayout = new QGridLayout(place);
    m_placeAppend = new QRadioButton(QStringLiteral("A&chter bestaande tekst"), place);
    m_placePosition = new QRadioButton(QStringLiteral("Karakter pos&itie"), place);
    m_placeSearch = new QRadioButton(QStringLiteral("Zoek te&kst"), place);
    m_placeAppend->setChecked(true);
    m_placeNumber = numberBox(place, 1);
    m_placeText = new QLineEdit(place);
    m_placeBack = new QCheckBox(QStringLiteral("Achteruit zoeken"), place);
    m_placePlus = numberBox(place);
    // The before and after texts each default to a single space.
    m_before = new QLineEdit(QStringLiteral(" "), place);
    m_after = new QLineEdit(QStringLiteral(" "), place);
    placeLayout->addWidget(m_placeAppend, 0, 0);
    placeLayout->addWidget(m_placePosition, 1, 0);
    placeLayout->addWidget(m_placeNumber, 1, 1);
    placeLayout->addWidget(m_placeSearch, 2, 0);
    placeLayout->addWidget(m_placeText, 2, 1);
    placeLayout->addWidget(m_placeBack, 3, 0);
    placeLayout->addWidget(m_placePlus, 3, 1);
    placeLayout->addWidget(new QLabel(QStringLiteral("E&xtra letters voor de nieuwe tekst"), place),
                           4, 0);
    placeLayout->addWidget(m_before, 4, 1);
    placeLayout->addWidget(
        new QLabel(QStringLiteral("Ext&ra letters achter de nieuwe tekst"), place), 5, 0);
    placeLayout->addWidget(m_after, 5, 1);

    auto* range = new QGroupBox(QStringLiteral("Uitvoeren met"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    m_current = new QRadioButton(QStringLiteral("H&uidig record"), range);
    m_selection = new QRadioButton(QStringLiteral("&Selectie"), range);
    m_all = new QRadioButton(file.filter.isOn() ? QStringLiteral("Alle rec&ords (Filter)")
                                                : QStringLiteral("Alle &records"),
                             range);
    m_selection->setEnabled(recordsSelected);
    (recordsSelected ? m_selection : m_all)->setChecked(true);
    rangeLayout->addWidget(m_current);
    rangeLayout->addWidget(m_selection);
    rangeLayout->addWidget(m_all);

    auto* grid = new QGridLayout;
    grid->addWidget(source, 0, 0, 1, 2);
    grid->addWidget(start, 1, 0);
    grid->addWidget(end, 1, 1);
    grid->addWidget(action, 2, 0, 1, 2);
    grid->addWidget(place, 3, 0, 1, 2);
    grid->addWidget(range, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancel(this));

    // Every source or action toggle and every source change reruns update(). The
    // m_copy->setChecked inside update() re-enters it once, and that inner run finds Copy already
    // checked.
    for (QRadioButton* b : {m_fromField, m_insert, m_copy, m_move, m_clear})
        connect(b, &QRadioButton::toggled, this, [this] { update(); });
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] { update(); });
    update();
}

void TVeldSplitDialog::update()
{
    const bool insert = m_insert->isChecked();
    const int source = m_source->currentData().toInt();
    // Start and end controls are disabled when the whole value is used: in insert mode, with no
    // valid source, or for types fieldsplit::wholeValueOnly reports.
    const bool whole = insert || !m_file.fields.isValid(source) ||
                       fieldsplit::wholeValueOnly(m_file.fields.at(source).type());
    // Copy is forced before Move and Clear are disabled, so a disabled button is never left
    // checked.
    if ((insert || fieldsplit::copyOnly(m_file, source)) && !m_copy->isChecked())
        m_copy->setChecked(true);
    m_source->setEnabled(!insert);
    m_insertText->setEnabled(insert);
    m_move->setEnabled(!insert && !fieldsplit::copyOnly(m_file, source));
    m_clear->setEnabled(!insert && !fieldsplit::copyOnly(m_file, source));
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_startFirst, m_startPosition, m_startSearch, m_startNumber, m_startText, m_startBack,
             m_startPlus, m_endLast, m_endLength, m_endSearch, m_endNumber, m_endText, m_endBack,
             m_endPlus})
        w->setEnabled(!whole);
    // Clear writes to no target, so the target and placement controls are disabled while it is
    // chosen.
    const bool toTarget = !m_clear->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_target, m_placeAppend, m_placePosition,
                                                      m_placeSearch, m_placeNumber, m_placeText,
                                                      m_placeBack, m_placePlus, m_before, m_after})
        w->setEnabled(toTarget);
}

SplitSettings TVeldSplitDialog::settings() const
{
    SplitSettings s;
    // Source field 0 marks insert mode.
    s.sourceField = m_insert->isChecked() ? 0 : m_source->currentData().toInt();
    s.insertText = m_insertText->text();
    s.start = m_startPosition->isChecked() ? SplitSettings::Start::Position
              : m_startSearch->isChecked() ? SplitSettings::Start::SearchText
                                           : SplitSettings::Start::FirstCharacter;
    // In search mode the number is the plus offset, otherwise the position box. E.g. search with
    // plus 2 and position 5 gives 2, and First character mode still passes the position value.
    s.startNumber = m_startSearch->isChecked() ? m_startPlus->value() : m_startNumber->value();
    s.startText = m_startText->text();
    s.startBackwards = m_startBack->isChecked();
    s.end = m_endLength->isChecked()   ? SplitSettings::End::Length
            : m_endSearch->isChecked() ? SplitSettings::End::SearchText
                                       : SplitSettings::End::LastCharacter;
    // Same rule as the start: with end search the plus box wins, otherwise the length box is
    // passed.
    s.endNumber = m_endSearch->isChecked() ? m_endPlus->value() : m_endNumber->value();
    s.endText = m_endText->text();
    s.endBackwards = m_endBack->isChecked();
    s.action = m_move->isChecked()    ? SplitSettings::Action::Move
               : m_clear->isChecked() ? SplitSettings::Action::Clear
                                      : SplitSettings::Action::Copy;
    // Clear works on the source itself, so the target equals sourceField. update() keeps Clear
    // unavailable in insert mode, where sourceField would be 0.
    s.targetField = m_clear->isChecked() ? s.sourceField : m_target->currentData().toInt();
    s.place = m_placePosition->isChecked() ? SplitSettings::Place::Position
              : m_placeSearch->isChecked() ? SplitSettings::Place::SearchText
                                           : SplitSettings::Place::Append;
    // Placement follows the same rule: the plus offset in search mode, the position box otherwise.
    s.placeNumber = m_placeSearch->isChecked() ? m_placePlus->value() : m_placeNumber->value();
    s.placeText = m_placeText->text();
    s.placeBackwards = m_placeBack->isChecked();
    s.before = m_before->text();
    s.after = m_after->text();
    // The range is read the same way as in TspecialDialog::settings(); all records is the fallback
    // when neither of the other two buttons is checked.
    s.range = m_current->isChecked()     ? RunRange::CurrentRecord
              : m_selection->isChecked() ? RunRange::Selection
                                         : RunRange::AllRecords;
    return s;
}
