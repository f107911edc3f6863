#include "inputmask.h"

#include <QStringList>

#include <algorithm>

namespace inputmask {

namespace {

const QString kIbanMarker = QStringLiteral("[IBAN]");
// Characters with a meaning of their own in Qt's masks: a literal one needs a backslash.
const QString kQtMeta = QStringLiteral("AaNnXx90DdHhBb#<>!;[]{}\\");

/// The mask without "[IBAN]" and the "[\"...\"]" segment.
QString withoutMarkers(QString mask)
{
    mask.remove(kIbanMarker, Qt::CaseInsensitive);
    const qsizetype open = mask.indexOf(QStringLiteral("[\""));
    if (open >= 0) {
        const qsizetype close = mask.indexOf(QStringLiteral("\"]"), open + 2);
        mask.remove(open, close < 0 ? mask.size() - open : close + 2 - open);
    }
    return mask;
}

/// The three sections, split at each ";" that no backslash makes a literal.
QStringList sections(const QString& stored)
{
    const QString mask = withoutMarkers(stored);
    QStringList parts{QString()};
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'\\' && i + 1 < mask.size()) {
            parts.last() += c;
            parts.last() += mask.at(++i);
        } else if (c == u';' && parts.size() < 3) {
            parts.append(QString());
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

void appendLiteral(QString& out, QChar c)
{
    // Qt ends its mask at the first ";", escaped or not: such a literal cannot be shown.
    if (c == u';')
        return;
    if (kQtMeta.contains(c))
        out += u'\\';
    out += c;
}

} // namespace

QString toQtMask(const QString& stored, QChar dateSeparator, QChar timeSeparator)
{
    const QString mask = sections(stored).constFirst();
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case u'!': // leading blanks trimmed: the widget has no such mode
            break;
        case u'<':
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                out += u'!'; // case conversion off
                ++i;
            } else {
                out += u'<';
            }
            break;
        case u'>':
            out += u'>';
            break;
        case u'\\':
            if (i + 1 < mask.size())
                appendLiteral(out, mask.at(++i));
            break;
        case u'L':
            out += u'A';
            break;
        case u'l':
            out += u'a';
            break;
        case u'A':
            out += u'N';
            break;
        case u'a':
            out += u'n';
            break;
        case u'C':
            out += u'X';
            break;
        case u'c':
            out += u'x';
            break;
        case u'0':
            out += u'9';
            break;
        case u'9':
            out += u'0';
            break;
        case u'#':
            out += u'#';
            break;
        case u':':
            appendLiteral(out, timeSeparator);
            break;
        case u'/':
            appendLiteral(out, dateSeparator);
            break;
        case u'_':
            out += u' ';
            break;
        default:
            appendLiteral(out, c);
            break;
        }
    }
    // A mask of directives alone would make a box that takes nothing.
    const bool anyPosition = std::any_of(
        out.begin(), out.end(), [](QChar c) { return c != u'!' && c != u'<' && c != u'>'; });
    if (!anyPosition)
        return {};
    return out + u';' + blankChar(stored);
}

bool savesLiterals(const QString& stored)
{
    const QStringList parts = sections(stored);
    return parts.size() < 2 || parts.at(1).trimmed() != u"0";
}

QChar blankChar(const QString& stored)
{
    const QStringList parts = sections(stored);
    return parts.size() >= 3 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QChar(u'_');
}

bool hasIbanCheck(const QString& stored)
{
    return stored.contains(kIbanMarker, Qt::CaseInsensitive);
}

int measuredLength(const QString& stored)
{
    QString mask = withoutMarkers(stored);
    for (QChar c : {u'!', u'<', u'>', u'\\'})
        mask.remove(c);
    const qsizetype semicolon = mask.indexOf(u';');
    return int(semicolon < 0 ? mask.size() : semicolon);
}

} // namespace inputmask

namespace inputmask {

QString lengthWarning(const QString& stored, int width)
{
    const int excess = measuredLength(stored) - width;
    if (excess <= 0)
        return {};
    return QStringLiteral("Veldlengte %1 karakters te kort voor dit invoermasker!").arg(excess);
}

} // namespace inputmask

namespace inputmask {

QString valueFromEdit(const QString& stored, const QString& text)
{
    if (savesLiterals(stored))
        return text;
    // Each mask element takes one position of the text: an input character (kept) or a
    // literal (dropped); the case and blank modifiers take none.
    const QString mask = sections(stored).constFirst();
    static const QString kInput = QStringLiteral("09#LlAaCc");
    QString out;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < mask.size() && pos < text.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'!' || c == u'<' || c == u'>')
            continue;
        if (c == u'\\') {
            ++i; // the next character is a literal
            ++pos;
            continue;
        }
        if (kInput.contains(c))
            out += text.at(pos);
        ++pos;
    }
    return out.trimmed();
}

} // namespace inputmask
