/*
 * Three modal sort dialogs that share the file they are given. TSortForm lists the sortable fields
 * and closes on a direction button or a double-click; Open packs that choice with the "Selectie"
 * box through sortFormResult. TSetSort2 copies the file's SortSettings into its controls with
 * load, lets up to kRows key rows and the general and automatic options be edited, and writes
 * everything back with store on OK. Each key row can open a TSortExtra, which edits one
 * ExtraOption and previews it on a sample record. Both editing dialogs set m_updating while they
 * fill their controls, so the resulting change signals do not rerun their handlers.
 */
#include "sortdialog.h"

#include "core/addressfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sortkey;

namespace {

// Upper bound of the start and length spin boxes; setOption clamps stored values into
// 1..kOptionMax, so a start of 0 shows as 1 and a length of 5000 as 4094.
constexpr int kOptionMax = 4094;
// Delay in milliseconds between clearing a lower key row and closing the gap it leaves.
constexpr int kGapCloseMs = 200;

// Returns a button whose click rejects `dialog`; the caller still has to place it in a layout.
QPushButton* cancelButton(QDialog* dialog)
{
    auto* button = new QPushButton(QStringLiteral("Annuleren"), dialog);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

} // namespace

// ---- "Sorteren"

TSortForm::TSortForm(const AddressFile& file, bool recordsSelected, QWidget* parent)
    : QDialog(parent), m_file(file), m_recordsSelected(recordsSelected),
      m_fields(new QListWidget(this)),
      m_selection(new QCheckBox(QStringLiteral("&Selectie"), this)),
      m_ascendingButton(new QPushButton(QStringLiteral("&Oplopend"), this)),
      m_descendingButton(new QPushButton(QStringLiteral("A&flopend"), this)),
      m_settingsButton(new QPushButton(QStringLiteral("&Instelling"), this))
{
    setWindowTitle(QStringLiteral("Sorteren"));
    auto* label = new QLabel(QStringLiteral("Sorteer op veld:"), this);
    label->setBuddy(m_fields);
    m_selection->setToolTip(QStringLiteral("Geselecteerde records eerst"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ascendingButton);
    buttons->addWidget(m_descendingButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_settingsButton);
    buttons->addStretch(1);
    buttons->addWidget(m_selection);
    buttons->addWidget(cancelButton(this));

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_fields, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    m_ascendingButton->setDefault(true);
    // Double-clicking a field means the same as "Oplopend". choose stores the direction before
    // accepting, so Open can read it after exec returns.
    connect(m_ascendingButton, &QPushButton::clicked, this, [this] { choose(false); });
    connect(m_descendingButton, &QPushButton::clicked, this, [this] { choose(true); });
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this] { choose(false); });
    // This button does not close the form. When m_openSettings is set, it gets the field that
    // sortFormSettingsField derives from the highlighted entry; otherwise the click does nothing.
    connect(m_settingsButton, &QPushButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings(sortFormSettingsField(m_file, entry()));
    });
    resize(360, 340);
}

// Rebuilds the list for each opening from openSortForm's state. m_descending is reset so a
// descending choice from the previous opening cannot carry over into a later cancel.
void TSortForm::prepare(int col)
{
    const SortFormState state = openSortForm(m_file, col, m_recordsSelected);
    m_fields->clear();
    m_fields->addItems(state.entries);
    m_fields->setCurrentRow(state.current);
    m_selection->setChecked(state.selectionChecked);
    m_selection->setEnabled(state.selectionEnabled);
    m_descending = false;
}

// `col` is both input and output. It is overwritten with the highlighted entry even when the form
// was cancelled, and the cancel is passed on as sortFormResult's first argument.
quint8 TSortForm::Open(int& col)
{
    prepare(col);
    const bool accepted = exec() == QDialog::Accepted;
    col = entry();
    return sortFormResult(!accepted, m_descending, selectionChecked());
}

