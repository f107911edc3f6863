/*
 * Builds the print dialog for lists and forms and converts between its controls and the file's
 * stored print settings. The constructor builds a field page, a layout page for the mode and a
 * paper page, loads the stored settings, and only then connects the change signals. Option check
 * boxes are registered through addOption as box and bit pairs, possibly inverted, so loading,
 * optionBits and applyRules all work from m_options; bits without a control pass through unchanged
 * from m_baseOptions. settingsChanged drops the profile name, and store writes only after such a
 * change unless forced.
 */
#include "prtlijst.h"

#include "selecteerveld.h"

#include "core/addressfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Field number offered in list mode for the record id column, after the file's own fields.
constexpr int kRecordIdField = 255;

// List option bits the dialog shows through other controls than check boxes.
constexpr quint32 kSelectionScope = 0x200;
// Orientation is shown by radio buttons on the paper page, not a check box; optionBits sets this
// bit from m_landscape.
constexpr quint32 kLandscape = 0x1000;
constexpr quint32 kCentre = 0x400;
constexpr quint32 kAutoFont = 0x800;
constexpr quint32 kTitlesEveryPage = 0x1;
constexpr quint32 kDate = 0x2;
constexpr quint32 kHorizontal = 0x8;
constexpr quint32 kVertical = 0x10;
constexpr quint32 kColours = 0x20;
constexpr quint32 kOwnText = 0x80;
constexpr quint32 kAutoSpace = 0x2000;
constexpr quint32 kTime = 0x4000;
constexpr quint32 kNoWrap = 0x8000;
constexpr quint32 kColumnGroups = 0x10000;
constexpr quint32 kNoShading = 0x20000;
constexpr quint32 kTotals = 0x40000;
constexpr quint32 kShadeEven = 0x80000;
constexpr quint32 kNoGridWidths = 0x100000;
constexpr quint32 kNoMultiLine = 0x200000;
// Form option bits.
constexpr quint32 kFormStyleMask = 0x18;
// Form bits with their own check boxes; the style combo owns the bits in kFormStyleMask.
constexpr quint32 kFormRecordOnNewPage = 0x10000;
constexpr quint32 kFormShadeFirstCaption = 0x80000;

// Theme indexes that applyRules treats as plain; themeChanged handles 3 and 4 by number.
enum Theme
{
    ThemeNone = 0,
    ThemeAsGrid = 5,
};

QSpinBox* spin(QWidget* parent, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

QFont toQFont(const PrintFont& f)
{
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike out; chooseFont packs them back the same
    // way.
    QFont font(f.family, f.pointSize);
    font.setBold(f.style & 1);
    font.setItalic(f.style & 2);
    font.setUnderline(f.style & 4);
    font.setStrikeOut(f.style & 8);
    return font;
}

} // namespace

