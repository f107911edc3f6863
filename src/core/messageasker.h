#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

/// Answers of a question, numbered as the dialog returns them.
enum class MessageResult : int {
    Yes = 6, // also the answer of "Ok"
    No = 7,
    Cancel = 2,
    Abort = 3,
    Ignore = 5,
};

/// Everything the message dialog needs to show one message.
struct MessageRequest
{
    QString title;
    QString text;
    int helpTopic = -1;      // < 0: no help button
    int delayMs = 0;         // > 1000: closes itself after this time with defaultResult
    quint32 options = 0;     // the dialog's option bits (buttons, icon, check box, choices)
    MessageResult defaultResult = MessageResult::Cancel;
    QString checkBoxText;    // empty: no check box
    QStringList choices;     // choice mode: one radio button per item
    QString choiceCaption;   // choice mode: caption of the radio group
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
