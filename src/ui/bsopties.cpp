/*
 * Edits a copy of the file's edit-screen settings in a four-page dialog and writes them back only
 * when the dialog is accepted. The constructor reads editscreen::Settings once into m_settings,
 * and every widget handler changes that copy directly. The show* methods fill widgets from the
 * copy with m_filling set, so the toggled and changed signals they cause are ignored by the
 * handlers that write widgets back. The tab-page list stays unset until something edits it, and
 * apply() first commits a label edit still pending in the entry box, then stores the copy.
 */
#include "bsopties.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "recordgridmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using editlayout::BackgroundPicture;
using editscreen::FreeLabel;

namespace {

// Upper bound of the four picture position and size spin boxes; each starts at 0.
constexpr int kMaxPictureLength = 50000;
constexpr int kScreenTarget = -1; // the background target of a screen without tab pages

// Style bits of a font record and of a label: bold, italic, underline, strike-out.
constexpr quint8 kBold = 0x01;
constexpr quint8 kItalic = 0x02;
constexpr quint8 kUnderline = 0x04;
constexpr quint8 kStrikeOut = 0x08;

// Turns a stored colour name into a QColor, or an invalid QColor when storedColour yields no
// value, which callers read as "no own colour".
QColor shownColour(const QString& name)
{
    const std::optional<qint32> v = editscreen::storedColour(name);
    return v ? colourFromStored(*v) : QColor();
}

// Packs the chosen colour into the stored form and drops alpha, e.g. pure red (255,0,0) becomes
// 0x0000FF and pure blue becomes 0xFF0000.
QString nameOf(const QColor& colour)
{
    // Stored with red in the low byte.
    return editscreen::colourName(
        qint32(colour.red() | (colour.green() << 8) | (colour.blue() << 16)));
}

// Shows the named colour as the button's background; an invalid colour gives an empty style sheet,
// so the button gets its default look back.
void paintButton(QPushButton* button, const QString& name)
{
    const QColor c = shownColour(name);
    button->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1").arg(c.name())
                                      : QString());
}

} // namespace

