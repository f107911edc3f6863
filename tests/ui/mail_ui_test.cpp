/*
 * Tests the mail dialog TPost, the start-file dialog TStartFile and the link handling of the main
 * window's grid by working their widgets and public accessors. FakePasswords replaces the secret
 * store, UrlCatcher takes the URLs meant for the desktop, and ScriptedAsker is given answers
 * through push and lists the questions through asked. MailDialogFixture builds a four-member
 * address file and a settings file in a temporary folder, and hands the dialog a MailContext that
 * points at all of them. The sending tests need a local SMTP server and are skipped without one.
 * They fill the server page with toAllRecords before send() and then wait on sendingFinished.
 */
#include "ui/commandtable.h"
#include "ui/keychainstore.h"
#include "ui/maildialog.h"
#include "ui/mainwindow.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "ui/startfiledialog.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "mail/passwordstore.h"
#include "recordtestfile.h"
#include "smtpserver.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "uitestsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Passwords in memory, as the secret store would keep them.
class FakePasswords final : public PasswordStore
{
public:
    // Unknown accounts give nullopt, so the caller sees no password rather than an empty one.
    std::optional<QString> read(const QString& account) override
    {
        return kept.contains(account) ? std::optional<QString>(kept.value(account)) : std::nullopt;
    }
    // Each write succeeds and replaces any earlier password for the same account, so tests can
    // read the last stored value straight from kept.
    bool write(const QString& account, const QString& password) override
    {
        kept.insert(account, password);
        return true;
    }
    // Public so a test can check what was stored, or that nothing was, without going through read.
    QHash<QString, QString> kept;
};

// Receives the URLs the program hands to the desktop.
class UrlCatcher final : public QObject
{
    Q_OBJECT
public:
    // Registers this object for each of the four schemes. QDesktopServices then calls the slot
    // named "open" instead of starting a desktop program, so the slot must keep that name and stay
    // a slot.
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Undoes each registration so that later tests get the normal desktop handlers back and never
    // call a destroyed catcher.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL the program tried to open, in the order it tried them.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

std::unique_ptr<AddressFile> memberFile(int records)
{
    auto file = makeTestFile({0, 0}, records);
    file->setFieldName(1, u"E-mail"_qs);
    file->setFieldName(2, u"Naam"_qs);
    for (int i = 1; i <= records; ++i) {
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("lid%1@example.nl").arg(i));
        file->records.RecordAt(i).SetVeldStr(2, QStringLiteral("Lid %1").arg(i));
    }
    return file;
}

// Owns everything a MailContext points at, so a dialog made from context() must not outlive the
// fixture. settings is declared after dir because its path comes from dir.
struct MailDialogFixture
{
    QTemporaryDir dir;
    std::unique_ptr<AddressFile> file = memberFile(4);
    TMyReg settings{dir.filePath(u"lumidex.ini"_qs)};
    FakePasswords passwords;
    ScriptedAsker asker;
    // All four records are listed as rows in grid order, with record 1 current. The file and data
    // folders are both the temporary folder, so nothing outside it is touched.
    MailContext context()
    {
        MailContext c;
        c.file = file.get();
        c.settings = &settings;
        c.passwords = &passwords;
        c.asker = &asker;
        c.fileFolder = dir.path();
        c.dataFolder = dir.path();
        for (int i = 1; i <= 4; ++i)
            c.rows.append(i);
        c.current = 1;
        return c;
    }
    // The server's address, a sender, the e-mail field and all records.
    static void toAllRecords(TPost& dialog, int port, int pauseMs)
    {
        dialog.hostEdit()->setText(u"127.0.0.1"_qs);
        dialog.portEdit()->setText(QString::number(port));
        dialog.senderEdit()->setText(u"Secretariaat <secretaris@example.nl>"_qs);
        // Index 1 of the field box picks the e-mail field: the results below show the lidN
        // addresses taken from field 1.
        dialog.fieldBox()->setCurrentIndex(1);
        // The pause is the wait between two mails, given in milliseconds. Tests make it long to
        // catch the dialog between sends.
        dialog.pauseBox()->setValue(pauseMs);
        dialog.choiceButton(RecipientChoice::All)->setChecked(true);
    }
};

} // namespace

