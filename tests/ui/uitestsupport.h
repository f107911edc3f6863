#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure output; found by argument-dependent lookup, so it lives where QString does.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace uitest {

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
