/*
 * Runs the e-mail dialog, which has three tabs: composing a message, the account and per-file mail
 * settings, and the history of sent messages. loadSettings fills the widgets from the program
 * settings, the password store and the file, and Open() writes them back with storeSettings once
 * exec() returns. request() gathers the whole widget state into one MailRequest, which sending,
 * test mode and saving all read. Sending hands that request to a MailRun on a QThread. The run's
 * callbacks post their row and progress updates back to the dialog's thread, and one callback
 * blocks the worker until the user answers. Test mode puts each record's filled subject and body
 * into the widgets and keeps the user's own text in the m_test members until the test ends.
 */
#include "maildialog.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "mail/mailaddress.h"
#include "mail/mailmerge.h"
#include "mail/passwordstore.h"
#include "storage/programsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds the text inserted into the body. For field 3 named "Naam" this gives "{V3 Naam}",
// although the code list shows that field as "{V3} = Naam".
QString fieldCodeText(const AddressFile& file, int field)
{
    return QStringLiteral("{V%1 %2}").arg(field).arg(file.plainFieldName(field));
}

} // namespace

TPost::TPost(const MailContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    setWindowTitle(QStringLiteral("E-mail"));
    setObjectName(QStringLiteral("TPost"));
    // The engine works on the context's file. Attachments are only set up when the context has an
    // editor; otherwise m_attachments stays null and is passed on as null to MailRun and fillMail.
    m_engine = std::make_unique<FormulaEngine>(*m_ctx.file);
    if (m_ctx.editor)
        m_attachments = std::make_unique<SideFileAttachments>(*m_ctx.editor);
    m_pages = new QTabWidget(this);
    // The mail page's lambdas use m_field, which only buildSettingsPage creates. They only run
    // after construction has finished, so every tab exists before loadSettings fills them.
    m_pages->addTab(buildMailPage(), QStringLiteral("E-mail"));
    m_pages->addTab(buildSettingsPage(), QStringLiteral("Instellingen"));
    m_pages->addTab(buildHistoryPage(), QStringLiteral("Verzonden berichten"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // Changing tabs ends test mode so the user's own text comes back. The remembered sort column
    // is set to 2, so a following click on the date header flips the direction while a click on
    // any other header starts ascending.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_testMode)
            toggleTest();
        m_sortColumn = 2;
    });
    loadSettings();
    // Enter moves on rather than pressing whichever button last had the focus.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    resize(860, 580);
}

TPost::~TPost()
{
    // The run is cancelled first and then the thread is waited for, so the worker is no longer
    // running while the dialog's members, including the run, are destroyed.
    if (m_thread) {
        cancelSending();
        m_thread->wait();
    }
}

