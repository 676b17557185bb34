#pragma once
// A day of the demo's five channels as the archive writers store it: the
// README's viewer pictures and the user guide's screenshots show it.

#include <array>
#include <string>

// Channel names of the day; the guide in English names them in English.
using TJmenaDemo = std::array<std::string, 5>;
const TJmenaDemo& JmenaDemoCesky();

// Writes the CSV file `cesta`: one sample a second on 5 March 2017, an oven
// warming and cooling in cycles, a pressure, a piece counter, a flow and a
// bit pattern, a stop from 11:40 to 12:25 and ten minutes in which the
// pressure module did not answer. False when the file cannot be written.
bool DenDemoDat(const std::string& cesta, const TJmenaDemo& jmena = JmenaDemoCesky());
