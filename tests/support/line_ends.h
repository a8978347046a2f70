#pragma once

#include <QByteArray>

namespace velmarin::test {

// A text file the program wrote with the platform's line end, given back with '\n' line ends, so
// one expected text serves every system. On Windows a line that ends in a bare '\n' is marked
// "<LF>" rather than passed: the file did not use the platform's line end there.
inline QByteArray lf_lines(const QByteArray& text) {
#ifdef _WIN32
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (text[i] == '\n') {
      out += "<LF>\n";
    } else {
      out += text[i];
    }
  }
  return out;
#else
  return text;
#endif
}

}  // namespace velmarin::test
