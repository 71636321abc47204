// INIcls: reader and writer of Windows initialisation files (the settings file
// VOZevada.ini), with the results of the Windows private-profile functions:
// missing files, sections and keys read as empty, section and key names match
// without regard to letter case, values are at most 254 characters.
//
// Each operation opens the file anew. A write changes only the lines of the
// section concerned: every other line keeps its exact bytes, the file keeps
// its encoding (UTF-8, Windows-1252 or UTF-16, see IniDocument.h) and its
// line ends (CR LF or LF), and the new content replaces the old one
// atomically (AtomicFile), so an interrupted or failed save leaves the old
// file intact. A removal that finds nothing to remove writes nothing, and a
// file that exists but cannot be read is never written.
//
// The writing operations return true when the file holds the change; false
// (with the reason in `error`, when given) when it could not be read or
// written, and the file is then unchanged.
#pragma once

#include "app/OneBasedList.h"

#include <QString>

class INIcls {
public:
    /// Writes Key=Value into the section, creating file, section or key.
    bool SetVal(const QString& Path, const QString& Sect, const QString& Key, const QString& Value,
                QString* error = nullptr);
    /// The key's value (at most 254 characters); empty when file, section or
    /// key is missing.
    QString GetVal(const QString& Path, const QString& Sect, const QString& Key);
    /// Replaces the section's content by the lines in `buffer`, each followed
    /// by a NUL; the last character of `buffer` is dropped. The section keeps
    /// its place in the file; a missing one is appended.
    bool SetArr(const QString& Path, const QString& Sect, const QString& buffer,
                QString* error = nullptr);
    /// Removes the section with all its lines (true when there was none).
    bool DelSection(const QString& Path, const QString& Sect, QString* error = nullptr);
    /// Removes one key of the section (true when there was none).
    bool DelKey(const QString& Path, const QString& Sect, const QString& Key,
                QString* error = nullptr);
    /// The section's lines as stored, each followed by a NUL; empty when the
    /// section is missing or empty. At most 32767 characters are returned.
    QString GetSection(const QString& Path, const QString& Sect);
    /// The lines of GetSection, numbered from 1; empty for an empty section.
    OneBasedList<QString> GetArr(const QString& Path, const QString& Sect);
};
