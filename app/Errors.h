// The failure idiom shared by every layer: lower layers throw one of these,
// carrying an error number or HRESULT, a description and a source; each
// operation of the program catches them at its own boundary and returns what
// its behaviour says (false, empty, -1).
//
// ProcessEnded is deliberately not a std::exception: it is thrown only by the
// test replacement of the "end the process" seam, and must pass through every
// boundary that catches std::exception.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

/// Base of every error the program raises itself.
class AppError : public std::runtime_error {
public:
    AppError(int32_t number, const QString& description, const QString& source);

    /// Error number (6 overflow, 9 subscript, 13 type mismatch, 94 Null; an
    /// HRESULT for automation errors; -1 for the engine unless it names one).
    int32_t Number() const { return number_; }
    const QString& Description() const { return description_; }
    const QString& Source() const { return source_; }

private:
    int32_t number_;
    QString description_;
    QString source_;
};

/// A value conversion failed: type mismatch, overflow or invalid use of Null.
class ConversionError : public AppError {
public:
    enum Kind : int32_t { Overflow = 6, TypeMismatch = 13, InvalidUseOfNull = 94 };
    explicit ConversionError(Kind kind);
    Kind kind() const { return static_cast<Kind>(Number()); }
};

/// The database engine refused or failed an operation.
class DatabaseError : public AppError {
public:
    DatabaseError(const QString& description, const QString& source, int32_t number = -1);
};

/// Runs `step`, and when it fails with an error of the program (an AppError),
/// goes on as if it had not failed: for the steps that an operation tries and
/// whose failure it ignores on purpose. `reason` says why the failure does not
/// matter; it is there for the reader and is neither shown nor logged. Any
/// other exception (a programmer's error) passes on.
template <class Step> void IgnoreFailure(const char* reason, Step&& step) {
    static_cast<void>(reason);
    try {
        step();
    } catch (const AppError&) {
    }
}

/// Thrown by the test replacement of the process end; never by the program.
struct ProcessEnded {
    int exitCode = 0;
};