QWidget* TPost::buildMailPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_replyTo = new QComboBox;
    m_replyTo->setEditable(true);
    m_replyTo->setToolTip(QStringLiteral("Reply to"));
    // Enter or leaving the box keeps a new entry in the list (at most 20 are stored).
    m_replyTo->setInsertPolicy(QComboBox::NoInsert);
    connect(m_replyTo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString text = m_replyTo->currentText().trimmed();
        // Blank and duplicate entries are ignored. At 20 entries the typed text stays only as edit
        // text; storeSettings writes just the listed items into the 20 EMV slots.
        if (!text.isEmpty() && m_replyTo->findText(text) < 0 && m_replyTo->count() < 20) {
            m_replyTo->addItem(text);
            m_replyTo->setCurrentIndex(m_replyTo->count() - 1);
        }
    });
    grid->addWidget(new QLabel(QStringLiteral("Antwoord naar:")), 0, 0);
    grid->addWidget(m_replyTo, 0, 1, 1, 3);

    auto* to = new QGroupBox(QStringLiteral(" Aan: "));
    auto* toLayout = new QGridLayout(to);
    m_choices = new QButtonGroup(this);
    // The button ids 0..3 must equal the RecipientChoice values, because choiceButton looks
    // buttons up by int(choice) and request() casts checkedId() back to a RecipientChoice.
    const char* const names[] = {"Typ adres", "Huidig record", "Geselecteerde records",
                                 "Alle records"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(names[i]));
        m_choices->addButton(b, i);
        toLayout->addWidget(b, i, 0);
    }
    m_typed = new QLineEdit;
    toLayout->addWidget(m_typed, 0, 1, 1, 3);
    m_currentAddress = new QLabel;
    auto* previous = new QPushButton(QStringLiteral("Vorig record"));
    auto* next = new QPushButton(QStringLiteral("Volgend record"));
    toLayout->addWidget(m_currentAddress, 1, 1);
    toLayout->addWidget(previous, 1, 2);
    toLayout->addWidget(next, 1, 3);
    // Moves the current record by `by` within m_ctx.rows and then refreshes the address label;
    // step(0) only refreshes it. When the current record is not in rows, indexOf gives -1, so
    // step(1) goes to row 0 and step(-1) clamps to row 0.
    auto step = [this](int by) {
        const int at = m_ctx.rows.indexOf(m_ctx.current);
        // With empty rows, qBound(0, x, -1) yields 0, which the size check on the next line
        // rejects, so nothing moves.
        const int to = qBound(0, at + by, int(m_ctx.rows.size()) - 1);
        if (to >= 0 && to < m_ctx.rows.size() && m_ctx.rows[to] != m_ctx.current) {
            m_ctx.current = m_ctx.rows[to];
            if (m_ctx.showRecord)
                m_ctx.showRecord(m_ctx.current);
        }
        // The label shows the address field's display text for the current record. It is empty
        // when no address field is chosen (data 0) or when the record index is not a record.
        const int field = m_field->currentData().toInt();
        m_currentAddress->setText(
            m_ctx.file->records.isRecord(m_ctx.current) && field > 0
                ? m_engine->displayText(m_ctx.file->records.RecordAt(m_ctx.current), field)
                : QString());
    };
    connect(previous, &QPushButton::clicked, this, [step] { step(-1); });
    connect(next, &QPushButton::clicked, this, [step] { step(1); });
    connect(m_choices, &QButtonGroup::idClicked, this, [this, step](int id) {
        // Any choice based on records needs an address field. Without one the user gets a message
        // and lands on the settings tab with the field list open, but the clicked button stays
        // checked.
        if (id != int(RecipientChoice::Typed) && m_field->currentData().toInt() <= 0) {
            ShowMessageCode(*m_ctx.asker, int(MessageCode::NoRecipientField));
            m_pages->setCurrentIndex(1);
            m_field->showPopup();
        }
        step(0);
    });
    grid->addWidget(to, 1, 0, 1, 4);

    m_subject = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Onderwerp:")), 2, 0);
    grid->addWidget(m_subject, 2, 1, 1, 3);

    m_attachmentList = new QListWidget;
    m_attachmentList->setMaximumHeight(70);
    auto* add = new QPushButton(QStringLiteral("Bijlage toevoegen"));
    auto* remove = new QPushButton(QStringLiteral("Verwijder bijlage"));
    remove->setEnabled(false);
    connect(add, &QPushButton::clicked, this, &TPost::addAttachments);
    // m_attachmentFiles and the list rows are appended together in addAttachments, so the same row
    // index removes the matching file and list item.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_attachmentList->currentRow();
        if (row >= 0 && row < m_attachmentFiles.size()) {
            m_attachmentFiles.removeAt(row);
            delete m_attachmentList->takeItem(row);
        }
    });
    connect(m_attachmentList, &QListWidget::currentRowChanged, remove,
            [remove](int row) { remove->setEnabled(row >= 0); });
    grid->addWidget(new QLabel(QStringLiteral("Bijlage")), 3, 0);
    grid->addWidget(m_attachmentList, 3, 1);
    auto* attachButtons = new QVBoxLayout;
    attachButtons->addWidget(add);
    attachButtons->addWidget(remove);
    grid->addLayout(attachButtons, 3, 2, 1, 2);

    m_codes = new QComboBox;
    // The item data is the field number that insertFieldCode reads back.
    for (int f = 1; f <= m_ctx.file->fieldCount(); ++f)
        m_codes->addItem(QStringLiteral("{V%1} = %2").arg(f).arg(m_ctx.file->plainFieldName(f)), f);
    auto* insert = new QPushButton(QStringLiteral("Veld invoegen"));
    connect(insert, &QPushButton::clicked, this, &TPost::insertFieldCode);
    m_testButton = new QPushButton(QStringLiteral("Test"));
    m_testButton->setToolTip(QStringLiteral("Test de ingevoegde velden"));
    connect(m_testButton, &QPushButton::clicked, this, &TPost::toggleTest);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(m_codes, 1);
    codeRow->addWidget(insert);
    codeRow->addWidget(m_testButton);
    grid->addLayout(codeRow, 4, 0, 1, 4);

    m_body = new QPlainTextEdit;
    grid->addWidget(m_body, 5, 0, 1, 4);
    grid->setRowStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    m_send = new QPushButton(QStringLiteral("Verzenden"));
    auto* fresh = new QPushButton(QStringLiteral("Nieuw bericht"));
    m_openButton = new QPushButton(QStringLiteral("Open bericht"));
    m_saveButton = new QPushButton(QStringLiteral("Bewaar bericht"));
    auto* close = new QPushButton(QStringLiteral("Afsluiten"));
    for (QPushButton* b : {m_send, fresh, m_openButton, m_saveButton, close})
        buttons->addWidget(b);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    connect(fresh, &QPushButton::clicked, this, &TPost::newMessage);
    // In test mode this button means "Volgende…" (next record) instead of opening a message.
    // toggleTest switches the label.
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        if (m_testMode)
            showTestRecord();
        else
            openMessage();
    });
    // In test mode this button means "Stop test" instead of saving, so saveMessage never sees the
    // filled test text.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (m_testMode)
            toggleTest();
        else
            saveMessage();
    });
    // Closing goes through the overridden reject(), which does nothing while sending.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    grid->addLayout(buttons, 6, 0, 1, 4);
    return page;
}