// The make* pages must exist before the show* calls, because those fill widgets that the pages
// create. The button page sets its own check states and the tab page calls showTabs, so only the
// font, background, picture and label widgets are filled at the end.
TBSopties::TBSopties(AddressFile& file, MessageAsker* asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker), m_settings(editscreen::Settings::read(file)),
      m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TBSopties"));
    setWindowTitle(QStringLiteral("Bewerkscherm instellingen"));
    m_pages->addTab(makeScreenPage(), QStringLiteral("Bewerkscherm"));
    m_pages->addTab(makeLabelPage(), QStringLiteral("Extra tekstlabels"));
    m_pages->addTab(makeTabPage(), QStringLiteral("Tabbladen"));
    m_pages->addTab(makeButtonPage(), QStringLiteral("Bewerkscherm knoppen"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    // The Help button is added but disabled, so it never fires.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);
    // OK with exactly one page name keeps the dialog open. When there is no asker no message
    // appears, but OK is still refused. An unset page list or one with zero or two or more names
    // is accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // One page name is no set of pages.
        if (m_settings.pages && m_settings.pages->size() == 1) {
            if (m_asker)
                ShowMessageCode(*m_asker, int(MessageCode::TooFewTabNames));
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // Fills the widgets from m_settings now that all the pages are built.
    showFont();
    showBackground();
    showPicture();
    showLabels();
}

// Builds the font, read-only colour, background colour and background picture groups in a
// two-column grid; row 3 takes the spare height.
QWidget* TBSopties::makeScreenPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* fontBox = new QGroupBox(QStringLiteral(" Lettertype bewerkscherm "), page);
    auto* fontLayout = new QHBoxLayout(fontBox);
    m_fontName = new QLabel(fontBox);
    auto* fontButton = new QPushButton(QStringLiteral("Lettertype..."), fontBox);
    m_standardColour = new QCheckBox(QStringLiteral("Std Tekstkleur"), fontBox);
    m_standardColour->setToolTip(QStringLiteral("Standaard Windows tekstkleur gebruiken"));
    fontLayout->addWidget(m_fontName, 1);
    fontLayout->addWidget(fontButton);
    fontLayout->addWidget(m_standardColour);
    connect(fontButton, &QPushButton::clicked, this, [this] {
        const FontRecord& f = m_settings.font;
        // Starting font for the dialog: an empty record name uses the dialog's own family, and a
        // size of 5 or less starts at 8 pt, e.g. 4 becomes 8.
        QFont font(f.name().isEmpty() ? this->font().family() : f.name(),
                   f.pointSize() > 5 ? f.pointSize() : 8);
        font.setBold(f.style() & kBold);
        font.setItalic(f.style() & kItalic);
        font.setUnderline(f.style() & kUnderline);
        font.setStrikeOut(f.style() & kStrikeOut);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (!ok)
            return;
        // The family name is kept to at most 31 characters. The style byte is rebuilt from the
        // four font flags, so bits that are not one of these flags are dropped.
        m_settings.font.setName(chosen.family().left(31));
        m_settings.font.setPointSize(chosen.pointSize());
        m_settings.font.setStyle(
            quint8((chosen.bold() ? kBold : 0) | (chosen.italic() ? kItalic : 0) |
                   (chosen.underline() ? kUnderline : 0) | (chosen.strikeOut() ? kStrikeOut : 0)));
        showFont();
    });
    connect(m_standardColour, &QCheckBox::toggled, this, [this](bool on) {
        // showFont sets this box programmatically, so the guard stops that refill from writing
        // back into the options.
        if (!m_filling)
            m_settings.options = on ? quint8(m_settings.options | editscreen::StandardTextColour)
                                    : quint8(m_settings.options & ~editscreen::StandardTextColour);
    });
    grid->addWidget(fontBox, 0, 0, 1, 2);

    auto* textBox = new QGroupBox(QStringLiteral(" Tekstkleur "), page);
    auto* textLayout = new QHBoxLayout(textBox);
    m_ownReadOnly = new QCheckBox(QStringLiteral("Eigen kleur alleen lezen velden"), textBox);
    m_readOnlyColour = new QPushButton(QStringLiteral("Kleur..."), textBox);
    textLayout->addWidget(m_ownReadOnly, 1);
    textLayout->addWidget(m_readOnlyColour);
    // Ticking with no colour yet starts at mid grey 0x808080, and unticking clears the name; an
    // empty name means no own read-only colour. showFont then enables and paints the colour button
    // to match.
    connect(m_ownReadOnly, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        if (on && m_settings.readOnlyColour.isEmpty())
            m_settings.readOnlyColour = editscreen::colourName(0x808080);
        if (!on)
            m_settings.readOnlyColour.clear();
        showFont();
    });
    connect(m_readOnlyColour, &QPushButton::clicked, this, [this] {
        if (pickColour(m_settings.readOnlyColour))
            showFont();
    });
    grid->addWidget(textBox, 1, 0);

    m_backgroundBox = new QGroupBox(page);
    auto* backLayout = new QVBoxLayout(m_backgroundBox);
    m_backgroundTarget = new QComboBox(m_backgroundBox);
    m_backgroundTarget->setObjectName(QStringLiteral("backgroundTarget"));
    m_windowColour = new QRadioButton(QStringLiteral("Windows kleur"), m_backgroundBox);
    m_ownColour = new QRadioButton(QStringLiteral("Kleur instellen"), m_backgroundBox);
    m_backgroundColour = new QPushButton(QStringLiteral("Kleur..."), m_backgroundBox);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_windowColour);
    colourRow->addWidget(m_ownColour);
    colourRow->addWidget(m_backgroundColour);
    backLayout->addWidget(m_backgroundTarget);
    backLayout->addLayout(colourRow);
    // With no page backgrounds there is one hidden target, the whole screen. Otherwise each page
    // background gets an entry keyed by its tab, and the screen background then has no entry in
    // the combo.
    if (m_settings.pageBackgrounds.empty()) {
        m_backgroundTarget->addItem(QStringLiteral("Bewerkscherm"), kScreenTarget);
        m_backgroundTarget->hide();
    } else {
        for (const auto& [tab, colour] : m_settings.pageBackgrounds) {
            Q_UNUSED(colour);
            const QString caption =
                m_file.options.part(QStringLiteral("TBB"), tab, 0).section(u';', 0, 0);
            m_backgroundTarget->addItem(caption, tab);
        }
    }
    connect(m_backgroundTarget, &QComboBox::currentIndexChanged, this, &TBSopties::showBackground);
    // Only the first radio button is connected. The two are auto-exclusive siblings, so any switch
    // between them toggles this one too.
    connect(m_windowColour, &QRadioButton::toggled, this, &TBSopties::backgroundChanged);
    connect(m_backgroundColour, &QPushButton::clicked, this, [this] {
        // The combo's data says whether the picked colour belongs to the screen or to one page.
        const int target = m_backgroundTarget->currentData().toInt();
        QString& name = target == kScreenTarget ? m_settings.screenBackground
                                                : m_settings.pageBackgrounds[target];
        if (pickColour(name))
            showBackground();
    });
    grid->addWidget(m_backgroundBox, 1, 1);

    auto* pictureBox = new QGroupBox(QStringLiteral(" Achtergrondafbeelding"), page);
    auto* pictureLayout = new QFormLayout(pictureBox);
    m_pictureFile = new QLineEdit(pictureBox);
    m_pictureFile->setObjectName(QStringLiteral("pictureFile"));
    auto* browse = new QPushButton(QStringLiteral("..."), pictureBox);
    browse->setToolTip(QStringLiteral("Afbeelding kiezen"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pictureFile, 1);
    fileRow->addWidget(browse);
    pictureLayout->addRow(QStringLiteral("Bestand"), fileRow);
    m_pictureStyle = new QComboBox(pictureBox);
    m_pictureStyle->setObjectName(QStringLiteral("pictureStyle"));
    // The combo index is stored as the picture style and compared with BackgroundPicture::Manual,
    // so this order must match the style numbering.
    m_pictureStyle->addItems({QStringLiteral("Max afmeting (Center)"),
                              QStringLiteral("Max afmeting (Links)"),
                              QStringLiteral("Max afmeting (Rechts)"), QStringLiteral("Oprekken"),
                              QStringLiteral("Handmatig"), QStringLiteral("Originele afmeting")});
    pictureLayout->addRow(QStringLiteral("Afbeelding positie"), m_pictureStyle);
    m_top = new QSpinBox(pictureBox);
    m_left = new QSpinBox(pictureBox);
    m_width = new QSpinBox(pictureBox);
    m_height = new QSpinBox(pictureBox);
    auto* sizes = new QGridLayout;
    // Puts a caption over each spin box in columns 0 to 3; the ratio lock goes in column 4.
    const std::pair<const char*, QSpinBox*> boxes[] = {
        {"Top", m_top}, {"Links", m_left}, {"Breedte", m_width}, {"Hoogte", m_height}};
    int column = 0;
    for (const auto& [text, box] : boxes) {
        box->setRange(0, kMaxPictureLength);
        sizes->addWidget(new QLabel(QString::fromUtf8(text), pictureBox), 0, column);
        sizes->addWidget(box, 1, column++);
    }
    m_lockRatio = new QCheckBox(QStringLiteral("--X--"), pictureBox);
    m_lockRatio->setToolTip(QStringLiteral("Breedte en hoogte in verhouding"));
    sizes->addWidget(m_lockRatio, 1, column);
    pictureLayout->addRow(sizes);
    m_editOnly = new QCheckBox(QStringLiteral("Alleen bewerkscherm"), pictureBox);
    m_allPages = new QCheckBox(QStringLiteral("Alle Tabbladen"), pictureBox);
    auto* flagRow = new QHBoxLayout;
    flagRow->addWidget(m_editOnly);
    flagRow->addWidget(m_allPages);
    pictureLayout->addRow(flagRow);
    // pictureChanged also runs when the file dialog is cancelled, and then only re-reads the
    // unchanged fields.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Achtergrondafbeelding"), m_pictureFile->text(),
            QStringLiteral("Afbeeldingen (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.ico)"));
        if (!name.isEmpty())
            m_pictureFile->setText(name);
        pictureChanged();
    });
    // A typed path is taken only when editing finishes, on Enter or focus loss, not on each
    // keystroke.
    connect(m_pictureFile, &QLineEdit::editingFinished, this, &TBSopties::pictureChanged);
    connect(m_pictureStyle, &QComboBox::currentIndexChanged, this, &TBSopties::pictureChanged);
    // Size boxes go through sizeChanged so a locked ratio can move the other side first.
    for (QSpinBox* box : {m_top, m_left, m_width, m_height})
        connect(box, &QSpinBox::valueChanged, this, [this, box] { sizeChanged(box); });
    // Toggling the lock goes through pictureChanged, which takes the current width/height as the
    // ratio to keep.
    for (QCheckBox* box : {m_editOnly, m_allPages, m_lockRatio})
        connect(box, &QCheckBox::toggled, this, &TBSopties::pictureChanged);
    grid->addWidget(pictureBox, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// Builds the extra-label editor: the list of labels on the left, and fields for text, size, style,
// use and colour plus the add/new/remove buttons on the right.
QWidget* TBSopties::makeLabelPage()
{
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral(" Extra tekstlabel "), page);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);
    m_labelList = new QListWidget(box);
    m_labelText = new QLineEdit(box);
    m_labelText->setPlaceholderText(QStringLiteral("Tekst"));
    m_labelText->setMaxLength(250);
    m_labelSize = new QComboBox(box);
    m_labelSize->addItem(QStringLiteral("??"), 0);
    for (int size = 8; size <= 72; size += size < 12 ? 1 : size < 28 ? 2 : 4)
        m_labelSize->addItem(QString::number(size), size);
    m_labelStyle = new QComboBox(box);
    m_labelStyle->addItem(QStringLiteral("Standaard"), 0);
    // Each style entry carries a single bit, so a stored value that is not one of these data
    // values shows as the first entry.
    m_labelStyle->addItem(QStringLiteral("Vet"), kBold);
    m_labelStyle->addItem(QStringLiteral("Cursief"), kItalic);
    m_labelStyle->addItem(QStringLiteral("Onderstreept"), kUnderline);
    m_labelStyle->addItem(QStringLiteral("Doorhalen"), kStrikeOut);
    m_labelUse = new QComboBox(box);
    // The use is stored as the index: 0 "Beide", 1 "Bewerk", 2 "Selectie".
    m_labelUse->addItems(
        {QStringLiteral("Beide"), QStringLiteral("Bewerk"), QStringLiteral("Selectie")});
    m_labelColour = new QPushButton(QStringLiteral("Kleur..."), box);
    auto* add = new QPushButton(QStringLiteral("Label toevoegen"), box);
    auto* fresh = new QPushButton(QStringLiteral("Nieuw extra label"), box);
    auto* remove = new QPushButton(QStringLiteral("Verwijderen"), box);
    grid->addWidget(m_labelList, 0, 0, 6, 1);
    grid->addWidget(m_labelText, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Grootte"), box), 1, 1);
    grid->addWidget(m_labelSize, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Stijl"), box), 2, 1);
    grid->addWidget(m_labelStyle, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Gebruik"), box), 3, 1);
    grid->addWidget(m_labelUse, 3, 2);
    grid->addWidget(m_labelColour, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(fresh);
    buttons->addWidget(remove);
    grid->addLayout(buttons, 5, 1, 1, 2);
    connect(m_labelList, &QListWidget::currentRowChanged, this, &TBSopties::showLabel);
    connect(m_labelText, &QLineEdit::editingFinished, this, &TBSopties::labelChanged);
    for (QComboBox* combo : {m_labelSize, m_labelStyle, m_labelUse})
        connect(combo, &QComboBox::currentIndexChanged, this, &TBSopties::labelChanged);
    connect(m_labelColour, &QPushButton::clicked, this, [this] {
        // A colour is only picked when a label is selected, and it is written straight into that
        // label.
        if (FreeLabel* l = currentLabel(); l && pickColour(l->colour))
            showLabel();
    });
    connect(add, &QPushButton::clicked, this, &TBSopties::addLabel);
    // Clearing the selection runs showLabel with no label, which resets the fields. The next
    // "Label toevoegen" then starts from an empty text.
    connect(fresh, &QPushButton::clicked, this, [this] {
        m_labelList->setCurrentRow(-1);
        m_labelText->clear();
        m_labelText->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, &TBSopties::removeLabel);
    return page;
}

// Check states are set before the connections are made, so these handlers need no m_filling guard.
QWidget* TBSopties::makeButtonPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_gradient = new QCheckBox(QStringLiteral("Kleurverloop knoppenbalk"), page);
    m_gradient->setChecked(m_settings.options & editscreen::GradientToolBar);
    layout->addWidget(m_gradient);
    connect(m_gradient, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.options = on ? quint8(m_settings.options | editscreen::GradientToolBar)
                                : quint8(m_settings.options & ~editscreen::GradientToolBar);
    });
    // The options hold "hide" bits, so each box is the inverse: ticked means the bit is clear and
    // the button is shown.
    const std::pair<const char*, quint8> shown[] = {
        {"Koppel Records", editscreen::HideLinkRecords},
        {"Record selecteren", editscreen::HideSelectRecord},
        {"Internet/open bestand", editscreen::HideOpenLink},
        {"Lijst/Bewerkscherm Profiel", editscreen::HideProfiles},
        {"Velden plaatsen", editscreen::HidePlacement}};
    auto* group = new QGroupBox(QStringLiteral(" Knoppen op bewerkscherm "), page);
    auto* groupLayout = new QVBoxLayout(group);
    for (const auto& [text, bit] : shown) {
        auto* box = new QCheckBox(QString::fromUtf8(text), group);
        box->setChecked(!(m_settings.options & bit));
        // The init-capture copies the bit, because a structured binding cannot be captured
        // directly before C++20.
        connect(box, &QCheckBox::toggled, this, [this, bit = bit](bool on) {
            m_settings.options =
                on ? quint8(m_settings.options & ~bit) : quint8(m_settings.options | bit);
        });
        groupLayout->addWidget(box);
        m_buttons << box;
    }
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// Builds the page-name editor: the list, a name and use field, and add, remove and reorder
// buttons, all working on editedPages().
QWidget* TBSopties::makeTabPage()
{
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral(" Bewerkscherm tabbladen "), page);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);
    m_tabList = new QListWidget(box);
    m_tabName = new QLineEdit(box);
    m_tabName->setPlaceholderText(QStringLiteral("Naam tabblad"));
    m_tabName->setMaxLength(80);
    m_tabUse = new QComboBox(box);
    m_tabUse->addItems({QStringLiteral("Normaal"), QStringLiteral("Verbergen"),
                        QStringLiteral("Bewerkscherm"), QStringLiteral("Zoek/Selectie")});
    auto* add = new QPushButton(QStringLiteral("Item Toevoegen"), box);
    auto* remove = new QPushButton(QStringLiteral("Item Verwijderen"), box);
    auto* up = new QPushButton(QStringLiteral("Omhoog"), box);
    auto* down = new QPushButton(QStringLiteral("Omlaag"), box);
    grid->addWidget(m_tabList, 0, 0, 6, 1);
    grid->addWidget(m_tabName, 0, 1);
    grid->addWidget(m_tabUse, 1, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(up, 4, 1);
    grid->addWidget(down, 5, 1);
    // Signals of the use combo are blocked so selecting a row does not write its shown value back.
    // The stored visibility is clamped to the four entries, e.g. 7 shows as 3 ("Zoek/Selectie").
    connect(m_tabList, &QListWidget::currentRowChanged, this, [this](int row) {
        const std::vector<editscreen::TabPage>& pages = editedPages();
        if (row < 0 || row >= int(pages.size()))
            return;
        const QSignalBlocker block(m_tabUse);
        m_tabName->setText(pages[size_t(row)].caption);
        m_tabUse->setCurrentIndex(qBound(0, pages[size_t(row)].visibility, 3));
    });
    connect(m_tabName, &QLineEdit::editingFinished, this, [this] {
        const int row = m_tabList->currentRow();
        const QString name = m_tabName->text().trimmed();
        // A rename is taken only when the trimmed name is non-empty and differs from the caption;
        // an emptied box leaves the caption as it was.
        if (row >= 0 && !name.isEmpty() && name != editedPages()[size_t(row)].caption) {
            editedPages()[size_t(row)].caption = name;
            showTabs();
        }
    });
    // Any use change loads the page list into m_settings if it was not loaded yet.
    connect(m_tabUse, &QComboBox::currentIndexChanged, this, [this](int use) {
        const int row = m_tabList->currentRow();
        if (row >= 0 && row < int(editedPages().size()))
            editedPages()[size_t(row)].visibility = use;
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const QString name = m_tabName->text().trimmed();
        std::vector<editscreen::TabPage>& pages = editedPages();
        // Beeps and adds nothing when the name is empty or kMaxPages pages already exist. The new
        // page takes the current use and becomes the selected row.
        if (name.isEmpty() || int(pages.size()) >= editscreen::TabPage::kMaxPages) {
            QApplication::beep();
            return;
        }
        editscreen::TabPage page;
        page.caption = name;
        page.visibility = m_tabUse->currentIndex();
        pages.push_back(page);
        showTabs();
        m_tabList->setCurrentRow(int(pages.size()) - 1);
    });
    // Removes the page without a question; showTabs keeps the same row, clamped to the shorter
    // list.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_tabList->currentRow();
        std::vector<editscreen::TabPage>& pages = editedPages();
        if (row < 0 || row >= int(pages.size()))
            return;
        pages.erase(pages.begin() + row);
        showTabs();
    });
    // Swaps the selected page with its neighbour, and the selection moves with it; a move past
    // either end does nothing.
    const auto move = [this](int step) {
        const int row = m_tabList->currentRow();
        std::vector<editscreen::TabPage>& pages = editedPages();
        const int to = row + step;
        if (row < 0 || to < 0 || to >= int(pages.size()))
            return;
        std::swap(pages[size_t(row)], pages[size_t(to)]);
        showTabs();
        m_tabList->setCurrentRow(to);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(down, &QPushButton::clicked, this, [move] { move(1); });
    showTabs();
    return page;
}

// Reads the pages from the file the first time they are edited. From then on all edits work on
// m_settings.pages, so an unset list means the pages were never touched.
std::vector<editscreen::TabPage>& TBSopties::editedPages()
{
    if (!m_settings.pages)
        m_settings.pages = editscreen::TabPage::readAll(m_file);
    return *m_settings.pages;
}

// Shows the edited list when there is one, or else a fresh read from the file without setting
// m_settings.pages. Signals are blocked so the rebuild does not run the row handler, and the old
// row is kept but clamped, e.g. row 3 of a list now 3 long becomes 2, and an empty list gives -1.
void TBSopties::showTabs()
{
    const std::vector<editscreen::TabPage> pages =
        m_settings.pages ? *m_settings.pages : editscreen::TabPage::readAll(m_file);
    const QSignalBlocker block(m_tabList);
    const int row = m_tabList->currentRow();
    m_tabList->clear();
    for (const editscreen::TabPage& p : pages)
        m_tabList->addItem(p.caption);
    m_tabList->setCurrentRow(std::min(row, m_tabList->count() - 1));
}

// apply runs only on Accepted, because && stops before it on cancel.
bool TBSopties::Open()
{
    return exec() == QDialog::Accepted && apply();
}

bool TBSopties::apply()
{
    // A label text still in the entry box may not have had editingFinished yet, so it is committed
    // before storing.
    labelChanged();
    return m_settings.store(m_file);
}

// m_filling keeps the setChecked calls below from firing the standard-colour and read-only
// handlers.
void TBSopties::showFont()
{
    m_filling = true;
    const FontRecord& f = m_settings.font;
    m_fontName->setText(f.name().isEmpty()
                            ? QStringLiteral("Standaard")
                            : QStringLiteral("%1, %2 pt").arg(f.name()).arg(f.pointSize()));
    m_standardColour->setChecked(m_settings.options & editscreen::StandardTextColour);
    m_ownReadOnly->setChecked(!m_settings.readOnlyColour.isEmpty());
    m_readOnlyColour->setEnabled(!m_settings.readOnlyColour.isEmpty());
    paintButton(m_readOnlyColour, m_settings.readOnlyColour);
    m_filling = false;
}

// Shows the colour of the selected target: an empty name means the window colour, with the colour
// button disabled. The box title names the screen or the page caption.
void TBSopties::showBackground()
{
    m_filling = true;
    const int target = m_backgroundTarget->currentData().toInt();
    const QString name =
        target == kScreenTarget ? m_settings.screenBackground : m_settings.pageBackgrounds[target];
    m_backgroundBox->setTitle(target == kScreenTarget ? QStringLiteral(" Bewerkscherm achtergrond ")
                                                      : QStringLiteral(" Tabblad \"") +
                                                            m_backgroundTarget->currentText() +
                                                            QStringLiteral("\" achtergrond "));
    m_windowColour->setChecked(name.isEmpty());
    m_ownColour->setChecked(!name.isEmpty());
    m_backgroundColour->setEnabled(!name.isEmpty());
    paintButton(m_backgroundColour, name);
    m_filling = false;
}

// Choosing the window colour clears the name. Choosing an own colour with no name yet starts at
// white 0xFFFFFF, and showBackground then repaints.
void TBSopties::backgroundChanged()
{
    if (m_filling)
        return;
    const int target = m_backgroundTarget->currentData().toInt();
    QString& name =
        target == kScreenTarget ? m_settings.screenBackground : m_settings.pageBackgrounds[target];
    if (m_windowColour->isChecked())
        name.clear();
    else if (name.isEmpty())
        name = editscreen::colourName(0xFFFFFF);
    showBackground();
}

// A negative style shows as the first entry. The size fields and lock are usable only in Manual
// style. "Alle Tabbladen" is the inverse of kFirstPageOnly and is usable only when page
// backgrounds exist.
void TBSopties::showPicture()
{
    m_filling = true;
    const BackgroundPicture& p = m_settings.picture;
    m_pictureFile->setText(p.fileName);
    m_pictureStyle->setCurrentIndex(p.style < 0 ? 0 : p.style);
    m_top->setValue(p.top);
    m_left->setValue(p.left);
    m_width->setValue(p.width);
    m_height->setValue(p.height);
    const bool manual = p.style == BackgroundPicture::Manual;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_top, m_left, m_width, m_height, m_lockRatio})
        w->setEnabled(manual);
    m_editOnly->setChecked(p.options & BackgroundPicture::kEditScreenOnly);
    m_allPages->setChecked(!(p.options & BackgroundPicture::kFirstPageOnly));
    m_allPages->setEnabled(!m_settings.pageBackgrounds.empty());
    m_filling = false;
}

