/*
 * The simple search window, which offers a search text, a check box per field, a memo switch and
 * toolbar commands to search, search on, filter and select. `of` finds or creates one instance per
 * top-level window. Open binds it to a file, a grid and the Host callbacks, loads the saved
 * settings into m_search, runs the dialog modally, then stores the input and clears the bindings.
 * Each command copies the inputs into m_search through takeInput, runs the search with a progress
 * callback, and then updates the grid, the result text and the host according to the mode.
 * "Uitgebreid" closes the dialog with a special result code, so that the query form opens only
 * after exec has returned.
 */
#include "simplesearchdialog.h"

#include "searchoptionparts.h"

#include "core/addressfile.h"
#include "edit/selectioncommands.h"
#include "media/memotexts.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "workprogress.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The field type that the code treats as memo text: such fields are left out of the check list and
// turn on the memo switch.
constexpr int kMemoType = 10;

// Tooltip strings end in '|', which is removed for display; a text without it is used as it is.
QString hintText(const char* hint)
{
    const QString text = QString::fromUtf8(hint);
    return text.endsWith(u'|') ? text.chopped(1) : text;
}

/// The fields the check list offers: memo texts have their own switch.
bool listedField(const AddressFile& file, int field)
{
    return file.fields.isValid(field) && file.fields.at(field).type() != kMemoType;
}

bool hasMemoField(const AddressFile& file)
{
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (file.fields.isValid(f) && file.fields.at(f).type() == kMemoType)
            return true;
    return false;
}

} // namespace

TMemoZoek::TMemoZoek(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Eenvoudig Zoeken/Selecteren"));
    setObjectName(QStringLiteral("TMemoZoek"));
    auto* layout = new QVBoxLayout(this);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    // Adds a toolbar action with a standard icon and a tooltip, and connects its trigger to the
    // given slot.
    const auto add = [&](QStyle::StandardPixmap icon, const QString& text, const char* hint,
                         auto slot) {
        QAction* a = toolBar->addAction(style()->standardIcon(icon), text);
        a->setToolTip(hintText(hint));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_searchAction = add(QStyle::SP_FileDialogDetailedView, QStringLiteral("Zoek"),
                         "Zoek vanaf begin|", [this] { runCommand(SimpleSearchMode::Search); });
    m_nextAction = add(QStyle::SP_ArrowForward, QStringLiteral("Volgende"), "Volgende zoeken (F3)|",
                       [this] { runCommand(SimpleSearchMode::SearchNext); });
    m_filterAction =
        add(QStyle::SP_FileDialogContentsView, QStringLiteral("Filter"),
            "Zoek opdracht = Filter (F9)|", [this] { runCommand(SimpleSearchMode::Filter); });
    m_selectAction = add(QStyle::SP_DialogApplyButton, QStringLiteral("Select"), "Selecteren|",
                         [this] { runCommand(SimpleSearchMode::Select); });
    toolBar->addSeparator();
    m_optionsAction = add(QStyle::SP_FileDialogInfoView, QStringLiteral("Opties"),
                          "Zoek methode instellen|", [this] { editOptions(); });
    // Closes the dialog with the code Accepted + 1, which Open checks after exec; the action is
    // shown only when the host supplies openQueryForm.
    m_queryFormAction = add(QStyle::SP_FileDialogStart, QStringLiteral("Uitgebreid"),
                            "Uitgebreid Selecteren/Zoeken (F8)|", [this] {
                                // The query form opens once this window is gone.
                                if (m_host.openQueryForm)
                                    done(QDialog::Accepted + 1);
                            });
    layout->addWidget(toolBar);

    auto* textRow = new QHBoxLayout;
    auto* textLabel = new QLabel(QStringLiteral("&Zoektekst:"), this);
    m_text = new QLineEdit(this);
    // The same limit is applied again in takeInput.
    m_text->setMaxLength(SimpleSearch::kMaxTextLength);
    m_text->setMinimumWidth(320);
    textLabel->setBuddy(m_text);
    textRow->addWidget(textLabel);
    textRow->addWidget(m_text, 1);
    layout->addLayout(textRow);

    m_allFields = new QCheckBox(QStringLiteral("Zoek in alle velden"), this);
    m_allFields->setChecked(true);
    layout->addWidget(m_allFields);

    // Created without a parent, because the scroll area takes it over through setWidget.
    m_fieldBox = new QWidget;
    m_fieldGrid = new QGridLayout(m_fieldBox);
    m_fieldGrid->setContentsMargins(4, 2, 4, 2);
    m_fieldGrid->setVerticalSpacing(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_fieldBox);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(160);
    layout->addWidget(scroll, 1);

    auto* fieldButtons = new QHBoxLayout;
    m_selectAll = new QPushButton(QStringLiteral("Selecteer alle velden"), this);
    m_selectNone = new QPushButton(QStringLiteral("Deselecteer alle velden"), this);
    for (QPushButton* b : {m_selectAll, m_selectNone}) {
        // Enter belongs to "Zoek", not to a push button of the dialog.
        b->setAutoDefault(false);
        fieldButtons->addWidget(b);
    }
    fieldButtons->addStretch();
    layout->addLayout(fieldButtons);

    m_memos = new QCheckBox(QStringLiteral("Zoek in memo velden"), this);
    layout->addWidget(m_memos);

    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setFrameShape(QFrame::StyledPanel);
    m_result->setFrameShadow(QFrame::Sunken);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Leaves room for four lines of result text plus the frame.
    m_result->setMinimumHeight(fontMetrics().lineSpacing() * 4 + 8);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    m_warning = new QLabel(this);
    m_warning->setTextFormat(Qt::PlainText);
    QPalette warningColours = m_warning->palette();
    warningColours.setColor(QPalette::WindowText, Qt::red);
    m_warning->setPalette(warningColours);
    // runCommand shows this only when the search covered the filtered records only.
    m_warning->hide();
    layout->addWidget(m_warning);

    connect(m_allFields, &QCheckBox::toggled, this, [this] { updateFieldChoice(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : std::as_const(m_fieldChecks))
            c->setChecked(true);
    });
    connect(m_selectNone, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : std::as_const(m_fieldChecks))
            c->setChecked(false);
    });
    resize(520, 460);
}