TPrtLijst::TPrtLijst(AddressFile& file, Context context, QWidget* parent)
    : QDialog(parent), m_file(file), m_context(std::move(context)),
      m_chooser(new TSelecteerveld(QStringLiteral("P&rint velden"), this)),
      m_tabs(new QTabWidget(this))
{
    const bool list = m_context.listMode;
    setWindowTitle(list ? QStringLiteral("Lijst afdrukken")
                        : QStringLiteral("Formulier afdrukken"));

    // Page "P&rint velden": the fields, which records, where to.
    auto* fieldsPage = new QWidget(m_tabs);
    auto* fieldsLayout = new QVBoxLayout(fieldsPage);
    std::vector<std::pair<int, QString>> offered;
    for (int f = 1; f <= m_file.fieldCount(); ++f)
        offered.emplace_back(f, m_file.plainFieldName(f));
    // Only lists offer the record id.
    if (list)
        offered.emplace_back(kRecordIdField, QStringLiteral("«Record ID»"));
    m_chooser->setFields(std::move(offered));
    fieldsLayout->addWidget(m_chooser, 1);

    auto* scopeBox = new QGroupBox(QStringLiteral("Print :"), fieldsPage);
    auto* scopeLayout = new QHBoxLayout(scopeBox);
    m_selection = new QRadioButton(QStringLiteral("&Selectie van records"), scopeBox);
    m_all = new QRadioButton(QStringLiteral("Alle &records") +
                                 (m_context.filterOn ? QStringLiteral(" (Filter)") : QString()),
                             scopeBox);
    m_current = new QRadioButton(QStringLiteral("Huidig Record"), scopeBox);
    for (QRadioButton* b : {m_selection, m_all, m_current})
        scopeLayout->addWidget(b);
    // The selection scope is usable only when records are selected and is preselected only without
    // an active filter; otherwise lists start at all records and forms at the current record.
    m_selection->setEnabled(m_context.selected > 0);
    if (m_context.selected > 0 && !m_context.filterOn)
        m_selection->setChecked(true);
    else
        (list ? m_all : m_current)->setChecked(true);
    fieldsLayout->addWidget(scopeBox);

    auto* outputBox = new QGroupBox(QStringLiteral("Uitvoer"), fieldsPage);
    auto* outputLayout = new QGridLayout(outputBox);
    m_toPrinter = new QRadioButton(QStringLiteral("Prin&ter"), outputBox);
    m_toPdf = new QRadioButton(QStringLiteral("Afdrukken &naar PDF"), outputBox);
    m_pdfPath = new QLineEdit(m_context.pdfPath, outputBox);
    m_pdfPath->setAccessibleName(QStringLiteral("PDF bestand"));
    m_pdfBrowse = new QPushButton(QStringLiteral("..."), outputBox);
    m_pdfBrowse->setToolTip(QStringLiteral("PDF bestand kiezen"));
    outputLayout->addWidget(m_toPrinter, 0, 0);
    outputLayout->addWidget(m_toPdf, 1, 0);
    outputLayout->addWidget(m_pdfPath, 1, 1);
    outputLayout->addWidget(m_pdfBrowse, 1, 2);
    // Output always starts at the printer; setOutput can change it afterwards.
    m_toPrinter->setChecked(true);
    fieldsLayout->addWidget(outputBox);
    m_tabs->addTab(fieldsPage, QStringLiteral("P&rint velden"));

    if (list)
        m_tabs->addTab(buildLayoutPage(), QStringLiteral("&Opmaak"));
    else
        m_tabs->addTab(buildFormPage(), QStringLiteral("&Formulier opmaak"));
    m_tabs->addTab(buildPaperPage(), QStringLiteral("&Papier / Lettertype"));

    auto* buttons = new QDialogButtonBox(this);
    m_print = buttons->addButton(QStringLiteral("Af&drukken"), QDialogButtonBox::AcceptRole);
    QPushButton* preview =
        buttons->addButton(QStringLiteral("Afdrukvoorbee&ld"), QDialogButtonBox::ActionRole);
    QPushButton* setup =
        buttons->addButton(QStringLiteral("Printer &instelling"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    m_print->setDefault(true);
    // OK closes the dialog only with at least one field chosen; otherwise the click does nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (hasFields())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Preview calls m_preview, when set, under the same field rule and leaves the dialog open.
    connect(preview, &QPushButton::clicked, this, [this] {
        if (m_preview && hasFields())
            m_preview();
    });
    connect(setup, &QPushButton::clicked, this, [this] {
        if (m_setup)
            m_setup();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // The change signals below are connected only after loading, so filling the controls does not
    // call settingsChanged.
    if (list)
        loadList();
    else
        loadForm();

    connect(m_chooser, &TSelecteerveld::changed, this, &TPrtLijst::settingsChanged);
    for (QRadioButton* b : {m_toPrinter, m_toPdf})
        connect(b, &QRadioButton::toggled, this, &TPrtLijst::applyRules);
    connect(m_pdfBrowse, &QPushButton::clicked, this, &TPrtLijst::choosePdf);
    for (const OptionBox& o : m_options)
        connect(o.box, &QCheckBox::toggled, this, [this] {
            applyRules();
            settingsChanged();
        });
    // Every spin box of the dialog, found as a child, counts as a change.
    for (QSpinBox* s : findChildren<QSpinBox*>())
        connect(s, &QSpinBox::valueChanged, this, &TPrtLijst::settingsChanged);
    for (QRadioButton* b : {m_portrait, m_landscape, m_selection, m_all, m_current})
        connect(b, &QRadioButton::toggled, this, &TPrtLijst::settingsChanged);
    connect(m_ownText, &QLineEdit::textChanged, this, &TPrtLijst::settingsChanged);
    // From here on the handlers made while building the pages react to toggles again.
    m_loading = false;
    // Sets the starting enabled states from the loaded values.
    applyRules();
}

QCheckBox* TPrtLijst::addOption(QGridLayout* grid, const QString& caption, quint32 bit,
                                bool inverted)
{
    // Boxes fill a two-column grid in the order added: item n goes to row n/2, column n%2, so the
    // sixth item lands on row 2, right column.
    auto* box = new QCheckBox(caption, grid->parentWidget());
    const int n = grid->count();
    grid->addWidget(box, n / 2, n % 2);
    // inverted means a ticked box stands for a cleared bit, as with "Arceren" for kNoShading.
    m_options.push_back({box, bit, inverted});
    // m_shownBits gathers every bit a control owns, so optionBits rebuilds those from the controls
    // and keeps the rest from m_baseOptions.
    m_shownBits |= bit;
    return box;
}

QCheckBox* TPrtLijst::option(quint32 bit) const
{
    // The first box with the bit wins; nullptr when no box has it, as for list-only bits in form
    // mode.
    for (const OptionBox& o : m_options)
        if (o.bit == bit)
            return o.box;
    return nullptr;
}

QWidget* TPrtLijst::buildLayoutPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    auto* themeRow = new QHBoxLayout;
    m_theme = new QComboBox(page);
    // The entry positions are the theme numbers: 0 and 5 are named in Theme, and themeChanged
    // treats 3 and 4 as the block themes.
    m_theme->addItems({QStringLiteral("Geen"), QStringLiteral("Kolommen"), QStringLiteral("Balken"),
                       QStringLiteral("Luxe lijst"), QStringLiteral("Blokken"),
                       QStringLiteral("Als weergavenlijst")});
    auto* themeLabel = new QLabel(QStringLiteral("Thema'&s :"), page);
    themeLabel->setBuddy(m_theme);
    themeRow->addWidget(themeLabel);
    themeRow->addWidget(m_theme, 1);
    layout->addLayout(themeRow);

    layout->addWidget(buildHeaderGroup(page));

    auto* look = new QGroupBox(QStringLiteral("Opmaak"), page);
    auto* grid = new QGridLayout(look);
    addOption(grid, QStringLiteral("Veldnamen op nieu&we pagina"), kTitlesEveryPage);
    addOption(grid, QStringLiteral("&Arceren"), kNoShading, true);
    addOption(grid, QStringLiteral("Arceer even kolom/regels"), kShadeEven);
    addOption(grid, QStringLiteral("Records scheiden met &horizontale lijn"), kHorizontal);
    addOption(grid, QStringLiteral("Velden scheiden met &verticale lijn"), kVertical);
    addOption(grid, QStringLiteral("&Kleuren van lijst"), kColours);
    addOption(grid, QStringLiteral("&Regelterugloop"), kNoWrap, true);
    addOption(grid, QStringLiteral("Veldbreedte als lijst"), kNoGridWidths, true);
    addOption(grid, QStringLiteral("Velden > 1 regel"), kNoMultiLine, true);
    addOption(grid, QStringLiteral("&Centreer Lijst horizontaal"), kCentre);
    addOption(grid, QStringLiteral("&Automatisch font grootte bepalen"), kAutoFont);
    addOption(grid, QStringLiteral("R&uimte tussen velden automatisch"), kAutoSpace);
    addOption(grid, QStringLiteral("&Velden verdelen over meerdere pagina's"), kColumnGroups);
    addOption(grid, QStringLiteral("Print totaal onder kolom"), kTotals);
    layout->addWidget(look);
    layout->addStretch();

    // activated fires only on a user's choice, not on setCurrentIndex in loadList, so loading does
    // not apply a theme's presets.
    connect(m_theme, &QComboBox::activated, this, &TPrtLijst::themeChanged);
    // Turning shading on while it stands at 0% sets 5%, so the shading shows; skipped during
    // loading and theme presets.
    connect(option(kNoShading), &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_loading && m_shading->value() < 1)
            m_shading->setValue(5);
    });
    // Spreading fields over pages turns off centring and resets the font to 10 points unless it is
    // already 7..14 points and not sized automatically; a 6-point font becomes 10.
    connect(option(kColumnGroups), &QCheckBox::toggled, this, [this](bool on) {
        if (!on || m_loading)
            return;
        option(kCentre)->setChecked(false);
        const bool keep =
            m_font.pointSize >= 7 && m_font.pointSize <= 14 && !option(kAutoFont)->isChecked();
        if (!keep) {
            PrintFont f = m_font;
            f.pointSize = 10;
            setFont(f);
        }
    });
    // Turning on list colours resets the font colour to the dialog's text colour.
    connect(option(kColours), &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_loading)
            m_fontColour = palette().color(QPalette::Text);
    });
    return page;
}

