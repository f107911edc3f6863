#include "newedit.h"

TNewEdit::TNewEdit(QWidget* parent) : QWidget(parent) {}
TNewEdit::~TNewEdit() = default;

void TNewEdit::setContext(AddressFile*, RecordEditor*, MessageAsker*, RecordGrid*) {}
void TNewEdit::Open(bool) {}
void TNewEdit::SetEditText(int) {}
void TNewEdit::EindEdit(bool) {}
void TNewEdit::FocusVeld(int) {}
bool TNewEdit::isEditMode() const { return true; }