// Sends to all four records through a local server. Each mail's subject and body fill {V2 Naam}
// from field 2 of their record, and each gets a result row.
TEST(MailDialog, sends_to_a_local_server_with_progress_and_row_results)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    MailDialogFixture fx;
    const QString received = fx.dir.filePath(u"ontvangen"_qs);
    QDir().mkpath(received);
    // The server keeps what it receives in the given folder. A port of 0 or less means it did not
    // start.
    SmtpServer server(received, {});
    ASSERT_GT(server.port(), 0);

    TPost dialog(fx.context());
    dialog.show();
    // A 600 ms pause keeps sending running long enough to see the rows appear one at a time.
    MailDialogFixture::toAllRecords(dialog, server.port(), 600);
    dialog.subjectEdit()->setText(u"Jaarvergadering voor {V2 Naam}"_qs);
    dialog.bodyEdit()->setPlainText(u"Beste {V2 Naam},\n\nTot dan!"_qs);

    // When the variable names a .png file, pictures of the message page, the settings page and the
    // sending page are saved next to it. Nothing is checked on them.
    const QString shot = qEnvironmentVariable("LUMIDEX_MAIL_SCREENSHOT");
    if (!shot.isEmpty()) {
        dialog.grab().save(QString(shot).replace(u".png"_qs, u"-bericht.png"_qs));
        dialog.pages()->setCurrentIndex(1);
        dialog.grab().save(QString(shot).replace(u".png"_qs, u"-instellingen.png"_qs));
        dialog.pages()->setCurrentIndex(0);
    }
    // The spy is made before send() so that a finish signal emitted early is still caught.
    QSignalSpy finished(&dialog, &TPost::sendingFinished);
    ASSERT_TRUE(dialog.send());
    // Page 2 is the sending page. The progress bar counts one step per record, hence a maximum of
    // 4.
    EXPECT_EQ(dialog.pages()->currentIndex(), 2);
    EXPECT_TRUE(dialog.cancelButton()->isVisible());
    EXPECT_TRUE(dialog.progressBar()->isVisible());
    EXPECT_EQ(dialog.progressBar()->maximum(), 4);
    // The window stays responsive while the worker sends: the second row shows up while we
    // keep processing events here.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.resultList()->topLevelItemCount() >= 2, 10000);
    if (!shot.isEmpty()) {
        QTest::qWait(300);
        dialog.grab().save(shot);
    }
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(dialog.cancelButton()->isVisible());
    // Each row holds the address in column 0, the filled subject in column 1 and the outcome in
    // column 3. For the third row, record 3 gives "Jaarvergadering voor Lid 3".
    ASSERT_EQ(dialog.resultList()->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = dialog.resultList()->topLevelItem(i);
        EXPECT_EQ(row->text(0), QStringLiteral("lid%1@example.nl").arg(i + 1));
        EXPECT_EQ(row->text(1), QStringLiteral("Jaarvergadering voor Lid %1").arg(i + 1));
        EXPECT_EQ(row->text(3), u"OK"_qs);
    }
    // The server's view of the same run: four messages, the last one filled from record 4.
    const QList<QJsonObject> mails = server.messages();
    ASSERT_EQ(mails.size(), 4);
    EXPECT_EQ(mails[3][u"subject"_qs].toString(), u"Jaarvergadering voor Lid 4"_qs);

    // The settings go back into the file block and the program settings; no password was
    // typed, so the secret store holds none.
    dialog.storeSettings();
    // The field chosen in the box (1) lands in the file's e-mail block, and the host lands in
    // program settings under key M1.
    EXPECT_EQ(MailFileSettings::read(fx.file->emailSettings).field, 1);
    EXPECT_EQ(fx.settings.LeesString(u"M1"_qs), u"127.0.0.1"_qs);
    EXPECT_TRUE(fx.passwords.kept.isEmpty());
}

// With a 5000 ms pause, Cancel is clicked right after the first mail succeeds. Finishing within
// 3000 ms shows the pause is broken off rather than sat out, and no second mail is sent.
TEST(MailDialog, cancelling_stops_before_the_next_mail)
{
    if (!SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd missing";
    MailDialogFixture fx;
    const QString received = fx.dir.filePath(u"ontvangen"_qs);
    QDir().mkpath(received);
    SmtpServer server(received, {});
    TPost dialog(fx.context());
    MailDialogFixture::toAllRecords(dialog, server.port(), 5000);
    dialog.subjectEdit()->setText(u"Onderwerp"_qs);
    dialog.bodyEdit()->setPlainText(u"Tekst"_qs);
    QSignalSpy finished(&dialog, &TPost::sendingFinished);
    ASSERT_TRUE(dialog.send());
    // Waits for exactly one row that reads OK, so the cancel lands during the pause before mail 2.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.resultList()->topLevelItemCount() == 1 &&
                                 dialog.resultList()->topLevelItem(0)->text(3) == u"OK",
                             10000);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(3000)); // the pause is cut short
    EXPECT_EQ(dialog.resultList()->topLevelItemCount(), 1);
    EXPECT_EQ(server.messages().size(), 1);
}

