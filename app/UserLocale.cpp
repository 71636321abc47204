/*
 * Keeps an optional fixed locale and works out the locale in use anew on each call, from that one
 * or else from the system. Formatting and parsing both ask Current, so they agree on the decimal
 * separator.
 */
#include "app/UserLocale.h"

#include "app/SharedState.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace UserLocale {
namespace {
std::optional<QLocale>& override() {
    static std::optional<QLocale> locale;
    return locale;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { override().reset(); });
} // namespace

QLocale Current() {
    QLocale locale = override() ? *override() : QLocale::system();
    // Applied to a fixed locale as well, so Set cannot bring group separators back. Because they
    // are rejected, "1.234" fails to parse in German instead of reading as 1234.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

void Set(const QLocale& locale) {
    override() = locale;
}

void ResetToSystem() {
    override().reset();
}

QString DecimalSeparator() {
    return Current().decimalPoint();
}

QString FormatDouble(double value) {
    if (value == 0.0) {
        return QStringLiteral("0"); // also for -0
    }
    // std::to_chars writes the C format ("%.15g") whatever the process's C
    // locale is; only then is the decimal point replaced by the user's.
    char buffer[64];
    // 15 digits, sign, point and exponent fit easily into the buffer, so the error code is not
    // looked at.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer).toUpper();
    text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

bool ParseDouble(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    bool ok = false;
    const double parsed = Current().toDouble(trimmed, &ok);
    // Infinity and NaN count as no number, so callers need not check for them.
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace UserLocale
