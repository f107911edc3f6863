#pragma once

#include "messageasker.h"

#include <QDialog>

/// The program's message dialog: every question and report of the program goes through it.
class TMyMessage final : public QDialog, public MessageAsker
{
    Q_OBJECT

public:
    explicit TMyMessage(QWidget* parent = nullptr);
    ~TMyMessage() override;

    /// Shows the message modally and returns the answer.
    MessageAnswer ask(const MessageRequest& request) override;
    /// Time-outs are multiplied by this; 0 switches them off (tests).
    void setTimeScale(double scale);
    /// The control to place the next message at; nullptr centres it over the main window.
    void setPlaceNear(QWidget* control);
};