// A failing check stops send(), asks one question and turns to the page holding the control at
// fault. Here a missing host gives NoSmtpHost and page 1.
TEST(MailDialog, a_failed_check_shows_its_message_at_its_control)
{
    MailDialogFixture fx;
    TPost dialog(fx.context());
    dialog.show();
    dialog.subjectEdit()->setText(u"Onderwerp"_qs);
    EXPECT_FALSE(dialog.send());
    ASSERT_EQ(fx.asker.asked().size(), 1);
    EXPECT_EQ(fx.asker.asked()[0].code, int(MessageCode::NoSmtpHost));
    EXPECT_EQ(dialog.pages()->currentIndex(), 1);

    // Logging in without TLS is warned about first; "Nee" sends nothing.
    dialog.hostEdit()->setText(u"127.0.0.1"_qs);
    dialog.userEdit()->setText(u"jan"_qs);
    dialog.passwordEdit()->setText(u"geheim"_qs);
    dialog.senderEdit()->setText(u"jan@example.nl"_qs);
    dialog.fieldBox()->setCurrentIndex(1);
    dialog.choiceButton(RecipientChoice::Current)->setChecked(true);
    dialog.bodyEdit()->setPlainText(u"Tekst"_qs);
    fx.asker.push({MessageResult::No, false, -1});
    EXPECT_FALSE(dialog.send());
    EXPECT_TRUE(fx.asker.asked().last().text.contains(u"onversleuteld"_qs));

    // A typed reply-to address joins the list kept in the file.
    auto* replyTo = dialog.findChild<QComboBox*>();
    ASSERT_NE(replyTo, nullptr);
    replyTo->setEditText(u"antwoord@example.nl"_qs);
    Q_EMIT replyTo->lineEdit()->editingFinished();
    EXPECT_EQ(replyTo->count(), 1);

    // A typed password goes to the secret store, not to the settings file.
    dialog.storeSettings();
    EXPECT_EQ(fx.passwords.kept.value(PasswordStore::accountKey(u"127.0.0.1"_qs, u"jan"_qs)),
              u"geheim"_qs);
    EXPECT_EQ(fx.file->options.value(u"EMV"_qs, 1), u"antwoord@example.nl"_qs);
    QFile ini(fx.settings.fileName());
    // sync() writes the settings to disk first, so the byte search reads what is really in the ini
    // file.
    fx.settings.sync();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("geheim"));
}

// Test mode fills subject, body and the typed address from the current test record and turns Send
// off. "Volgende…" moves to the next record. "Stop test" puts back the templates with their {V2
// Naam} codes and turns Send on again, all without asking anything.
TEST(MailDialog, test_mode_shows_each_record_s_message_and_restores_the_template)
{
    MailDialogFixture fx;
    TPost dialog(fx.context());
    dialog.fieldBox()->setCurrentIndex(1);
    dialog.choiceButton(RecipientChoice::All)->setChecked(true);
    dialog.subjectEdit()->setText(u"Voor {V2 Naam}"_qs);
    dialog.bodyEdit()->setPlainText(u"Beste {V2 Naam}"_qs);
    QPushButton* test = uitest::withText<QPushButton>(&dialog, "Test");
    ASSERT_NE(test, nullptr);
    test->click();
    EXPECT_EQ(dialog.subjectEdit()->text(), u"Voor Lid 1"_qs);
    EXPECT_EQ(dialog.typedEdit()->text(), u"lid1@example.nl"_qs);
    EXPECT_FALSE(dialog.sendButton()->isEnabled());
    QPushButton* next = uitest::withText<QPushButton>(&dialog, "Volgende…");
    ASSERT_NE(next, nullptr);
    next->click();
    EXPECT_EQ(dialog.bodyEdit()->toPlainText(), u"Beste Lid 2"_qs);
    uitest::withText<QPushButton>(&dialog, "Stop test")->click();
    EXPECT_EQ(dialog.subjectEdit()->text(), u"Voor {V2 Naam}"_qs);
    EXPECT_EQ(dialog.bodyEdit()->toPlainText(), u"Beste {V2 Naam}"_qs);
    EXPECT_TRUE(dialog.sendButton()->isEnabled());
    EXPECT_TRUE(fx.asker.asked().isEmpty());
}