QGroupBox* TPrtLijst::buildHeaderGroup(QWidget* page)
{
    // What the page header shows, the same for lists and forms.
    auto* header = new QGroupBox(QStringLiteral("Extra informatie"), page);
    auto* headerGrid = new QGridLayout(header);
    addOption(headerGrid, QStringLiteral("&Datum"), kDate);
    addOption(headerGrid, QStringLiteral("&Tijd"), kTime);
    addOption(headerGrid, QStringLiteral("Pagina n&ummers"), 0x4);
    addOption(headerGrid, QStringLiteral("&Bestandsnaam"), 0x40);
    addOption(headerGrid, QStringLiteral("Pri&nt op alle pagina's"), 0x100);
    addOption(headerGrid, QStringLiteral("&Eigen tekst"), kOwnText);
    m_ownText = new QLineEdit(header);
    m_ownText->setMaxLength(124);
    m_ownText->setAccessibleName(QStringLiteral("Eigen tekst"));
    m_ownText->setObjectName(QStringLiteral("ownText"));
    // The text line spans both columns on a row below the header options.
    headerGrid->addWidget(m_ownText, headerGrid->rowCount(), 0, 1, 2);
    return header;
}

QWidget* TPrtLijst::buildFormPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(buildHeaderGroup(page));

    auto* look = new QGroupBox(QStringLiteral("Opmaak"), page);
    auto* grid = new QGridLayout(look);
    addOption(grid, QStringLiteral("Records op nieuwe pagina"), kFormRecordOnNewPage);
    addOption(grid, QStringLiteral("Leeg veld niet afdrukken"), 0x100000);
    addOption(grid, QStringLiteral("Arceer 1ste veldnaam"), kFormShadeFirstCaption);
    // On forms the kColours bit stands for using the conditional field formatting.
    addOption(grid, QStringLiteral("Gebruik Veld opmaak"), kColours)
        ->setToolTip(QStringLiteral("Gebruik de voorwaardelijke veld opmaak"));
    addOption(grid, QStringLiteral("Ruimte veldnaam en data AUTO"), kAutoSpace);
    m_style = new QComboBox(look);
    m_style->addItems(
        {QStringLiteral("Tabel"), QStringLiteral("Verticale Lijn"), QStringLiteral("Geen lijnen")});
    // The style combo owns both bits of kFormStyleMask, so optionBits rebuilds them from its
    // index.
    m_shownBits |= kFormStyleMask;
    auto* styleLabel = new QLabel(QStringLiteral("Stijl:"), look);
    styleLabel->setBuddy(m_style);
    const int row = grid->rowCount();
    grid->addWidget(styleLabel, row, 0);
    grid->addWidget(m_style, row, 1);
    layout->addWidget(look);
    layout->addStretch();
    connect(m_style, &QComboBox::activated, this, &TPrtLijst::settingsChanged);
    // A new page per record turns off shading of the first caption, except while loading.
    connect(option(kFormRecordOnNewPage), &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_loading)
            option(kFormShadeFirstCaption)->setChecked(false);
    });
    return page;
}

