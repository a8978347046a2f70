#pragma once

#include <QString>
#include <optional>

namespace velmarin {

// Reads an integer the way the board's parameter texts have always been read: surrounding white
// space ignored, an optional sign, decimal digits (any script's decimal digits; single
// underscores between digits allowed). Never overflows: magnitudes beyond what a long long holds
// saturate, which still lands outside every parameter range. Empty when the text is not an
// integer at all ("5.0", "", "1e3", "0x10").
std::optional<long long> parse_int_text(const QString& text);

}  // namespace velmarin