TMemoZoek::~TMemoZoek() = default;

// Looks for a TMemoZoek that is a direct child of the top-level window of `widget`, and otherwise
// creates one parented to that window, so each top-level window keeps one dialog and its state; a
// null widget gives null.
TMemoZoek* TMemoZoek::of(QWidget* widget)
{
    QWidget* root = widget;
    while (root && root->parentWidget())
        root = root->parentWidget();
    if (!root)
        return nullptr;
    if (auto* window = root->findChild<TMemoZoek*>(QString(), Qt::FindDirectChildrenOnly))
        return window;
    return new TMemoZoek(root);
}

void TMemoZoek::Open(AddressFile& file, RecordGrid* grid, Host host)
{
    m_file = &file;
    m_grid = grid;
    m_host = std::move(host);
    // Rows may have moved since the last time: "Volgende" starts from the top again.
    m_search.resetPosition();
    m_search.readSettings(file);
    // When this call returns true, the grid is reloaded and the host is told that the filter has
    // changed.
    if (searchopen::cancelFilterOnOpen(file, searchopen::kSimpleSearchCancelsFilter)) {
        if (m_grid)
            m_grid->reload();
        if (m_host.filterApplied)
            m_host.filterApplied();
    }
    buildFieldList();
    // The memo switch is disabled for a file without memo fields, and takeInput then reads it as
    // off.
    m_memos->setEnabled(hasMemoField(file));
    m_queryFormAction->setVisible(bool(m_host.openQueryForm));
    m_result->clear();
    m_warning->hide();
    // The last search text is selected, so typing replaces it.
    m_text->setText(m_search.text);
    m_text->selectAll();
    m_text->setFocus(Qt::OtherFocusReason);

    // The memo store lives on the stack only for the time of exec; m_search points to it just
    // while the dialog runs and is reset before it goes out of scope.
    const SideFileMemos memoTexts(file, m_host.folder);
    m_search.memoStore = &memoTexts;
    const int outcome = exec();
    // The inputs are read back even when the dialog was closed without a command, so the text and
    // the field choice are saved with the settings.
    takeInput();
    m_search.storeSettings(file);
    m_search.memoStore = nullptr;
    m_file = nullptr;
    m_grid = nullptr;
    // The host is moved out and cleared first, so openQueryForm runs after this dialog no longer
    // holds the file, the grid or the callbacks.
    const Host done = std::exchange(m_host, {});
    if (outcome == QDialog::Accepted + 1 && done.openQueryForm)
        done.openQueryForm();
}

