/*
 * Edits the settings of one barcode field: which other fields feed it, how each source is copied,
 * when sources are copied, and how the code is drawn, either as a barcode in a chosen font or as a
 * QR code. load() reads the stored settings into the widgets, with m_loading set so the toggles it
 * causes are not written back or drawn. Per-source option bits are kept in m_sourceOptions by
 * source field number. They are shown for the current row of the chosen-sources list and written
 * back by sourceOptionChanged(). store() builds a TKixBarCode and QR settings from the widgets and
 * saves them, both on Ok and before the Update callback.
 */
#include "kixcode.h"

#include "barcodecells.h"
#include "selecteerveld.h"

#include "core/addressfile.h"
#include "print/qrcode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPostcodeType = 37;
constexpr int kBarcodeType = 38;
// The fixed samples shown in the barcode font and encoded for the QR preview; they do not come
// from any record.
const char* const kSampleCode = "1234AB56";
const char* const kSampleAddress = "https://www.lumidex.nl";
// The largest sample the QR page has room for, in screen pixels.
constexpr int kSampleRoom = 200;

} // namespace

TKixcode::TKixcode(AddressFile& file, int startField, bool locked, QWidget* parent)
    : QDialog(parent), m_file(file), m_field(new QComboBox(this)),
      m_sources(new TSelecteerveld(QStringLiteral("Br&onvelden"), this))
{
    setWindowTitle(QStringLiteral("Streepjescode instellingen"));
    auto* layout = new QVBoxLayout(this);

    auto* fieldRow = new QHBoxLayout;
    auto* fieldLabel = new QLabel(QStringLiteral("Streepjesc&ode veld:"), this);
    fieldLabel->setBuddy(m_field);
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(m_field, 1);
    layout->addLayout(fieldRow);
    // Only fields of kBarcodeType are offered, each with its field number as item data.
    for (int f = 1; f <= m_file.fieldCount(); ++f)
        if (m_file.fields.at(f).type() == kBarcodeType)
            m_field->addItem(m_file.plainFieldName(f), f);
    // When locked, the field stays fixed to startField (or the first barcode field), and only its
    // settings can be changed.
    m_field->setEnabled(!locked);

    m_sources->setMaximum(FieldTable::kBarcodeMaxSources);
    layout->addWidget(m_sources);

    m_optionsBox = new QGroupBox(QStringLiteral("Opties : "), this);
    auto* options = new QGridLayout(m_optionsBox);
    options->addWidget(new QLabel(QStringLiteral("Kopieer:"), m_optionsBox), 0, 0);
    m_whole = new QRadioButton(QStringLiteral("&Gehele veld"), m_optionsBox);
    m_lastWord = new QRadioButton(QStringLiteral("Laatste &woord"), m_optionsBox);
    options->addWidget(m_whole, 0, 1);
    options->addWidget(m_lastWord, 0, 2);
    m_dashToX = new QCheckBox(QStringLiteral("&Spatie, streepje wordt X"), m_optionsBox);
    m_placeX = new QCheckBox(QStringLiteral("&Plaats X voor veld"), m_optionsBox);
    m_placeSpace = new QCheckBox(QStringLiteral("Plaats Spatie voor veld"), m_optionsBox);
    options->addWidget(m_dashToX, 1, 0, 1, 3);
    options->addWidget(m_placeX, 2, 0, 1, 3);
    options->addWidget(m_placeSpace, 3, 0, 1, 3);
    layout->addWidget(m_optionsBox);

    auto* copyBox = new QGroupBox(QStringLiteral("Kopieer bronvelden"), this);
    auto* copyLayout = new QGridLayout(copyBox);
    m_copy = new QButtonGroup(this);
    // The button ids 0 to 2 are the copy mode stored in the low part of the options; load() clamps
    // the stored mode to this range.
    const char* const modes[] = {"&Nooit", "Altij&d", "Al&s veld leeg is"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(modes[i]), copyBox);
        m_copy->addButton(b, i);
        copyLayout->addWidget(b, 0, i);
    }
    m_leadOn = new QCheckBox(QStringLiteral("&Begin/eind karakter:"), copyBox);
    m_lead = new QLineEdit(copyBox);
    // A single character begins and ends the copied code; its checkbox enables the box.
    m_lead->setMaxLength(1);
    m_lead->setMaximumWidth(40);
    m_lead->setAccessibleName(QStringLiteral("Begin/eind karakter"));
    m_complete = new QCheckBox(QStringLiteral("Kopieer als veld volledig"), copyBox);
    copyLayout->addWidget(m_leadOn, 1, 0);
    copyLayout->addWidget(m_lead, 1, 1);
    copyLayout->addWidget(m_complete, 2, 0, 1, 3);
    layout->addWidget(copyBox);

    auto* kindRow = new QHBoxLayout;
    m_barcode = new QRadioButton(QStringLiteral("Barcode"), this);
    m_barcode->setToolTip(QStringLiteral("Kix / Barcode"));
    m_qr = new QRadioButton(QStringLiteral("QR-code"), this);
    kindRow->addWidget(m_barcode);
    kindRow->addWidget(m_qr);
    kindRow->addStretch();
    layout->addLayout(kindRow);

    m_pages = new QStackedWidget(this);
    auto* barcodePage = new QWidget(m_pages);
    auto* barcodeLayout = new QGridLayout(barcodePage);
    m_textSample = new QLabel(QString::fromUtf8(kSampleCode), barcodePage);
    m_textSample->setFrameShape(QFrame::StyledPanel);
    m_textSample->setAutoFillBackground(true);
    m_textSample->setMinimumHeight(40);
    auto* fontButton = new QPushButton(QStringLiteral("&Lettertype"), barcodePage);
    barcodeLayout->addWidget(new QLabel(QStringLiteral("Barcode Lettertype"), barcodePage), 0, 0);
    barcodeLayout->addWidget(m_textSample, 1, 0, 1, 2);
    barcodeLayout->addWidget(fontButton, 1, 2);
    barcodeLayout->addWidget(
        new QLabel(QStringLiteral("Gebruik lettertype voor afdruk:"), barcodePage), 2, 0, 1, 3);
    m_labels = new QCheckBox(QStringLiteral("Etiketten"), barcodePage);
    m_list = new QCheckBox(QStringLiteral("Lijst"), barcodePage);
    m_whiteSpace = new QDoubleSpinBox(barcodePage);
    m_whiteSpace->setRange(0, 10);
    m_whiteSpace->setSingleStep(0.5);
    m_whiteSpace->setDecimals(1);
    m_whiteSpace->setSuffix(QStringLiteral(" mm"));
    auto* whiteLabel = new QLabel(QStringLiteral("Witruimte"), barcodePage);
    whiteLabel->setBuddy(m_whiteSpace);
    barcodeLayout->addWidget(m_labels, 3, 0);
    barcodeLayout->addWidget(m_list, 3, 1);
    barcodeLayout->addWidget(whiteLabel, 4, 0);
    barcodeLayout->addWidget(m_whiteSpace, 4, 1);
    m_pages->addWidget(barcodePage);

    auto* qrPage = new QWidget(m_pages);
    auto* qrLayout = new QGridLayout(qrPage);
    m_qrPicture = new QLabel(qrPage);
    m_qrPicture->setMinimumSize(kSampleRoom, kSampleRoom);
    m_qrPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_quiet = new QSpinBox(qrPage);
    m_quiet->setRange(0, 20);
    m_size = new QSpinBox(qrPage);
    m_size->setRange(5, 200);
    m_encoding = new QComboBox(qrPage);
    // The combo index is the QrEncoding value and is stored unchanged as QrSettings::encoding.
    for (int e = 0; e <= 5; ++e)
        m_encoding->addItem(qrEncodingName(QrEncoding(e)));
    // Puts a label and its control in columns 1 and 2 of row r, with the label as the control's
    // buddy. Column 0 holds the sample picture.
    const auto row = [qrPage, qrLayout](const QString& caption, QWidget* control, int r) {
        auto* label = new QLabel(caption, qrPage);
        label->setBuddy(control);
        qrLayout->addWidget(label, r, 1);
        qrLayout->addWidget(control, r, 2);
    };
    qrLayout->addWidget(m_qrPicture, 0, 0, 4, 1);
    row(QStringLiteral("Witruimte"), m_quiet, 0);
    row(QStringLiteral("B x H (mm)"), m_size, 1);
    row(QStringLiteral("Codering"), m_encoding, 2);
    qrLayout->setRowStretch(3, 1);
    m_pages->addWidget(qrPage);
    layout->addWidget(m_pages);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* update =
        buttons->addButton(QStringLiteral("&Update..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    // Ok saves before closing; Cancel saves nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Saves the current field first, so the m_update callback, if one is set, works from the
    // settings just shown. It does nothing without a barcode field.
    connect(update, &QPushButton::clicked, this, [this] {
        if (field() == 0)
            return;
        store();
        if (m_update)
            m_update(field());
    });

    // Fires only on the user's choice, and reloads from the file, so unsaved changes to the
    // previously shown field are dropped.
    connect(m_field, &QComboBox::activated, this, [this] { load(field()); });
    connect(m_sources->chosenList(), &QListWidget::currentRowChanged, this,
            &TKixcode::showSourceOptions);
    connect(m_sources, &TSelecteerveld::changed, this, &TKixcode::showSourceOptions);
    // Every change of a per-source option is written into m_sourceOptions for the source currently
    // shown.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             m_whole, m_lastWord, m_dashToX, m_placeX, m_placeSpace})
        connect(b, &QAbstractButton::toggled, this, &TKixcode::sourceOptionChanged);
    connect(m_leadOn, &QCheckBox::toggled, m_lead, &QWidget::setEnabled);
    connect(m_list, &QCheckBox::toggled, m_whiteSpace, &QWidget::setEnabled);
    connect(m_barcode, &QRadioButton::toggled, this, &TKixcode::kindChanged);
    connect(fontButton, &QPushButton::clicked, this, &TKixcode::chooseFont);
    connect(m_quiet, &QSpinBox::valueChanged, this, &TKixcode::drawSample);
    connect(m_size, &QSpinBox::valueChanged, this, &TKixcode::drawSample);
    connect(m_encoding, &QComboBox::currentIndexChanged, this, &TKixcode::drawSample);

    // Without any barcode field, the dialog shows only a placeholder and disables all controls
    // except Cancel.
    if (m_field->count() == 0) {
        m_field->setPlaceholderText(QStringLiteral("Geen velden van het type \"Streepjescode\""));
        for (QWidget* w : std::initializer_list<QWidget*>{m_sources, copyBox, m_barcode, m_qr,
                                                          m_pages, ok, update})
            w->setEnabled(false);
    }
    // On an empty combo, the index stays -1, so field() returns 0 and load(0) shows default
    // settings.
    const int index = m_field->findData(startField);
    m_field->setCurrentIndex(index >= 0 ? index : 0);
    load(this->field());
}

int TKixcode::field() const
{
    // Returns 0 when no field is chosen; callers use 0 as "nothing to load or store".
    return m_field->currentIndex() >= 0 ? m_field->currentData().toInt() : 0;
}

// The barcode field itself is left out of the offered sources. A field without stored settings, or
// field 0, loads a default TKixBarCode.
void TKixcode::load(int field)
{
    m_loading = true;
    std::vector<std::pair<int, QString>> offered;
    for (int f = 1; f <= m_file.fieldCount(); ++f)
        if (f != field)
            offered.emplace_back(f, m_file.plainFieldName(f));
    m_sources->setFields(std::move(offered));
    const TKixBarCode kix =
        field > 0 ? barcodeSettings(m_file, field).value_or(TKixBarCode()) : TKixBarCode();
    std::vector<int> chosen;
    m_sourceOptions.clear();
    // Options are keyed by source field number, not by position, so they follow a source when the
    // chosen order changes.
    for (int i = 0; i < kix.aantal(); ++i) {
        chosen.push_back(kix.sourceField(i));
        m_sourceOptions[kix.sourceField(i)] = kix.sourceOptions(i);
    }
    m_sources->setChosen(chosen);
    m_copy->button(qBound(0, int(kix.copyMode()), 2))->setChecked(true);
    m_leadOn->setChecked(kix.Opties() & TKixBarCode::kLeadCharOn);
    // "*" is offered when no lead character is stored.
    m_lead->setText(kix.LeadChar().isNull() ? QStringLiteral("*") : QString(kix.LeadChar()));
    m_lead->setEnabled(m_leadOn->isChecked());
    m_complete->setChecked(kix.Opties() & TKixBarCode::kCompleteOnly);
    // The stored flags say where the font is not used, so both checkboxes show their inverse.
    m_labels->setChecked(!(kix.Opties() & TKixBarCode::kNoFontOnLabels));
    m_list->setChecked(!(kix.Opties() & TKixBarCode::kNoFontInLists));
    m_font = kix.letter();
    m_textSample->setFont(barcodecells::barcodeFont(m_font));
    // The white space is stored in tenths of a millimetre; a field without barcode settings starts
    // at 20, shown as 2.0 mm.
    const int tenths =
        field > 0 && barcodeSettings(m_file, field) ? kixWhiteSpace(m_file, field) : 20;
    m_whiteSpace->setValue(tenths / 10.0);
    m_whiteSpace->setEnabled(m_list->isChecked());
    const QrSettings q = field > 0 ? qrSettings(m_file, field) : QrSettings();
    m_quiet->setValue(q.quietZone);
    m_size->setValue(q.sizeMm);
    m_encoding->setCurrentIndex(q.encoding);
    const bool qr = field > 0 && isQrField(m_file, field);
    (qr ? m_qr : m_barcode)->setChecked(true);
    // The flag is cleared before kindChanged(), so the page switch and the sample are drawn once,
    // with all values in place.
    m_loading = false;
    kindChanged();
    showSourceOptions();
}

// Sources with no stored options, and source 0, read as 0.
int TKixcode::sourceOptions(int field) const
{
    const auto it = m_sourceOptions.find(field);
    return it == m_sourceOptions.end() ? 0 : it->second;
}

void TKixcode::showSourceOptions()
{
    const std::vector<int> chosen = m_sources->chosen();
    const int row = m_sources->chosenList()->currentRow();
    // m_shownSource is 0 when no chosen row is current; the options box is then disabled and its
    // title shows no field name.
    m_shownSource = row >= 0 && row < int(chosen.size()) ? chosen[size_t(row)] : 0;
    m_optionsBox->setEnabled(m_shownSource > 0);
    m_optionsBox->setTitle(QStringLiteral("Opties : ") +
                           (m_shownSource > 0 ? m_file.plainFieldName(m_shownSource) : QString()));
    const quint8 o = quint8(sourceOptions(m_shownSource));
    // The flag is saved and restored, not simply cleared, so a call from inside load() leaves
    // load's own guard in place.
    const bool wasLoading = m_loading;
    // The low three bits hold the copy choice: kSourceLastWord checks "Laatste woord", and any
    // other value checks "Gehele veld".
    m_loading = true;
    ((o & 0x7) == TKixBarCode::kSourceLastWord ? m_lastWord : m_whole)->setChecked(true);
    m_dashToX->setChecked(o & TKixBarCode::kSourceDashToX);
    m_placeX->setChecked(o & TKixBarCode::kSourceX);
    m_placeSpace->setChecked(o & TKixBarCode::kSourceSpace);
    const bool postcode = m_shownSource > 0 && m_file.fields.isValid(m_shownSource) &&
                          m_file.fields.at(m_shownSource).type() == kPostcodeType;
    // The dash-to-X option is hidden when the shown source is of kPostcodeType.
    m_dashToX->setVisible(!postcode);
    // Row 0 has nothing before it, so placing an X or a space before it is disabled here and also
    // cleared by store().
    m_placeX->setEnabled(row > 0);
    m_placeSpace->setEnabled(row > 0);
    m_loading = wasLoading;
}

// Ignored while widgets are being filled, or when no source is shown. Example: "Laatste woord"
// with "Plaats X voor veld" gives kSourceLastWord | kSourceX for that source.
void TKixcode::sourceOptionChanged()
{
    if (m_loading || m_shownSource == 0)
        return;
    quint8 o = m_lastWord->isChecked() ? TKixBarCode::kSourceLastWord : 0;
    if (m_dashToX->isChecked())
        o |= TKixBarCode::kSourceDashToX;
    if (m_placeX->isChecked())
        o |= TKixBarCode::kSourceX;
    if (m_placeSpace->isChecked())
        o |= TKixBarCode::kSourceSpace;
    m_sourceOptions[m_shownSource] = o;
}

void TKixcode::kindChanged()
{
    // Page 1 holds the QR controls and page 0 the barcode font controls.
    m_pages->setCurrentIndex(m_qr->isChecked() ? 1 : 0);
    drawSample();
}

QPixmap TKixcode::qrSample() const
{
    const QrMatrix m = encodeQr(QString::fromUtf8(kSampleAddress), m_quiet->value(),
                                QrEncoding(m_encoding->currentIndex()));
    // As large as the chosen size allows on the screen, within the room of the page.
    const int wanted = qRound(m_size->value() / 25.4 * logicalDpiX());
    const int side = qMin(wanted, kSampleRoom);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::white);
    // An empty matrix leaves the sample as a plain white square.
    if (m.isEmpty())
        return pixmap;
    QPainter p(&pixmap);
    // Each module is drawn as a square of a whole number of pixels, at least 1. Example: side 113
    // with a 29-module matrix gives factor 3, an 87-pixel code, and white beyond it.
    const int factor = qMax(1, side / m.side);
    for (int y = 0; y < m.side; ++y)
        for (int x = 0; x < m.side; ++x)
            if (m.at(x, y))
                p.fillRect(x * factor, y * factor, factor, factor, Qt::black);
    return pixmap;
}

