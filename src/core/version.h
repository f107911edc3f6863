#pragma once

#include <QString>

/// The program's version ("0.1.0"): the one the build gives, shown wherever the program names
/// its version.
QString programVersion();
