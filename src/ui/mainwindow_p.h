#pragma once

// Pieces the main window's source files share: timings, status panels, the deferred-command
// event, command scopes and the password question.

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "mymessage.h"
#include "recordgrid.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/filekind.h"
#include "storage/programsettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mainwindowdetail {

constexpr int kFirstPostOpenMs = 250;
constexpr int kIdlePostOpenMs = 10000;
constexpr int kFlashMs = 150;
constexpr int kFlashTicks = 8;
constexpr int kRefreshAfterIdleSeconds = 30;
constexpr int kRelockAfterIdleSeconds = 600;
constexpr quint32 kSuppressProfileMessage = 0x08000000; // header flag
constexpr quint32 kNoVersionQuestion = 0x00001000;      // program option "niet meer tonen"

// The file's edit settings the main window reads (the edit screen reads its own).
constexpr int kEditSettingsByte = 4;
constexpr quint8 kNoScreenForNewRecord = 0x20; // "Open bewerkscherm bij nieuw record" off
constexpr int kOpenSettingsByte = 23;
constexpr quint8 kScreenAfterOpen = 0x20; // "Toon bewerkscherm na openen bestand"
constexpr quint8 kStartRecordBits = 0x0C; // header storage flags: not the first record

/// The post-open actions the timer's first tick performs.
enum PostOpenAction
{
    kNoAction = 0,
    kOpenScreen = 1,
    kCopyFile = 2,
    kLastRecord = 3,
    kStartSearch = 4,
    kFromTemplate = 5,
    kLastRecordAndScreen = 6,
    kBackupHelp = 8,
};

/// The action a file asks for after it was opened by the user.
inline int postOpenActionOf(const AddressFile& file)
{
    int action = (file.settings.u8(kOpenSettingsByte) & kScreenAfterOpen) ? kOpenScreen : kNoAction;
    if ((file.header.storageFlags() & kStartRecordBits) && file.records.recordCount() > 1)
        action = action == kOpenScreen ? kLastRecordAndScreen : kLastRecord;
    return action;
}

// Status bar panels, left to right, with their designed widths.
enum Panel
{
    SpacerPanel,
    RecordPanel,
    SearchPanel,
    SelectionPanel,
    MessagePanel,
    CountPanel,
};
constexpr int kPanelWidths[] = {2, 60, 175, 150, 50, 110};
constexpr int kSavedMessageMs = 5000;

inline QString programName()
{
    return QStringLiteral("Lumidex");
}

inline QEvent::Type deferredEventType()
{
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

/// The posted form of a deferred command.
class DeferredEvent final : public QEvent
{
public:
    DeferredEvent(int code, int argument)
        : QEvent(deferredEventType()), code(code), argument(argument)
    {}
    const int code;
    const int argument;
};

/// Runs a command between PrepareForCommand and ResumeTimers.
class CommandScope final
{
public:
    CommandScope(TSDIAppForm& window, int mode) : m_window(window)
    {
        m_window.PrepareForCommand(mode);
    }
    ~CommandScope() { m_window.ResumeTimers(); }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    TSDIAppForm& m_window;
};

class WaitCursor final
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// The normal pointer while the user is asked something in the middle of a wait.
class CursorPause final
{
public:
    explicit CursorPause(bool waiting) : m_waiting(waiting)
    {
        if (m_waiting)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~CursorPause()
    {
        if (m_waiting)
            QGuiApplication::restoreOverrideCursor();
    }
    CursorPause(const CursorPause&) = delete;
    CursorPause& operator=(const CursorPause&) = delete;

private:
    bool m_waiting;
};

/// What the password dialog says is protected when a file is opened.
inline QString protectedFileText(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("Bestand is beveiligd")
                              : QFileInfo(fileName).fileName() + QStringLiteral("\nis beveiligd");
}

/// The password dialog, saying what is protected: the entry is never shown, and its text
/// lives only until the caller has checked it or turned it into the file's key.
inline std::optional<QString> askPassword(QWidget* parent, const QString& whatText)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Wachtwoord"));
    auto* what = new QLabel(whatText);
    auto* entry = new QLineEdit;
    entry->setEchoMode(QLineEdit::Password);
    entry->setMaxLength(100);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Wachtwoord:"), entry);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString password = entry->text();
    entry->clear();
    return password;
}

inline RecoveryAnswer recoveryAnswer(MessageResult result)
{
    switch (result) {
    case MessageResult::Yes:
        return RecoveryAnswer::Yes;
    case MessageResult::No:
        return RecoveryAnswer::No;
    default:
        return RecoveryAnswer::Cancel;
    }
}

/// "&Naam :" and "naam" name the same field on the command line.
inline QString comparableFieldName(const QString& name)
{
    QString s = withoutAccelerators(name).trimmed();
    while (s.endsWith(u':'))
        s.chop(1);
    return s.trimmed();
}

/// What a failed open adds to the message "Kan (ongeldig) bestand niet openen.": the reader's
/// reason without the words of the message itself, so that they are said once.
inline QString openFailureDetail(const QString& readerMessage)
{
    const QString base = composeMessage(int(MessageCode::CannotOpenFile), {}, false).text;
    QString stem = base;
    while (stem.endsWith(u'.'))
        stem.chop(1);
    QString detail = readerMessage.trimmed();
    if (detail.startsWith(stem, Qt::CaseInsensitive)) {
        detail = detail.mid(stem.size());
        while (!detail.isEmpty() &&
               (detail.front() == u':' || detail.front() == u'.' || detail.front().isSpace()))
            detail.remove(0, 1);
    }
    return detail;
}

inline bool sameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

/// Passes every question on, and first has the tab strip flash when the message says a
/// filter kept records out of the search.
class FlashingAsker final : public MessageAsker
{
public:
    FlashingAsker(MessageAsker& inner, std::function<void()> flash)
        : m_inner(inner), m_flash(std::move(flash))
    {}
    MessageAnswer ask(const MessageRequest& request) override
    {
        if (request.flashTabStrip)
            m_flash();
        return m_inner.ask(request);
    }

private:
    MessageAsker& m_inner;
    std::function<void()> m_flash;
};

} // namespace mainwindowdetail
