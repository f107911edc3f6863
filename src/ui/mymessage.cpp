#include "mymessage.h"

TMyMessage::TMyMessage(QWidget* parent) : QDialog(parent) {}

TMyMessage::~TMyMessage() = default;

MessageAnswer TMyMessage::ask(const MessageRequest& request)
{
    return {request.defaultResult, false, -1};
}

void TMyMessage::setTimeScale(double scale) { Q_UNUSED(scale); }

void TMyMessage::setPlaceNear(QWidget* control) { Q_UNUSED(control); }
