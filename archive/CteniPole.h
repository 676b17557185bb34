#pragma once
// Field parsers of the archive reader: numbers, dates and times as the
// writers and the user's regional settings form them. Nothing here asks the
// process locale: a decimal comma and a decimal point are both taken, and the
// order of day, month and year comes from the regional settings passed in.

#include <cstdint>
#include <string_view>

#include "task/Regional.h"

namespace archiv_cteni {

// A real number: optional sign, digits with "." or "," as the decimal
// separator, an optional exponent ("1,5E+17"), or the texts INF, -INF and NAN
// of the value formatter. Blanks around it are allowed; anything else is no
// number.
bool CtiRealne(std::string_view text, double& out);

// The same for a right-aligned field (DBF): read from its right end, the
// common forms without a detour over the leading blanks.
bool CtiRealneVpravo(std::string_view text, double& out);

// An unsigned decimal integer (index, error word); blanks around it allowed.
bool CtiCele(std::string_view text, uint64_t& out);

// Time of day "hh:nn:ss", optionally with a fraction after "." or ","; the
// separator between the three fields may be any single character that is no
// digit (the regional time separator). Seconds since midnight.
bool CtiCasDne(std::string_view text, double& sekundy);

enum class PoradiDatumu : uint8_t { DenMesicRok, MesicDenRok, RokMesicDen };

// How the user's short date is written: the order of its fields and the
// separator between them.
struct TTvarDatumu {
    PoradiDatumu Poradi = PoradiDatumu::DenMesicRok;
    char Oddelovac = '.';
};
TTvarDatumu TvarDatumu(const RegionalSettings& rs);

// A date of three numbers: ISO (a four-digit first number) as year, month,
// day; with "." as day, month, year; with the user's own separator in the
// user's order; with "/" otherwise as month, day, year (the English form).
// A reading that gives no valid date is tried with day and month swapped.
// Two-digit years are taken as 20yy. Days since 1970-01-01.
bool CtiDatum(std::string_view text, const TTvarDatumu& tvar, int64_t& dny);

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
int64_t DnyOdEpochy(int rok, int mesic, int den);
void DatumZeDnu(int64_t dny, int& rok, int& mesic, int& den);

} // namespace archiv_cteni
