// Readable GoogleTest output for Qt's strings.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in Qt's own
// global namespace.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '{';
  // An empty list prints as { }.
  for (const QString& text : texts) *out << " \"" << text.toStdString() << '"';
  *out << " }";
}
