/*
 * Exercises the TMyMessage dialog through its ask call. The fixture turns time-outs off, and
 * askAnd queues a test action to run once ask's event loop has started. That action reads child
 * widgets by their object names and answers with a click or a key. The MessageAnswer returned by
 * ask, and what the dialog still holds afterwards, are then checked. The same dialog object serves
 * every ask in a test, so later asks also show what one message leaves behind or clears for the
 * next. Some tests change the time scale to make the dialog close by itself, and the last one
 * drives placement with setPlaceNear and placeMessagesNearFocusIn.
 */
#include "ui/mymessage.h"

#include "core/messagecatalogue.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace messageoption;

/// The message dialog with time-outs off, asked with an action that runs once it shows.
class MessageDialog : public ::testing::Test
{
protected:
    // Scale 0 keeps catalogue delays, such as the 15000 ms of NotFound, from closing a message
    // before the test has answered it. Tests that exercise a time-out set their own scale.
    MessageDialog() { dialog.setTimeScale(0); }

    template <typename T = QWidget> T* part(const char* name)
    {
        // findChild returns nullptr when no child has this object name and type, and callers
        // dereference the result directly, so every name used in the tests must match the dialog's
        // own object names.
        return dialog.findChild<T*>(QLatin1String(name));
    }

    /// Asks `request`; `act` runs while the dialog shows. A dialog still open after five
    /// seconds is a failure and is closed, so that a broken test does not hang.
    MessageAnswer askAnd(
        const MessageRequest& request, const std::function<void()>& act = [] {})
    {
        // A zero-delay single shot fires only once an event loop runs, and the first loop after
        // this call is the one inside dialog.ask, so act runs while the message is shown.
        QTimer::singleShot(0, &dialog, [this, act] {
            if (!dialog.isVisible()) {
                ADD_FAILURE() << "the dialog does not show";
                return;
            }
            act();
        });
        // The guard is a local timer, so it stops when askAnd returns and cannot fire during a
        // later ask in the same test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &dialog, [this] {
            ADD_FAILURE() << "the dialog did not close";
            // Rejecting ends ask's loop, so the test reaches its expectations instead of waiting
            // forever.
            dialog.reject();
        });
        guard.start(5000);
        // Blocks until the dialog closes, whether by the act callback, a time-out or the guard.
        return dialog.ask(request);
    }

    void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }

    // Kept for the whole test, so LastResult, RadioResult and HerhaalVraag can be read after ask
    // has returned.
    TMyMessage dialog;
};

TEST_F(MessageDialog, OkMessageClosesWithYes)
{
    const MessageRequest request = composeMessage(int(MessageCode::NotFound), {}, false);
    const MessageAnswer answer = askAnd(request, [this] {
        EXPECT_EQ(dialog.windowTitle(), "Lumidex");
        EXPECT_EQ(part<QLabel>("messageLabel")->text(), "Niet gevonden!");
        EXPECT_EQ(part<QPushButton>("firstButton")->text(), "&Ok");
        EXPECT_FALSE(part("secondButton")->isVisible());
        EXPECT_FALSE(part("cancelButton")->isVisible());
        EXPECT_FALSE(part("helpButton")->isVisible());
        EXPECT_FALSE(part("checkBox")->isVisible());
        click("firstButton");
    });
    // The first button answers Yes even though its text is Ok. With no check box the answer is
    // unticked, and with no choice items radio is -1.
    EXPECT_EQ(answer.result, MessageResult::Yes);
    EXPECT_FALSE(answer.checked);
    EXPECT_EQ(answer.radio, -1);
    EXPECT_EQ(dialog.LastResult(), MessageResult::Yes);
}