// currentRow is -1 when no row is current; qMax turns that into entry 0.
int TSortForm::entry() const
{
    return qMax(0, m_fields->currentRow());
}

bool TSortForm::selectionChecked() const
{
    return m_selection->isChecked();
}

void TSortForm::choose(bool descending)
{
    m_descending = descending;
    accept();
}

// ---- "Opties voor: "

TSortExtra::TSortExtra(AddressFile& file, int field, bool swap, SampleRecord sample,
                       QWidget* parent)
    : QDialog(parent), m_file(file), m_field(field), m_swap(swap), m_sample(std::move(sample)),
      m_sampleBox(new QLineEdit(this)),
      m_fromEnd(new QCheckBox(QStringLiteral("Tel van achter naar voren"), this)),
      m_start(new QSpinBox(this)),
      m_toLast(new QRadioButton(QStringLiteral("Laatste karakter"), this)),
      m_useLength(new QRadioButton(QStringLiteral("Tekstlengte"), this)),
      m_length(new QSpinBox(this)),
      m_numeric(new QCheckBox(QStringLiteral("Bepaal numerieke waarde"), this)),
      m_numericLabel(new QLabel(this))
{
    // Field 0 and kRecordId both get the record-ID caption instead of a field name.
    const QString name =
        field == 0 || field == kRecordId ? QStringLiteral("«Record ID»") : file.fieldName(field);
    setWindowTitle(extraOptionsCaption(name));

    m_sampleBox->setReadOnly(true);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down})
        b->setToolTip(QStringLiteral("Verander voorbeeld record"));
    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(m_sampleBox, 1);
    sampleRow->addWidget(up);
    sampleRow->addWidget(down);

    m_start->setRange(1, kOptionMax);
    m_length->setRange(1, kOptionMax);
    // Makes the two radio buttons exclusive, so exactly one of "Laatste karakter" and
    // "Tekstlengte" is checked.
    auto* lengthGroup = new QButtonGroup(this);
    lengthGroup->addButton(m_toLast);
    lengthGroup->addButton(m_useLength);

    auto* startBox = new QGroupBox(QStringLiteral("Gebruik veld vanaf karakter:"), this);
    auto* startLayout = new QHBoxLayout(startBox);
    startLayout->addWidget(m_start);
    startLayout->addWidget(m_fromEnd);
    startLayout->addStretch(1);

    auto* lengthBox = new QGroupBox(QStringLiteral("Tot en met"), this);
    auto* lengthLayout = new QGridLayout(lengthBox);
    lengthLayout->addWidget(m_toLast, 0, 0);
    lengthLayout->addWidget(m_useLength, 1, 0);
    lengthLayout->addWidget(m_length, 1, 1);
    lengthLayout->setColumnStretch(2, 1);

    auto* numericRow = new QHBoxLayout;
    numericRow->addWidget(m_numeric);
    numericRow->addWidget(m_numericLabel, 1);

    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton(this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Voorbeeld:"), this));
    layout->addLayout(sampleRow);
    layout->addWidget(startBox);
    layout->addWidget(lengthBox);
    layout->addLayout(numericRow);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Reset shows resetExtraOption's values through setOption, which also refreshes the preview.
    connect(reset, &QPushButton::clicked, this, [this] { setOption(resetExtraOption()); });
    // The up and down arrows step the sample record back or forward by one through the m_sample
    // callback.
    connect(up, &QToolButton::clicked, this, [this] { refreshSample(-1); });
    connect(down, &QToolButton::clicked, this, [this] { refreshSample(1); });
    // The from-end box rebuilds the whole option with withFromEnd and shows the result with
    // setOption, so any other values that withFromEnd returns also reach the controls.
    connect(m_fromEnd, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            setOption(withFromEnd(option(), on));
    });
    // Skipped while m_updating is set, so the setters inside setOption lead to a single
    // refreshPreview at its end instead of one per control.
    const auto changed = [this] {
        if (!m_updating)
            refreshPreview();
    };
    connect(m_start, &QSpinBox::valueChanged, this, changed);
    connect(m_length, &QSpinBox::valueChanged, this, changed);
    connect(m_useLength, &QRadioButton::toggled, this, changed);
    connect(m_numeric, &QCheckBox::toggled, this, changed);
    // Fetches the first sample text (step 0) before a default option is shown, so the preview
    // already has text to mark.
    refreshSample(0);
    setOption({});
}

