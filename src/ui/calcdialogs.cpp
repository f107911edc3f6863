/*
 * Qt dialogs for the calculation features: statistics figures of a field, choosing fields for an
 * equal-fields selection, finding or selecting birthdays, editing and testing a formula, picking
 * field codes and building a special formula command. Each dialog builds its widgets in its
 * constructor and reads its choices back from those widgets. The real work goes to calc-layer
 * functions such as fieldFigures, selectBirthdays, testFormula and buildFormulaCommand. The
 * formula dialog opens the field-code and special-command dialogs on its own edit box, and those
 * two insert their text into it. Callers get results through accessors read after exec (choices,
 * chosenFormula), through the Host callbacks, or through the message asker.
 */
#include "calcdialogs.h"

#include "calc/fieldcodes.h"
#include "calc/formulaengine.h"
#include "calc/formulatest.h"
#include "calc/statistics.h"
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// True when at least one record reports itself selected. The scan starts at index 1 and stops at
// the first hit, so index 0 is not looked at.
bool anySelected(const AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i)
        if (file.records.RecordAt(i).GetSelected())
            return true;
    return false;
}

// A field counts as a date field when its type code is one of the five listed. The birthday dialog
// uses this test to fill its field list.
bool isDateField(const AddressFile& file, int field)
{
    const int type = file.fields.at(field).type();
    return type == 33 || type == 35 || type == 36 || type == 55 || type == 56;
}

// Buttons are made non-auto-default, so Enter triggers only a button explicitly set as default
// (the statistics close button), not whichever button last had focus.
QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- statistics

TBerekenStat::TBerekenStat(const FormulaEngine& engine, int currentField, QWidget* parent)
    : QDialog(parent), m_engine(&engine), m_file(engine.file())
{
    const AddressFile& file = m_file;
    build();
    // Only fields accepted by isStatisticsField are listed, in field order. Each item's data keeps
    // the field number, so the combo index and the field number differ once a field is skipped.
    // The current field is preselected if it is listed; otherwise the first entry stays current.
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (isStatisticsField(file, f)) {
            m_fields->addItem(file.plainFieldName(f), f);
            if (f == currentField)
                m_fields->setCurrentIndex(m_fields->count() - 1);
        }
    // The selection choice is offered only when some record is selected. Otherwise "all records"
    // is checked and the selection button stays disabled.
    const bool selection = anySelected(file);
    m_selected->setEnabled(selection);
    (selection ? m_selected : m_all)->setChecked(true);
    // Connections are made after the widgets are filled and preset, so setup emits no recompute
    // and the explicit call below computes once. Only m_selected's toggled is watched: both radio
    // buttons share a parent and are auto-exclusive, so switching either one toggles m_selected.
    connect(m_fields, &QComboBox::currentIndexChanged, this, &TBerekenStat::recompute);
    connect(m_selected, &QRadioButton::toggled, this, &TBerekenStat::recompute);
    recompute();
}

// History mode leaves m_engine null, which makes recompute use computeFigures over m_history. The
// single combo entry carries the field number, so recompute's field check passes and
// statisticLines can label the figures. All choices are disabled, so nothing can be changed.
TBerekenStat::TBerekenStat(const AddressFile& file, int field, std::vector<double> history,
                           QWidget* parent)
    : QDialog(parent), m_engine(nullptr), m_file(file), m_history(std::move(history))
{
    build();
    m_fields->addItem(QStringLiteral("Historie: ") + file.plainFieldName(field), field);
    m_fields->setEnabled(false);
    m_all->setChecked(true);
    m_selected->setEnabled(false);
    m_all->setEnabled(false);
    recompute();
}

