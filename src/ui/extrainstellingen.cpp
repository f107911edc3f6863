/*
 * Builds the five-tab "Extra instellingen" dialog from an ExtraSettings and turns the controls
 * back into one with settings(). Most check boxes stand for single bits of the options word. The
 * eight notify items use bits 0x01..0x80; onBox boxes set their bit when checked and offBox boxes
 * clear it. Each kind is recorded with its bit so settings() can write it back. settings() starts
 * from a copy of the constructor's settings, so fields with no control keep their values. The
 * holiday editor writes its own file at once and only records that in m_holidaysChanged.
 */
#include "extrainstellingen.h"

#include "storage/datafiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/ansi.h"
#include "core/feestdagen.h"

namespace {

// The "Attendeer instelling gewijzigd" items, bits 0x01..0x80 in order.
const char* const kNotifyItems[] = {
    "Lijst instelling",  "Velden plaatsen",         "Sorteer instelling",      "Lijst printen",
    "Etiketten printen", "Tekstbestand importeren", "Tekstbestand exporteren", "Kopieer record"};

// Puts a browse button after the given edit. file chooses between a file picker and a folder
// picker, and either starts from the edit's current text.
QWidget* folderRow(QLineEdit* edit, bool file, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browse = new QPushButton(QStringLiteral("..."), row);
    browse->setFixedWidth(32);
    layout->addWidget(edit);
    layout->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, row, [edit, file, row] {
        const QString chosen =
            file ? QFileDialog::getOpenFileName(row, QString(), edit->text())
                 : QFileDialog::getExistingDirectory(row, QString(), edit->text());
        // A cancelled picker returns an empty string, which leaves the typed text unchanged.
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return row;
}

} // namespace

TExtraInstellingen::TExtraInstellingen(const ExtraSettings& s, int protectionMode,
                                       QString holidayFile, QWidget* parent)
    : QDialog(parent), m_base(s), m_holidayFile(std::move(holidayFile)),
      m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TExtraInstellingen"));
    setWindowTitle(QStringLiteral("Extra instellingen"));

    // 1. Protection and automatic saving.
    auto* security = new QWidget(m_tabs);
    auto* securityForm = new QFormLayout(security);
    auto* protection = new QComboBox(security);
    protection->addItems({QStringLiteral("Geen beveiliging"), QStringLiteral("Veldindeling"),
                          QStringLiteral("Alleen lezen"), QStringLiteral("Geen toegang")});
    // Out-of-range modes are clamped, so 7 shows "Geen toegang" and -1 shows "Geen beveiliging".
    // The combo is disabled and settings() never reads it, so protection cannot be changed here.
    protection->setCurrentIndex(qBound(0, protectionMode, 3));
    protection->setEnabled(false);
    protection->setToolTip(QStringLiteral("Beveiliging instellen via \"Beveiliging ...\""));
    securityForm->addRow(QStringLiteral("Beveiliging"), protection);
    auto* autoBox = new QGroupBox(QStringLiteral("Automatisch bewaren"), security);
    auto* autoForm = new QFormLayout(autoBox);
    m_autoSave = new QCheckBox(QStringLiteral("Automatisch bewaren"), autoBox);
    m_autoMinutes = new QSpinBox(autoBox);
    // Autosave runs every 1 to 99 minutes.
    m_autoMinutes->setRange(1, 99);
    m_autoMinutes->setSuffix(QStringLiteral(" minuten"));
    auto* noAsk = new QRadioButton(QStringLiteral("Zonder bevestiging"), autoBox);
    m_autoAsks = new QRadioButton(QStringLiteral("Met bevestiging"), autoBox);
    autoForm->addRow(m_autoSave);
    autoForm->addRow(QStringLiteral("Elke"), m_autoMinutes);
    autoForm->addRow(noAsk);
    autoForm->addRow(m_autoAsks);
    m_autoSave->setChecked(s.autoSave);
    m_autoMinutes->setValue(s.autoSaveMinutes);
    (s.autoSaveAsks ? m_autoAsks : noAsk)->setChecked(true);
    // With no file open the group is disabled, but settings() still reads its controls, so the
    // values given come back unchanged.
    autoBox->setEnabled(s.fileOpen);
    securityForm->addRow(autoBox);
    m_tabs->addTab(security, QStringLiteral("&Beveiliging"));