// With the Current choice, the record buttons step through the context's rows and report each
// record through showRecord. Next, next, previous from record 1 gives 2, 3, 2. The request then
// holds only record 2, and its address is shown in a label.
TEST(MailDialog, next_and_previous_record_follow_the_grid)
{
    MailDialogFixture fx;
    MailContext context = fx.context();
    QList<int> shown;
    context.showRecord = [&](int record) { shown.append(record); };
    TPost dialog(context);
    dialog.fieldBox()->setCurrentIndex(1);
    dialog.choiceButton(RecipientChoice::Current)->click();
    uitest::withText<QPushButton>(&dialog, "Volgend record")->click();
    uitest::withText<QPushButton>(&dialog, "Volgend record")->click();
    uitest::withText<QPushButton>(&dialog, "Vorig record")->click();
    EXPECT_EQ(shown, (QList<int>{2, 3, 2}));
    EXPECT_EQ(dialog.request().records, QList<int>{2});
    EXPECT_NE(uitest::withText<QLabel>(&dialog, "lid2@example.nl"), nullptr);
}

// Uses the real keychain store with an account that no one has. Whether the store answers or
// cannot be reached, read must return within 8 seconds and report no password.
TEST(MailDialog, the_secret_store_answers_or_counts_as_missing_without_hanging)
{
    KeychainPasswordStore store;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(store.read(u"niemand@lumidex-test.invalid"_qs).has_value());
    EXPECT_LT(timer.elapsed(), 8000);
}

// The field holds one file name per CRLF-separated line, and the list shows them in that order:
// row 0 "oude brief.pdf", row 1 "brief.pdf", row 2 "start.sh".
TEST(StartFile, deleting_removes_the_whole_line_and_moves_the_file_to_the_trash)
{
    QTemporaryDir dir;
    // Pointing XDG_DATA_HOME into the temporary folder makes the trash land at data/Trash/files
    // there, which is checked at the end. The variable stays set for the rest of the process.
    qputenv("XDG_DATA_HOME", dir.filePath(u"data"_qs).toUtf8());
    auto file = makeTestFile({7}, 1);
    // Same Flags1 bit that the last GridLinks test marks as a file field.
    file->fields.at(1).setU8(FieldDef::Flags1Off, 0x20);
    file->setFieldName(1, u"Bestanden"_qs);
    for (const char* name : {"brief.pdf", "oude brief.pdf", "start.sh"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    file->records.RecordAt(1).SetVeldStr(1, u"oude brief.pdf\r\nbrief.pdf\r\nstart.sh"_qs);
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor(*file, undo, &asker);
    // openUrl is replaced by a hook, so opening a file or folder only records the URL and reports
    // success.
    TStartFile dialog(*file, editor, asker, dir.path(), 1, 1);
    QList<QUrl> opened;
    dialog.openUrl = [&](const QUrl& u) {
        opened.append(u);
        return true;
    };
    EXPECT_EQ(dialog.windowTitle(), u"Open [Bestanden]"_qs);
    ASSERT_EQ(dialog.names()->count(), 3);

    dialog.names()->setCurrentRow(2); // a script is never started
    EXPECT_FALSE(dialog.openChosen(false));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialog.openChosen(true)); // its folder may be shown
    EXPECT_EQ(opened.value(0), QUrl::fromLocalFile(dir.path()));

    dialog.names()->setCurrentRow(1);
    asker.push({MessageResult::No, false, -1});
    // Row 1 is "brief.pdf". No keeps both the file and the field. Yes removes only that name's
    // line, leaving the other two names in order, and moves the file to the trash; the other files
    // stay.
    EXPECT_FALSE(dialog.deleteChosen());
    EXPECT_TRUE(QFile::exists(dir.filePath(u"brief.pdf"_qs)));
    asker.push({MessageResult::Yes, false, -1});
    EXPECT_TRUE(dialog.deleteChosen());
    EXPECT_EQ(asker.asked().last().text, u"Verwijder: \r\rbrief.pdf"_qs);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toText(), u"oude brief.pdf\r\nstart.sh"_qs);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"brief.pdf"_qs)));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"data/Trash/files/brief.pdf"_qs)));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"oude brief.pdf"_qs)));
}