// Shared by both constructors. It creates the widgets recompute needs and leaves m_figures empty
// for recompute to fill. The copy button copies m_clipboard, the text prepared by the last
// recompute.
void TBerekenStat::build()
{
    m_fields = new QComboBox(this);
    m_selected = new QRadioButton(QStringLiteral("&Selectie van records"), this);
    m_all = new QRadioButton(QStringLiteral("&Alle records"), this);
    m_figures = new QGridLayout;
    setWindowTitle(QStringLiteral("Statistische functies"));
    auto* fieldLabel = new QLabel(QStringLiteral("&Veld"), this);
    fieldLabel->setBuddy(m_fields);
    auto* scope = new QGroupBox(QStringLiteral("Berekening van:"), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(m_selected);
    scopeLayout->addWidget(m_all);

    auto* copy = button(QStringLiteral("&kopieer"), this);
    copy->setToolTip(QStringLiteral("Naar klembord kopiëren"));
    auto* close = button(QStringLiteral("S&luiten"), this);
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_clipboard); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(fieldLabel);
    top->addWidget(m_fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scope);
    layout->addLayout(m_figures);
    layout->addLayout(buttons);
}

// False in engine mode when no field passes isStatisticsField. History mode always has its one
// entry.
bool TBerekenStat::hasFields() const
{
    return m_fields->count() > 0;
}

// Linear search over the label pairs by caption text; the first match wins.
QString TBerekenStat::shownValue(const QString& caption) const
{
    for (const auto& [name, value] : m_lines)
        if (name->text() == caption)
            return value->text();
    return {};
}

void TBerekenStat::recompute()
{
    // With an empty combo, currentData is an invalid QVariant, so toInt gives 0 and nothing is
    // computed.
    const int field = m_fields->currentData().toInt();
    if (field <= 0)
        return;
    // Selected-only is passed only when the selection button is both enabled and checked, so a
    // disabled choice never restricts the figures.
    const StatisticFigures figures =
        m_engine
            ? fieldFigures(*m_engine, field, m_selected->isEnabled() && m_selected->isChecked())
            : computeFigures(m_history);
    const std::vector<StatisticLine> lines = statisticLines(m_file, field, figures);
    m_clipboard = statisticsClipboardText(lines);
    // Label pairs are reused by index, and new pairs are added only for lines beyond those already
    // laid out. For example, a first call with 6 lines creates grid rows 0 to 5; a later call with
    // 6 lines only changes their texts.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i >= m_lines.size()) {
            auto* name = new QLabel(this);
            auto* value = new QLabel(this);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_figures->addWidget(name, int(i), 0);
            m_figures->addWidget(value, int(i), 1);
            // Stored so later recomputes and shownValue find these labels; the dialog is their
            // parent.
            m_lines.emplace_back(name, value);
        }
        m_lines[i].first->setText(lines[i].caption);
        m_lines[i].second->setText(lines[i].value);
    }
}

// ---- equal fields