QWidget* TPrtLijst::buildPaperPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    auto* margins = new QGroupBox(QStringLiteral("Marges (mm)"), page);
    auto* marginGrid = new QGridLayout(margins);
    // Each call adds one row, label left and control right; the label is the control's buddy, so
    // its accelerator moves focus there.
    const auto labelled = [](QGridLayout* grid, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, grid->parentWidget());
        label->setBuddy(control);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
    };
    m_top = spin(margins, 0, 100);
    m_bottom = spin(margins, 0, 100);
    m_left = spin(margins, 0, 100);
    m_right = spin(margins, 0, 100);
    labelled(marginGrid, QStringLiteral("Bo&ven"), m_top);
    labelled(marginGrid, QStringLiteral("Onde&r"), m_bottom);
    labelled(marginGrid, QStringLiteral("Li&nks"), m_left);
    labelled(marginGrid, QStringLiteral("Re&chts"), m_right);
    layout->addWidget(margins);

    auto* orientation = new QGroupBox(QStringLiteral("Afdrukstand"), page);
    auto* orientationRow = new QHBoxLayout(orientation);
    m_portrait = new QRadioButton(QStringLiteral("&Staand"), orientation);
    m_landscape = new QRadioButton(QStringLiteral("Ligg&end"), orientation);
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    m_shownBits |= kLandscape;
    layout->addWidget(orientation);

    auto* spacing = new QGroupBox(QStringLiteral("Ruimte en lijnen"), page);
    auto* spacingGrid = new QGridLayout(spacing);
    m_rowSpace = spin(spacing, 0, 99);
    m_fieldSpace = spin(spacing, 0, 99);
    // Line width starts at 1, unlike the other spacing values which may be 0.
    m_lineWidth = spin(spacing, 1, 99);
    m_shading = spin(spacing, 0, 100);
    // The same spin box is labelled for lines in lists and for fields in forms.
    labelled(spacingGrid,
             m_context.listMode ? QStringLiteral("Ex&tra ruimte tussen regels")
                                : QStringLiteral("Ex&tra ruimte tussen velden"),
             m_rowSpace);
    labelled(spacingGrid, QStringLiteral("Rui&mte in pixels"), m_fieldSpace);
    labelled(spacingGrid, QStringLiteral("Lijndi&kte"), m_lineWidth);
    labelled(spacingGrid, QStringLiteral("Arcer&ing (%)"), m_shading);
    layout->addWidget(spacing);
    // Shading left at 0% turns the shading option off again; checked on editingFinished so typing
    // does not toggle it, and nothing happens in form mode, where that box does not exist.
    connect(m_shading, &QSpinBox::editingFinished, this, [this] {
        if (QCheckBox* shade = option(kNoShading); shade && m_shading->value() < 1)
            shade->setChecked(false);
    });

    auto* fontBox = new QGroupBox(QStringLiteral("Lettertype"), page);
    auto* fontRow = new QHBoxLayout(fontBox);
    m_fontSample = new QLabel(fontBox);
    m_fontSample->setFrameShape(QFrame::StyledPanel);
    m_fontSample->setMinimumHeight(36);
    auto* fontButton = new QPushButton(QStringLiteral("Letter&type..."), fontBox);
    fontRow->addWidget(m_fontSample, 1);
    fontRow->addWidget(fontButton);
    connect(fontButton, &QPushButton::clicked, this, &TPrtLijst::chooseFont);
    layout->addWidget(fontBox);
    layout->addStretch();
    return page;
}

