#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

/// Answers of a question, numbered as the dialog returns them.
enum class MessageResult : int
{
    Yes = 6, // also the answer of "Ok"
    No = 7,
    Cancel = 2,
    Abort = 3,
    Ignore = 5,
};

/// Option bits of the message dialog: which buttons, icon and check box it shows and how it
/// behaves. Callers combine them; the values are part of the program's vocabulary and stay.
namespace messageoption {
constexpr quint32 kCancel = 0x00001;           // "Annuleren"
constexpr quint32 kYesNo = 0x00002;            // first button "Ja", second button "Nee"
constexpr quint32 kDontShowAgain = 0x00004;    // ticked and not Cancel: program option set
constexpr quint32 kDontShowAgainAsk = 0x00008; // same check box, the caller reads it
constexpr quint32 kNewName = 0x00010;          // second button "Nieuwe Naam"
constexpr quint32 kProtectSession = 0x00020;   // "Beveiliging ook toepassen voor deze sessie"
constexpr quint32 kSecondFocused = 0x00040;    // the second button gets the focus
constexpr quint32 kRenewFileNumber = 0x00080;  // "Bestandsnummer vernieuwen"
constexpr quint32 kHigher = 0x00100;           // placed 50 (scaled) pixels higher
constexpr quint32 kChoice = 0x00200;           // the text is a radio group (text parts)
constexpr quint32 kWarning = 0x00400;          // warning icon
constexpr quint32 kGoToExisting = 0x00800;     // "Naar Record met bestaande waarde"
constexpr quint32 kSecondChoiceDisabled = 0x01000;
constexpr quint32 kCloseWhenPointerLeaves = 0x02000; // Abort after 700 ms outside the dialog
constexpr quint32 kCheckBoxFromText = 0x04000;       // the check box text is a text part
constexpr quint32 kNoPointerWatch = 0x08000;         // has no effect; set by the catalogue
constexpr quint32 kSecondChoiceChosen = 0x10000;
constexpr quint32 kQuestion = 0x20000; // question icon
/// The check box is shown only with one of these bits and a text.
constexpr quint32 kCheckBoxBits = kDontShowAgain | kDontShowAgainAsk | kProtectSession |
                                  kRenewFileNumber | kGoToExisting | kCheckBoxFromText;
} // namespace messageoption

/// Everything the message dialog needs to show one message. The text parts are already
/// resolved: `text` is the label (empty in choice mode), `choices` the radio items.
struct MessageRequest
{
    QString title;
    QString text;
    int helpTopic = -1;  // < 0: no help button
    int delayMs = 0;     // > 1000: closes itself after this time with defaultResult
    quint32 options = 0; // the dialog's option bits (buttons, icon, check box, choices)
    MessageResult defaultResult = MessageResult::Cancel;
    QString checkBoxText;       // empty: no check box
    QStringList choices;        // choice mode: one radio button per item
    QString choiceCaption;      // choice mode: caption of the radio group
    int code = -1;              // the catalogue code (with its variant bits), -1 for a free text
    bool flashTabStrip = false; // the main window is to flash its tab strip (filter active)
};

/// What the user answered.
struct MessageAnswer
{
    MessageResult result = MessageResult::Cancel;
    bool checked = false; // the check box was ticked
    int radio = -1;       // choice mode: the chosen item (0-based)
};

/// How core code asks the user something or tells them something. The desktop program
/// answers with its message dialog, the command-line tool and tests with scripted answers.
class MessageAsker
{
public:
    virtual ~MessageAsker() = default;
    virtual MessageAnswer ask(const MessageRequest& request) = 0;
};

/// Answers from a script, in order, and keeps every request; when the script runs out it
/// gives the request's default (as a dialog that times out would).
class ScriptedAsker final : public MessageAsker
{
public:
    ScriptedAsker() = default;
    explicit ScriptedAsker(QList<MessageAnswer> script) : m_script(std::move(script)) {}
    void push(MessageAnswer a) { m_script.append(a); }
    MessageAnswer ask(const MessageRequest& request) override
    {
        m_asked.append(request);
        if (m_script.isEmpty())
            return {request.defaultResult, false, -1};
        return m_script.takeFirst();
    }
    const QList<MessageRequest>& asked() const { return m_asked; }

private:
    QList<MessageAnswer> m_script;
    QList<MessageRequest> m_asked;
};
