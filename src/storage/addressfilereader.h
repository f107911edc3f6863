#pragma once

#include "loadresult.h"

#include <QByteArray>
#include <functional>
#include <optional>

class Clock;
class QIODevice;

/// Answers of the reader's recovery questions.
enum class RecoveryAnswer { Yes, No, Cancel };

struct ReadOptions
{
    /// Asked when a stored offset disagrees with where the reader is (code 500: field table,
    /// 501: records). Without it the reader follows a stored offset that lies inside the file
    /// and otherwise reports damage.
    std::function<RecoveryAnswer(int code)> ask;
    const Clock* clock = nullptr;
    /// Asked for the password of a protected file; nothing means the user cancelled.
    std::function<std::optional<QString>()> password;
    /// The lowest key-derivation cost accepted from a file (tests make files cheaply).
    int minIterations = PasswordVerifier::kMinIterations;
};

/// Reads a complete address file (".LX3", ".LX4" or ".BAK") into a new model.
LoadResult LoadAddressFile(const QString& path, const ReadOptions& options = {});
/// Reads an address file from bytes (no extension check).
LoadResult readAddressFile(const QByteArray& bytes, const ReadOptions& options = {});
/// Reads from an open device of known size.
LoadResult readAddressFile(QIODevice& device, const ReadOptions& options = {});