TGelijkVeld::TGelijkVeld(const AddressFile& file, int currentField, QWidget* parent)
    : QDialog(parent), m_available(new QListWidget(this)), m_chosen(new QListWidget(this)),
      m_deselect(new QCheckBox(QStringLiteral("&De-selecteer één \"gelijk\" record:"), this)),
      m_oldest(new QRadioButton(QStringLiteral("Oudste"), this)),
      m_newest(new QRadioButton(QStringLiteral("Nieuwste"), this)),
      m_case(new QCheckBox(QStringLiteral("&Identieke hoofdletter/kleine letters"), this)),
      m_skipEmpty(new QCheckBox(QStringLiteral("Alle velden leeg, &niet selecteren"), this))
{
    setWindowTitle(QStringLiteral("Selecteer records met gelijke velden"));
    // Fields are listed by name in locale-aware order, and stable_sort keeps field-number order
    // among equal names. The current field starts in the chosen list and all others in the
    // available list. Each item keeps its field number under UserRole, which choices reads back.
    std::vector<std::pair<QString, int>> fields;
    for (int f = 1; f <= file.fieldCount(); ++f)
        fields.emplace_back(file.plainFieldName(f), f);
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto& [name, f] : fields) {
        auto* item = new QListWidgetItem(name, f == currentField ? m_chosen : m_available);
        item->setData(Qt::UserRole, f);
    }
    // Each list gets a current item, so > and < work at once; on an empty list no item becomes
    // current.
    m_available->setCurrentRow(0);
    m_chosen->setCurrentRow(0);
    // Oldest is the default, and both radio buttons stay disabled until the deselect box is
    // ticked, through the toggled lambda below.
    m_oldest->setChecked(true);
    m_oldest->setEnabled(false);
    m_newest->setEnabled(false);
    m_skipEmpty->setChecked(true);
    connect(m_deselect, &QCheckBox::toggled, this, [this](bool on) {
        m_oldest->setEnabled(on);
        m_newest->setEnabled(on);
    });

    auto* add = button(QStringLiteral(">"), this);
    add->setToolTip(QStringLiteral("Toevoegen"));
    auto* remove = button(QStringLiteral("<"), this);
    remove->setToolTip(QStringLiteral("Verwijderen"));
    auto* up = button(QStringLiteral("Omhoog"), this);
    auto* down = button(QStringLiteral("Omlaag"), this);
    // The arrow buttons and a double click on either list do the same moves.
    connect(add, &QPushButton::clicked, this, &TGelijkVeld::addCurrent);
    connect(remove, &QPushButton::clicked, this, &TGelijkVeld::removeCurrent);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TGelijkVeld::addCurrent);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &TGelijkVeld::removeCurrent);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {add, remove, up, down})
        moves->addWidget(b);
    moves->addStretch();
    auto* chosenLabel = new QLabel(QStringLiteral("V&ergelijk velden"), this);
    chosenLabel->setBuddy(m_chosen);
    auto* chosenColumn = new QVBoxLayout;
    chosenColumn->addWidget(chosenLabel);
    chosenColumn->addWidget(m_chosen);
    auto* availableColumn = new QVBoxLayout;
    availableColumn->addWidget(new QLabel(QStringLiteral("Velden"), this));
    availableColumn->addWidget(m_available);
    auto* lists = new QHBoxLayout;
    lists->addLayout(availableColumn);
    lists->addLayout(moves);
    lists->addLayout(chosenColumn);

    auto* which = new QHBoxLayout;
    which->addWidget(m_deselect);
    which->addWidget(m_oldest);
    which->addWidget(m_newest);
    which->addStretch();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ok"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(which);
    layout->addWidget(m_case);
    layout->addWidget(m_skipEmpty);
    layout->addWidget(box);
}

void TGelijkVeld::addCurrent()
{
    // With no current row, takeItem(-1) gives null and nothing happens. The moved item becomes
    // current in the chosen list, so Omhoog and Omlaag act on it straight away.
    if (QListWidgetItem* item = m_available->takeItem(m_available->currentRow())) {
        m_chosen->addItem(item);
        m_chosen->setCurrentItem(item);
    }
}

void TGelijkVeld::removeCurrent()
{
    // A removed item goes to the end of the available list, not back to its sorted place.
    if (QListWidgetItem* item = m_chosen->takeItem(m_chosen->currentRow()))
        m_available->addItem(item);
}

void TGelijkVeld::moveCurrent(int step)
{
    const int row = m_chosen->currentRow();
    const int to = row + step;
    // Example: with 3 chosen items and row 2, step 1 gives to = 3, which is out of range, so
    // nothing moves. A row of -1 (no current item) also returns.
    if (row < 0 || to < 0 || to >= m_chosen->count())
        return;
    QListWidgetItem* item = m_chosen->takeItem(row);
    m_chosen->insertItem(to, item);
    m_chosen->setCurrentItem(item);
}

std::optional<EqualFieldsOptions> TGelijkVeld::choices() const
{
    // Options come only from an accepted dialog with at least one chosen field. o.fields follows
    // the chosen list from top to bottom, so Omhoog and Omlaag set the comparison order.
    // keepNewest is read from the radio button even when the deselect box is off.
    if (result() != QDialog::Accepted || m_chosen->count() == 0)
        return std::nullopt;
    EqualFieldsOptions o;
    for (int i = 0; i < m_chosen->count(); ++i)
        o.fields.push_back(m_chosen->item(i)->data(Qt::UserRole).toInt());
    o.deselectOne = m_deselect->isChecked();
    o.keepNewest = m_newest->isChecked();
    o.caseSensitive = m_case->isChecked();
    o.skipEmpty = m_skipEmpty->isChecked();
    return o;
}