void TMemoZoek::buildFieldList()
{
    // Deleting the previous file's check boxes also takes them out of the grid layout.
    qDeleteAll(m_fieldChecks);
    m_fieldChecks.clear();
    std::vector<int> listed;
    for (int f = 1; f <= m_file->fieldCount(); ++f)
        if (listedField(*m_file, f))
            listed.push_back(f);
    // Two columns, filled top to bottom.
    const int rows = int(listed.size() + 1) / 2;
    for (int i = 0; i < int(listed.size()); ++i) {
        const int field = listed[size_t(i)];
        // The names carry the edit screen's accelerators, which mean nothing here.
        QString name = m_file->plainFieldName(field);
        // Each '&' is doubled so that the check box shows it as text rather than as a shortcut
        // marker.
        auto* check = new QCheckBox(name.replace(u'&', QStringLiteral("&&")), m_fieldBox);
        check->setProperty("field", field);
        // A field is ticked when it is in the saved field choice.
        check->setChecked(std::find(m_search.fields.begin(), m_search.fields.end(), field) !=
                          m_search.fields.end());
        // qMax keeps the divisor at least 1, because rows is 0 when no field is listed.
        m_fieldGrid->addWidget(check, i % qMax(1, rows), i / qMax(1, rows));
        m_fieldChecks.append(check);
    }
    // A stretching row below the last one keeps the check boxes packed at the top.
    m_fieldGrid->setRowStretch(rows, 1);
    m_allFields->setChecked(m_search.allFields);
    m_memos->setChecked(m_search.memos);
    updateFieldChoice();
}

void TMemoZoek::updateFieldChoice()
{
    // The single field boxes apply only when "all fields" is off.
    const bool chosen = !m_allFields->isChecked();
    m_fieldBox->setEnabled(chosen);
    m_selectAll->setEnabled(chosen);
    m_selectNone->setEnabled(chosen);
}

void TMemoZoek::takeInput()
{
    // Cut to the same maximum as the line edit.
    m_search.text = m_text->text().left(SimpleSearch::kMaxTextLength);
    m_search.allFields = m_allFields->isChecked();
    // A disabled memo switch counts as off, even if it is still checked from an earlier file.
    m_search.memos = m_memos->isEnabled() && m_memos->isChecked();
    m_search.fields.clear();
    for (QCheckBox* c : std::as_const(m_fieldChecks))
        if (c->isChecked())
            m_search.fields.push_back(c->property("field").toInt());
}

SimpleSearchResult TMemoZoek::runCommand(SimpleSearchMode mode)
{
    // Does nothing outside Open, which is the only place that sets m_file.
    if (!m_file)
        return {};
    takeInput();
    SimpleSearchResult r;
    {
        // The override cursor and the progress object are scoped, so both end before the results
        // are shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        WorkProgress progress(this, QStringLiteral("Zoeken"), QStringLiteral("Zoeken…"));
        r = m_search.run(*m_file, mode, progress.callback());
        QApplication::restoreOverrideCursor();
    }
    // A run that did not happen leaves the status and the warning as they were; a cancelled run
    // shows its status and changes nothing else.
    if (!r.ran)
        return r;
    m_result->setText(r.status);
    if (r.cancelled)
        return r;
    // Always set, but shown only when the search covered just the filtered records.
    m_warning->setText(SimpleSearch::filterWarningText());
    m_warning->setVisible(r.searchedFilteredOnly);

    switch (mode) {
    case SimpleSearchMode::Search:
    case SimpleSearchMode::SearchNext:
        // A row above 0 is a hit; otherwise a beep tells the user nothing was found.
        if (r.row > 0)
            showHit(r);
        else
            QApplication::beep();
        break;
    case SimpleSearchMode::Select:
        // Selecting changes only the selection marks, so a repaint is enough and no reload is
        // needed.
        if (m_grid)
            m_grid->gridModel()->refreshAll();
        if (m_host.selectionChanged)
            m_host.selectionChanged();
        break;
    case SimpleSearchMode::Filter:
        // When no filter was activated, the grid is left alone and the user hears a beep.
        if (!r.filterActivated) {
            QApplication::beep();
            break;
        }
        if (m_grid) {
            m_grid->reload();
            // After the reload, the first row becomes current when any record passes the filter.
            if (m_file->records.LastRow() > 0)
                m_grid->setCurrentRow(1);
        }
        if (m_host.filterApplied)
            m_host.filterApplied();
        // After a filter the dialog closes, unless the option to keep it open is set.
        if (!m_search.options.keepOpen())
            accept();
        break;
    }
    return r;
}

void TMemoZoek::showHit(const SimpleSearchResult& result)
{
    if (!m_grid)
        return;
    // A field the grid does not show leaves the column as it was.
    if (!m_grid->setCurrentField(result.row, result.field, true))
        m_grid->setCurrentRow(result.row);
}