QWidget* TPost::buildSettingsPage()
{
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    auto* form = new QFormLayout;
    m_field = new QComboBox;
    // A blank first entry with data 0 stands for "no address field". The rest of the code tests
    // for field > 0.
    m_field->addItem(QString(), 0);
    for (int f = 1; f <= m_ctx.file->fieldCount(); ++f)
        m_field->addItem(m_ctx.file->plainFieldName(f), f);
    form->addRow(QStringLiteral("Veld met e-mailadres:"), m_field);
    m_sender = new QLineEdit;
    m_sender->setToolTip(QStringLiteral("From"));
    form->addRow(QStringLiteral("Afzender:"), m_sender);
    m_method = new QComboBox;
    // The item order must match SendMethod, because request() and storeSettings cast the index to
    // it.
    m_method->addItems({QStringLiteral("Ieder e-mailadres apart verzenden"),
                        QStringLiteral("Als één e-mail verzenden"),
                        QStringLiteral("Als één e-mail verzenden via BCC")});
    form->addRow(QStringLiteral("Verzendmethode:"), m_method);
    m_pause = new QSpinBox;
    m_pause->setRange(500, 100000);
    m_pause->setSuffix(QStringLiteral(" msec"));
    form->addRow(QStringLiteral("Pauze tussen elke e-mail:"), m_pause);
    m_max = new QSpinBox;
    m_max->setRange(1, 500);
    form->addRow(QStringLiteral("Maximum \"Aan\" of \"BCC\" adressen/E-mail:"), m_max);
    m_receipt = new QCheckBox(QStringLiteral("Leesbevestiging vragen"));
    form->addRow(m_receipt);
    m_priority = new QComboBox;
    m_priority->addItems(
        {QStringLiteral("Hoog"), QStringLiteral("Standaard"), QStringLiteral("Laag")});
    // The index is cast to MailPriority. Index 1 ("Standaard") is the default, and newMessage also
    // resets to it.
    m_priority->setCurrentIndex(1);
    form->addRow(QStringLiteral("Prioriteit:"), m_priority);
    m_fillFields = new QCheckBox(QStringLiteral("Velden invoegen in e-mail"));
    form->addRow(m_fillFields);
    m_wrap = new QCheckBox(QStringLiteral("Automatische terugloop"));
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) {
        m_body->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    form->addRow(m_wrap);
    auto* clearReplies = new QPushButton(QStringLiteral("Wis \"Antwoord naar\" lijst "));
    connect(clearReplies, &QPushButton::clicked, this, [this] { m_replyTo->clear(); });
    form->addRow(clearReplies);
    outer->addLayout(form, 1);

    auto* host = new QGroupBox(QStringLiteral("Host instellingen"));
    auto* hostForm = new QFormLayout(host);
    m_host = new QLineEdit;
    m_host->setMaxLength(60);
    hostForm->addRow(QStringLiteral("SMTP Host:"), m_host);
    m_user = new QLineEdit;
    m_user->setMaxLength(60);
    hostForm->addRow(QStringLiteral("Gebruikersnaam:"), m_user);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    hostForm->addRow(QStringLiteral("Wachtwoord:"), m_password);
    m_auth = new QCheckBox(QStringLiteral("Voor deze server is verificatie vereist"));
    hostForm->addRow(m_auth);
    m_port = new QLineEdit;
    m_port->setMaxLength(6);
    // Together with the maximum length of 6, the validator allows only whole numbers from 0 to
    // 999999.
    m_port->setValidator(new QIntValidator(0, 999999, m_port));
    auto* standard = new QPushButton(QStringLiteral("Standaard"));
    standard->setToolTip(QStringLiteral("Standaard Poort"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(standard);
    hostForm->addRow(QStringLiteral("SMTP poort:"), portRow);
    m_security = new QComboBox;
    // The item order must match MailSecurity, because every use casts the index.
    m_security->addItems({QStringLiteral("Geen"), QStringLiteral("TLS"), QStringLiteral("SSL")});
    hostForm->addRow(QStringLiteral("Beveiliging:"), m_security);
    m_caFile = new QLineEdit;
    m_caFile->setPlaceholderText(QStringLiteral("certificaten van het systeem"));
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(browse->text()) + 24);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(browse);
    hostForm->addRow(QStringLiteral("CA-certificaten:"), caRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("CA-certificaten"), m_caFile->text(),
            QStringLiteral("Certificaten (*.pem *.crt);;Alle bestanden (*)"));
        if (!name.isEmpty())
            m_caFile->setText(name);
    });
    // activated fires only on a user's choice and textEdited only on typing. Neither fires on
    // setText or setCurrentIndex, so these two handlers never trigger each other in a loop.
    connect(m_security, &QComboBox::activated, this, [this](int index) {
        m_port->setText(mailports::portForSecurity(MailSecurity(index), m_port->text()));
    });
    connect(m_port, &QLineEdit::textEdited, this, [this](const QString& port) {
        m_security->setCurrentIndex(
            int(mailports::securityForPort(port, MailSecurity(m_security->currentIndex()))));
    });
    connect(standard, &QPushButton::clicked, this, [this] {
        QString port = m_port->text();
        auto security = MailSecurity(m_security->currentIndex());
        // mailports::standard may change both the port and the security level, and both results
        // are written back to the widgets.
        mailports::standard(port, security);
        m_port->setText(port);
        m_security->setCurrentIndex(int(security));
    });
    outer->addWidget(host, 1);
    return page;
}