TEST_F(MessageDialog, ButtonsAndKeysGiveTheirResults)
{
    struct Case
    {
        const char* name;
        quint32 options;
        const char* button; // clicked; nullptr: `key` is pressed
        Qt::Key key;
        MessageResult expected;
    };
    // Yes/No plus Cancel shows all three buttons, so each one can be clicked in turn.
    const quint32 yesNoCancel = kYesNo | kCancel;
    // Escape gives Cancel when a cancel button is shown; otherwise it gives the request's default
    // result, Ignore here. Return answers the focused button: the first by default, the second
    // with kSecondFocused. With kNewName the second button still answers No.
    const Case cases[] = {
        {"ja", yesNoCancel, "firstButton", {}, MessageResult::Yes},
        {"nee", yesNoCancel, "secondButton", {}, MessageResult::No},
        {"annuleren", yesNoCancel, "cancelButton", {}, MessageResult::Cancel},
        {"nieuwe_naam", kNewName | kCancel, "secondButton", {}, MessageResult::No},
        {"escape_with_annuleren_cancels", yesNoCancel, nullptr, Qt::Key_Escape,
         MessageResult::Cancel},
        {"escape_without_annuleren_gives_default", kYesNo, nullptr, Qt::Key_Escape,
         MessageResult::Ignore},
        {"return_answers_first_button", yesNoCancel, nullptr, Qt::Key_Return, MessageResult::Yes},
        {"return_answers_focused_second_button", kYesNo | kSecondFocused, nullptr, Qt::Key_Return,
         MessageResult::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A delay of 0 means no time-out. Ignore is the default result that Escape falls back to.
        const MessageRequest request =
            makeMessageRequest(QStringLiteral("Vraag"), QStringLiteral("Doorgaan?"), c.options, -1,
                               0, MessageResult::Ignore);
        const MessageAnswer answer = askAnd(request, [&] {
            if (c.button)
                click(c.button);
            else
                QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, c.key);
        });
        EXPECT_EQ(answer.result, c.expected);
    }
}

TEST_F(MessageDialog, ButtonTextsAndFocus)
{
    // The visible buttons left to right, the focused one marked "*".
    auto shown = [this](quint32 options) {
        QStringList seen;
        askAnd(makeMessageRequest("Vraag", "Doorgaan?", options), [&] {
            for (const char* name : {"firstButton", "secondButton", "cancelButton"}) {
                auto* b = part<QPushButton>(name);
                if (b->isVisible())
                    seen << b->text() + (b == dialog.focusWidget() ? "*" : "");
            }
            dialog.reject();
        });
        return seen.join(u' ').toStdString();
    };
    EXPECT_EQ(shown(kYesNo), "&Ja* &Nee");
    EXPECT_EQ(shown(kYesNo | kCancel | kSecondFocused), "&Ja &Nee* &Annuleren");
    EXPECT_EQ(shown(kNewName | kCancel), "&Ok* &Nieuwe Naam &Annuleren");
    // With only kCancel there is no second button, so kSecondFocused has nothing to move to and
    // the focus stays on Ok.
    EXPECT_EQ(shown(kCancel | kSecondFocused), "&Ok* &Annuleren");
}

TEST_F(MessageDialog, ChoiceModeAnswersTheChosenItem)
{
    // The extra text carries two items separated by '\r'. The dialog shows them as radio buttons
    // in a group in place of the plain label.
    const MessageRequest request = composeMessage(
        int(MessageCode::ProfileOfOtherFile),
        QStringLiteral("#;Kopie van bestand maken met de nieuwe naam\rHuidig bestand bewaren met "
                       "de nieuwe naam"),
        false);
    const MessageAnswer answer = askAnd(request, [this] {
        auto* group = part<QGroupBox>("choiceGroup");
        EXPECT_TRUE(group->isVisible());
        EXPECT_FALSE(part("messageLabel")->isVisible());
        // The group takes its title from the window title.
        EXPECT_EQ(group->title(), dialog.windowTitle());
        const auto radios = group->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 2);
        EXPECT_EQ(radios[0]->text(), "Kopie van bestand maken met de nieuwe naam");
        EXPECT_EQ(radios[1]->text(), "Huidig bestand bewaren met de nieuwe naam");
        // The first item starts checked, so an untouched choice answers 0.
        EXPECT_TRUE(radios[0]->isChecked());
        QTest::mouseClick(radios[1], Qt::LeftButton);
        click("firstButton");
    });
    EXPECT_EQ(answer.result, MessageResult::Yes);
    EXPECT_EQ(answer.radio, 1);
    // RadioResult keeps the last chosen index after ask has returned.
    EXPECT_EQ(dialog.RadioResult(), 1);

    // The next message starts without the items of this one.
    const MessageAnswer plain = askAnd(makeMessageRequest("T", "Tekst", 0), [this] {
        EXPECT_TRUE(part<QGroupBox>("choiceGroup")->findChildren<QRadioButton*>().isEmpty());
        click("firstButton");
    });
    // A message without choice items answers radio -1, even right after a choice message.
    EXPECT_EQ(plain.radio, -1);
}