template <typename Settings> void TPrtLijst::showCommon(const Settings& s)
{
    // What lists and forms share: shading, header text, margins, spacing and orientation.
    m_shading->setValue(s.shadingPercent);
    // Works for any settings type with these members; both list and form settings are passed.
    m_lineWidth->setValue(s.lineWidth);
    m_ownText->setText(s.ownText);
    m_top->setValue(s.topMm);
    m_bottom->setValue(s.bottomMm);
    m_left->setValue(s.leftMm);
    m_right->setValue(s.rightMm);
    m_rowSpace->setValue(s.lineSpace);
    m_fieldSpace->setValue(s.columnSpace);
    (s.options & kLandscape ? m_landscape : m_portrait)->setChecked(true);
}

void TPrtLijst::loadList()
{
    const ListPrintSettings s = ListPrintSettings::fromFile(m_file);
    // The stored options are kept whole, so bits without a control survive optionBits.
    m_baseOptions = s.options;
    // Clamped to the six theme entries.
    m_theme->setCurrentIndex(qBound(0, s.theme, 5));
    for (const OptionBox& o : m_options)
        o.box->setChecked(bool(s.options & o.bit) != o.inverted);
    showCommon(s);
    m_fontColour = s.fontColour;
    setFont(s.font);
    // A file that never stored its list fields prints the grid's columns.
    const bool stored = m_file.chosenPrint[0] > 0;
    // Without stored fields and without grid columns the stored s.fields are used after all.
    m_chooser->setChosen(stored || m_context.gridFields.empty() ? s.fields : m_context.gridFields);
    QCheckBox* totals = option(kTotals);
    // Overrides the loop: totals show ticked only when a totals row exists and the bit is set.
    totals->setChecked(m_context.totalsRow && (s.options & kTotals));
    // A stored profile name shows in the title until settingsChanged resets it.
    const QString profile = m_file.options.value(QStringLiteral("LPN"), 0);
    if (!profile.isEmpty())
        setWindowTitle(QStringLiteral("Lijst afdrukken [Profiel: %1]").arg(profile));
}