QWidget* TPost::buildHistoryPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_results = new QTreeWidget;
    m_results->setRootIsDecorated(false);
    m_results->setHeaderLabels({QStringLiteral("Naar"), QStringLiteral("Onderwerp"),
                                QStringLiteral("Datum / Tijd"), QStringLiteral("Restultaat")});
    m_results->header()->setSectionsClickable(true);
    m_results->setColumnWidth(0, 230);
    m_results->setColumnWidth(1, 200);
    m_results->setColumnWidth(2, 130);
    connect(m_results->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Sorting is blocked while sending because the run updates and removes rows by index.
        // Reordering the rows would send its updates to the wrong rows.
        if (sending())
            return;
        // Clicking the same column again flips the direction, while clicking a new column sorts it
        // ascending.
        m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
        m_sortColumn = column;
        QList<MailHistoryRow> rows;
        for (int i = 0; i < m_results->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = m_results->topLevelItem(i);
            rows.append({it->text(0), it->text(1), it->text(2), it->text(3)});
        }
        mailhistory::sort(rows, column, m_sortDescending);
        m_results->clear();
        for (int i = 0; i < rows.size(); ++i)
            addRow(i, rows[i]);
    });
    layout->addWidget(m_results, 1);
    m_progress = new QProgressBar;
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    m_loadHistory = new QPushButton(QStringLiteral("Laad geschiedenis"));
    m_clearHistory = new QPushButton(QStringLiteral("Wis gehele geschiedenis"));
    // Clearing the history only becomes possible after loadHistory has read the history file.
    m_clearHistory->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Afbreken"));
    m_cancel->setVisible(false);
    buttons->addWidget(m_loadHistory);
    buttons->addWidget(m_clearHistory);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    connect(m_loadHistory, &QPushButton::clicked, this, &TPost::loadHistory);
    connect(m_clearHistory, &QPushButton::clicked, this, &TPost::clearHistory);
    connect(m_cancel, &QPushButton::clicked, this, &TPost::cancelSending);
    layout->addLayout(buttons);
    return page;
}

QRadioButton* TPost::choiceButton(RecipientChoice choice) const
{
    return qobject_cast<QRadioButton*>(m_choices->button(int(choice)));
}

void TPost::loadSettings()
{
    const SmtpAccount account = readAccount(*m_ctx.settings);
    m_host->setText(account.host);
    m_user->setText(account.user);
    m_sender->setText(account.sender);
    m_port->setText(QString::number(account.port));
    m_security->setCurrentIndex(int(account.security));
    m_auth->setChecked(account.authenticate);
    m_caFile->setText(account.caFile);
    // The password comes from the store under a key built from host and user. It is kept in
    // m_loadedPassword so that storeSettings writes it only when it has changed.
    if (m_ctx.passwords && !account.host.isEmpty())
        if (auto p = m_ctx.passwords->read(PasswordStore::accountKey(account.host, account.user)))
            m_loadedPassword = *p;
    m_password->setText(m_loadedPassword);

    const MailFileSettings s = MailFileSettings::read(m_ctx.file->emailSettings);
    // An unknown stored field makes findData return -1, and qMax turns that into the blank "no
    // field" entry.
    m_field->setCurrentIndex(qMax(0, m_field->findData(s.field)));
    m_method->setCurrentIndex(int(s.method));
    m_pause->setValue(s.pauseMs);
    m_max->setValue(s.maxAddresses);
    m_fillFields->setChecked(!(s.flags & MailFileSettings::kNoFieldsBit));
    m_wrap->setChecked(!(s.flags & MailFileSettings::kNoWrapBit));
    // The wrap mode is set directly because setChecked emits toggled only when the value changes.
    // An unchanged state would leave the body's mode unset.
    m_body->setLineWrapMode(m_wrap->isChecked() ? QPlainTextEdit::WidgetWidth
                                                : QPlainTextEdit::NoWrap);
    // Empty slots among the 20 EMV options are skipped, so the list indexes need not match the
    // slot numbers.
    for (int i = 1; i <= 20; ++i) {
        const QString entry = m_ctx.file->options.value(QStringLiteral("EMV"), i);
        if (!entry.isEmpty())
            m_replyTo->addItem(entry);
    }
    // A stored index at or beyond the list's size falls back to 0.
    m_replyTo->setCurrentIndex(s.replyToIndex < m_replyTo->count() ? s.replyToIndex : 0);

    // Without an address field the default is a typed address. With a field, the default is the
    // selected records when there are any, and otherwise the current record.
    RecipientChoice choice = RecipientChoice::Typed;
    if (s.field > 0)
        choice = m_ctx.selected.isEmpty() ? RecipientChoice::Current : RecipientChoice::Selected;
    choiceButton(RecipientChoice::Selected)->setEnabled(!m_ctx.selected.isEmpty());
    choiceButton(choice)->setChecked(true);
    newMessage();
}