TEST_F(MessageDialog, ChoiceOptionsForTheSecondItem)
{
    struct Case
    {
        const char* name;
        quint32 options;
        bool secondEnabled;
        int chosen;
    };
    // When kSecondChoiceDisabled is set, the second item is greyed out and the choice stays on
    // item 0, even if kSecondChoiceChosen is also set.
    const Case cases[] = {
        {"first_chosen", 0, true, 0},
        {"second_chosen", kSecondChoiceChosen, true, 1},
        {"second_disabled", kSecondChoiceDisabled, false, 0},
        {"disabled_wins_over_chosen", kSecondChoiceDisabled | kSecondChoiceChosen, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRequest request =
            makeMessageRequest("Kies", "Wat nu?;Een\rTwee\rDrie", kChoice | kYesNo | c.options);
        const MessageAnswer answer = askAnd(request, [&] {
            const auto radios = part("choiceGroup")->findChildren<QRadioButton*>();
            ASSERT_EQ(radios.size(), 3);
            EXPECT_EQ(radios[1]->isEnabled(), c.secondEnabled);
            click("firstButton");
        });
        EXPECT_EQ(answer.radio, c.chosen);
    }
}

TEST_F(MessageDialog, CheckBoxStateComesBack)
{
    // kDontShowAgain shows the check box with its standard text, next to the Ok and Annuleren
    // buttons.
    const MessageRequest request =
        makeMessageRequest("Lumidex", "Kopieren?", kCancel | kDontShowAgain);
    auto answerTicked = [&](bool tick, const char* button) {
        return askAnd(request, [&] {
            auto* box = part<QCheckBox>("checkBox");
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), "Dit bericht niet meer tonen");
            // The check box is reset on every ask, so a tick from the previous message does not
            // carry over.
            EXPECT_FALSE(box->isChecked()) << "each message starts unticked";
            if (tick)
                QTest::mouseClick(box, Qt::LeftButton);
            click(button);
        });
    };

    MessageAnswer answer = answerTicked(true, "firstButton");
    EXPECT_TRUE(answer.checked);
    // After a ticked answer HerhaalVraag gives true, and after the unticked one below it gives
    // false.
    EXPECT_TRUE(dialog.HerhaalVraag());
    // The don't-show-again option is set only by a tick together with the first button. The Cancel
    // case below still reports checked but does not set it.
    EXPECT_TRUE(setsDontShowAgainOption(request, answer));

    answer = answerTicked(true, "cancelButton");
    EXPECT_TRUE(answer.checked);
    EXPECT_FALSE(setsDontShowAgainOption(request, answer));

    answer = answerTicked(false, "firstButton");
    EXPECT_FALSE(answer.checked);
    EXPECT_FALSE(dialog.HerhaalVraag());

    // A check box text without one of the check box bits is not shown.
    MessageRequest bare = makeMessageRequest("Lumidex", "Tekst", 0);
    // The text is filled in by hand, without any of the option bits, so the dialog has nothing
    // that asks for a check box.
    bare.checkBoxText = QStringLiteral("Niet tonen");
    answer = askAnd(bare, [this] {
        EXPECT_FALSE(part("checkBox")->isVisible());
        click("firstButton");
    });
    EXPECT_FALSE(answer.checked);
}

TEST_F(MessageDialog, TimeOutOnlyBeyondOneSecond)
{
    // A catalogue message of 15000 ms, run 1000 times faster, closes by itself with its
    // default result.
    dialog.setTimeScale(0.001);
    const MessageRequest notFound = composeMessage(int(MessageCode::NotFound), {}, false);
    ASSERT_EQ(notFound.delayMs, 15000);
    // A time-out answers with the request's default result, here Ignore.
    EXPECT_EQ(askAnd(notFound).result, MessageResult::Ignore);
    EXPECT_EQ(dialog.LastResult(), MessageResult::Ignore);

    struct Case
    {
        const char* name;
        int delayMs;
        bool closesByItself;
    };
    // At scale 0.01, a delay of 1001 ms closes the dialog after about 10 ms, before the 200 ms
    // click. At 1000 ms the dialog does not time out, so the click answers Yes.
    const Case cases[] = {{"at_1000_stays", 1000, false}, {"at_1001_closes", 1001, true}};
    dialog.setTimeScale(0.01); // 1000 ms would be 10 ms
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRequest request =
            makeMessageRequest("Lumidex", "Even wachten", 0, -1, c.delayMs, MessageResult::Ignore);
        const MessageAnswer answer = askAnd(request, [this] {
            // Clicks only if the dialog is still shown, so a case that has already timed out is
            // not answered twice.
            QTimer::singleShot(200, &dialog, [this] {
                if (dialog.isVisible())
                    click("firstButton");
            });
        });
        EXPECT_EQ(answer.result, c.closesByItself ? MessageResult::Ignore : MessageResult::Yes);
    }
}