void TPrtLijst::loadForm()
{
    const FormPrintSettings s = FormPrintSettings::fromFile(m_file);
    m_baseOptions = s.options;
    for (const OptionBox& o : m_options)
        o.box->setChecked(bool(s.options & o.bit) != o.inverted);
    const quint32 style = s.options & kFormStyleMask;
    // Both style bits set (0x18) is "Tabel", only 0x10 is "Verticale Lijn", anything else "Geen
    // lijnen"; optionBits maps back the same way.
    m_style->setCurrentIndex(style == 0x18 ? 0 : style == 0x10 ? 1 : 2);
    showCommon(s);
    // Picture height and memo line limit have no control here; they are kept so formSettings
    // writes them back unchanged.
    m_pictureHeight = s.pictureHeightMm;
    m_memoLines = s.memoLineLimit;
    setFont(s.font);
    m_chooser->setChosen(s.fields);
}

void TPrtLijst::applyRules()
{
    const auto enable = [this](quint32 bit, bool on) {
        if (QCheckBox* box = option(bit))
            box->setEnabled(on);
    };
    // Time needs date, own text needs its option, and field spacing is set by hand only without
    // automatic spacing.
    enable(kTime, option(kDate)->isChecked());
    m_ownText->setEnabled(option(kOwnText)->isChecked());
    m_fieldSpace->setEnabled(!option(kAutoSpace)->isChecked());
    if (m_context.listMode) {
        // In lists, shading needs titles on every page and multi-line fields need the width
        // option; the plain themes allow list colours, the others allow shading even lines.
        enable(kNoShading, option(kTitlesEveryPage)->isChecked());
        enable(kNoMultiLine, option(kNoGridWidths)->isChecked());
        enable(kTotals, m_context.totalsRow);
        const int theme = m_theme->currentIndex();
        const bool plain = theme == ThemeNone || theme == ThemeAsGrid;
        enable(kColours, plain);
        enable(kShadeEven, !plain);
    }
    const bool pdf = m_toPdf->isChecked();
    m_pdfPath->setEnabled(pdf);
    m_pdfBrowse->setEnabled(pdf);
    // Print stays disabled until at least one field is chosen.
    m_print->setEnabled(hasFields());
}