// ---- birthdays

TVerjaardag::TVerjaardag(AddressFile& file, MessageAsker& asker, Host host, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker), m_host(std::move(host)),
      m_fields(new QComboBox(this)),
      m_byDays(new QRadioButton(QStringLiteral("Verjaardagen binnen de"), this)),
      m_days(new QSpinBox(this)),
      m_byMonth(new QRadioButton(QStringLiteral("Verjaardagen in de maand"), this)),
      m_months(new QComboBox(this)),
      m_newSelection(new QCheckBox(QStringLiteral("&Nieuwe selectie"), this)),
      m_sortSelection(new QCheckBox(QStringLiteral("Selectie s&orteren"), this))
{
    setWindowTitle(QStringLiteral("Verjaardagen"));
    // Month names and today's date are written in Dutch, whatever the system locale is.
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    const QDate today = QDate::currentDate();
    // Date fields first (birthdays), then the stamps.
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (isDateField(file, f) && file.fields.at(f).type() == 33)
            m_fields->addItem(file.plainFieldName(f), f);
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (isDateField(file, f) && file.fields.at(f).type() != 33)
            m_fields->addItem(file.plainFieldName(f), f);
    // The day window accepts -366 to 366 and starts at 7; query passes the value on unchanged.
    m_days->setRange(-366, 366);
    m_days->setValue(7);
    for (int m = 1; m <= 12; ++m)
        m_months->addItem(dutch.standaloneMonthName(m), m);
    // Month items carry 1 to 12 as data at index month - 1, so the current month is preselected.
    m_months->setCurrentIndex(today.month() - 1);
    m_byDays->setChecked(true);
    m_newSelection->setChecked(true);
    m_sortSelection->setChecked(true);

    auto* fieldLabel = new QLabel(QStringLiteral("Zoek verjaardagen in veld:"), this);
    fieldLabel->setBuddy(m_fields);
    auto* grid = new QGridLayout;
    grid->addWidget(m_byDays, 0, 0);
    grid->addWidget(m_days, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("dagen"), this), 0, 2);
    grid->addWidget(m_byMonth, 1, 0);
    grid->addWidget(m_months, 1, 1, 1, 2);

    auto* find = button(QStringLiteral("&Zoek"), this);
    auto* select = button(QStringLiteral("&Selecteren"), this);
    auto* close = button(QStringLiteral("S&luiten"), this);
    connect(find, &QPushButton::clicked, this, &TVerjaardag::find);
    connect(select, &QPushButton::clicked, this, &TVerjaardag::select);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Without any date field, Zoek and Selecteren stay disabled and only Sluiten works.
    const bool any = m_fields->count() > 0;
    find->setEnabled(any);
    select->setEnabled(any);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {find, select, close})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vandaag: ") +
                                     dutch.toString(today, QStringLiteral("dddd d MMMM yyyy")),
                                 this));
    layout->addWidget(fieldLabel);
    layout->addWidget(m_fields);
    layout->addLayout(grid);
    layout->addWidget(m_newSelection);
    layout->addWidget(m_sortSelection);
    layout->addLayout(buttons);
}

BirthdayQuery TVerjaardag::query() const
{
    // Built afresh from the widgets on each call. Days and month are both filled; byMonth tells
    // which one applies.
    BirthdayQuery q;
    q.field = m_fields->currentData().toInt();
    q.byMonth = m_byMonth->isChecked();
    q.days = m_days->value();
    q.month = m_months->currentData().toInt();
    return q;
}

