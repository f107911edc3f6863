/*
 * Lets the user choose how text from a file or the clipboard is split into records before import,
 * with a live preview. The constructor guesses settings from the text, loads them into the
 * controls and connects every control to refreshPreview. refreshPreview turns the controls back
 * into settings and re-reads only the preview lines. The caller then reads settings() and the
 * choice that choose recorded: a new file, appending to the target, or cancelled.
 */
#include "importdialog.h"

#include "core/addressfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Separator = ImportSettings::Separator;

// The radio order of "Velden scheiden met:".
constexpr Separator kSeparators[] = {Separator::Semicolon,     Separator::Comma,
                                     Separator::Tab,           Separator::Other,
                                     Separator::EachOnNewLine, Separator::Aligned};

} // namespace

ImportDialog::ImportDialog(const QString& text, const QString& fileName, const AddressFile* target,
                           QWidget* parent)
    : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("importDialog"));
    // An empty file name means the text came from the clipboard.
    setWindowTitle(fileName.isEmpty()
                       ? QStringLiteral("Plakken van klembord…")
                       : QStringLiteral("Bestand importeren: ") + QFileInfo(fileName).fileName());
    m_previewLines = textimport::previewLines(text);
    m_guessed = textimport::guessSettings(text);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* fields = new QGroupBox(QStringLiteral("Velden scheiden met:"), this);
    auto* fieldsLayout = new QVBoxLayout(fields);
    m_separator = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("&Puntkomma"),
                               QStringLiteral("&Komma"),
                               QStringLiteral("&Tabteken"),
                               QStringLiteral("A&nder karakter:"),
                               QStringLiteral("&Elk veld op nieuwe regel"),
                               QStringLiteral("&Uitgelijnd met spaties")};
    // Each radio's id equals its index in kSeparators, which load and settings rely on. The
    // "Other" radio is followed directly by its text box.
    for (int i = 0; i < names.size(); ++i) {
        auto* radio = new QRadioButton(names.at(i), fields);
        m_separator->addButton(radio, i);
        fieldsLayout->addWidget(radio);
        if (kSeparators[i] == Separator::Other) {
            m_other = new QLineEdit(fields);
            m_other->setMaxLength(10);
            fieldsLayout->addWidget(m_other);
        }
    }
    top->addWidget(fields);

    auto* options = new QGroupBox(QStringLiteral("Opties"), this);
    auto* optionsLayout = new QFormLayout(options);
    m_header = new QCheckBox(QStringLiteral("Eerste record &zijn veldnamen"), options);
    m_numbers = new QCheckBox(QStringLiteral("Herken numerieke velden"), options);
    m_useQuote = new QCheckBox(QStringLiteral("Tekstindicator ="), options);
    m_quote = new QLineEdit(options);
    m_quote->setMaxLength(1);
    m_quote->setMaximumWidth(40);
    m_skip = new QSpinBox(options);
    // The number of lines to skip is capped at 99 and at one less than the preview line count:
    // with 5 preview lines the range is 0 to 4, and with none it is 0 to 0.
    m_skip->setRange(0, std::max(0, std::min(99, int(m_previewLines.size()) - 1)));
    optionsLayout->addRow(m_header);
    optionsLayout->addRow(m_numbers);
    optionsLayout->addRow(m_useQuote, m_quote);
    optionsLayout->addRow(QStringLiteral("Negeer eerste regels:"), m_skip);
    top->addWidget(options);

    layout->addLayout(top);

    layout->addWidget(new QLabel(QStringLiteral("Voorbeeld"), this));
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("importPreview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setMinimumSize(640, 240);
    layout->addWidget(m_preview, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* open = buttons->addButton(QStringLiteral("&Openen"), QDialogButtonBox::AcceptRole);
    open->setToolTip(QStringLiteral("Open als nieuw bestand"));
    m_append = buttons->addButton(QStringLiteral("Toe&voegen ..."), QDialogButtonBox::ActionRole);
    m_append->setToolTip(QStringLiteral("Huidig bestand aanvullen met tekstbestand"));
    // Appending is offered only when there is a target and it holds at least one record.
    m_append->setEnabled(target && target->records.recordCount() > 0);
    auto* cancel = buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    // All three buttons go through choose, so m_choice is set before the dialog closes.
    connect(open, &QPushButton::clicked, this, [this] { choose(NewFile); });
    connect(m_append, &QPushButton::clicked, this, [this] { choose(Append); });
    connect(cancel, &QPushButton::clicked, this, [this] { choose(Cancelled); });
    layout->addWidget(buttons);

    // The guessed settings are loaded before the signals are connected, so loading does not
    // refresh once per control. A single refresh follows at the end.
    load(m_guessed);
    const auto refresh = [this] { refreshPreview(); };
    connect(m_separator, &QButtonGroup::idClicked, this, refresh);
    connect(m_other, &QLineEdit::textChanged, this, refresh);
    for (QCheckBox* box : {m_header, m_numbers, m_useQuote})
        connect(box, &QCheckBox::toggled, this, refresh);
    connect(m_quote, &QLineEdit::textChanged, this, refresh);
    connect(m_skip, &QSpinBox::valueChanged, this, refresh);
    refreshPreview();
}

void ImportDialog::choose(Choice choice)
{
    m_choice = choice;
    if (choice == Cancelled)
        reject();
    else
        accept();
}

void ImportDialog::load(const ImportSettings& s)
{
    // A separator that is not in kSeparators leaves every radio unchecked, and settings then falls
    // back to Semicolon.
    for (int i = 0; i < int(std::size(kSeparators)); ++i)
        if (kSeparators[i] == s.separator)
            m_separator->button(i)->setChecked(true);
    m_other->setText(s.otherSeparator);
    m_header->setChecked(s.header);
    m_numbers->setChecked(s.recogniseNumbers);
    m_useQuote->setChecked(s.useQuote);
    m_quote->setText(QString(s.quote));
    m_skip->setValue(s.skipLines);
}

ImportSettings ImportDialog::settings() const
{
    // Starting from the guess keeps the settings the dialog has no control for, such as the column
    // starts.
    ImportSettings s = m_guessed;
    const int id = m_separator->checkedId();
    s.separator = id >= 0 ? kSeparators[id] : Separator::Semicolon;
    s.otherSeparator = m_other->text();
    s.header = m_header->isChecked();
    s.recogniseNumbers = m_numbers->isChecked();
    // The text indicator counts only when a character is entered. An empty box keeps the guessed
    // quote character but turns quoting off.
    s.useQuote = m_useQuote->isChecked() && !m_quote->text().isEmpty();
    if (!m_quote->text().isEmpty())
        s.quote = m_quote->text().at(0);
    s.skipLines = m_skip->value();
    // For aligned text whose guess has no column starts, they are derived from the preview lines,
    // taking the header option into account.
    if (s.separator == Separator::Aligned && s.columnStarts.empty())
        s.columnStarts = textimport::alignedColumnStarts(m_previewLines, s.header);
    return s;
}

void ImportDialog::refreshPreview()
{
    const ImportSettings s = settings();
    // Only the preview lines are read, so the preview covers those lines and not the whole text.
    const ImportRead read = textimport::read(m_previewLines.join(u'\n'), s);
    m_preview->clear();
    // A failed read shows its message in a single cell in place of the table.
    if (!read.ok) {
        m_preview->setRowCount(1);
        m_preview->setColumnCount(1);
        m_preview->setItem(0, 0, new QTableWidgetItem(read.message));
        return;
    }
    const ImportTable& table = read.table;
    m_preview->setColumnCount(table.columns);
    m_preview->setRowCount(int(table.rowCount()));
    QStringList headers;
    // columnName is called with one-based numbers, so column c takes the name of column c + 1.
    for (int c = 0; c < table.columns; ++c)
        headers << table.columnName(c + 1);
    m_preview->setHorizontalHeaderLabels(headers);
    for (qsizetype r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columns; ++c)
            m_preview->setItem(int(r), c, new QTableWidgetItem(table.value(r, c)));
    m_preview->resizeColumnsToContents();
}
