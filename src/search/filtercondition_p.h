#pragma once

#include "core/gegevens.h"
#include "filtercondition.h"

#include <QString>
#include <vector>

// What the condition and the filter state sources share.
namespace filter::detail {

inline constexpr quint32 kPass = TGegevens::kFilterPass;
inline constexpr quint32 kPassSaved = TGegevens::kFilterPassSaved;
inline constexpr quint32 kLinked = TGegevens::kFilterLinked;
inline constexpr quint32 kLinkedSaved = TGegevens::kFilterLinkedSaved;
inline constexpr quint32 kAllMarks = kPass | kPassSaved | kLinked | kLinkedSaved;

// Matcher modes.
inline constexpr int kEqual = 0;
inline constexpr int kStartsWith = 1;
inline constexpr int kLess = 7;
inline constexpr int kGreater = 8;
inline constexpr int kLessOrEqual = 9;
inline constexpr int kGreaterOrEqual = 10;

// A term as written, before anything is looked up.
struct SyntaxTerm
{
    bool andJoin = false;
    bool isGroup = false;
    std::vector<SyntaxTerm> group;
    bool hasFieldCode = false;
    int field = 0;
    QString op;    // as written: "", "=", ">=", "=>", ...
    QString value; // as written
    int position = 0;
};

struct SyntaxError
{
    ConditionError error = ConditionError::None;
    QString message;
    int position = -1;
};

// Operators in the order they are recognised, with their matcher mode.
struct Operator
{
    const char16_t* text;
    int mode;
    bool negate;
};

class SyntaxReader
{
public:
    bool read(QStringView text, int offset, int depth, std::vector<SyntaxTerm>* out);
    SyntaxError error;

private:
    bool fail(ConditionError e, const QString& message, int position)
    {
        error = {e, message, position};
        return false;
    }
    bool readTerm(QStringView term, int offset, int depth, SyntaxTerm* out);
};

QString bracketsText();
const Operator& operatorOf(const QString& text);

} // namespace filter::detail
