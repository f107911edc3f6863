/*
 * Keeps the filter's on, required and toggled bits in `TFilterAttr`, and four marks per record:
 * pass and linked, each with a saved copy. A test runs as `ClearFTRAttr` on the records,
 * `SetFTRAttr` on those that pass, then `RestoreFTRattr` to settle the marks, recount and switch
 * the filter. `SetFilter` runs the settling step for a new on/off state. The Dutch texts for hints
 * and questions follow.
 */
#include "filtercondition.h"

#include "filtercondition_p.h"

#include "core/addressfile.h"
#include "core/filterattr.h"
#include "textmatch.h"

namespace filter {

using namespace detail;

// ---- state and marks

bool GetFilterOn(const TFilterAttr& state)
{
    return state.FilterAttr & TFilterAttr::kOn;
}

// The toggled bit is set only on a real change. It stays set until `FilterChanged` reads it.
void SetFilterOn(TFilterAttr& state, bool on)
{
    if (GetFilterOn(state) != on)
        state.FilterAttr |= TFilterAttr::kToggled;
    if (on)
        state.FilterAttr |= TFilterAttr::kOn;
    else
        state.FilterAttr &= ~TFilterAttr::kOn;
}

bool GetFilterReq(const TFilterAttr& state)
{
    return state.FilterAttr & TFilterAttr::kRequired;
}

void SetFilterReq(TFilterAttr& state, bool required)
{
    if (required)
        state.FilterAttr |= TFilterAttr::kRequired;
    else
        state.FilterAttr &= ~TFilterAttr::kRequired;
}

bool FilterChanged(TFilterAttr& state)
{
    const bool changed = state.FilterAttr & TFilterAttr::kToggled;
    state.FilterAttr &= ~TFilterAttr::kToggled;
    return changed;
}

// Saved copies are made only while the filter is on; otherwise all four marks just go. The row
// cache is dropped because the marks changed.
void ClearFTRAttr(AddressFile& file, int index)
{
    if (!file.records.isRecord(index))
        return;
    TGegevens& rec = file.records.RecordAt(index);
    quint32 saved = 0;
    if (GetFilterOn(file.filter)) {
        if (rec.attr & kPass)
            saved |= kPassSaved;
        if (rec.attr & kLinked)
            saved |= kLinkedSaved;
    }
    rec.attr = (rec.attr & ~kAllMarks) | saved;
    file.records.invalidateRowCache();
}

void SetFTRAttr(AddressFile& file, int index)
{
    if (!file.records.isRecord(index))
        return;
    TGegevens& rec = file.records.RecordAt(index);
    // A record already marked does not raise `FilterCount` again.
    if (rec.attr & kPass)
        return;
    rec.attr |= kPass;
    ++file.filter.FilterCount;
    file.records.invalidateRowCache();
}

// Loops from index 1. With the filter on and `FilterCount` 0, the saved marks return. For example,
// three saved records with no new passes become three passing records and the filter stays on.
// Otherwise the copies are dropped. `FilterCount` is then recounted from the pass and linked
// marks.
void RestoreFTRattr(AddressFile& file)
{
    const bool on = GetFilterOn(file.filter);
    const bool fallBack = on && file.filter.FilterCount == 0;
    int count = 0;
    for (int i = 1; i < file.records.count(); ++i) {
        TGegevens& rec = file.records.RecordAt(i);
        if (!on) {
            rec.attr &= ~kAllMarks;
            continue;
        }
        if (fallBack) {
            quint32 back = 0;
            if (rec.attr & kPassSaved)
                back |= kPass;
            if (rec.attr & kLinkedSaved)
                back |= kLinked;
            rec.attr = (rec.attr & ~kAllMarks) | back;
        } else {
            rec.attr &= ~(kPassSaved | kLinkedSaved);
        }
        if (rec.attr & (kPass | kLinked))
            ++count;
    }
    file.filter.FilterCount = count;
    SetFilterOn(file.filter, count > 0);
    file.records.invalidateRowCache();
}

bool SetFilter(AddressFile& file, bool on)
{
    // Reading the flag here discards any earlier toggle, so it later reports only changes made in
    // this call.
    FilterChanged(file.filter);
    SetFilterOn(file.filter, on);
    RestoreFTRattr(file);
    file.records.invalidateRowCache();
    return GetFilterOn(file.filter);
}

// ---- texts

QString hintOff()
{
    return QStringLiteral("Filter (F9)");
}
QString hintQuery()
{
    return QStringLiteral("Filter = Zoek opdracht");
}
QString hintSelection()
{
    return QStringLiteral("Filter = \"Selectie\"");
}
QString hintLinked(qint32 recordId)
{
    return QStringLiteral("Filter: Gekoppelde records (ID =") + QString::number(recordId) + u')';
}
QString hintValue(const QString& fieldName, const QString& value)
{
    return QStringLiteral("Filter (") + fieldName + QStringLiteral(") = ") + value;
}
QString nothingFoundText()
{
    return QStringLiteral("Geen item gevonden");
}
QString filterActiveTitle()
{
    return QStringLiteral("Filter uitschakelen ?");
}
// "*" gives a fixed sentence, and "!text" gives that text. Any other caller is quoted in a "not
// available" sentence. The title is appended after a carriage return.
QString filterActiveQuestion(const QString& caller)
{
    QString text;
    if (caller == u"*")
        text = QStringLiteral("Een filter is actief.");
    else if (caller.startsWith(u'!'))
        text = caller.mid(1);
    else
        text = u'"' + caller + QStringLiteral("\" niet beschikbaar met filter actief!");
    return text + u'\r' + filterActiveTitle();
}

} // namespace filter