// Re-reads every picture widget into the settings; an empty file name sets the style to None
// whatever the combo shows.
void TBSopties::pictureChanged()
{
    if (m_filling)
        return;
    BackgroundPicture& p = m_settings.picture;
    p.fileName = m_pictureFile->text().trimmed();
    p.style = p.fileName.isEmpty() ? BackgroundPicture::None : m_pictureStyle->currentIndex();
    p.top = m_top->value();
    p.left = m_left->value();
    p.width = m_width->value();
    p.height = m_height->value();
    p.options = (m_editOnly->isChecked() ? BackgroundPicture::kEditScreenOnly : 0) |
                (m_allPages->isChecked() ? 0 : BackgroundPicture::kFirstPageOnly);
    // The lock ratio comes from the current sizes, e.g. 400 by 300 gives 1.333. An unticked lock
    // or a height of 0 gives 0, which turns the lock off in sizeChanged.
    m_ratio = m_lockRatio->isChecked() && p.height > 0 ? double(p.width) / p.height : 0;
    showPicture();
}

// With a ratio of 4/3, a width of 401 sets the height to round(300.75) = 301. m_filling stops that
// setValue from re-entering here.
void TBSopties::sizeChanged(QSpinBox* box)
{
    if (m_filling)
        return;
    // "--X--": the other side follows in the ratio the two had when it was ticked.
    if (m_ratio > 0 && (box == m_width || box == m_height)) {
        m_filling = true;
        if (box == m_width)
            m_height->setValue(qRound(m_width->value() / m_ratio));
        else
            m_width->setValue(qRound(m_height->value() * m_ratio));
        m_filling = false;
    }
    // pictureChanged would recompute the ratio from the rounded sizes (401/301 is not 4/3), so the
    // saved ratio is put back to avoid drift.
    const double ratio = m_ratio;
    pictureChanged();
    m_ratio = ratio;
}