bool TMemoZoek::editOptions()
{
    if (!m_file)
        return false;
    // Works on a copy, so Cancel leaves m_search.options unchanged.
    SimpleSearchOptions options = m_search.options;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Selectie / Zoek opties"));
    auto* layout = new QVBoxLayout(&dialog);
    const searchoptionparts::Scope parts =
        searchoptionparts::addScope(dialog, layout, options.onlySelected(), options.newSelection(),
                                    selectioncommands::SelCount(*m_file) > 0);
    QButtonGroup* scope = parts.scope;
    QButtonGroup* selecting = parts.selecting;
    auto* caseBox =
        new QCheckBox(QStringLiteral("Identieke hoofdletters / &kleine letters"), &dialog);
    caseBox->setChecked(options.caseSensitive());
    auto* wholeWords = new QCheckBox(QStringLiteral("He&le woorden"), &dialog);
    wholeWords->setChecked(options.wholeWords());
    auto* wildcards = new QCheckBox(QStringLiteral("&Jokers ? en * toestaan"), &dialog);
    wildcards->setChecked(options.wildcards());
    auto* closeOnFilter =
        new QCheckBox(QStringLiteral("Sluit scherm als filter wordt geactiveerd"), &dialog);
    // The check box reads as the inverse of keepOpen and is inverted back when stored.
    closeOnFilter->setChecked(!options.keepOpen());
    auto* cancelFilter =
        new QCheckBox(QStringLiteral("Filter opheffen als zoeken wordt geopend"), &dialog);
    cancelFilter->setObjectName(QStringLiteral("cancelFilterOnOpen"));
    cancelFilter->setChecked(
        searchopen::cancelsFilter(*m_file, searchopen::kSimpleSearchCancelsFilter));
    for (QCheckBox* c : {caseBox, wholeWords, wildcards, closeOnFilter, cancelFilter})
        layout->addWidget(c);
    // A word boundary means nothing to a pattern: the two exclude each other.
    connect(wholeWords, &QCheckBox::toggled, &dialog, [=](bool on) {
        if (on)
            wildcards->setChecked(false);
    });
    connect(wildcards, &QCheckBox::toggled, &dialog, [=](bool on) {
        if (on)
            wholeWords->setChecked(false);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The group ids follow addScope: selecting 0 is a new selection, and scope 1 is the selected
    // records.
    options.setNewSelection(selecting->checkedId() == 0);
    options.setOnlySelected(scope->checkedId() == 1);
    options.setCaseSensitive(caseBox->isChecked());
    options.setWholeWords(wholeWords->isChecked());
    options.setWildcards(wildcards->isChecked());
    options.setKeepOpen(!closeOnFilter->isChecked());
    // Compared with the stored setting before the setter below overwrites it.
    const bool cancelChanged =
        cancelFilter->isChecked() !=
        searchopen::cancelsFilter(*m_file, searchopen::kSimpleSearchCancelsFilter);
    searchopen::setCancelsFilter(*m_file, searchopen::kSimpleSearchCancelsFilter,
                                 cancelFilter->isChecked());
    // True when any option bit or the setting for cancelling the filter changed.
    const bool changed = options.bits != m_search.options.bits || cancelChanged;
    m_search.options = options;
    return changed;
}

QString TMemoZoek::resultText() const
{
    return m_result->text();
}

QString TMemoZoek::warningText() const
{
    // Empty while the warning is hidden; isVisibleTo checks visibility relative to the dialog, so
    // it also works while the dialog itself is not shown.
    return m_warning->isVisibleTo(this) ? m_warning->text() : QString();
}

QAction* TMemoZoek::commandAction(SimpleSearchMode mode) const
{
    switch (mode) {
    case SimpleSearchMode::Search:
        return m_searchAction;
    case SimpleSearchMode::SearchNext:
        return m_nextAction;
    case SimpleSearchMode::Select:
        return m_selectAction;
    case SimpleSearchMode::Filter:
        return m_filterAction;
    }
    // Reached only with a mode value outside the four cases.
    return nullptr;
}

void TMemoZoek::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out, so Enter on the keypad counts as plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        // Enter runs a search from the start instead of triggering a default button that would
        // close the dialog.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runCommand(SimpleSearchMode::Search);
            return;
        case Qt::Key_F3:
            runCommand(SimpleSearchMode::SearchNext);
            return;
        case Qt::Key_F9:
            runCommand(SimpleSearchMode::Filter);
            return;
        case Qt::Key_F8:
            // F8 counts only while the query form action is visible; otherwise the key goes on to
            // QDialog's handler.
            if (m_queryFormAction->isVisible()) {
                m_queryFormAction->trigger();
                return;
            }
            break;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}
