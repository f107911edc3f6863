/*
 * Lists the profiles of one kind from a profile file, and applies, deletes or saves one under a
 * name. Open has to run first: it sets the kind and the Saver and Applier callbacks, reads the
 * file, refuses a file that belongs to another address file, shows the controls for the kind and
 * mode, preselects the last used profile, and runs the dialog. List rows map to m_shown, which may
 * be sorted by name, while the header's last-used numbers are 1-based places in file order among
 * the kind's items; numberOf converts between the two. The callbacks build and apply payloads;
 * this class keeps the profile file and the header's bookkeeping in step.
 */
#include "tprofile.h"

#include "core/addressfileheader.h"
#include "core/messageasker.h"
#include "storage/profilepayload.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

// The list view parts this program stores, with their item option bits.
struct Part
{
    const char* text;
    quint32 bit;
};
// The order matters: row i of the parts list is kParts[i] when the marks are redrawn, and
// listViewParts returns the texts in this order.
constexpr Part kParts[] = {
    {"Lijst instellingen", profilepayload::kDateFormats},
    {" Index", profilepayload::kIndex},
    {" Koptekst", profilepayload::kHeaderTexts},
    {"Voorwaardelijke veld opmaak", profilepayload::kRules},
};
// Appended after a non-breaking space to the names of kind 3 profiles that apply after opening.
const QString kMarker = QStringLiteral("\u00A0<!>");

} // namespace

TProfile::TProfile(QString path, qint32 fileId, AddressFileHeader& header, MessageAsker* asker,
                   QWidget* parent)
    : QDialog(parent), m_path(std::move(path)), m_fileId(fileId), m_header(header), m_asker(asker),
      m_profiles(m_path), m_list(new QListWidget(this)), m_name(new QLineEdit(this)),
      m_saveButton(new QPushButton(QStringLiteral("Bewaar huidige instellingen in profiel"))),
      m_sorted(new QCheckBox(QStringLiteral("Sorteren"))),
      m_afterOpening(new QCheckBox(QStringLiteral("Activeer na openen bestand"))),
      m_parts(new QListWidget(this))
{
    setObjectName(QStringLiteral("profileDialog"));
    m_list->setObjectName(QStringLiteral("profileList"));
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setMaxLength(ProfileFile::kMaxName);
    auto* apply = new QPushButton(QStringLiteral("&Toepassen"));
    auto* remove = new QPushButton(QStringLiteral("&Verwijderen"));
    auto* close = new QPushButton(QStringLiteral("&Sluiten"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Profielen:")), 0, 0);
    layout->addWidget(m_list, 1, 0, 5, 1);
    layout->addWidget(apply, 1, 1);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(m_sorted, 3, 1);
    layout->addWidget(close, 5, 1);
    layout->addWidget(new QLabel(QStringLiteral("Naam:")), 6, 0);
    layout->addWidget(m_name, 7, 0);
    layout->addWidget(m_saveButton, 7, 1);
    layout->addWidget(m_parts, 8, 0);
    layout->addWidget(m_afterOpening, 8, 1, Qt::AlignTop);
    // Every part starts checked, and its bit is kept in Qt::UserRole for saveCurrent and for the
    // marks.
    for (const Part& p : kParts) {
        auto* item = new QListWidgetItem(QString::fromUtf8(p.text), m_parts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, p.bit);
    }
    m_parts->setToolTip(QStringLiteral("⨂ = Onderdeel niet in profiel|"));
    m_parts->setMaximumHeight(110);

    connect(apply, &QPushButton::clicked, this, &TProfile::applyChosen);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TProfile::applyChosen);
    connect(remove, &QPushButton::clicked, this, &TProfile::deleteChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &TProfile::saveCurrent);
    connect(m_sorted, &QCheckBox::toggled, this, &TProfile::refresh);
    // Selecting a profile copies its name into the name box, so saving right away replaces that
    // profile, and it loads the after-opening flag.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= int(m_shown.size()))
            return;
        const ProfileItem& item = m_shown[size_t(row)];
        m_name->setText(item.name);
        m_afterOpening->setChecked(item.options & profilepayload::kApplyAfterOpening);
        // Parts not in the profile are marked.
        for (int i = 0; i < m_parts->count(); ++i) {
            QListWidgetItem* part = m_parts->item(i);
            // A part counts as included for any kind other than 3, when the profile's options hold
            // its bit, or when it is the date-formats part, which saveCurrent always adds.
            const bool in = m_kind != 3 || (item.options & part->data(Qt::UserRole).toUInt()) ||
                            part->data(Qt::UserRole).toUInt() == profilepayload::kDateFormats;
            const QString text = QString::fromUtf8(kParts[i].text);
            part->setText(in ? text : QStringLiteral("⨂ ") + text);
        }
    });
}