void TPrtLijst::themeChanged(int theme)
{
    // m_loading makes the toggles below skip the handlers that react to a user's tick and
    // settingsChanged; both rules and change handling run once at the end.
    m_loading = true;
    // Every theme starts from line width 2; themes 3 and 4 then raise it to 5 with 8% shading,
    // other themes except 0 and 5 get 5%.
    m_lineWidth->setValue(2);
    // The grid-like theme copies the grid's look: colours, titles on every page, shading on at 5%,
    // grid widths, and totals when a totals row exists.
    if (theme == ThemeAsGrid) {
        option(kColours)->setChecked(true);
        option(kTitlesEveryPage)->setChecked(true);
        option(kNoShading)->setChecked(true);
        option(kNoGridWidths)->setChecked(true);
        option(kShadeEven)->setChecked(false);
        option(kNoMultiLine)->setChecked(false);
        option(kNoWrap)->setChecked(false);
        m_shading->setValue(5);
        option(kTotals)->setChecked(m_context.totalsRow);
    } else if (theme != ThemeNone) {
        option(kHorizontal)->setChecked(false);
        option(kVertical)->setChecked(false);
        option(kColours)->setChecked(false);
        const bool block = theme == 3 || theme == 4;
        m_shading->setValue(block ? 8 : 5);
        if (block)
            m_lineWidth->setValue(5);
    }
    m_loading = false;
    applyRules();
    settingsChanged();
}

void TPrtLijst::setFont(const PrintFont& font)
{
    m_font = font;
    m_fontSample->setFont(toQFont(font));
    // The sample shows family and size, such as "Sans 10", in the font itself.
    m_fontSample->setText(QStringLiteral("%1 %2").arg(font.family).arg(font.pointSize));
}

void TPrtLijst::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, toQFont(m_font), this);
    if (!ok)
        return;
    // Point size is at least 2; a font given in pixels reports -1 from QFont and becomes 2.
    setFont(PrintFont{chosen.family(), qMax(2, chosen.pointSize()),
                      quint8((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                             (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0))});
    // Picking a font by hand turns off automatic font sizing.
    if (QCheckBox* autoFont = option(kAutoFont))
        autoFont->setChecked(false);
    // Called directly because setFont emits no signal.
    settingsChanged();
}

void TPrtLijst::choosePdf()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Afdrukken naar PDF"), m_pdfPath->text(),
                                     QStringLiteral("PDF bestand (*.pdf)"));
    if (path.isEmpty())
        return;
    // ".pdf" is appended unless the name already ends with it in any case, so "lijst" becomes
    // "lijst.pdf" and "A.PDF" stays.
    m_pdfPath->setText(path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                           ? path
                           : path + QStringLiteral(".pdf"));
}

void TPrtLijst::settingsChanged()
{
    if (m_loading)
        return;
    // After any user change the profile name counts as dropped: the title loses it and store
    // deletes it.
    m_profileCleared = true;
    setWindowTitle(m_context.listMode ? QStringLiteral("Lijst afdrukken")
                                      : QStringLiteral("Formulier afdrukken"));
    applyRules();
}

