#pragma once
// Glue between the core's UTF-8 texts and Qt's strings, and the number texts
// the window and the dialogs share with the task file.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "task/Regional.h"

inline QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string S(const QString& s) {
    return s.toUtf8().toStdString();
}

// The integer parser the window's fields use: a signed 32-bit decimal number,
// or hexadecimal after "$" or "0x"; surrounding blanks allowed.
std::optional<int32_t> CtiCele(const QString& text);
// A real number written with the user's decimal separator.
std::optional<double> CtiRealne(const QString& text, const RegionalSettings& rs);
// The general decimal form the task file uses for K and Q.
QString RealnyText(double v, const RegionalSettings& rs);
