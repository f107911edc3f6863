#pragma once

#include "mail/mailrun.h"

#include <QDialog>
#include <functional>
#include <memory>

class AddressFile;
class FormulaEngine;
class MessageAsker;
class PasswordStore;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QThread;
class QTreeWidget;
class RecordEditor;
class TMyReg;

/// What the mail dialog works on.
struct MailContext
{
    AddressFile* file = nullptr;
    TMyReg* settings = nullptr;
    PasswordStore* passwords = nullptr;
    MessageAsker* asker = nullptr;
    /// The edit path, which knows where the memo and picture files of records are.
    const RecordEditor* editor = nullptr;
    QString fileFolder; // side files and saved messages
    QString dataFolder; // the history file
    /// The records in grid order, the selected ones among them, and the current one.
    QList<int> rows;
    QList<int> selected;
    int current = 0;
    /// "Vorig record" and "Volgend record" make that record current in the grid as well.
    std::function<void(int record)> showRecord;
};

/// "E-mail": writes one message and sends it to a typed address, the current record, the
/// selected records or all records, with field codes filled in per record. Sending runs on a
/// worker thread; the dialog shows progress and the row results and stays responsive.
class TPost final : public QDialog
{
    Q_OBJECT

public:
    explicit TPost(const MailContext& context, QWidget* parent = nullptr);
    ~TPost() override;

    /// Shows the dialog and stores the settings when it closes.
    void Open();

    /// "Verzenden": checks, then starts the run. False when a check stopped it.
    bool send();
    /// "Afbreken".
    void cancelSending();
    bool sending() const { return m_thread != nullptr; }

    /// The request the controls describe.
    MailRequest request() const;
    /// Settings back into the file block, the program settings and the secret store.
    void storeSettings();

    // Controls, for tests and keyboard focus.
    QTabWidget* pages() const { return m_pages; }
    QLineEdit* hostEdit() const { return m_host; }
    QLineEdit* portEdit() const { return m_port; }
    QComboBox* securityBox() const { return m_security; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* caFileEdit() const { return m_caFile; }
    QLineEdit* senderEdit() const { return m_sender; }
    QComboBox* fieldBox() const { return m_field; }
    QComboBox* methodBox() const { return m_method; }
    QSpinBox* pauseBox() const { return m_pause; }
    QSpinBox* maxBox() const { return m_max; }
    QLineEdit* subjectEdit() const { return m_subject; }
    QPlainTextEdit* bodyEdit() const { return m_body; }
    QRadioButton* choiceButton(RecipientChoice choice) const;
    QLineEdit* typedEdit() const { return m_typed; }
    QTreeWidget* resultList() const { return m_results; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void sendingFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildMailPage();
    QWidget* buildSettingsPage();
    QWidget* buildHistoryPage();
    void loadSettings();
    void newMessage();
    void insertFieldCode();
    void addAttachments();
    void openMessage();
    void saveMessage();
    void loadHistory();
    void clearHistory();
    void focusControl(MailControl control);
    void setSendingState(bool on);
    void addRow(int row, const MailHistoryRow& texts);
    void finishRun();
    void toggleTest();
    void showTestRecord();

    MailContext m_ctx;
    std::unique_ptr<FormulaEngine> m_engine;
    std::unique_ptr<class AttachmentProvider> m_attachments;
    std::unique_ptr<MailRun> m_run;
    QThread* m_thread = nullptr;
    QList<MailAttachment> m_attachmentFiles;
    QString m_loadedPassword;
    bool m_testMode = false;
    int m_testIndex = -1;
    QString m_testSubject;
    QString m_testBody;
    QString m_testTyped;

    QTabWidget* m_pages;
    QComboBox* m_replyTo;
    QButtonGroup* m_choices;
    QLineEdit* m_typed;
    QLabel* m_currentAddress;
    QLineEdit* m_subject;
    QListWidget* m_attachmentList;
    QComboBox* m_codes;
    QPlainTextEdit* m_body;
    QPushButton* m_send;
    QPushButton* m_openButton;
    QPushButton* m_saveButton;
    QPushButton* m_testButton;
    QComboBox* m_field;
    QLineEdit* m_sender;
    QComboBox* m_method;
    QSpinBox* m_pause;
    QSpinBox* m_max;
    QCheckBox* m_receipt;
    QComboBox* m_priority;
    QCheckBox* m_fillFields;
    QCheckBox* m_wrap;
    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_auth;
    QLineEdit* m_port;
    QComboBox* m_security;
    QLineEdit* m_caFile;
    QTreeWidget* m_results;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_loadHistory;
    QPushButton* m_clearHistory;
    int m_sortColumn = 2;
    bool m_sortDescending = false;
};
