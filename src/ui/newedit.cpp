#include "newedit.h"

TNewEdit::TNewEdit(QWidget* parent) : QWidget(parent) {}
TNewEdit::~TNewEdit() = default;