// Each row reads "number: text" and rows follow m_settings.labels one to one; the old row is kept,
// clamped to the new count.
void TBSopties::showLabels()
{
    const int row = m_labelList->currentRow();
    m_labelList->clear();
    for (const FreeLabel& l : m_settings.labels)
        m_labelList->addItem(QStringLiteral("%1: %2").arg(l.number).arg(l.text));
    m_labelList->setCurrentRow(std::min(row, m_labelList->count() - 1));
}

// Returns the label at the list's current row, or null when no row is selected.
FreeLabel* TBSopties::currentLabel()
{
    const int row = m_labelList->currentRow();
    return row >= 0 && row < int(m_settings.labels.size()) ? &m_settings.labels[size_t(row)]
                                                           : nullptr;
}

// A size or style with no matching entry shows the first entry. With no label the text is emptied
// and the colour button is disabled.
void TBSopties::showLabel()
{
    m_filling = true;
    const FreeLabel* l = currentLabel();
    m_labelText->setText(l ? l->text : QString());
    m_labelSize->setCurrentIndex(std::max(0, m_labelSize->findData(l ? l->size : 0)));
    m_labelStyle->setCurrentIndex(std::max(0, m_labelStyle->findData(l ? l->style : 0)));
    m_labelUse->setCurrentIndex(l ? l->use : 0);
    paintButton(m_labelColour, l ? l->colour : QString());
    m_labelColour->setEnabled(l);
    m_filling = false;
}

