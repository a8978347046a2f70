#pragma once

#include <QByteArray>
#include <QString>

#include "profiles/ini_document.h"

namespace velmarin::fuzz {

// Runs one input through the INI reader and checks its promises beyond "no crash": a refused
// file says why; an accepted one that the writer takes writes out and reads back as the same
// sections, keys and values, in the same order. Returns what broke, or nothing. Shared by the
// fuzz target and the test that replays the seed corpus.
inline QString check_ini_input(const QByteArray& bytes) {
  const IniParseResult parsed = parse_ini(bytes);
  if (!parsed.document) {
    return parsed.error.isEmpty() ? QStringLiteral("refused without a reason") : QString();
  }
  QString error;
  const std::optional<QByteArray> written = write_ini(*parsed.document, &error, "\r\n");
  if (!written) {
    return error.isEmpty() ? QStringLiteral("writer refused without a reason") : QString();
  }
  const IniParseResult again = parse_ini(*written);
  if (!again.document) return QStringLiteral("own output refused: ") + again.error;
  const auto& a = parsed.document->sections();
  const auto& b = again.document->sections();
  if (a.size() != b.size()) return QStringLiteral("section count changed");
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name() != b[i].name()) return QStringLiteral("section name changed: ") + a[i].name();
    const auto& ea = a[i].entries();
    const auto& eb = b[i].entries();
    if (ea.size() != eb.size()) return QStringLiteral("entry count changed in ") + a[i].name();
    for (std::size_t j = 0; j < ea.size(); ++j) {
      if (ea[j].key != eb[j].key || ea[j].value != eb[j].value) {
        return QStringLiteral("entry changed: ") + ea[j].key;
      }
    }
  }
  return {};
}

}  // namespace velmarin::fuzz