void TPost::storeSettings()
{
    // The account is taken from the same request() used for sending, so the stored account matches
    // what a send would use.
    SmtpAccount account = request().account;
    writeAccount(*m_ctx.settings, account);
    if (m_ctx.passwords && account.password != m_loadedPassword)
        m_ctx.passwords->write(PasswordStore::accountKey(account.host, account.user),
                               account.password);
    MailFileSettings s = MailFileSettings::read(m_ctx.file->emailSettings);
    s.field = m_field->currentData().toInt();
    s.method = SendMethod(m_method->currentIndex());
    s.pauseMs = m_pause->value();
    s.maxAddresses = m_max->value();
    s.replyToIndex = qMax(0, m_replyTo->currentIndex());
    // The set bit is kept from the stored flags and is only added here, never cleared. The other
    // two bits are stored as the inverse of their checkboxes, so for example a checked wrap box
    // means kNoWrapBit is clear.
    s.flags = (s.flags & MailFileSettings::kSetBit) |
              (m_wrap->isChecked() ? 0 : MailFileSettings::kNoWrapBit) |
              (m_fillFields->isChecked() ? 0 : MailFileSettings::kNoFieldsBit);
    if (!account.host.isEmpty() && s.field > 0)
        s.flags |= MailFileSettings::kSetBit;
    m_ctx.file->emailSettings = s.block();
    // All 20 slots are written. Slots beyond the list's count are deleted, so entries removed from
    // the list, or the whole list cleared, do not linger in the file.
    for (int i = 1; i <= 20; ++i) {
        const QString entry = i <= m_replyTo->count() ? m_replyTo->itemText(i - 1) : QString();
        if (entry.isEmpty())
            m_ctx.file->options.DelData(QStringLiteral("EMV"), i);
        else
            m_ctx.file->options.SetData(QStringLiteral("EMV"), i, entry);
    }
}

MailRequest TPost::request() const
{
    MailRequest r;
    r.account.host = m_host->text().trimmed();
    r.account.port = m_port->text().toInt();
    r.account.security = MailSecurity(m_security->currentIndex());
    r.account.authenticate = m_auth->isChecked();
    r.account.user = m_user->text();
    r.account.password = m_password->text();
    r.account.caFile = m_caFile->text();
    r.account.sender = m_sender->text();
    // The sender address falls back to the user name when the sender field is blank.
    r.draft.from = m_sender->text().trimmed().isEmpty() ? m_user->text() : m_sender->text();
    r.draft.replyTo = m_replyTo->currentText().trimmed();
    // In test mode the widgets show one record's filled text, so the user's own subject and body,
    // saved when the test began, are used instead.
    r.draft.subject = m_testMode ? m_testSubject : m_subject->text();
    r.draft.body = m_testMode ? m_testBody : m_body->toPlainText();
    r.draft.attachments = m_attachmentFiles;
    r.draft.readReceipt = m_receipt->isChecked();
    r.draft.priority = MailPriority(m_priority->currentIndex());
    r.field = m_field->currentData().toInt();
    r.method = SendMethod(m_method->currentIndex());
    // When no button is checked, checkedId() returns -1 and qMax maps it to id 0, the first
    // button's choice.
    r.choice = RecipientChoice(qMax(0, m_choices->checkedId()));
    r.maxAddresses = m_max->value();
    r.pauseMs = m_pause->value();
    r.typed = m_typed->text();
    r.fillFields = m_fillFields->isChecked();
    r.currentRecord = m_ctx.current;
    // A typed address still carries the current record, which the run can use to fill field codes.
    switch (r.choice) {
    case RecipientChoice::Typed:
    case RecipientChoice::Current:
        r.records = {m_ctx.current};
        break;
    case RecipientChoice::Selected:
        r.records = m_ctx.selected;
        break;
    case RecipientChoice::All:
        r.records = m_ctx.rows;
        break;
    }
    // The history file is only set when a data folder is known.
    if (!m_ctx.dataFolder.isEmpty())
        r.historyFile = mailhistory::fileName(m_ctx.dataFolder);
    return r;
}