quint32 TPrtLijst::optionBits() const
{
    // Starts from the loaded options with every shown bit cleared, then sets each bit whose box
    // differs from its inverted flag; with "Arceren" ticked, the inverted kNoShading bit stays
    // clear.
    quint32 bits = m_baseOptions & ~m_shownBits;
    for (const OptionBox& o : m_options)
        if (o.box->isChecked() != o.inverted)
            bits |= o.bit;
    if (m_landscape->isChecked())
        bits |= kLandscape;
    if (m_context.listMode) {
        // The selection scope has no check box; it is cleared and set from the selection radio
        // button alone.
        bits &= ~kSelectionScope;
        if (m_selection->isChecked())
            bits |= kSelectionScope;
    } else {
        const int style = m_style->currentIndex();
        // Inverse of loadForm's mapping; the mask bits were already cleared through m_shownBits.
        bits |= style == 0 ? 0x18 : style == 1 ? 0x10 : 0;
    }
    return bits;
}

template <typename Settings> void TPrtLijst::fillCommon(Settings& s) const
{
    // What lists and forms share: options, shading, header text, margins, spacing and font.
    s.options = optionBits();
    // Each common value is copied from its control, so a value loaded into a control goes back
    // unchanged when untouched.
    s.shadingPercent = m_shading->value();
    s.lineWidth = m_lineWidth->value();
    s.ownText = m_ownText->text();
    s.topMm = m_top->value();
    s.bottomMm = m_bottom->value();
    s.leftMm = m_left->value();
    s.rightMm = m_right->value();
    s.lineSpace = m_rowSpace->value();
    s.columnSpace = m_fieldSpace->value();
    s.font = m_font;
}

ListPrintSettings TPrtLijst::listSettings() const
{
    // Starts from the stored settings, so members without a control keep their stored values.
    ListPrintSettings s = ListPrintSettings::fromFile(m_file);
    fillCommon(s);
    s.fontColour = m_fontColour;
    // m_theme exists only in list mode; otherwise the theme is 0.
    s.theme = m_theme ? m_theme->currentIndex() : 0;
    s.fields = m_chooser->chosen();
    return s;
}

FormPrintSettings TPrtLijst::formSettings() const
{
    FormPrintSettings s = FormPrintSettings::fromFile(m_file);
    fillCommon(s);
    s.pictureHeightMm = m_pictureHeight;
    s.memoLineLimit = m_memoLines;
    s.fields = m_chooser->chosen();
    return s;
}

bool TPrtLijst::store(bool always)
{
    // A file that never stored print settings is not changed by just looking at them.
    if (!always && !m_profileCleared)
        return false;
    // Forms have no profile name, so their result is just whether storing changed the file.
    if (!m_context.listMode)
        return formSettings().store(m_file);
    bool changed = listSettings().store(m_file);
    // Deleting the profile name counts as a change even when the settings themselves were equal;
    // with always set but nothing changed by the user, the name stays.
    if (m_profileCleared && !m_file.options.value(QStringLiteral("LPN"), 0).isEmpty()) {
        m_file.options.DelData(QStringLiteral("LPN"), 0);
        changed = true;
    }
    return changed;
}

TPrtLijst::Scope TPrtLijst::scope() const
{
    if (m_selection->isChecked())
        return Scope::Selection;
    // Neither selection nor current record means all records.
    return m_current->isChecked() ? Scope::Current : Scope::All;
}

TPrtLijst::Output TPrtLijst::output() const
{
    return m_toPdf->isChecked() ? Output::Pdf : Output::Printer;
}

QString TPrtLijst::pdfPath() const
{
    // Surrounding spaces typed around the path are dropped.
    return m_pdfPath->text().trimmed();
}

void TPrtLijst::setOutput(Output output, const QString& pdfPath)
{
    (output == Output::Pdf ? m_toPdf : m_toPrinter)->setChecked(true);
    // An empty path keeps the one already shown.
    if (!pdfPath.isEmpty())
        m_pdfPath->setText(pdfPath);
}

bool TPrtLijst::hasFields() const
{
    // Used by OK, preview and applyRules alike, so all three follow the same rule.
    return !m_chooser->chosen().empty();
}