// Leading spaces in the texts are kept as they are.
QStringList TProfile::listViewParts()
{
    QStringList out;
    for (const Part& p : kParts)
        out << QString::fromUtf8(p.text);
    return out;
}

// Returns -1 when the file cannot be read, belongs to another address file, or mode exceeds 2 (the
// controls are then prepared without running the dialog). Otherwise it returns m_result, which
// only applyChosen sets.
int TProfile::Open(int kind, int mode, bool canSave, Saver save, Applier apply)
{
    m_kind = kind;
    m_save = std::move(save);
    m_apply = std::move(apply);
    setWindowTitle(ProfileFile::kindTitle(kind));
    QString error;
    if (!m_profiles.read(&error)) {
        report(error.isEmpty() ? QStringLiteral("Fouten bij lezen profiel bestand (.PFL)!")
                               : error);
        return -1;
    }
    // A file whose id is 0, or that holds no items, is accepted whatever this address file's id
    // is.
    if (m_profiles.fileId() != 0 && m_profiles.fileId() != m_fileId &&
        !m_profiles.items().empty()) {
        report(QStringLiteral("Profiel (ID %1) niet bestemd voor LX3 bestand (ID %2);")
                   .arg(m_profiles.fileId())
                   .arg(m_fileId));
        return -1;
    }
    // Saving needs mode 0 and canSave; the parts list and the after-opening box need kind 3 and
    // mode 0.
    m_saveButton->setVisible(mode == 0 && canSave);
    m_name->setVisible(mode == 0 && canSave);
    m_parts->setVisible(kind == 3 && mode == 0);
    m_afterOpening->setVisible(kind == 3 && mode == 0);
    refresh();
    // The header number is 1-based and is used as a list row, which matches file order while the
    // list is unsorted; 0 or a number past the end selects nothing.
    const int last = ProfileFile::lastUsed(m_header, kind);
    if (last > 0 && last <= int(m_shown.size()))
        m_list->setCurrentRow(last - 1);
    if (mode > 2)
        return -1;
    exec();
    // The file is compacted after the dialog closes when it asks for it; a failure is not
    // reported.
    if (m_profiles.wantsCompaction())
        (void)m_profiles.compact();
    return m_result;
}

void TProfile::refresh()
{
    // Equal names keep their file order because the sort is stable and case-insensitive.
    m_shown = m_profiles.items(m_kind);
    if (m_sorted->isChecked())
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [](const ProfileItem& a, const ProfileItem& b) {
                             return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
                         });
    // Blocks currentRowChanged so the name box and part marks are not reloaded while the list is
    // cleared and refilled.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const ProfileItem& item : m_shown)
        m_list->addItem(item.name +
                        ((m_kind == 3 && (item.options & profilepayload::kApplyAfterOpening))
                             ? kMarker
                             : QString()));
}