void TPost::focusControl(MailControl control)
{
    QWidget* w = nullptr;
    switch (control) {
    case MailControl::Host:
        w = m_host;
        break;
    case MailControl::User:
        w = m_user;
        break;
    case MailControl::Password:
        w = m_password;
        break;
    case MailControl::Sender:
        w = m_sender;
        break;
    case MailControl::Field:
        w = m_field;
        break;
    case MailControl::Subject:
        w = m_subject;
        break;
    case MailControl::Body:
        w = m_body;
        break;
    case MailControl::ReplyTo:
        w = m_replyTo;
        break;
    case MailControl::Typed:
        w = m_typed;
        break;
    }
    // The account controls and the address field live on the settings tab (index 1), and every
    // other control lives on the mail tab (index 0).
    const bool settingsPage = control == MailControl::Host || control == MailControl::User ||
                              control == MailControl::Password || control == MailControl::Sender ||
                              control == MailControl::Field;
    m_pages->setCurrentIndex(settingsPage ? 1 : 0);
    if (w)
        w->setFocus();
}

bool TPost::send()
{
    // Sending is refused while a run is going and during test mode, because the widgets then hold
    // filled text.
    if (sending() || m_testMode)
        return false;
    const MailRequest r = request();
    // checkMail returns a problem, or nothing when the request can be sent. On a problem, the
    // offending control gets the focus before the message is shown.
    if (const auto check = checkMail(r)) {
        focusControl(check->control);
        ShowMessageCode(*m_ctx.asker, int(check->code));
        return false;
    }
    if (fillNeedsQuestion(r) && m_ctx.asker->ask(fillQuestion()).result != MessageResult::Yes)
        return false;
    // Before sending credentials unencrypted, the user is warned. The default answer is No, and
    // declining leads back to the host field.
    if (r.account.passwordInClear()) {
        const MessageRequest warning = makeMessageRequest(
            QStringLiteral("E-mail verzenden"),
            QStringLiteral("Er is geen beveiliging (TLS of SSL) gekozen: gebruikersnaam en "
                           "wachtwoord gaan onversleuteld over het netwerk.\r\rToch verzenden ?"),
            messageoption::kYesNo | messageoption::kWarning, -1, 0, MessageResult::No);
        if (m_ctx.asker->ask(warning).result != MessageResult::Yes) {
            focusControl(MailControl::Host);
            return false;
        }
    }

    m_run = std::make_unique<MailRun>(*m_ctx.file, *m_engine, m_attachments.get(), r);
    // The run reports from its thread; the rows and the progress bar change on this one.
    m_run->rowChanged = [this](int row, const MailHistoryRow& texts) {
        QMetaObject::invokeMethod(this, [this, row, texts] { addRow(row, texts); });
    };
    m_run->rowRemoved = [this](int row) {
        QMetaObject::invokeMethod(this, [this, row] { delete m_results->topLevelItem(row); });
    };
    m_run->progress = [this](int done, int) {
        QMetaObject::invokeMethod(this, [this, done] { m_progress->setValue(done); });
    };
    m_run->connectionFailed = [this](const QString& detail) {
        QMetaObject::invokeMethod(this, [this, detail] {
            m_ctx.asker->ask(makeMessageRequest(
                windowTitle(),
                QStringLiteral("Geen connectie met SMTP server kunnen maken!\r\r") + detail,
                messageoption::kWarning));
        });
    };
    // BlockingQueuedConnection keeps the worker waiting until the user has answered. That keeps
    // the reference to goOn valid while the lambda writes to it.
    m_run->continueAfterError = [this](const QString& detail) {
        bool goOn = false;
        QMetaObject::invokeMethod(
            this,
            [this, detail, &goOn] {
                const MessageAnswer a = m_ctx.asker->ask(makeMessageRequest(
                    QStringLiteral("E-mail verzenden"),
                    QStringLiteral("Fout tijdens e-mail verzenden !\n\rDoorgaan ?\r\r") + detail,
                    messageoption::kYesNo, -1, 0, MessageResult::No));
                goOn = a.result == MessageResult::Yes;
            },
            Qt::BlockingQueuedConnection);
        return goOn;
    };

    // The result list is emptied first so the row indexes the run reports start at the top.
    m_results->clear();
    m_pages->setCurrentIndex(2);
    // qMax keeps the range from being 0..0 when there are no jobs, since QProgressBar shows a busy
    // indicator for that range.
    m_progress->setRange(0, qMax(1, int(m_run->jobs().size())));
    m_progress->setValue(0);
    setSendingState(true);
    MailRun* run = m_run.get();
    // The thread captures a raw pointer to the run. m_run keeps owning the run and is only
    // replaced by the next send.
    m_thread = QThread::create([run] { run->run(); });
    // finished is emitted from the worker thread, and this queued connection runs finishRun on the
    // dialog's thread.
    connect(m_thread, &QThread::finished, this, &TPost::finishRun);
    m_thread->start();
    return true;
}