void TVerjaardag::find()
{
    const BirthdayQuery q = query();
    if (q.field <= 0)
        return;
    // The search starts from the host's current row, or from 0 when the host gives no currentRow
    // callback. A result of 0 or less means no match and shows NotFound. Every Host callback is
    // optional and is skipped when empty.
    const int row = findBirthdayRow(m_file, q, m_host.currentRow ? m_host.currentRow() : 0);
    if (row <= 0) {
        ShowMessageCode(m_asker, int(MessageCode::NotFound));
        return;
    }
    if (m_host.setCurrentRow)
        m_host.setCurrentRow(row);
}

void TVerjaardag::select()
{
    const BirthdayQuery q = query();
    if (q.field <= 0)
        return;
    const int count =
        selectBirthdays(m_file, q, m_newSelection->isChecked(), m_sortSelection->isChecked());
    // The host refresh runs before the count message, so the grid already shows the new selection.
    if (m_host.selectionChanged)
        m_host.selectionChanged();
    ShowMessageCode(m_asker, int(MessageCode::RecordsSelected), QString::number(count));
}

// ---- formula test

Trekenen::Trekenen(const FormulaEngine& engine, int field, int recordIndex, MessageAsker& asker,
                   QWidget* parent)
    : QDialog(parent), m_engine(engine), m_field(field), m_record(recordIndex), m_asker(asker),
      m_text(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Formule bewerken"));
    const AddressFile& file = engine.file();
    // The stored formula is loaded only when both the record index and the field are valid;
    // otherwise the box starts empty.
    if (file.records.isRecord(recordIndex) && file.fields.isValid(field))
        m_text->setText(engine.formulaText(file.records.RecordAt(recordIndex), field));
    // Keeps the edit box at least 60 average characters wide.
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    auto* caption = new QLabel(file.fields.isValid(field)
                                   ? QStringLiteral("Formule van ") + file.plainFieldName(field)
                                   : QStringLiteral("Formule"),
                               this);
    caption->setBuddy(m_text);
    auto* codes = button(QStringLiteral("&Veldcodes..."), this);
    // The picker and the builder below run modally on the stack with m_text as their target, so
    // what they insert lands in this dialog's edit box.
    connect(codes, &QPushButton::clicked, this, [this] {
        TVeldCode picker(m_engine.file(), fieldcodes::kFormulas, m_field, m_text, this);
        picker.exec();
    });
    auto* special = button(QStringLiteral("&Speciale opdracht..."), this);
    connect(special, &QPushButton::clicked, this, [this] {
        TFormuleOpdracht builder(m_engine.file(), m_text, this);
        builder.exec();
    });
    auto* testButton = button(QStringLiteral("&Test"), this);
    auto* ok = button(QStringLiteral("&Ok"), this);
    auto* close = button(QStringLiteral("S&luiten"), this);
    // Ok works only for a valid field. m_ok is kept so that setFreeText can enable it later.
    ok->setEnabled(file.fields.isValid(field));
    m_ok = ok;
    connect(testButton, &QPushButton::clicked, this, [this] { test(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(codes);
    buttons->addWidget(special);
    buttons->addStretch();
    buttons->addWidget(testButton);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

std::optional<QString> Trekenen::chosenFormula() const
{
    // Gives nothing unless the dialog was accepted. In field mode the field must still be valid;
    // free mode skips that check. The returned text is trimmed at both ends.
    if (result() != QDialog::Accepted || (!m_free && !m_engine.file().fields.isValid(m_field)))
        return std::nullopt;
    return m_text->text().trimmed();
}

void Trekenen::setFreeText(const QString& text)
{
    // Free mode lifts chosenFormula's field check; the text is replaced and Ok is enabled even for
    // an invalid field.
    m_free = true;
    m_text->setText(text);
    m_ok->setEnabled(true);
}

QString Trekenen::test()
{
    const AddressFile& file = m_engine.file();
    // An invalid record index returns an empty string without any message.
    if (!file.records.isRecord(m_record))
        return {};
    QString text = m_text->text();
    // Only when the user answers Yes are the plain spaces removed, and the cleaned text is written
    // back into the box. Answering No tests the text with its blanks.
    if (formulaHasBlanks(text)) {
        MessageRequest ask = makeMessageRequest(QStringLiteral("Formule test"),
                                                QStringLiteral("Spaties verwijderen uit formule?"),
                                                messageoption::kYesNo | messageoption::kQuestion);
        if (m_asker.ask(ask).result == MessageResult::Yes) {
            text.remove(QLatin1Char(' '));
            m_text->setText(text);
        }
    }
    const FormulaTestResult r =
        testFormula(m_engine, text, file.records.RecordAt(m_record), m_field);
    // The result or fault is shown under the dialog's title. A cursor of 0 or more then moves
    // focus and caret there; for example, cursor 5 puts the caret after the fifth character. The
    // message is also returned to the caller.
    m_asker.ask(makeMessageRequest(windowTitle(), r.message, 0));
    if (r.cursor >= 0) {
        m_text->setFocus();
        m_text->setCursorPosition(r.cursor);
    }
    return r.message;
}

// ---- field codes

TVeldCode::TVeldCode(const AddressFile& file, int mode, int callingField, QLineEdit* target,
                     QWidget* parent)
    : QDialog(parent), m_file(file), m_mode(mode), m_field(callingField), m_target(target),
      m_numeric(new QRadioButton(QStringLiteral("Numerieke velden"), this)),
      m_all(new QRadioButton(QStringLiteral("Alle velden"), this)), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Veldcode"));
    // Numeric fields are the preset choice.
    m_numeric->setChecked(true);
    // The codes are aligned with blanks.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setMinimumWidth(m_list->fontMetrics().averageCharWidth() * 40);
    // Only m_numeric's toggled is watched: the two auto-exclusive buttons share a parent, so any
    // switch refills the list.
    connect(m_numeric, &QRadioButton::toggled, this, &TVeldCode::fill);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TVeldCode::insertCurrent);
    auto* insert = button(QStringLiteral("&Invoegen"), this);
    auto* close = button(QStringLiteral("S&luiten"), this);
    connect(insert, &QPushButton::clicked, this, &TVeldCode::insertCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_numeric);
    kinds->addWidget(m_all);
    kinds->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    fill();
}

void TVeldCode::fill()
{
    m_list->clear();
    // The list is rebuilt from fieldCodeEntries for the mode, the all-fields flag and the calling
    // field. Each item shows its text, but the code kept under UserRole is what gets inserted.
    for (const FieldCodeEntry& e : fieldCodeEntries(m_file, m_mode, m_all->isChecked(), m_field)) {
        auto* item = new QListWidgetItem(e.text, m_list);
        item->setData(Qt::UserRole, e.code);
    }
    // The first row is made current, so Invoegen works without a click.
    m_list->setCurrentRow(0);
}

void TVeldCode::insertCurrent()
{
    const QListWidgetItem* item = m_list->currentItem();
    // Does nothing without a current item or without a target box.
    if (!item || !m_target)
        return;
    // QLineEdit::insert replaces any selected text. Focus returns to the target, while this dialog
    // stays open for further inserts.
    m_target->insert(item->data(Qt::UserRole).toString());
    m_target->setFocus();
}

// ---- special commands

TFormuleOpdracht::TFormuleOpdracht(const AddressFile& file, QLineEdit* target, QWidget* parent)
    : QDialog(parent), m_target(target), m_kind(new QComboBox(this)),
      m_own(new QRadioButton(QStringLiteral("Eigen record"), this)),
      m_other(new QRadioButton(QStringLiteral("Record met ID nr:"), this)),
      m_recordId(new QSpinBox(this)), m_field(new QComboBox(this)), m_x2(new QLineEdit(this)),
      m_r0(new QLineEdit(this)), m_rk(new QLineEdit(this)), m_rg(new QLineEdit(this)),
      m_statistic(new QComboBox(this)), m_option(new QComboBox(this)), m_day(new QSpinBox(this)),
      m_month(new QSpinBox(this)), m_year(new QSpinBox(this)), m_info(new QComboBox(this)),
      m_preview(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Speciale opdrachten (formule)"));
    // spec and kindChanged cast the combo index straight to FormulaCommandSpec::Kind, so these
    // entries must stay in the enum's order.
    m_kind->addItems({QStringLiteral("Haal gegevens uit ander record {Innn;{Vn}}"),
                      QStringLiteral("Vergelijken {C[nnn];X1;X2;[R0;Rk;Rg]}"),
                      QStringLiteral("Statistische berekeningen {Sx[,0];{Va};...;{Vz}}"),
                      QStringLiteral("Datum Coderen {N,d;m,j}"),
                      QStringLiteral("Datum Informatie {Ax,{Va}}")});
    m_own->setChecked(true);
    m_recordId->setRange(-32000, 32000);
    for (int f = 1; f <= file.fieldCount(); ++f)
        m_field->addItem(QStringLiteral("{V%1} = ").arg(f) + file.plainFieldName(f), f);
    // The combo index is read as the statistic number, so the S0 to S9 order matters. Index 1 (S1)
    // is preselected.
    const char* statistics[] = {"S0 - Aantal",
                                "S1 - Totaal",
                                "S2 - Gemiddelde",
                                "S3 - Laagste waarde",
                                "S4 - Hoogste waarde",
                                "S5 - Som van kwadraten",
                                "S6 - Standaardafwijking steekproef",
                                "S7 - Steekproefvariantie",
                                "S8 - Standaardafwijking populatie",
                                "S9 - Populatievariantie"};
    for (const char* name : statistics)
        m_statistic->addItem(QString::fromUtf8(name));
    m_statistic->setCurrentIndex(1);
    // The first option carries empty data, meaning no option. Each other option carries one
    // character, which spec passes on as statisticOption.
    m_option->addItem(QString(), QString());
    m_option->addItem(QStringLiteral("Velden met waarde 0 (nul) negeren"), QStringLiteral("0"));
    m_option->addItem(QStringLiteral("Gebruik veld {V..} van alle records"), QStringLiteral("2"));
    m_option->addItem(QStringLiteral("Negeer selectie"), QStringLiteral("3"));
    m_option->addItem(QStringLiteral("Gebruik veld {V..} van gekoppelde records"),
                      QStringLiteral("4"));
    // Day, month and year start at the top of their ranges, the values their tooltips describe.
    m_day->setRange(0, 99);
    m_day->setValue(99);
    m_month->setRange(0, 99);
    m_month->setValue(99);
    m_year->setRange(0, 9999);
    m_year->setValue(9999);
    m_day->setToolTip(QStringLiteral("99: Huidige dag"));
    m_month->setToolTip(QStringLiteral("99: Huidige maand"));
    m_year->setToolTip(QStringLiteral("9999: Huidig jaar"));
    m_info->addItem(QStringLiteral("A0 - Feestdag"));
    // The index of an info entry, 0 to 9, is used as its number.
    for (int a = 1; a <= 9; ++a)
        m_info->addItem(QStringLiteral("A%1").arg(a));

    auto* source = new QHBoxLayout;
    source->addWidget(m_own);
    source->addWidget(m_other);
    source->addWidget(m_recordId);
    auto* date = new QHBoxLayout;
    date->addWidget(m_day);
    date->addWidget(m_month);
    date->addWidget(m_year);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Opdracht:"), m_kind);
    form->addRow(QStringLiteral("Gebruik gegevens van:"), source);
    form->addRow(QStringLiteral("Veld (X1):"), m_field);
    form->addRow(QStringLiteral("Veld / waarde (X2):"), m_x2);
    form->addRow(QStringLiteral("X1 gelijk aan X2 (R0):"), m_r0);
    form->addRow(QStringLiteral("X1 Kleiner dan X2 (Rk):"), m_rk);
    form->addRow(QStringLiteral("X1 Groter dan X2 (Rg):"), m_rg);
    form->addRow(QStringLiteral("Type berekening:"), m_statistic);
    form->addRow(QStringLiteral("Optie:"), m_option);
    form->addRow(QStringLiteral("Dag, maand, jaar:"), date);
    form->addRow(QStringLiteral("Datum informatie:"), m_info);
    form->addRow(QStringLiteral("Resultaat:"), m_preview);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ok"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    // Ok writes the command into the target before the dialog closes.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        insert();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);

    // update rebuilds the preview from spec on every change. m_kind drives both kindChanged and
    // update.
    const auto update = [this] { m_preview->setText(buildFormulaCommand(spec())); };
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TFormuleOpdracht::kindChanged);
    for (QComboBox* c : {m_kind, m_field, m_statistic, m_option, m_info})
        connect(c, &QComboBox::currentIndexChanged, this, update);
    for (QLineEdit* e : {m_x2, m_r0, m_rk, m_rg})
        connect(e, &QLineEdit::textChanged, this, update);
    for (QSpinBox* b : {m_recordId, m_day, m_month, m_year})
        connect(b, &QSpinBox::valueChanged, this, update);
    connect(m_other, &QRadioButton::toggled, this, update);
    // One call sets the initial enabled state and preview, since no kind change has been signalled
    // yet.
    kindChanged();
}

FormulaCommandSpec TFormuleOpdracht::spec() const
{
    FormulaCommandSpec s;
    s.kind = FormulaCommandSpec::Kind(m_kind->currentIndex());
    // The record id goes into the spec when "other record" is checked or the kind is OtherRecord;
    // otherwise the spec's own default stays.
    if (m_other->isChecked() || s.kind == FormulaCommandSpec::Kind::OtherRecord)
        s.recordId = m_recordId->value();
    // Clamped to at least 1: an empty field combo gives 0, which becomes 1.
    s.field = qMax(1, m_field->currentData().toInt());
    s.x2 = m_x2->text();
    s.r0 = m_r0->text();
    s.rk = m_rk->text();
    s.rg = m_rg->text();
    s.statistic = m_statistic->currentIndex();
    const QString option = m_option->currentData().toString();
    // Only the first character of the option data is used; the empty first entry leaves
    // statisticOption untouched.
    if (!option.isEmpty())
        s.statisticOption = option.front();
    s.day = m_day->value();
    s.month = m_month->value();
    s.year = m_year->value();
    s.info = m_info->currentIndex();
    return s;
}

void TFormuleOpdracht::kindChanged()
{
    using K = FormulaCommandSpec::Kind;
    const K kind = K(m_kind->currentIndex());
    const bool compare = kind == K::Compare;
    // Only a comparison lets the user pick own or other record.
    m_own->setEnabled(compare);
    m_other->setEnabled(compare);
    // Only a comparison chooses; another record is always named, the rest use their own.
    if (!compare)
        (kind == K::OtherRecord ? m_other : m_own)->setChecked(true);
    // The record id can be edited for a comparison and for OtherRecord.
    m_recordId->setEnabled(compare || kind == K::OtherRecord);
    // Every kind except DateCode uses the field.
    m_field->setEnabled(kind != K::DateCode);
    for (QLineEdit* e : {m_x2, m_r0, m_rk, m_rg})
        e->setEnabled(compare);
    m_statistic->setEnabled(kind == K::Statistics);
    m_option->setEnabled(kind == K::Statistics);
    for (QSpinBox* b : {m_day, m_month, m_year})
        b->setEnabled(kind == K::DateCode);
    m_info->setEnabled(kind == K::DateInfo);
    // The preview is refreshed here because a forced radio choice changes what spec returns.
    m_preview->setText(buildFormulaCommand(spec()));
}

void TFormuleOpdracht::insert()
{
    // Does nothing without a target. Otherwise the built command replaces the target's selection
    // and focus returns to it.
    if (!m_target)
        return;
    m_target->insert(buildFormulaCommand(spec()));
    m_target->setFocus();
}