// Size, style and use are written on every call; the text only when it is non-empty and changed.
// The list is rebuilt with signals blocked so showLabel does not refill the fields mid-edit.
void TBSopties::labelChanged()
{
    FreeLabel* l = currentLabel();
    if (m_filling || !l)
        return;
    const QString text = m_labelText->text().trimmed();
    l->size = m_labelSize->currentData().toInt();
    l->style = m_labelStyle->currentData().toInt();
    l->use = m_labelUse->currentIndex();
    // An emptied text keeps the label; "Verwijderen" removes it.
    if (!text.isEmpty() && text != l->text) {
        l->text = text;
        const QSignalBlocker block(m_labelList);
        showLabels();
    }
}

// FreeLabel::make builds the label from the file and the existing labels, and a failure beeps. The
// labels are kept sorted by number, so the new one is found again by its number and selected.
bool TBSopties::addLabel()
{
    const QString text = m_labelText->text().trimmed();
    if (text.isEmpty())
        return false;
    const std::optional<FreeLabel> made = FreeLabel::make(m_file, text, m_settings.labels);
    if (!made) {
        QApplication::beep();
        return false;
    }
    FreeLabel label = *made;
    label.size = m_labelSize->currentData().toInt();
    label.style = m_labelStyle->currentData().toInt();
    label.use = m_labelUse->currentIndex();
    m_settings.labels.push_back(label);
    std::sort(m_settings.labels.begin(), m_settings.labels.end(),
              [](const FreeLabel& a, const FreeLabel& b) { return a.number < b.number; });
    showLabels();
    for (int i = 0; i < int(m_settings.labels.size()); ++i)
        if (m_settings.labels[size_t(i)].number == label.number)
            m_labelList->setCurrentRow(i);
    return true;
}

// Without an asker the label is deleted without a question. showLabel then refreshes the fields
// for whichever row is selected after the removal.
bool TBSopties::removeLabel()
{
    const int row = m_labelList->currentRow();
    if (row < 0 || row >= int(m_settings.labels.size()))
        return false;
    using namespace messageoption;
    const MessageRequest question =
        makeMessageRequest(QStringLiteral("Tekstlabel verwijderen"),
                           QStringLiteral("Dit tekstlabel verwijderen?"), kYesNo | kQuestion);
    if (m_asker && m_asker->ask(question).result != MessageResult::Yes)
        return false;
    m_settings.labels.erase(m_settings.labels.begin() + row);
    showLabels();
    showLabel();
    return true;
}

// The dialog starts at the current colour. Cancelling gives an invalid colour, so the result is
// false and the name is left unchanged.
bool TBSopties::pickColour(QString& name)
{
    const QColor chosen = QColorDialog::getColor(shownColour(name), this);
    if (!chosen.isValid())
        return false;
    name = nameOf(chosen);
    return true;
}