// The number of an item as the header keeps it: its place among the kind's items in file
// order.
static int numberOf(const ProfileFile& profiles, int kind, const ProfileItem& item)
{
    // Items are matched by headerPos. The third item of the kind in file order gives 3, and an
    // item that is not found gives 0.
    const std::vector<ProfileItem> all = profiles.items(kind);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].headerPos == item.headerPos)
            return int(i) + 1;
    return 0;
}

void TProfile::saveCurrent()
{
    // A blank name or a missing Saver does nothing.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !m_save)
        return;
    quint32 parts = 0;
    for (int i = 0; i < m_parts->count(); ++i)
        if (m_parts->item(i)->checkState() == Qt::Checked)
            parts |= m_parts->item(i)->data(Qt::UserRole).toUInt();
    parts |= profilepayload::kDateFormats; // the list settings are always part of a view
    ProfileItem item;
    item.name = name;
    // The Saver fills in the item before any old profile is removed; the after-opening option is
    // added to what it set.
    const QByteArray data = m_save(item, parts);
    if (m_kind == 3 && m_afterOpening->isChecked())
        item.options |= profilepayload::kApplyAfterOpening;
    // A profile of the same name is replaced.
    for (const ProfileItem& old : m_profiles.items(m_kind))
        if (old.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The old profile's number is taken before it is removed, since numberOf cannot find
            // it afterwards; the header then forgets that number.
            const int number = numberOf(m_profiles, m_kind, old);
            QString error;
            if (!m_profiles.remove(old, &error)) {
                report(QStringLiteral("Profiel niet kunnen bewaren!\r") + error);
                return;
            }
            ProfileFile::forgetLastUsed(m_header, m_kind, number);
        }
    QString error;
    if (!m_profiles.append(m_fileId, item, data, &error)) {
        report(QStringLiteral("Profiel niet kunnen bewaren!\r") + error);
        return;
    }
    // The appended item is the last of its kind, so its number is the kind's item count; the last
    // row shows it while the list is unsorted.
    ProfileFile::setLastUsed(m_header, m_kind, int(m_profiles.items(m_kind).size()));
    m_changed = true;
    refresh();
    m_list->setCurrentRow(m_list->count() - 1);
}

void TProfile::applyChosen()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_shown.size()) || !m_apply)
        return;
    // A copy, so the item stays valid even if m_shown is rebuilt while the payload is applied.
    const ProfileItem item = m_shown[size_t(row)];
    QString error;
    const std::optional<QByteArray> data = m_profiles.payload(item, &error);
    // A missing payload and a rejecting Applier both end here; an empty error falls back to the
    // generic reading message.
    if (!data || !m_apply(item, *data, &error)) {
        report(error.isEmpty() ? QStringLiteral("Fouten bij lezen profiel bestand (.PFL)!")
                               : error);
        return;
    }
    // The result is the file-order number, not the list row, so it stays right when the list is
    // sorted.
    m_result = numberOf(m_profiles, m_kind, item);
    ProfileFile::setLastUsed(m_header, m_kind, m_result);
    m_changed = true;
    accept();
}

void TProfile::deleteChosen()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_shown.size()))
        return;
    const ProfileItem item = m_shown[size_t(row)];
    // Taken before removal for the same reason as in saveCurrent. Deleting leaves the dialog open.
    const int number = numberOf(m_profiles, m_kind, item);
    QString error;
    if (!m_profiles.remove(item, &error)) {
        report(error);
        return;
    }
    ProfileFile::forgetLastUsed(m_header, m_kind, number);
    m_changed = true;
    refresh();
}

// Always returns false, so failing paths can end with it. Without a MessageAsker a plain Qt
// warning box is shown.
bool TProfile::report(const QString& text)
{
    if (!m_asker) {
        QMessageBox::warning(this, ProfileFile::kindTitle(m_kind), text);
        return false;
    }
    MessageRequest q;
    q.title = ProfileFile::kindTitle(m_kind);
    q.text = text;
    q.options = messageoption::kWarning;
    q.defaultResult = MessageResult::Yes;
    m_asker->ask(q);
    return false;
}