void TPost::cancelSending()
{
    // Cancelling only asks the run to stop. The end of the run still goes through finishRun when
    // the thread finishes.
    if (m_run)
        m_run->cancel();
}

void TPost::finishRun()
{
    // deleteLater lets the thread object outlive the finished signal that is still being
    // delivered. m_run is kept until the next send replaces it.
    m_thread->deleteLater();
    m_thread = nullptr;
    setSendingState(false);
    Q_EMIT sendingFinished();
}

void TPost::setSendingState(bool on)
{
    // While sending, only the history tab (index 2) stays enabled, where the progress bar and the
    // cancel button are.
    for (int i = 0; i < m_pages->count(); ++i)
        if (i != 2)
            m_pages->setTabEnabled(i, !on);
    m_progress->setVisible(on);
    m_cancel->setVisible(on);
    m_loadHistory->setVisible(!on);
    m_clearHistory->setVisible(!on);
}

void TPost::addRow(int row, const MailHistoryRow& t)
{
    // An existing row is overwritten in place. A missing row is appended and scrolled into view,
    // so only new rows move the view.
    QTreeWidgetItem* item = m_results->topLevelItem(row);
    if (!item) {
        item = new QTreeWidgetItem(m_results);
        m_results->scrollToItem(item);
    }
    item->setText(0, t.recipients);
    item->setText(1, t.subject);
    item->setText(2, t.when);
    item->setText(3, t.result);
}

void TPost::newMessage()
{
    // A new message clears the content, attachments, priority and read receipt, but keeps the
    // recipients and settings.
    m_subject->clear();
    m_body->clear();
    m_attachmentFiles.clear();
    m_attachmentList->clear();
    m_priority->setCurrentIndex(1);
    m_receipt->setChecked(false);
}

void TPost::insertFieldCode()
{
    const int field = m_codes->currentData().toInt();
    if (field > 0)
        m_body->insertPlainText(fieldCodeText(*m_ctx.file, field));
}

void TPost::addAttachments()
{
    const QStringList names =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Bijlage Toevoegen"), m_ctx.fileFolder);
    for (const QString& n : names) {
        // Each file is added with an empty second value next to its path; the list shows only the
        // file name.
        m_attachmentFiles.append({n, QString()});
        m_attachmentList->addItem(QFileInfo(n).fileName());
    }
}

void TPost::openMessage()
{
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Mail bestand"), m_ctx.fileFolder,
        QStringLiteral("Lumidex mailbestand (*.pbx);;E-mailbericht (*.eml);;Alle bestanden (*)"));
    if (name.isEmpty())
        return;
    // A .pbx file holds only the body text as UTF-8, so the subject and recipients are left
    // unchanged.
    if (name.endsWith(QStringLiteral(".pbx"), Qt::CaseInsensitive)) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            m_body->setPlainText(QString::fromUtf8(f.readAll()));
        return;
    }
    QString error;
    const auto m = loadMessageFile(name, &error);
    if (!m) {
        m_ctx.asker->ask(makeMessageRequest(windowTitle(), error, messageoption::kWarning));
        return;
    }
    m_subject->setText(m->subject);
    m_body->setPlainText(m->body);
    // The typed address is only taken over when the message has exactly one recipient.
    if (m->to.size() == 1) {
        m_typed->setText(m->to.first());
        choiceButton(RecipientChoice::Typed)->setChecked(true);
    }
    // The sender becomes the edit text of the reply-to box. It is not added to the stored list
    // here.
    if (!m->from.isEmpty())
        m_replyTo->setEditText(m->from);
}

void TPost::saveMessage()
{
    QString filter = QStringLiteral("Lumidex mailbestand (*.pbx)");
    QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bewaar bericht"), m_ctx.fileFolder,
        QStringLiteral("Tekstbestand (*.txt);;Lumidex mailbestand (*.pbx);;E-mailbericht (*.eml);;"
                       "Alle bestanden (*)"),
        &filter);
    if (name.isEmpty())
        return;
    // .pbx is only appended when that filter is chosen and the name has no suffix. A name without
    // a suffix under another filter is saved through saveMessageFile.
    if (filter.contains(QStringLiteral("*.pbx")) && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pbx");
    QString error;
    if (name.endsWith(QStringLiteral(".pbx"), Qt::CaseInsensitive)) {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_body->toPlainText().toUtf8()) < 0)
            error = QStringLiteral("Bericht niet opgeslagen: ") + name;
    } else {
        // The draft's from becomes the reply-to text. Recipients are only written when a typed
        // address is chosen; otherwise the list is empty.
        MailDraft d = request().draft;
        d.from = m_replyTo->currentText();
        const QStringList to = choiceButton(RecipientChoice::Typed)->isChecked()
                                   ? addressesIn(m_typed->text())
                                   : QStringList();
        saveMessageFile(name, d, to, &error);
    }
    if (!error.isEmpty())
        m_ctx.asker->ask(makeMessageRequest(windowTitle(), error, messageoption::kWarning));
}