    // 2. Extra.
    auto* extra = new QWidget(m_tabs);
    auto* extraForm = new QFormLayout(extra);
    m_start = new QComboBox(extra);
    m_start->addItems({QStringLiteral("Geen actie"), QStringLiteral("Toon \"Open bestand\""),
                       QStringLiteral("Open laatste bestand")});
    m_start->setObjectName(QStringLiteral("startAction"));
    // A start action outside 0..2 is clamped for display, and settings() then returns the clamped
    // index.
    m_start->setCurrentIndex(qBound(0, s.startAction, 2));
    extraForm->addRow(QStringLiteral("Actie tijdens starten"), m_start);
    m_notify = new QListWidget(extra);
    // Item i stands for bit 1 << i: item 0 is 0x01 and item 7 is 0x80.
    for (int i = 0; i < 8; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kNotifyItems[i]), m_notify);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState((s.options & (1u << i)) ? Qt::Checked : Qt::Unchecked);
    }
    // Sized for exactly eight rows plus 6 pixels, so all items show without a scroll bar.
    m_notify->setMaximumHeight(m_notify->sizeHintForRow(0) * 8 + 6);
    extraForm->addRow(QStringLiteral("Attendeer instelling gewijzigd"), m_notify);
    // An offBox shows its bit inverted: a box is checked when the bit is clear. For example, with
    // 0x00100000 set in options, "Bewaar venster formaat" starts unchecked.
    const auto offBox = [&](const char* text, quint32 bit, QWidget* page, QFormLayout* form) {
        auto* box = new QCheckBox(QString::fromUtf8(text), page);
        box->setChecked(!(s.options & bit));
        m_offBoxes.emplace_back(box, bit);
        form->addRow(box);
    };
    // An onBox is checked exactly when its bit is set.
    const auto onBox = [&](const char* text, quint32 bit, QWidget* page, QFormLayout* form) {
        auto* box = new QCheckBox(QString::fromUtf8(text), page);
        box->setChecked(s.options & bit);
        m_optionBoxes.emplace_back(box, bit);
        form->addRow(box);
    };
    offBox("&Bewaar venster formaat", 0x00100000, extra, extraForm);
    offBox("&Sorteer \"velden\" kolom", 0x00200000, extra, extraForm);
    onBox("Controle laatste versie", 0x00800000, extra, extraForm);
    onBox("Toon printer instellingen voor het afdrukken", 0x01000000, extra, extraForm);
    offBox("Onthoud printer Lijst/Etiket afdrukken", 0x02000000, extra, extraForm);
    offBox("Controle bewerkscherm formaat", 0x00008000, extra, extraForm);
    m_template = new QCheckBox(QStringLiteral("Bestand is een Sjabloon"), extra);
    m_template->setChecked(s.templateFile);
    // The template box is hidden rather than disabled when no file is open; its value is still
    // written back.
    m_template->setVisible(s.fileOpen);
    extraForm->addRow(m_template);
    m_update = new QSpinBox(extra);
    // 0 is allowed here, unlike the autosave interval, which starts at 1.
    m_update->setRange(0, 99);
    m_update->setPrefix(QStringLiteral("om de: "));
    m_update->setSuffix(QStringLiteral(" Minuten"));
    m_update->setValue(s.updateMinutes);
    extraForm->addRow(QStringLiteral("Netwerk update controle"), m_update);
    auto* holidays = new QPushButton(QStringLiteral("Feestdagen..."), extra);
    connect(holidays, &QPushButton::clicked, this, &TExtraInstellingen::editHolidays);
    extraForm->addRow(holidays);
    m_tabs->addTab(extra, QStringLiteral("&Extra"));

    // 3. Theme.
    auto* theme = new QWidget(m_tabs);
    auto* themeForm = new QFormLayout(theme);
    m_theme = new QComboBox(theme);
    // Index 0 is "Windows", ahead of the available styles, and the "Geen Thema" button selects it.
    m_theme->addItem(QStringLiteral("Windows"));
    m_theme->addItems(QStyleFactory::keys());
    // Only the part before the first ';' is shown: "Fusion;x" shows "Fusion". settings() writes
    // back only the combo text, so anything after the ';' is not returned.
    const QString current = s.theme.section(u';', 0, 0);
    // A stored theme that is not in the list is added, so setCurrentText can select it instead of
    // leaving the first item selected.
    if (m_theme->findText(current) < 0)
        m_theme->addItem(current);
    m_theme->setCurrentText(current);
    themeForm->addRow(QStringLiteral("Thema"), m_theme);
    auto* noTheme = new QPushButton(QStringLiteral("Geen Thema"), theme);
    connect(noTheme, &QPushButton::clicked, this, [this] { m_theme->setCurrentIndex(0); });
    themeForm->addRow(noTheme);
    m_themeNotOnList = new QCheckBox(QStringLiteral("Thema &niet toepassen op lijst"), theme);
    m_themeNotOnList->setChecked(s.themeNotOnList);
    m_themeInFile = new QCheckBox(QStringLiteral("Thema &keuze opslaan in bestand"), theme);
    m_themeInFile->setChecked(s.themeInFile);
    // Both theme-in-file choices stay visible but are disabled when no file is open.
    for (QCheckBox* box : {m_themeNotOnList, m_themeInFile}) {
        box->setEnabled(s.fileOpen);
        themeForm->addRow(box);
    }
    offBox("Kleurverloop knoppenbalk", 0x00040000, theme, themeForm);
    onBox("&Verberg knoppenbalk", 0x00080000, theme, themeForm);
    onBox("Geen &menu effecten", 0x00400000, theme, themeForm);
    onBox("Grote knoppen", 0x00010000, theme, themeForm);
    onBox("Bereken Cel H\u00D7B knop", 0x00004000, theme, themeForm);
    m_tabs->addTab(theme, QStringLiteral("&Thema"));

    // 4. Folders.
    auto* places = new QWidget(m_tabs);
    auto* placesForm = new QFormLayout(places);
    m_work = new QLineEdit(s.workFolder, places);
    m_data = new QLineEdit(s.dataFolder, places);
    m_help = new QLineEdit(s.helpFile, places);
    placesForm->addRow(QStringLiteral("Standaard &Werk en opslag map:"),
                       folderRow(m_work, false, places));
    placesForm->addRow(QStringLiteral("&Map Lumidex hulp bestanden:"),
                       folderRow(m_data, false, places));
    placesForm->addRow(QStringLiteral("Lumidex help bestand (Lumidexhelp.chm):"),
                       folderRow(m_help, true, places));
    m_tabs->addTab(places, QStringLiteral("Bestands&locaties"));

    // 5. Shadow text file.
    auto* special = new QWidget(m_tabs);
    auto* specialForm = new QFormLayout(special);
    m_shadow = new QComboBox(special);
    m_shadow->addItems({QStringLiteral("Geen Tekstbestand"), QStringLiteral("*.TXT bestand"),
                        QStringLiteral("*.CSV bestand"), QStringLiteral("*.PRN bestand")});
    // Shadow file types and profile numbers are clamped to the combo and spin ranges: type 0..3
    // and profile 0..255.
    m_shadow->setCurrentIndex(qBound(0, s.shadowType, 3));
    m_shadowProfile = new QSpinBox(special);
    m_shadowProfile->setRange(0, 255);
    m_shadowProfile->setValue(s.shadowProfile);
    m_shadowFolder = new QLineEdit(s.shadowFolder, special);
    specialForm->addRow(QStringLiteral("Bewaar een schaduw tekstbestand:"), m_shadow);
    specialForm->addRow(QStringLiteral("Kies tekstbestand profiel"), m_shadowProfile);
    specialForm->addRow(QStringLiteral("Map"), folderRow(m_shadowFolder, false, special));
    // The whole shadow page is disabled without an open file; its values are still read back.
    special->setEnabled(s.fileOpen);
    m_tabs->addTab(special, QStringLiteral("&Speciaal bewaren"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // Room for every page's tab without scrolling.
    m_tabs->setUsesScrollButtons(false);
    // The dialog is at least 600 pixels wide, or wider if the layout needs it.
    resize(std::max(sizeHint().width(), 600), sizeHint().height());
}

ExtraSettings TExtraInstellingen::settings() const
{
    // Starting from the copy keeps the fields that have no control here, such as fileOpen.
    ExtraSettings s = m_base;
    // The low eight notify bits are cleared and rebuilt from the list. All higher bits come from
    // m_base until the option boxes below overwrite their own.
    quint32 options = s.options & ~0xFFu;
    for (int i = 0; i < 8; ++i)
        if (m_notify->item(i)->checkState() == Qt::Checked)
            options |= 1u << i;
    // Each onBox sets or clears only its bit.
    for (const auto& [box, bit] : m_optionBoxes)
        options = box->isChecked() ? (options | bit) : (options & ~bit);
    // Each offBox writes its bit inverted: checked clears the bit, unchecked sets it.
    for (const auto& [box, bit] : m_offBoxes)
        options = box->isChecked() ? (options & ~bit) : (options | bit);
    s.options = options;
    s.startAction = m_start->currentIndex();
    s.updateMinutes = m_update->value();
    s.templateFile = m_template->isChecked();
    s.autoSave = m_autoSave->isChecked();
    s.autoSaveMinutes = m_autoMinutes->value();
    s.autoSaveAsks = m_autoAsks->isChecked();
    // The full combo text is stored, so a ';' suffix of the theme given is not kept.
    s.theme = m_theme->currentText();
    s.themeNotOnList = m_themeNotOnList->isChecked();
    s.themeInFile = m_themeInFile->isChecked();
    // Folder and file paths are trimmed, so text of spaces only becomes empty.
    s.workFolder = m_work->text().trimmed();
    s.dataFolder = m_data->text().trimmed();
    s.helpFile = m_help->text().trimmed();
    s.shadowType = m_shadow->currentIndex();
    s.shadowProfile = m_shadowProfile->value();
    s.shadowFolder = m_shadowFolder->text().trimmed();
    return s;
}

void TExtraInstellingen::editHolidays()
{
    // The list as text, one "name;code" per line; saved in Windows-1252 like the shipped one.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Feestdagen"));
    auto* text = new QPlainTextEdit(&dialog);
    // The user's own list, else the shipped one to start from.
    std::optional<QStringList> lines = datafiles::readLines(m_holidayFile);
    // Falls back in order: the user's own file, then the shipped list, then the built-in default
    // list when neither can be read.
    if (!lines)
        lines = datafiles::readShipped(TFeestdagen::FeestdagFile());
    text->setPlainText(lines.value_or(TFeestdagen::defaultList()).join(u'\n'));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("naam;ddmm of #code"), &dialog));
    layout->addWidget(text);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 420);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QFile out(m_holidayFile);
    // Lines are written with CRLF endings. A failure to open or write only shows a warning and
    // leaves m_holidaysChanged as it was.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(ansi::encode(text->toPlainText().replace(u'\n', QStringLiteral("\r\n")))) < 0) {
        QMessageBox::warning(this, QStringLiteral("Feestdagen"),
                             QStringLiteral("Kan niet bewaren: ") + m_holidayFile);
        return;
    }
    // Marked only after a successful write; the holiday file has already been saved, whatever the
    // dialog's own result.
    m_holidaysChanged = true;
}
