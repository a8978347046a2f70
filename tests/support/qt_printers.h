/*
 * Prints Qt strings and byte arrays in quotes and string lists in brackets. GoogleTest prefers the
 * PrintTo overloads, which build on the stream operators; streamed directly, a lone string stays
 * unquoted.
 */
#pragma once

// Lets GoogleTest print Qt values in assertion messages. Force-included into every test file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
  return os << s.toStdString();
}
inline std::ostream& operator<<(std::ostream& os, const QStringList& list) {
  os << "[";
  // The separator precedes each item but the first: a and b give ["a", "b"], an empty list [].
  for (qsizetype i = 0; i < list.size(); ++i) os << (i ? ", \"" : "\"") << list[i] << "\"";
  return os << "]";
}
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << list;
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << '"' << b.toStdString() << '"';
}
