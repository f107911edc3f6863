#include "editcontrols.h"

#include <QLabel>
#include <QWidget>

TMyComponent::TMyComponent(EditHost& host, TMy_Ctrls kind, QObject* parent)
    : QObject(parent), m_host(host), XType(kind)
{
}

TMyComponent::~TMyComponent()
{
    delete Instance.data();
    delete Tekst.data();
}

int TMyComponent::FKolnr() const { return NrKol >= 1 && NrKol <= 100 ? NrKol : 0; }
void TMyComponent::SetKolnr(int k, int mode)
{
    if (k >= 0)
        NrKol = k;
    FEdit = mode;
}
void TMyComponent::SetEditText(int) {}
bool TMyComponent::MyOnExit() { return true; }
void TMyComponent::SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
void TMyComponent::SetActiveMode(bool) {}
void TMyComponent::SetCaption(const QString&) {}
void TMyComponent::SetTekstPositie(TTekstPositie position) { FTekstPositie = position; }
void TMyComponent::SetTopLeft(int, int) {}
void TMyComponent::SetDeltaMove(int, int, int) {}
int TMyComponent::GetXpos() const { return 0; }
int TMyComponent::GetYpos() const { return 0; }
void TMyComponent::SetXpos(int) {}
void TMyComponent::SetYpos(int) {}
bool TMyComponent::IsReadOnly() const { return m_readOnly; }
bool TMyComponent::CanEdit() const { return true; }
void TMyComponent::SetFocus() {}
QString TMyComponent::currentText() const { return {}; }

TMyComponent* makeFieldControl(EditHost& host, int field, int mode, QObject* parent)
{
    auto* c = new TMyComponent(host, TMy_Ctrls::My_MaskEdit, parent);
    c->SetKolnr(field, mode);
    return c;
}
