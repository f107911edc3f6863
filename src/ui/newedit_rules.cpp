/*
 * Applies the record rules' look to the edit screen: each field control's colours and font come
 * from the evaluator's cell look, and fields are shown or hidden through its onLabel callback.
 * Each control touched is stored with its earlier visibility in m_ruleTouched, so the next call
 * restores default palette, font and visibility before applying another record's rules.
 */
#include "newedit.h"

#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "editcontrols.h"
#include "recordgridmodel.h"

#include <QLabel>

void TNewEdit::applyRules(int Rec)
{
    // What rules did for the record shown before is undone first.
    for (auto it = m_ruleTouched.rbegin(); it != m_ruleTouched.rend(); ++it) {
        // Walked in reverse, so a control stored twice ends with its first, original visibility.
        const auto [c, shown] = *it;
        if (QWidget* w = c->instance()) {
            w->setPalette(QPalette());
            w->setFont(QFont());
            w->setVisible(shown);
        }
        if (QLabel* caption = c->caption())
            caption->setVisible(shown);
    }
    m_ruleTouched.clear();
    // The undo above has run even when nothing new is applied: no evaluator, no print items, not
    // editing, in placement mode, or Rec not a record.
    RuleEvaluator* rules = m_rules ? m_rules() : nullptr;
    if (!rules || !m_file || m_file->printItems.empty() || !FBewerken || MoveON ||
        !m_file->records.isRecord(Rec))
        return;
    const auto controlOfField = [this](int field) -> TMyComponent* {
        for (TMyComponent* c : m_controls)
            if (c->FKolnr() == field)
                return c;
        return nullptr;
    };
    // Fields the rules show or hide.
    rules->onLabel = [&](int target, int choice, int) {
        TMyComponent* c = controlOfField(target);
        if (!c || !c->instance())
            return;
        m_ruleTouched.emplace_back(c, !c->instance()->isHidden());
        const bool shown = choice != 2;
        c->instance()->setVisible(shown);
        if (c->caption())
            c->caption()->setVisible(shown);
    };
    for (TMyComponent* c : m_controls) {
        const int field = c->FKolnr();
        if (!m_file->fields.isValid(field) || !c->instance())
            continue;
        CellLook look;
        rules->VoorwaardeOpmaak(Rec, field, RuleEvaluator::EditScreen, &look);
        if (!look.applied || !look.onEditScreen)
            continue;
        QWidget* w = c->instance();
        QPalette pal = w->palette();
        if (look.background >= 0)
            pal.setColor(QPalette::Base, colourFromStored(look.background));
        if (look.textColour >= 0)
            pal.setColor(QPalette::Text, colourFromStored(look.textColour));
        w->setPalette(pal);
        if (look.style > 0) {
            QFont f = w->font();
            f.setBold(look.style & TVeldVoorwaarde::kBold);
            f.setItalic(look.style & TVeldVoorwaarde::kItalic);
            f.setStrikeOut(look.style & TVeldVoorwaarde::kStrikeOut);
            f.setUnderline(look.style & TVeldVoorwaarde::kUnderline);
            w->setFont(f);
        }
        // Stored even when visibility did not change, so that the next call resets palette and
        // font.
        m_ruleTouched.emplace_back(c, !w->isHidden());
    }
    rules->onLabel = nullptr;
}
