/*
 * Thin wrappers that convert Qt strings to UTF-8 for the core's number parsers and formatter, and
 * its results back.
 */
#include "ui/Texty.h"

#include "task/Cisla.h"

std::optional<int32_t> CtiCele(const QString& text) {
    return ParseInteger(S(text.trimmed()));
}

std::optional<double> CtiRealne(const QString& text, const RegionalSettings& rs) {
    return ParseReal(S(text), rs);
}

QString RealnyText(double v, const RegionalSettings& rs) {
    return Q(FormatReal(v, rs));
}
