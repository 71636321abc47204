// The one locale accessor for every number shown to the user or read from
// user text. It starts as the locale of the session; tests set German or English.
// Numbers are always written without group separators.
#pragma once

#include <QLocale>
#include <QString>

namespace UserLocale {

/// The locale that numbers shown or read as text follow.
QLocale Current();

/// Replaces the locale (tests, or a program that wants a fixed one).
void Set(const QLocale& locale);

/// Back to the locale of the session.
void ResetToSystem();

/// The locale's decimal separator, e.g. "," in German.
QString DecimalSeparator();

/// A double as the program shows and stores it: at most 15 significant digits,
/// the locale's decimal separator, no group separator, E notation for very
/// large or small values ("1E+16", "1E-05").
QString FormatDouble(double value);

/// Reads a number written in the locale's format (blanks around it allowed,
/// no group separators). Returns false and leaves `value` alone when the text
/// is no number.
bool ParseDouble(const QString& text, double& value);

} // namespace UserLocale
