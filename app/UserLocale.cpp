#include "app/UserLocale.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace UserLocale {
namespace {
std::optional<QLocale>& override() {
    static std::optional<QLocale> locale;
    return locale;
}
} // namespace

QLocale Current() {
    QLocale locale = override() ? *override() : QLocale::system();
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
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    QString text = QString::fromLatin1(buffer);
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
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace UserLocale
