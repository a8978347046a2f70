#pragma once

#include <QString>
#include <optional>

namespace velmarin {

// The one reader of whole numbers in parameter texts, shared by validation, the full send and the
// editor's commit, so that a commit can never turn an accepted text into another number:
// surrounding white space ignored, an optional sign, then ASCII digits only. Never overflows:
// magnitudes beyond what a long long holds saturate, which still lands outside every parameter
// range. Empty for anything else ("5.0", "", "1e3", "0x10", "1_000", full-width digits).
std::optional<long long> parse_int_text(const QString& text);

}  // namespace velmarin