TEST_F(MessageDialog, ShowsAtMost1536Characters)
{
    struct Case
    {
        const char* name;
        QString text;
        qsizetype shown;
    };
    // Encodes one character outside the basic plane, which takes two UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
    // 1535 x's plus the pair would cut the text in the middle of the pair at 1536, so the whole
    // pair is dropped and 1535 units remain.
    const Case cases[] = {
        {"cut", QString(2000, u'x'), 1536},
        {"exactly_1536", QString(1536, u'x'), 1536},
        {"no_half_surrogate_pair", QString(1535, u'x') + emoji + "yyy", 1535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRequest request;
        request.title = QStringLiteral("Lumidex");
        // Filled in directly, so the 1536 limit has to be applied by the dialog itself rather than
        // by makeMessageRequest.
        request.text = c.text; // as a caller may fill it, without makeMessageRequest
        askAnd(request, [&] {
            EXPECT_EQ(part<QLabel>("messageLabel")->text().size(), c.shown);
            click("firstButton");
        });
    }
}

TEST_F(MessageDialog, LabelHeightFollowsTheText)
{
    struct Case
    {
        const char* name;
        int lines;
        int minHeight;
        int maxHeight;
        Qt::Alignment vertical;
    };
    // The scroll area around the label is 48 px high and centred for one line, grows between 49
    // and 401 px with top alignment for ten lines, and stops at 450 px and scrolls for sixty
    // lines.
    const Case cases[] = {
        {"one_line_centred", 1, 48, 48, Qt::AlignVCenter},
        {"ten_lines_grow", 10, 49, 401, Qt::AlignTop},
        {"sixty_lines_scroll", 60, 450, 450, Qt::AlignTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QStringLiteral("Regel %1").arg(i + 1);
        // Lines are joined with '\r'. The label must show them without any '\r' left in its text.
        const MessageRequest request = makeMessageRequest("Lumidex", lines.join(u'\r'), 0);
        askAnd(request, [&] {
            auto* label = part<QLabel>("messageLabel");
            // The label sits in the scroll area's viewport, which is why the scroll area is two
            // parents up.
            auto* shownArea = label->parentWidget()->parentWidget(); // the scroll area
            EXPECT_GE(shownArea->height(), c.minHeight);
            EXPECT_LE(shownArea->height(), c.maxHeight);
            EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, c.vertical);
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("Regel %1").arg(c.lines)));
            EXPECT_FALSE(label->text().contains(u'\r'));
            click("firstButton");
        });
    }
}

TEST_F(MessageDialog, HelpButtonAsksForTheTopicAndStaysOpen)
{
    QSignalSpy help(&dialog, &TMyMessage::helpRequested);
    const MessageRequest request = composeMessage(int(MessageCode::HelpFolderProtected), {}, false);
    const MessageAnswer answer = askAnd(request, [&] {
        auto* button = part<QPushButton>("helpButton");
        EXPECT_TRUE(button->isVisible());
        // The help button has a fixed width of 25 px.
        EXPECT_EQ(button->width(), 25);
        click("helpButton");
        // Both the button and F1 emit helpRequested, and neither closes the message.
        QTest::keyClick(&dialog, Qt::Key_F1);
        EXPECT_TRUE(dialog.isVisible());
        click("firstButton");
    });
    EXPECT_EQ(answer.result, MessageResult::Yes);
    ASSERT_EQ(help.size(), 2);
    // Both requests carry the same topic value, the one that belongs to this catalogue message.
    EXPECT_EQ(help[0][0].toInt(), 273);
    EXPECT_EQ(help[1][0].toInt(), 273);
}