// Linking a file from the address file's own folder stores its bare name silently. A file from
// another folder takes three questions, answered in order: leave out the path, copy, and add to
// the field (radio 0).
TEST(StartFile, linking_files_of_the_own_folder_and_of_another_one)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    auto file = makeTestFile({0}, 1);
    file->fields.at(1).setU8(FieldDef::Flags1Off, 0x20);
    file->fields.at(1).setU8(FieldDef::Flags2Off, 0x40); // names without their folder
    for (const QString& name : {dir.filePath(u"eigen.pdf"_qs), elsewhere.filePath(u"brief.pdf"_qs),
                                dir.filePath(u"brief.pdf"_qs)}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor(*file, undo, &asker);
    TStartFile dialog(*file, editor, asker, dir.path(), 1, 1);
    EXPECT_FALSE(dialog.storePathBox()->isChecked());

    // A file of the address file's own folder: its bare name, no question.
    ASSERT_TRUE(dialog.linkFiles({dir.filePath(u"eigen.pdf"_qs)}));
    EXPECT_TRUE(asker.asked().isEmpty());
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toText(), u"eigen.pdf"_qs);

    // Another folder: without the path, copied next to the address file under a free name,
    // and added to the value (not replacing the name shown).
    asker.push({MessageResult::Yes, false, -1}); // without the path
    asker.push({MessageResult::Yes, false, -1}); // copy
    asker.push({MessageResult::Yes, false, 0});  // add to the field
    ASSERT_TRUE(dialog.linkFiles({elsewhere.filePath(u"brief.pdf"_qs)}));
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toText(), u"eigen.pdf\r\nbrief(1).pdf"_qs);
    // The copy cannot take the name brief.pdf because a file of that name already sits in the
    // folder, so it gets the first free numbered name, brief(1).pdf, and that name joins the field
    // value.
    EXPECT_TRUE(QFile::exists(dir.filePath(u"brief(1).pdf"_qs)));
    EXPECT_EQ(asker.asked().size(), 3);
}

// Both fields get a grid column (column number = field number). A double-click on a cell holding a
// web address hands an http URL to the desktop and does not emit recordActivated. A double-click
// on plain text does the reverse.
TEST(GridLinks, a_double_click_on_a_web_address_opens_it_instead_of_the_edit_screen)
{
    QTemporaryDir dir;
    auto file = makeTestFile({0, 0}, 2);
    for (int f = 1; f <= 2; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    file->records.RecordAt(1).SetVeldStr(1, u"www.example.nl"_qs);
    file->records.RecordAt(1).SetVeldStr(2, u"gewone tekst"_qs);
    const QString path = dir.filePath(u"links.lx3"_qs);
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    TMyReg settings(dir.filePath(u"lumidex.ini"_qs));
    ScriptedAsker asker;
    TSDIAppForm window(settings, &asker);
    window.start({path, {}, {}});
    ASSERT_NE(window.file(), nullptr);
    window.show();
    UrlCatcher urls;
    QTableView* view = window.grid()->view();
    QSignalSpy activated(window.grid(), &RecordGrid::recordActivated);
    // Looks up the grid column showing the given field in row 0. It returns an invalid index if
    // the field has no column.
    auto cellOf = [&](int field) {
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (window.grid()->gridModel()->columns().fieldOf(c) == field)
                return view->model()->index(0, c);
        return QModelIndex();
    };
    const QModelIndex web = cellOf(1);
    ASSERT_TRUE(web.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(web).center());
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl(u"http://www.example.nl"_qs));
    EXPECT_EQ(activated.count(), 0);

    const QModelIndex plain = cellOf(2);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(plain).center());
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(activated.count(), 1);
}