// Replaces the default option set in the constructor with `current`. Returns nullopt on cancel; on
// OK the option is rebuilt from the controls.
std::optional<ExtraOption> TSortExtra::Open(const ExtraOption& current)
{
    setOption(current);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return option();
}

void TSortExtra::setOption(const ExtraOption& o)
{
    // Guards against the toggled and valueChanged handlers while the controls are set one by one.
    m_updating = true;
    m_fromEnd->setChecked(o.flags & ExtraOption::FromEnd);
    m_start->setValue(qBound(1, o.start, kOptionMax));
    m_useLength->setChecked(o.flags & ExtraOption::UseLength);
    // Set as the inverse of UseLength, so the radio pair always matches the flag even though the
    // group would enforce exclusivity anyway.
    m_toLast->setChecked(!(o.flags & ExtraOption::UseLength));
    m_length->setValue(qBound(1, o.length, kOptionMax));
    m_numeric->setChecked(o.flags & ExtraOption::Numeric);
    m_updating = false;
    refreshPreview();
}

// Built from scratch from the controls. start and length are always copied, even when UseLength is
// off and the length box is disabled.
ExtraOption TSortExtra::option() const
{
    ExtraOption o;
    if (m_fromEnd->isChecked())
        o.flags |= ExtraOption::FromEnd;
    if (m_useLength->isChecked())
        o.flags |= ExtraOption::UseLength;
    if (m_numeric->isChecked())
        o.flags |= ExtraOption::Numeric;
    o.start = m_start->value();
    o.length = m_length->value();
    return o;
}

QString TSortExtra::sampleText() const
{
    return m_sampleBox->text();
}

// The part that refreshPreview selected is kept as the sample box's tooltip, and is read back from
// there.
QString TSortExtra::selectedPart() const
{
    return m_sampleBox->toolTip();
}

QString TSortExtra::numericText() const
{
    return m_numericLabel->text();
}

// The sample callback maps a step to a record index. Without a callback the index is -1, and
// componentText still decides the text to show. The preview is redone because the text it marks
// has changed.
void TSortExtra::refreshSample(int step)
{
    const int index = m_sample ? m_sample(step) : -1;
    m_sampleBox->setText(componentText(m_file, index, m_field, m_swap));
    refreshPreview();
}

// The length box is usable only with "Tekstlengte". previewExtraOption returns the selection
// inside the sample text, the selected part (shown as the tooltip) and the numeric-value text.
void TSortExtra::refreshPreview()
{
    m_length->setEnabled(m_useLength->isChecked());
    const ExtraOptionPreview p = previewExtraOption(m_sampleBox->text(), option());
    m_sampleBox->setSelection(p.selectionStart, p.selectionLength);
    m_sampleBox->setToolTip(p.part);
    m_numericLabel->setText(p.numericText);
}

// ---- "Sorteer instellingen"

TSetSort2::TSetSort2(AddressFile& file, SampleRecord sample, QWidget* parent)
    : QDialog(parent), m_file(file), m_sample(std::move(sample)),
      m_entries(SortSettings::fieldEntries(file))
{
    // m_entries comes from SortSettings::fieldEntries before the controls are built; the key-row
    // combos and the automatic-sort combo all use this list, and entryOfField/fieldOfEntry
    // translate between it and field numbers.
    setWindowTitle(QStringLiteral("Sorteer instellingen"));

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton(this));

    auto* top = new QHBoxLayout;
    top->addWidget(buildGeneral(), 1);
    top->addWidget(buildAutomatic(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildRows());
    layout->addLayout(top);
    layout->addLayout(buttons);
}

