#pragma once

#include <QString>
#include <memory>

/// The formula language: a formula text is read once into a tree (`FormulaProgram`) that the
/// engine then evaluates per record.
namespace formula {

/// Error codes of formulas; the numbers are those of the message catalogue.
enum Code : int
{
    kOk = 0,
    kBadReference = 6,
    kTextResult = 100, // not a fault: the formula gave a text
    kSyntax = 150,
    kDivision = 151,
    kOperator = 152,
    kName = 153,
    kNoField = 154,
    kBrackets = 155,
    kNotNumeric = 156,
    kNumericType = 157,
    kRecursive = 158,
    kDate = 159,
};

enum class Bracket
{
    None,
    Round,  // "haakjes ()"
    Square, // "blokhaken []"
    Brace,  // "accolades {}"
};

/// A fault and where it was found: `position` counts the characters of the text that were
/// read when the fault showed (the editor puts its cursor there).
struct Fault
{
    int code = kOk;
    int position = 0;
    Bracket bracket = Bracket::None;
    bool ok() const { return code == kOk; }
};

/// The Dutch message of a fault (code 159 from the editor's test adds "(Resultaat = 0)").
QString faultMessage(const Fault& fault);

/// Groups, codes and commands may nest this deep; deeper input is a syntax fault.
constexpr int kMaxDepth = 64;
/// The statistics command takes at most this many arguments.
constexpr int kMaxStatArguments = 250;

struct Program;
/// Reads `text` into a tree. The result always exists; its fault tells whether it can run.
std::shared_ptr<const Program> compile(const QString& text);

/// The fault of a compiled program (kOk when it can run).
const Fault& compileFault(const Program& program);

} // namespace formula