void TPost::loadHistory()
{
    // mailhistory::read returns nothing when the file has errors. Then the list stays empty and
    // the clear button keeps its previous state.
    const auto rows = mailhistory::read(mailhistory::fileName(m_ctx.dataFolder));
    m_results->clear();
    if (!rows) {
        m_ctx.asker->ask(makeMessageRequest(windowTitle(),
                                            QStringLiteral("Fouten in mail geschiedenis bestand!"),
                                            messageoption::kWarning));
        return;
    }
    for (int i = 0; i < rows->size(); ++i)
        addRow(i, (*rows)[i]);
    m_clearHistory->setEnabled(true);
}

void TPost::clearHistory()
{
    // The history file is removed without a question, and the button stays disabled until the next
    // load.
    QFile::remove(mailhistory::fileName(m_ctx.dataFolder));
    m_results->clear();
    m_clearHistory->setEnabled(false);
}

void TPost::toggleTest()
{
    // Ending the test puts the saved subject, body and typed address back and enables the controls
    // again.
    if (m_testMode) {
        m_testMode = false;
        m_subject->setText(m_testSubject);
        m_body->setPlainText(m_testBody);
        m_typed->setText(m_testTyped);
        m_openButton->setText(QStringLiteral("Open bericht"));
        m_saveButton->setText(QStringLiteral("Bewaar bericht"));
        for (QWidget* w : {static_cast<QWidget*>(m_subject), static_cast<QWidget*>(m_body),
                           static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_attachmentList)})
            w->setEnabled(true);
        m_body->setReadOnly(false);
        return;
    }
    const MailRequest r = request();
    // A test only starts when filling fields is on and the subject or the body contains a field
    // code.
    if (!r.fillFields || !(hasMailFieldCodes(r.draft.subject) || hasMailFieldCodes(r.draft.body))) {
        m_ctx.asker->ask(
            makeMessageRequest(windowTitle(), QStringLiteral("Geen velden om in te voegen"), 0));
        return;
    }
    m_testMode = true;
    m_testSubject = m_subject->text();
    m_testBody = m_body->toPlainText();
    m_testTyped = m_typed->text();
    // The index starts at -1 so that the first showTestRecord shows record 0.
    m_testIndex = -1;
    m_openButton->setText(QStringLiteral("Volgende…"));
    m_saveButton->setText(QStringLiteral("Stop test"));
    for (QWidget* w : {static_cast<QWidget*>(m_subject), static_cast<QWidget*>(m_send),
                       static_cast<QWidget*>(m_attachmentList)})
        w->setEnabled(false);
    // The body stays enabled but read-only, so the filled text can be scrolled and read but not
    // edited.
    m_body->setReadOnly(true);
    showTestRecord();
}

void TPost::showTestRecord()
{
    const MailRequest r = request();
    if (r.records.isEmpty())
        return;
    // The index cycles through the records; with 3 records the calls show 0, 1, 2, 0 and so on. An
    // index that is not a record is skipped on the next line but still uses up its turn.
    m_testIndex = (m_testIndex + 1) % int(r.records.size());
    const int record = r.records[m_testIndex];
    if (!m_ctx.file->records.isRecord(record))
        return;
    const TGegevens& rec = m_ctx.file->records.RecordAt(record);
    const FilledMail filled =
        fillMail(*m_engine, record, m_testSubject, m_testBody, m_attachments.get());
    m_subject->setText(filled.subject);
    QString body = filled.body;
    // Attachments are not attached in the test but are listed as text lines under the body.
    for (const MailAttachment& a : filled.attachments)
        body += QStringLiteral("\n[Bijlage: %1]").arg(a.name);
    m_body->setPlainText(body);
    // The record's address is only shown for the "each address apart" method with an address
    // field, together with a message when it is not a valid address.
    if (r.method == SendMethod::Single && r.field > 0) {
        const QString address = m_engine->displayText(rec, r.field);
        m_typed->setText(address);
        if (!isValidMailText(address))
            ShowMessageCode(*m_ctx.asker, int(MessageCode::NoRecipientAddress));
    }
}

void TPost::closeEvent(QCloseEvent* event)
{
    // The window cannot be closed while a run is going.
    if (sending()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPost::reject()
{
    if (sending())
        return;
    // Test mode is ended first so the widgets hold the user's own text again when the dialog
    // closes.
    if (m_testMode)
        toggleTest();
    QDialog::reject();
}

void TPost::Open()
{
    // exec() returns however the dialog is closed, so the settings are stored after every use of
    // the dialog.
    exec();
    storeSettings();
}