QWidget* TSetSort2::buildGeneral()
{
    auto* box = new QGroupBox(QStringLiteral("Algemeen"), this);
    m_caseSensitive = new QCheckBox(QStringLiteral("&Hoofdletter gevoelig"), box);
    m_emptyLast = new QCheckBox(QStringLiteral("&Leeg veld = Laatste"), box);
    m_numbers = new QCheckBox(QStringLiteral("&Formatteer getallen"), box);
    m_ignore = new QCheckBox(QStringLiteral("&Negeer leestekens"), box);
    m_ignored = new QLineEdit(box);
    // Limits what can be typed to kIgnoredCharactersMax characters, so the stored string stays
    // within that length.
    m_ignored->setMaxLength(kIgnoredCharactersMax);
    m_ignoredLabel = new QLabel(QStringLiteral("Tekens:"), box);
    m_ignoredLabel->setBuddy(m_ignored);
    m_foldAccents = new QCheckBox(QStringLiteral("Spec karakter"), box);
    m_foldAccents->setToolTip(QStringLiteral("Letters met accenten sorteren als gewone letters"));
    m_accentsLast = new QCheckBox(QStringLiteral("Laatste"), box);
    m_accentsLast->setToolTip(QStringLiteral("Letters met accenten na de gewone letter"));
    m_dateOrder = new QComboBox(box);
    m_dateOrder->addItems(
        {QStringLiteral("DD-MM-JJJJ"), QStringLiteral("MM-DD-JJJJ"), QStringLiteral("JJJJ-MM-DD")});
    auto* dateLabel = new QLabel(QStringLiteral("&Sorteer datum"), box);
    dateLabel->setBuddy(m_dateOrder);

    auto* grid = new QGridLayout(box);
    grid->addWidget(m_caseSensitive, 0, 0, 1, 3);
    grid->addWidget(m_emptyLast, 1, 0, 1, 3);
    grid->addWidget(m_numbers, 2, 0, 1, 3);
    grid->addWidget(m_ignore, 3, 0, 1, 3);
    grid->addWidget(m_ignoredLabel, 4, 0);
    grid->addWidget(m_ignored, 4, 1, 1, 2);
    grid->addWidget(m_foldAccents, 5, 0);
    grid->addWidget(m_accentsLast, 5, 1);
    grid->addWidget(dateLabel, 6, 0);
    grid->addWidget(m_dateOrder, 6, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    return box;
}

QWidget* TSetSort2::buildAutomatic()
{
    auto* box = new QGroupBox(QStringLiteral("Automatisch sorteren"), this);
    m_autoField = new QComboBox(box);
    // Entry 0 means no automatic sorting: autoFieldChanged disables the other automatic controls,
    // and store saves autoField 0.
    m_autoField->addItems(m_entries);
    m_afterOpen = new QCheckBox(QStringLiteral("Sorteer na openen &bestand"), box);
    m_afterEdit = new QCheckBox(QStringLiteral("Sorteer nadat veld is ge&wijzigd"), box);
    m_autoDirection = new QComboBox(box);
    m_autoDirection->addItems({QStringLiteral("Oplopend"), QStringLiteral("Aflopend")});
    auto* directionLabel = new QLabel(QStringLiteral("So&rteer"), box);
    directionLabel->setBuddy(m_autoDirection);

    auto* form = new QGridLayout(box);
    form->addWidget(new QLabel(QStringLiteral("Veld:"), box), 0, 0);
    form->addWidget(m_autoField, 0, 1);
    form->addWidget(m_afterOpen, 1, 0, 1, 2);
    form->addWidget(m_afterEdit, 2, 0, 1, 2);
    form->addWidget(directionLabel, 3, 0);
    form->addWidget(m_autoDirection, 3, 1);
    form->setRowStretch(4, 1);
    form->setColumnStretch(1, 1);
    // Keeps the automatic controls' enabled state in step with the chosen field while the dialog
    // is open.
    connect(m_autoField, &QComboBox::currentIndexChanged, this, [this] { autoFieldChanged(); });
    return box;
}

QWidget* TSetSort2::buildRows()
{
    auto* box = new QGroupBox(QStringLiteral("Sorteer volgorde"), this);
    auto* grid = new QGridLayout(box);
    // Captions for the key rows, indexed by row; the loop below reads one per row up to
    // SortSettings::kRows.
    const char* const captions[] = {" 1- Sorteer op: ", " 2- Sorteer vervolgens op: ",
                                    " 3- Sorteer vervolgens op: ", " 4- Sorteer vervolgens op: "};
    // Summary labels get the link colour as their text colour, so they look clickable.
    QPalette summaryPalette = palette();
    // The system's hot-light colour: the colour of links.
    summaryPalette.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    for (int r = 0; r < SortSettings::kRows; ++r) {
        Row& row = m_rows[size_t(r)];
        row.caption = new QLabel(QString::fromUtf8(captions[r]), box);
        row.field = new QComboBox(box);
        row.field->addItems(m_entries);
        row.field->setMinimumContentsLength(20);
        row.caption->setBuddy(row.field);
        row.swap = new QCheckBox(QStringLiteral("Wissel naam"), box);
        row.reverse = new QCheckBox(QStringLiteral("Sort. andersom"), box);
        // The first row has no reverse box: readRows always stores reverse as false for it.
        row.reverse->setVisible(r > 0);
        row.options = new QPushButton(QStringLiteral("Opties ..."), box);
        row.summary = new QLabel(box);
        row.summary->setPalette(summaryPalette);
        row.summary->setCursor(Qt::PointingHandCursor);
        grid->addWidget(row.caption, 2 * r, 0);
        grid->addWidget(row.field, 2 * r, 1);
        grid->addWidget(row.swap, 2 * r, 2);
        grid->addWidget(row.reverse, 2 * r, 3);
        grid->addWidget(row.options, 2 * r, 4);
        grid->addWidget(row.summary, 2 * r + 1, 1, 1, 4);
        // The row index is captured by value, so every combo reports its own row to fieldChosen.
        connect(row.field, &QComboBox::currentIndexChanged, this,
                [this, r](int entry) { fieldChosen(r, entry); });
        connect(row.options, &QPushButton::clicked, this, [this, r] { editExtra(r); });
        // A click on the summary opens the options as the button does.
        connect(row.summary, &QLabel::linkActivated, this, [this, r] { editExtra(r); });
    }
    grid->setColumnStretch(1, 1);
    return box;
}

// Maps a field number to a combo entry. Negative (no field) gives entry 0; 0, kRecordId and
// kFollowUpRecordId all give the last entry; any other field is its own entry. With 10 entries,
// kRecordId gives 9 and field 3 gives 3.
int TSetSort2::entryOfField(int field) const
{
    if (field < 0)
        return 0;
    if (field == 0 || field == kRecordId || field == kFollowUpRecordId)
        return int(m_entries.size()) - 1;
    return field;
}

// Inverse of entryOfField: entry 0 gives -1, the last entry gives 0, others give their own number.
// The record-ID kinds therefore come back as 0, not as kRecordId or kFollowUpRecordId.
int TSetSort2::fieldOfEntry(int entry) const
{
    if (entry <= 0)
        return -1;
    if (entry >= int(m_entries.size()) - 1)
        return 0;
    return entry;
}

void TSetSort2::prepare(int col)
{
    m_settings.load(m_file, col);
    loadControls();
}

// False when cancelled; otherwise whatever SortSettings::store reports for the write.
bool TSetSort2::OpenSetSort(int col)
{
    prepare(col);
    if (exec() != QDialog::Accepted)
        return false;
    return store();
}

void TSetSort2::loadControls()
{
    m_updating = true;
    const quint16 w = m_settings.word;
    m_caseSensitive->setChecked(w & CaseSensitive);
    m_emptyLast->setChecked(w & EmptyLast);
    m_numbers->setChecked(w & NumericKeys);
    m_ignore->setChecked(w & IgnoreCharacters);
    m_ignored->setText(m_settings.ignored);
    m_ignored->setEnabled(m_settings.ignoreEnabled);
    m_ignoredLabel->setEnabled(m_settings.ignoreEnabled);
    // Both accent boxes are shown inverted: checked means the KeepAccents or NoAccentMarkers bit
    // is clear.
    m_foldAccents->setChecked(!(w & KeepAccents));
    m_accentsLast->setChecked(!(w & NoAccentMarkers));
    // The date order taken from the word is clamped into the combo's three entries.
    m_dateOrder->setCurrentIndex(qBound(0, int(dateOrder(w)), 2));
    const int autoField = m_settings.autoField;
    // An automatic field of 0 means none and shows entry 0. entryOfField(0) would instead pick the
    // last (record-ID) entry.
    m_autoField->setCurrentIndex(autoField == 0 ? 0 : entryOfField(autoField));
    // The automatic flags are shown only when an automatic field is set, whatever bits the word
    // holds.
    m_afterOpen->setChecked(autoField != 0 && (w & SortAfterOpen));
    m_afterEdit->setChecked(autoField != 0 && (w & SortAfterEdit));
    m_autoDirection->setCurrentIndex(autoField != 0 && (w & AutoSortDescending) ? 1 : 0);
    m_updating = false;
    // Called explicitly because setCurrentIndex emits no signal when the index is unchanged, which
    // would leave the enabled state stale.
    autoFieldChanged();
    loadRows();
}

void TSetSort2::autoFieldChanged()
{
    const bool on = m_autoField->currentIndex() > 0;
    m_afterOpen->setEnabled(on);
    m_afterEdit->setEnabled(on);
    m_autoDirection->setEnabled(on);
}

// Fills every key row from m_settings. m_updating stops the combo changes from re-entering
// fieldChosen.
void TSetSort2::loadRows()
{
    m_updating = true;
    for (int r = 0; r < SortSettings::kRows; ++r) {
        const SortSettingsRow& s = m_settings.rows[size_t(r)];
        Row& row = m_rows[size_t(r)];
        const bool visible = m_settings.rowVisible(r);
        row.field->setCurrentIndex(entryOfField(s.field));
        const QString swapCaption = SortSettings::swapCaption(m_file, s.field);
        // Fields without a swap caption keep the default text, and their swap box is hidden below.
        row.swap->setText(swapCaption.isEmpty() ? QStringLiteral("Wissel naam") : swapCaption);
        const bool used = visible && s.field >= 0;
        row.swap->setChecked(s.swap);
        row.swap->setVisible(used && !swapCaption.isEmpty());
        row.reverse->setChecked(s.reverse);
        row.reverse->setVisible(used && r > 0);
        for (QWidget* w : {static_cast<QWidget*>(row.caption), static_cast<QWidget*>(row.field)})
            w->setVisible(visible);
        row.options->setVisible(used);
        // The summary becomes a link with HTML-escaped text, so special characters show literally
        // and a click emits linkActivated. An empty summary hides the label.
        const QString summary = used && s.extra.isSet() ? extraOptionSummary(s.extra) : QString();
        row.summary->setText(summary.isEmpty()
                                 ? QString()
                                 : QStringLiteral("<a href=\"#\">") + summary.toHtmlEscaped() +
                                       QStringLiteral("</a>"));
        row.summary->setVisible(!summary.isEmpty());
    }
    m_updating = false;
}

// Copies the swap and reverse boxes into m_settings for rows that have a field. Rows without one
// keep their stored values, a hidden swap box counts as unchecked, and the first row is never
// reversed.
void TSetSort2::readRows()
{
    for (int r = 0; r < SortSettings::kRows; ++r) {
        SortSettingsRow& s = m_settings.rows[size_t(r)];
        const Row& row = m_rows[size_t(r)];
        if (s.field < 0)
            continue;
        s.swap = !row.swap->isHidden() && row.swap->isChecked();
        s.reverse = r > 0 && row.reverse->isChecked();
    }
}

// Ignored while the controls are being filled. readRows runs first so that check boxes changed in
// other rows survive the loadRows that follows.
void TSetSort2::fieldChosen(int row, int entry)
{
    if (m_updating)
        return;
    readRows();
    const int field = fieldOfEntry(entry);
    // The first row cannot be cleared: loadRows puts its previous field back in the combo.
    if (row == 0 && field < 0) {
        // The main row always names a field.
        loadRows();
        return;
    }
    // m_settings keeps the old field until closeGaps runs; store also calls closeGaps, so a gap
    // pending at OK is still applied.
    if (row > 0 && field < 0) {
        // The gap closes a moment later, so the list the user just used does not jump away.
        QTimer::singleShot(kGapCloseMs, this, [this] { closeGaps(); });
        return;
    }
    m_settings.chooseField(m_file, row, field);
    loadRows();
}

// readRows first, so the options dialog sees the row's current swap state. Rows without a field
// open nothing.
void TSetSort2::editExtra(int row)
{
    readRows();
    SortSettingsRow& s = m_settings.rows[size_t(row)];
    if (s.field < 0)
        return;
    TSortExtra extra(m_file, s.field, s.swap, m_sample, this);
    // On OK the new option replaces the row's option, and loadRows redraws the summary. A cancel
    // changes nothing.
    if (const std::optional<ExtraOption> option = extra.Open(s.extra)) {
        s.extra = *option;
        loadRows();
    }
}

// Clears the stored field of every lower row whose combo shows no field. The first row is skipped
// because it is never empty. The loop repeats for the same row until its stored field and its
// combo agree after loadRows.
void TSetSort2::closeGaps()
{
    for (int r = 1; r < SortSettings::kRows; ++r) {
        while (m_settings.rows[size_t(r)].field >= 0 &&
               fieldOfEntry(m_rows[size_t(r)].field->currentIndex()) < 0) {
            readRows();
            m_settings.chooseField(m_file, r, -1);
            loadRows();
        }
    }
}

// Pending gaps are closed and the row boxes read before the word is built, so the stored rows
// match what the dialog shows.
bool TSetSort2::store()
{
    closeGaps();
    readRows();
    quint16 w = m_settings.word;
    // Sets or clears one bit of the copied word; bits that no control covers keep their loaded
    // values.
    const auto setBit = [&w](quint16 bit, bool on) {
        w = on ? quint16(w | bit) : quint16(w & ~bit);
    };
    setBit(CaseSensitive, m_caseSensitive->isChecked());
    setBit(EmptyLast, m_emptyLast->isChecked());
    setBit(NumericKeys, m_numbers->isChecked());
    setBit(IgnoreCharacters, m_ignore->isChecked());
    setBit(KeepAccents, !m_foldAccents->isChecked());
    setBit(NoAccentMarkers, !m_accentsLast->isChecked());
    setBit(SortAfterOpen, m_afterOpen->isChecked());
    setBit(SortAfterEdit, m_afterEdit->isChecked());
    setBit(AutoSortDescending, m_autoDirection->currentIndex() == 1);
    // The date-order bits are replaced by the combo index shifted left 12, so JJJJ-MM-DD (index 2)
    // gives 0x2000 in DateOrderMask's place.
    w = quint16((w & ~DateOrderMask) | (m_dateOrder->currentIndex() << 12));
    m_settings.word = w;
    m_settings.ignored = m_ignored->text();
    const int autoEntry = m_autoField->currentIndex();
    const int autoField = fieldOfEntry(autoEntry);
    // Entry 0 stores 0 (no automatic sort), the record-ID entry stores kAutoSortRecordId, and any
    // other entry stores its field number.
    m_settings.autoField = autoField < 0 ? 0 : (autoField == 0 ? kAutoSortRecordId : autoField);
    return m_settings.store(m_file);
}