TEST_F(MessageDialog, SecondAskWhileShowingIsRefused)
{
    MessageAnswer nested;
    const MessageAnswer answer = askAnd(makeMessageRequest("Lumidex", "Eerste", kYesNo), [&] {
        // A second ask while a message is shown returns at once with its own default result, No.
        // It does not replace the shown text.
        nested =
            dialog.ask(makeMessageRequest("Lumidex", "Tweede", kYesNo, -1, 0, MessageResult::No));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(part<QLabel>("messageLabel")->text(), "Eerste");
        click("firstButton");
    });
    EXPECT_EQ(nested.result, MessageResult::No);
    EXPECT_EQ(answer.result, MessageResult::Yes);
    // isAsking turns false once the outer ask has returned.
    EXPECT_FALSE(dialog.isAsking());
}

TEST_F(MessageDialog, ClosesWhenThePointerStaysOutside)
{
    // Time-outs 100 times faster: 7 ms outside closes it. The offscreen platform does not
    // move the pointer, so the test moves it.
    dialog.setTimeScale(0.01);
    const MessageRequest request = makeMessageRequest(
        "Lumidex", "Niet gevonden!", kCloseWhenPointerLeaves, -1, 0, MessageResult::Ignore);
    bool stayedOpen = false;
    const MessageAnswer answer = askAnd(request, [&] {
        const QRect frame = dialog.frameGeometry();
        // The pointer starts outside. The dialog must stay open because the pointer has not yet
        // been over it.
        QCursor::setPos(frame.bottomRight() + QPoint(50, 50));
        // Outside from the start: the user has not had the pointer on it yet.
        QTest::qWait(100);
        stayedOpen = dialog.isVisible();
        // Once the pointer has been inside, moving it out again closes the dialog after the scaled
        // delay. The result is Abort, not the default Ignore.
        QCursor::setPos(frame.center());
        QTest::qWait(50);
        QCursor::setPos(frame.bottomRight() + QPoint(50, 50));
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(answer.result, MessageResult::Abort);
}

TEST_F(MessageDialog, PlacedBelowItsControl)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* table = new QTableView(&window);
    QStandardItemModel model(20, 3);
    table->setModel(&model);
    layout->addWidget(edit);
    layout->addWidget(table);
    // A fixed geometry and exposure make the mapToGlobal positions below stable.
    window.setGeometry(100, 100, 500, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // setPlaceNear applies to the next ask only. Rejecting at once keeps just the shown position.
    auto topLeftWhenShown = [&](QWidget* control) {
        QPoint shownAt;
        dialog.setPlaceNear(control);
        askAnd(makeMessageRequest("Lumidex", "Tekst", 0), [&] {
            shownAt = dialog.frameGeometry().topLeft();
            dialog.reject();
        });
        return shownAt;
    };
    const QPoint editAt = edit->mapToGlobal(QPoint(0, 0));
    QPoint at = topLeftWhenShown(edit);
    const int dialogWidth = dialog.frameGeometry().width();
    // The dialog is placed 4 px below the edit's bottom and centred on it. For example, a 480 px
    // edit and a 300 px dialog give x = edit x + 90.
    EXPECT_EQ(at.y(), editAt.y() + edit->height() + 4);
    EXPECT_EQ(at.x(), editAt.x() + (edit->width() - dialogWidth) / 2);

    table->setCurrentIndex(model.index(2, 1));
    const QRect cell = table->visualRect(model.index(2, 1));
    at = topLeftWhenShown(table);
    // For a table, the dialog is placed 1 px below the current cell, measured through the
    // viewport's coordinates.
    EXPECT_EQ(at.y(), table->viewport()->mapToGlobal(cell.bottomLeft()).y() + 1);

    // The place is for one message only.
    at = topLeftWhenShown(nullptr);
    // After one message the place is forgotten, so a message without a control no longer goes
    // below the edit.
    EXPECT_NE(at.y(), editAt.y() + edit->height() + 4);

    // In an area that places its messages at the focus (the grid, the edit screen), a message
    // without a control goes below the control that has the focus.
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    at = topLeftWhenShown(nullptr);
    EXPECT_NE(at.y(), editAt.y() + edit->height() + 4) << "an area not marked";
    // Marks the window as an area whose messages follow the focus. Activation and focus are then
    // set and checked again so that edit is the focus widget when the message is asked.
    TMyMessage::placeMessagesNearFocusIn(&window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    at = topLeftWhenShown(nullptr);
    EXPECT_EQ(at.y(), editAt.y() + edit->height() + 4);
}

} // namespace
