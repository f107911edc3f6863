#pragma once

#include "core/messageasker.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Readable failure output; found by argument-dependent lookup, so it lives where QString does.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace uitest {

/// Answers the program's questions: the scripted `answers` first, then `otherwise` when set,
/// else each question's default; keeps what was asked.
class Answers final : public MessageAsker
{
public:
    MessageAnswer ask(const MessageRequest& request) override
    {
        asked.append(request);
        if (!answers.isEmpty())
            return {answers.takeFirst(), false, -1};
        return {otherwise.value_or(request.defaultResult), false, -1};
    }
    QList<MessageResult> answers;
    std::optional<MessageResult> otherwise;
    QList<MessageRequest> asked;
};

/// Runs `drive` on the next modal dialog once it is up.
inline void whenModal(std::function<void(QWidget*)> drive)
{
    QTimer::singleShot(0, [drive = std::move(drive)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        drive(dialog);
    });
}

/// The child control of `parent` of kind `Widget` whose text is `text`.
template <typename Widget> Widget* withText(QWidget* parent, const char* text)
{
    for (Widget* w : parent->findChildren<Widget*>())
        if (w->text() == QString::fromUtf8(text))
            return w;
    ADD_FAILURE() << "no control " << text;
    return nullptr;
}

} // namespace uitest
