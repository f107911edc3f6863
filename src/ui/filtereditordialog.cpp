/*
 * A modal editor that turns a filter condition on one address-file column into a stack of rows,
 * each with optional brackets, a field, an operator, a value and a join to the next row, and
 * writes the condition text back from them. FilterEditor splits text into FilterRow values
 * (setCondition) and builds text from them (tryAccept, hintCondition). m_rows holds the model and
 * m_widgets the row controls: readRows copies the controls into the model and showRows copies the
 * model back. Row widgets are created on demand and only ever hidden, so m_widgets can be longer
 * than m_rows. Picking a join re-reads, rearranges and re-shows all rows, and m_updating stops
 * that refresh from re-entering joinChosen.
 */
#include "filtereditordialog.h"

#include "core/addressfile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using filter::FilterEditor;
using filter::FilterRow;

namespace {

/// A field name as lists show it: "&Naam :" becomes "Naam".
QString shownName(QString name)
{
    // Trace for "&Naam :": removing the ampersand gives "Naam :", the loop drops the colon, and
    // the last trim removes the space that stood before it, giving "Naam".
    name.remove(u'&');
    name = name.trimmed();
    // Any number of trailing colons goes, so "Naam::" also ends as "Naam".
    while (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

} // namespace

// The controls of one row are all children of host, so hiding host hides the whole row.
struct TEditFilter::RowWidgets
{
    QWidget* host = nullptr;
    QComboBox* open = nullptr;
    QComboBox* field = nullptr;
    QComboBox* op = nullptr;
    QLineEdit* value = nullptr;
    QComboBox* close = nullptr;
    QButtonGroup* join = nullptr;
};

// m_fieldOrder is computed once and fills every row's field list in the same order; the heading
// starts with the name of column kol.
TEditFilter::TEditFilter(const AddressFile& file, int kol, const FormulaEvaluator* formulas,
                         bool keepFieldOrder, QWidget* parent)
    : QDialog(parent), m_file(file), m_kol(kol), m_formulas(formulas),
      m_fieldOrder(FilterEditor::fieldOrder(file, keepFieldOrder)), m_scroll(new QScrollArea(this)),
      m_rowHost(new QWidget), m_rowLayout(new QVBoxLayout), m_error(new QLabel(this)),
      m_heading(new QLabel(FilterEditor::header(shownName(file.fieldName(kol))), this))
{
    setWindowTitle(FilterEditor::caption());
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    // The stretch added here stays last, because rowWidgets inserts each new row at its own index,
    // which keeps the rows packed at the top.
    m_rowLayout->setContentsMargins(4, 4, 4, 4);
    m_rowLayout->setSpacing(2);
    m_rowLayout->addStretch(1);
    m_rowHost->setLayout(m_rowLayout);
    m_scroll->setWidget(m_rowHost);
    m_scroll->setWidgetResizable(true);
    // Horizontal scrolling is off; instead the minimum width set at the end of the constructor
    // makes room for a whole row.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, Qt::red);
    m_error->setPalette(errorPalette);
    m_error->setWordWrap(true);
    m_error->hide();

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Annuleren"), this);
    connect(ok, &QPushButton::clicked, this, [this] { tryAccept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);

    // An empty condition yields one default row, which creates the first row widgets so that the
    // width below can be measured from a real row.
    setCondition({});
    // Wide enough for a whole row; rows below scroll.
    m_scroll->setMinimumWidth(m_rowHost->sizeHint().width() +
                              m_scroll->verticalScrollBar()->sizeHint().width() +
                              2 * m_scroll->frameWidth());
    // Only the start height is fixed at 320; rows that do not fit scroll inside m_scroll.
    resize(sizeHint().width(), 320);
}

TEditFilter::~TEditFilter() = default;

bool TEditFilter::Open(QString& filterText)
{
    setCondition(filterText);
    // On cancel filterText is left exactly as it came in.
    if (exec() != QDialog::Accepted)
        return false;
    // tryAccept stores m_condition just before it calls accept, so this is the built and checked
    // text.
    filterText = m_condition;
    return true;
}

void TEditFilter::setCondition(const QString& condition)
{
    // When split yields no rows, for example for an empty condition, one row on the dialog's own
    // column is shown, so the editor never opens without a row.
    std::vector<FilterRow> rows = FilterEditor::split(condition, m_kol);
    if (rows.empty()) {
        FilterRow first;
        first.field = m_kol;
        rows.push_back(first);
    }
    setRows(rows);
}

void TEditFilter::setRows(const std::vector<FilterRow>& rows)
{
    m_rows = rows;
    // An earlier validation message describes the old rows, so it is hidden.
    m_error->hide();
    showRows();
}

std::vector<FilterRow> TEditFilter::rows()
{
    // The controls are read into m_rows first, so the result includes edits not yet confirmed;
    // this is why rows() is not const.
    readRows();
    return m_rows;
}

QString TEditFilter::errorText() const
{
    // A hidden label counts as no error even though it may still hold the text of an earlier
    // failure.
    return m_error->isHidden() ? QString() : m_error->text();
}

int TEditFilter::chosenField() const
{
    // Until a row exists this falls back to kol; after that it is the data of the first row's
    // combo, which is a field number and not a combo index.
    return m_widgets.empty() ? m_kol : m_widgets.front().field->currentData().toInt();
}

QString TEditFilter::hintCondition() const
{
    // Builds from m_rows as last read, with the first row's field as the point of view and no
    // message output; if building fails, the last accepted condition is returned.
    const std::optional<QString> seen = FilterEditor::build(m_rows, chosenField(), nullptr);
    return seen ? *seen : m_condition;
}

QString TEditFilter::headingText() const
{
    return m_heading->text();
}

void TEditFilter::updateHeading()
{
    const int field = chosenField();
    // A field number of 0 or less falls back to kol's name.
    m_heading->setText(
        FilterEditor::header(shownName(m_file.fieldName(field > 0 ? field : m_kol))));
}

int TEditFilter::shownRows() const
{
    int n = 0;
    for (const RowWidgets& w : m_widgets)
        n += w.host->isHidden() ? 0 : 1;
    return n;
}

// Widgets for rows 0..row are created in order, so asking for row 3 on an empty dialog creates
// rows 0 to 3 at once.
TEditFilter::RowWidgets& TEditFilter::rowWidgets(int row)
{
    // Rows are made when first needed and kept: "Eind" only hides the rows below.
    while (int(m_widgets.size()) <= row) {
        // r is captured by the join handler below, so each row's button group reports its own row
        // number.
        const int r = int(m_widgets.size());
        RowWidgets w;
        w.host = new QWidget(m_rowHost);
        auto* line = new QHBoxLayout(w.host);
        line->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(FilterEditor::rowCaption(r), w.host);
        // Every caption is made as wide as the caption of the last possible row plus 4 pixels, so
        // the combos line up in all rows.
        caption->setMinimumWidth(caption->fontMetrics().horizontalAdvance(
                                     FilterEditor::rowCaption(FilterEditor::kMaxRows - 1)) +
                                 4);
        w.open = new QComboBox(w.host);
        w.open->addItems({QStringLiteral(" "), QStringLiteral("(")});
        w.open->setToolTip(QStringLiteral("Haakje openen"));
        w.field = new QComboBox(w.host);
        for (int f : m_fieldOrder)
            w.field->addItem(shownName(m_file.fieldName(f)), f);
        w.field->setMinimumContentsLength(14);
        w.op = new QComboBox(w.host);
        w.op->addItems(FilterEditor::operatorEntries());
        w.value = new QLineEdit(w.host);
        w.value->setMinimumWidth(160);
        w.close = new QComboBox(w.host);
        w.close->addItems({QStringLiteral(" "), QStringLiteral(")")});
        w.close->setToolTip(QStringLiteral("Haakje sluiten"));
        w.join = new QButtonGroup(w.host);
        line->addWidget(caption);
        line->addWidget(w.open);
        line->addWidget(w.field);
        line->addWidget(w.op);
        line->addWidget(w.value, 1);
        line->addWidget(w.close);
        const std::pair<const char*, FilterRow::Join> joins[] = {
            {"Eind", FilterRow::Join::End},
            {"OF", FilterRow::Join::Or},
            {"EN", FilterRow::Join::And},
        };
        for (const auto& [text, join] : joins) {
            auto* radio = new QRadioButton(QString::fromLatin1(text), w.host);
            // The button id is the Join value, so idClicked and checkedId give FilterRow::Join
            // values directly.
            w.join->addButton(radio, int(join));
            line->addWidget(radio);
        }
        // Values are entered in capitals, as the test compares them.
        connect(w.value, &QLineEdit::textEdited, w.value, [edit = w.value](const QString& text) {
            // The cursor is saved and restored because setText moves it to the end; textEdited
            // fires only on user edits, not on setText, so this does not recurse.
            const int at = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(at);
        });
        // Only the first row's field drives the heading, matching chosenField.
        if (r == 0)
            connect(w.field, &QComboBox::currentIndexChanged, this, [this] { updateHeading(); });
        connect(w.join, &QButtonGroup::idClicked, this,
                [this, r](int id) { joinChosen(r, FilterRow::Join(id)); });
        // Inserting at r puts the new row after the earlier rows and before the stretch.
        m_rowLayout->insertWidget(r, w.host);
        m_widgets.push_back(w);
    }
    return m_widgets[size_t(row)];
}

void TEditFilter::readRows()
{
    // Stops at the shorter of model and widgets; model rows without widgets keep their values.
    for (size_t r = 0; r < m_rows.size() && r < m_widgets.size(); ++r) {
        const RowWidgets& w = m_widgets[r];
        FilterRow& row = m_rows[r];
        row.open = w.open->currentIndex() == 1;
        row.field = w.field->currentData().toInt();
        row.op = w.op->currentIndex();
        row.value = w.value->text();
        row.close = w.close->currentIndex() == 1;
        // With no radio checked checkedId is -1, which is stored as Join value 0.
        row.join = FilterRow::Join(qMax(0, w.join->checkedId()));
    }
}

void TEditFilter::showRows()
{
    // The flag marks the setChecked calls below as programmatic so joinChosen ignores any clicks
    // they cause.
    m_updating = true;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        RowWidgets& w = rowWidgets(int(r));
        const FilterRow& row = m_rows[r];
        w.open->setCurrentIndex(row.open ? 1 : 0);
        const int field = w.field->findData(row.field);
        // A field not in this dialog's list shows kol's entry instead.
        w.field->setCurrentIndex(field >= 0 ? field : w.field->findData(m_kol));
        // The operator index is clamped to the list; with five entries an op of 9 shows entry 4
        // and -1 shows entry 0.
        w.op->setCurrentIndex(qBound(0, row.op, int(FilterEditor::operatorEntries().size()) - 1));
        w.value->setText(row.value);
        w.close->setCurrentIndex(row.close ? 1 : 0);
        w.join->button(int(row.join))->setChecked(true);
        w.host->show();
    }
    // Rows past the model are hidden, not deleted, so a later join can show them again.
    for (size_t r = m_rows.size(); r < m_widgets.size(); ++r)
        m_widgets[r].host->hide();
    m_updating = false;
    // Runs after the flag is cleared and after all rows are set, so the heading names the first
    // row's final field.
    updateHeading();
}

void TEditFilter::joinChosen(int row, FilterRow::Join join)
{
    if (m_updating)
        return;
    // setJoin works on the current values, so the controls are read first; it may add or drop rows
    // after row, which showRows then shows or hides.
    readRows();
    FilterEditor::setJoin(m_rows, row, join, m_kol);
    showRows();
    // After OF or EN the next row is scrolled into view so the user can fill it in.
    if (join != FilterRow::Join::End && row + 1 < int(m_widgets.size()))
        m_scroll->ensureWidgetVisible(m_widgets[size_t(row + 1)].host);
}

bool TEditFilter::tryAccept()
{
    readRows();
    QString message;
    // build reports bracket problems through message; a built text is then parsed against the file
    // to catch a condition it cannot read.
    const std::optional<QString> built = FilterEditor::build(m_rows, m_kol, &message);
    if (built) {
        const filter::ConditionParse parse =
            filter::ConditionParse::read(m_file, *built, m_kol, m_formulas);
        // Without the formula engine a formula is checked only when the filter runs.
        if (!parse.ok() && parse.error != filter::ConditionError::FormulasUnavailable)
            message = parse.message;
    }
    // Any message keeps the dialog open and shows it in red under the rows.
    if (!message.isEmpty()) {
        m_error->setText(message);
        m_error->show();
        return false;
    }
    m_error->hide();
    m_condition = *built;
    accept();
    return true;
}