// With all 300 records selected, a double-click on an e-mail cell collects the addresses into one
// mail. It stops at 250 addresses after the user agrees, so the mailto URL holds 250 '@' signs.
TEST(GridLinks, the_selection_s_addresses_gather_into_one_mail_up_to_the_limit)
{
    QTemporaryDir dir;
    auto file = memberFile(300);
    for (int f = 1; f <= 2; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    const QString path = dir.filePath(u"leden.lx3"_qs);
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    TMyReg settings(dir.filePath(u"lumidex.ini"_qs));
    ScriptedAsker asker;
    TSDIAppForm window(settings, &asker);
    window.start({path, {}, {}});
    ASSERT_NE(window.file(), nullptr);
    for (int i = 1; i <= 300; ++i)
        window.file()->records.RecordAt(i).SetSelected(true);
    window.show();
    UrlCatcher urls;
    QTableView* view = window.grid()->view();
    QModelIndex cell;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (window.grid()->gridModel()->columns().fieldOf(c) == 1)
            cell = view->model()->index(0, c);
    ASSERT_TRUE(cell.isValid());

    // "In BCC", then Ok to the many addresses and to going on with 250.
    asker.push({MessageResult::Yes, false, 1});
    asker.push({MessageResult::Yes, false, -1});
    asker.push({MessageResult::Yes, false, -1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    ASSERT_GE(asker.asked().size(), 3);
    EXPECT_EQ(asker.asked()[0].choices.value(1), u"In BCC"_qs);
    EXPECT_TRUE(asker.asked()[2].text.contains(u"(van de 300)"_qs))
        << asker.asked()[2].text.toStdString();
    ASSERT_EQ(urls.opened.size(), 1);
    const QString mailto = urls.opened[0].toString(QUrl::FullyEncoded);
    EXPECT_TRUE(mailto.startsWith(u"mailto:?bcc=lid1@example.nl,lid2@example.nl"_qs))
        << mailto.toStdString();
    EXPECT_EQ(mailto.count(u'@'), 250);

    // "Kopieer naar klembord" opens no mail program; the count question, answered with its
    // box ticked, is not asked again.
    asker.push({MessageResult::Yes, false, 5});
    asker.push({MessageResult::Yes, true, -1});
    asker.push({MessageResult::Yes, false, -1});
    asker.push({MessageResult::Yes, false, -1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(QApplication::clipboard()->text().count(u';'), 249);
    const qsizetype asked = asker.asked().size();
    // After the ticked box, the same double-click asks only three questions: the choice, the limit
    // and the closing one, with no count question.
    asker.push({MessageResult::Yes, false, 5});
    asker.push({MessageResult::Yes, false, -1});
    asker.push({MessageResult::Yes, false, -1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(asker.asked().size(), asked + 3); // choice, limit, done: no count question
}

// OpenLink works on the current cell of a file field. Record 1 names a file that does not exist,
// which gives one "not found" question and no URL. Record 2 names an existing file, which is
// opened as a local file URL.
TEST(GridLinks, the_command_reports_a_missing_file_and_opens_an_existing_one)
{
    QTemporaryDir dir;
    auto file = makeTestFile({0}, 2);
    file->fields.at(1).setU8(FieldDef::GridColumnOff, 1);
    file->fields.at(1).setU8(FieldDef::Flags1Off, 0x20); // a file field
    file->records.RecordAt(1).SetVeldStr(1, u"weg.pdf"_qs);
    file->records.RecordAt(2).SetVeldStr(1, u"brief.pdf"_qs);
    QFile letter(dir.filePath(u"brief.pdf"_qs));
    ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
    letter.write("%PDF-1.4\n");
    letter.close();
    const QString path = dir.filePath(u"bestanden.lx3"_qs);
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    TMyReg settings(dir.filePath(u"lumidex.ini"_qs));
    ScriptedAsker asker;
    TSDIAppForm window(settings, &asker);
    window.start({path, {}, {}});
    ASSERT_NE(window.file(), nullptr);
    window.show();
    UrlCatcher urls;
    QAction* open = window.action(CommandId::OpenLink);
    // The first argument selects the record row (1, then 2) and the second is field 1. The call
    // reports false if the cell cannot be made current.
    ASSERT_TRUE(window.grid()->setCurrentField(1, 1));
    open->trigger();
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_TRUE(asker.asked()[0].text.startsWith(u"Bestand niet gevonden."_qs));
    EXPECT_TRUE(urls.opened.isEmpty());
    ASSERT_TRUE(window.grid()->setCurrentField(2, 1));
    open->trigger();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(dir.filePath(u"brief.pdf"_qs)));
}

#include "mail_ui_test.moc"
