#pragma once

#include <QString>
#include <optional>

namespace velmarin {

// Text-to-number rules of the Mode card's entries and of the UDP input. Whole numbers may carry
// blanks and a sign; real numbers may use a decimal point or a decimal comma. nullopt when the
// text is not one (a whole number too large for a long long is not one either). Thread-safe.
std::optional<long long> parse_whole(const QString& text);
std::optional<double> parse_real(const QString& text);

}  // namespace velmarin