// Skipped while loading. If encoding the sample reports a fault, the picture is cleared and the
// fault text is shown in its place.
void TKixcode::drawSample()
{
    if (m_loading)
        return;
    if (m_qr->isChecked()) {
        const QrMatrix m = encodeQr(QString::fromUtf8(kSampleAddress), m_quiet->value(),
                                    QrEncoding(m_encoding->currentIndex()));
        if (!m.fault.isEmpty()) {
            m_qrPicture->setPixmap(QPixmap());
            m_qrPicture->setText(m.fault);
            m_qrPicture->setWordWrap(true);
            return;
        }
        m_qrPicture->setPixmap(qrSample());
        return;
    }
    // The font sample is drawn black on white whatever the palette, and its font is set again from
    // m_font.
    QPalette palette = m_textSample->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_textSample->setPalette(palette);
    m_textSample->setFont(barcodecells::barcodeFont(m_font));
}

void TKixcode::chooseFont()
{
    bool ok = false;
    // The dialog starts from the current barcode font; cancelling it leaves m_font unchanged.
    const QFont chosen = QFontDialog::getFont(&ok, barcodecells::barcodeFont(m_font), this);
    if (!ok)
        return;
    m_font.setName(chosen.family());
    m_font.setPointSize(qMax(2, chosen.pointSize()));
    // Packs the style as bits: bold 1, italic 2, underline 4, strike-out 8. Example: bold italic
    // gives 3. The point size is kept at 2 or more.
    m_font.setStyle(quint8((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                           (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0)));
    drawSample();
}

void TKixcode::store()
{
    const int f = field();
    if (f == 0)
        return;
    // Starts from the stored settings, so anything this dialog does not show is kept.
    TKixBarCode kix = barcodeSettings(m_file, f).value_or(TKixBarCode());
    const std::vector<int> chosen = m_sources->chosen();
    // Every source slot is written; slots past the chosen count get field 0 and no options.
    for (int i = 0; i < FieldTable::kBarcodeMaxSources; ++i) {
        const int source = i < int(chosen.size()) ? chosen[size_t(i)] : 0;
        quint8 o = quint8(sourceOptions(source));
        if (i == 0) // the first source has nothing before it
            o &= quint8(~(TKixBarCode::kSourceX | TKixBarCode::kSourceSpace));
        kix.setSource(i, source, source ? o : 0);
    }
    kix.setAantal(int(chosen.size()));
    // checkedId() is -1 when no copy button is checked, which is stored as mode 0.
    quint8 opties = quint8(qMax(0, m_copy->checkedId()));
    const QString lead = m_lead->text().trimmed();
    // The lead character is kept even when its checkbox is off, so it comes back when the box is
    // ticked again. Only the flag depends on the checkbox.
    if (m_leadOn->isChecked() && !lead.isEmpty()) {
        opties |= TKixBarCode::kLeadCharOn;
        kix.setLeadChar(lead.at(0));
    } else {
        kix.setLeadChar(lead.isEmpty() ? QChar() : lead.at(0));
    }
    if (m_complete->isChecked())
        opties |= TKixBarCode::kCompleteOnly;
    const bool qr = m_qr->isChecked();
    // The font and the two font-use flags are set only for a barcode; a QR field keeps the font
    // already stored.
    if (!qr) {
        if (!m_labels->isChecked())
            opties |= TKixBarCode::kNoFontOnLabels;
        if (!m_list->isChecked())
            opties |= TKixBarCode::kNoFontInLists;
        kix.setLetter(m_font);
    }
    kix.setOpties(opties);
    QrSettings q;
    q.quietZone = m_quiet->value();
    q.encoding = m_encoding->currentIndex();
    q.sizeMm = m_size->value();
    // The white space goes back to tenths of a millimetre: 2.5 mm is stored as 25.
    storeBarcodeSettings(m_file, f, kix, qr, q, qRound(m_whiteSpace->value() * 10));
}
