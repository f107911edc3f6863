/*
 * Builds the settings dialog for one export format. Text formats (TXT, CSV, PRN) get field and
 * record separator radio groups, option boxes, a preset list and an encoding choice; HTML gets
 * picture size controls; every format gets the record scope. settings() reads the controls into an
 * ExportSettings and load() writes one back, which lets applyPreset take the current settings, let
 * applyExportPreset change them and show the result. Controls a format lacks stay null, and
 * settings() and load() use a null m_fieldSeparator or m_pictureHeight to tell the formats apart.
 */
#include "exportdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each radio's button id is its position in texts, which settings() and load() use as an index
// into kFieldOrder or kRecordOrder. The box gets its own layout here, and callers append further
// widgets to it through box->layout().
QButtonGroup* radioGroup(QWidget* parent, QGroupBox* box, const QStringList& texts)
{
    auto* group = new QButtonGroup(parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts.at(i), box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

// The radio order of the dialog against the settings' enumerations.
constexpr ExportSettings::FieldSeparator kFieldOrder[] = {
    ExportSettings::FieldSeparator::Semicolon, ExportSettings::FieldSeparator::Comma,
    ExportSettings::FieldSeparator::Tab,       ExportSettings::FieldSeparator::EachOnNewLine,
    ExportSettings::FieldSeparator::Other,     ExportSettings::FieldSeparator::Aligned,
};
// Same scheme as kFieldOrder: index i is the record separator of the radio with id i, so the two
// must change together with the radio texts.
constexpr ExportSettings::RecordSeparator kRecordOrder[] = {
    ExportSettings::RecordSeparator::NewLine,
    ExportSettings::RecordSeparator::EmptyLine,
    ExportSettings::RecordSeparator::None,
    ExportSettings::RecordSeparator::Text,
};
// Indexed by the encoding combo's position. "Standaard" and "ANSI" both give Ansi, and load shows
// Ansi as index 0, so an ANSI setting reappears as "Standaard".
constexpr TextEncoding kEncodings[] = {TextEncoding::Ansi, TextEncoding::Ansi, TextEncoding::Utf8,
                                       TextEncoding::Utf16};

} // namespace

ExportDialog::ExportDialog(ExportFormat format, const QString& fileName, bool hasSelection,
                           QWidget* parent)
    : QDialog(parent), m_format(format)
{
    setObjectName(QStringLiteral("exportDialog"));
    // Only these three formats get the separator, option, preset and encoding controls; HTML and
    // XML keep those pointers null.
    const bool text =
        format == ExportFormat::Txt || format == ExportFormat::Csv || format == ExportFormat::Prn;
    setWindowTitle(text                           ? QStringLiteral("Naar tekstbestand exporteren")
                   : format == ExportFormat::Html ? QStringLiteral("HTML bestand")
                                                  : QStringLiteral("XML bestand"));
    auto* layout = new QVBoxLayout(this);
    auto* target = new QLabel(QFileInfo(fileName).fileName(), this);
    target->setObjectName(QStringLiteral("exportTarget"));
    layout->addWidget(target);

    if (text) {
        auto* grid = new QGridLayout;
        auto* fields = new QGroupBox(QStringLiteral("Veldscheiding"), this);
        m_fieldSeparator = radioGroup(
            this, fields,
            {QStringLiteral("&Puntkomma"), QStringLiteral("&Komma"), QStringLiteral("Ta&bteken"),
             QStringLiteral("&Elk veld op nieuwe regel"), QStringLiteral("Ander ka&rakter"),
             QStringLiteral("Met &spaties uitlijnen")});
        m_otherSeparator = new QLineEdit(fields);
        // The other field separator is limited to 5 characters.
        m_otherSeparator->setMaxLength(5);
        fields->layout()->addWidget(m_otherSeparator);
        auto* records = new QGroupBox(QStringLiteral("Recordscheiding"), this);
        m_recordSeparator =
            radioGroup(this, records,
                       {QStringLiteral("&Nieuwe regel (line feed)"),
                        QStringLiteral("&Lege regel tussen record"),
                        QStringLiteral("&Geen scheiding"), QStringLiteral("&Met karakter:")});
        m_recordText = new QLineEdit(records);
        records->layout()->addWidget(m_recordText);
        auto* various = new QGroupBox(QStringLiteral("Diverse"), this);
        auto* variousLayout = new QVBoxLayout(various);
        m_header = new QCheckBox(QStringLiteral("Eerste record &zijn veldnamen"), various);
        m_logicAsText = new QCheckBox(QStringLiteral("&Logische velden als tekst"), various);
        m_plainNames = new QCheckBox(QStringLiteral("&Verw. veldnaam leestekens"), various);
        m_quote = new QCheckBox(QStringLiteral("Tekstindi&cator (\"...\")"), various);
        m_removeLineBreaks = new QCheckBox(QStringLiteral("Verwijder CRLF uit velden"), various);
        for (QCheckBox* box : {m_header, m_logicAsText, m_plainNames, m_quote, m_removeLineBreaks})
            variousLayout->addWidget(box);
        // The field separator box spans two grid rows beside the record separator and option boxes
        // stacked on the right.
        grid->addWidget(fields, 0, 0, 2, 1);
        grid->addWidget(records, 0, 1);
        grid->addWidget(various, 1, 1);
        layout->addLayout(grid);

        auto* form = new QFormLayout;
        m_preset = new QComboBox(this);
        m_preset->addItems({QStringLiteral("Eigen instellingen"), QStringLiteral("Basis MS Word"),
                            QStringLiteral("Basis WordPerfect"), QStringLiteral("Basis MS Excel"),
                            QStringLiteral("Tab als scheidingsteken"),
                            QStringLiteral("Puntkomma als scheidingsteken"),
                            QStringLiteral("Komma als scheidingsteken"),
                            QStringLiteral("Uitlijnen met spaties")});
        form->addRow(QStringLiteral("&Gebruik instelling:"), m_preset);
        m_encoding = new QComboBox(this);
        m_encoding->addItems({QStringLiteral("Standaard"), QStringLiteral("ANSI"),
                              QStringLiteral("UTF8"), QStringLiteral("Unicode")});
        form->addRow(QStringLiteral("Tekstcodering:"), m_encoding);
        layout->addLayout(form);
        // QComboBox::activated fires only on a user's choice, not on setCurrentIndex. For that
        // reason the constructor calls applyPreset itself for the starting preset.
        connect(m_preset, &QComboBox::activated, this, &ExportDialog::applyPreset);
    }

    if (format == ExportFormat::Html) {
        // Pictures are shown at one height; the width follows it unless given.
        auto* pictures = new QGroupBox(QStringLiteral("Afbeeldingen"), this);
        auto* form = new QFormLayout(pictures);
        m_pictureHeight = new QSpinBox(pictures);
        // Both picture sizes allow 12 to 9999 pixels and start at 24.
        m_pictureHeight->setRange(12, 9999);
        m_pictureHeight->setValue(24);
        m_autoWidth = new QCheckBox(QStringLiteral("Breedte automatisch"), pictures);
        m_autoWidth->setChecked(true);
        m_pictureWidth = new QSpinBox(pictures);
        m_pictureWidth->setRange(12, 9999);
        m_pictureWidth->setValue(24);
        m_pictureWidth->setEnabled(false);
        form->addRow(QStringLiteral("&Hoogte (pixels):"), m_pictureHeight);
        form->addRow(m_autoWidth);
        form->addRow(QStringLiteral("B&reedte (pixels):"), m_pictureWidth);
        layout->addWidget(pictures);
        connect(m_autoWidth, &QCheckBox::toggled, m_pictureWidth,
                [this](bool automatic) { m_pictureWidth->setEnabled(!automatic); });
        // While the width is automatic it tracks the height: a height of 100 sets the width to
        // 100. Unchecking the box keeps the last value as the starting width.
        connect(m_pictureHeight, &QSpinBox::valueChanged, this, [this](int height) {
            if (m_autoWidth->isChecked())
                m_pictureWidth->setValue(height);
        });
    }

    auto* scope = new QGroupBox(QStringLiteral("Uitvoer van"), this);
    auto* scopeLayout = new QHBoxLayout(scope);
    m_selection = new QRadioButton(QStringLiteral("&Selectie van records"), scope);
    m_all = new QRadioButton(QStringLiteral("&Alle records"), scope);
    scopeLayout->addWidget(m_selection);
    scopeLayout->addWidget(m_all);
    // Without a selection the choice is disabled and "Alle records" is checked instead.
    m_selection->setEnabled(hasSelection);
    (hasSelection ? m_selection : m_all)->setChecked(true);
    layout->addWidget(scope);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (text) {
        // The file's extension picks the preset: CSV the comma with text indicator (the form
        // every CSV reader expects), PRN aligned columns, others the tab.
        const int preset = format == ExportFormat::Csv ? 6 : format == ExportFormat::Prn ? 7 : 4;
        m_preset->setCurrentIndex(preset);
        applyPreset(preset);
    }
}

void ExportDialog::applyPreset(int preset)
{
    // Starts from the controls' current state, so any value the preset leaves alone keeps what the
    // user set. The controls are reloaded only when applyExportPreset returns true.
    ExportSettings s = settings();
    if (applyExportPreset(s, preset))
        load(s);
}

void ExportDialog::load(const ExportSettings& s)
{
    // Only the text formats have these controls; for HTML and XML there is nothing to load.
    if (!m_fieldSeparator)
        return;
    // Checks the radio whose table entry matches. An exclusive group unchecks the others, and if
    // no entry matches, the radio checked before stays checked.
    for (int i = 0; i < int(std::size(kFieldOrder)); ++i)
        if (kFieldOrder[i] == s.fieldSeparator)
            m_fieldSeparator->button(i)->setChecked(true);
    for (int i = 0; i < int(std::size(kRecordOrder)); ++i)
        if (kRecordOrder[i] == s.recordSeparator)
            m_recordSeparator->button(i)->setChecked(true);
    m_otherSeparator->setText(s.otherSeparator);
    m_recordText->setText(s.recordText);
    m_header->setChecked(s.header);
    m_logicAsText->setChecked(s.logicAsText);
    m_plainNames->setChecked(s.plainNames);
    m_quote->setChecked(s.quote);
    m_removeLineBreaks->setChecked(s.removeLineBreaks);
    // Ansi and any other encoding show as index 0 ("Standaard"), never 1.
    m_encoding->setCurrentIndex(s.encoding == TextEncoding::Utf8    ? 2
                                : s.encoding == TextEncoding::Utf16 ? 3
                                                                    : 0);
}

ExportSettings ExportDialog::settings() const
{
    ExportSettings s;
    s.format = m_format;
    s.selectionOnly = m_selection->isChecked();
    // A null separator group means HTML or XML.
    if (!m_fieldSeparator) {
        // HTML and XML are written as UTF-8, as their headers say.
        s.encoding = TextEncoding::Utf8;
        if (m_pictureHeight) {
            s.pictureHeight = m_pictureHeight->value();
            // A width of 0 stands for automatic width.
            s.pictureWidth = m_autoWidth->isChecked() ? 0 : m_pictureWidth->value();
        }
        return s;
    }
    // checkedId is -1 when no radio is checked, which the fallbacks to Tab and NewLine cover.
    const int field = m_fieldSeparator->checkedId();
    const int record = m_recordSeparator->checkedId();
    s.fieldSeparator = field >= 0 ? kFieldOrder[field] : ExportSettings::FieldSeparator::Tab;
    s.recordSeparator =
        record >= 0 ? kRecordOrder[record] : ExportSettings::RecordSeparator::NewLine;
    s.otherSeparator = m_otherSeparator->text();
    s.recordText = m_recordText->text();
    s.header = m_header->isChecked();
    s.logicAsText = m_logicAsText->isChecked();
    s.plainNames = m_plainNames->isChecked();
    s.quote = m_quote->isChecked();
    s.removeLineBreaks = m_removeLineBreaks->isChecked();
    // currentIndex is -1 for an empty combo; clamping to 0 keeps the table index in range and
    // gives Ansi.
    s.encoding = kEncodings[std::max(0, m_encoding->currentIndex())];
    return s;
}
