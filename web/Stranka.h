#pragma once
// The page's files, built into the program (web/stranka/ and uPlot from
// web/node_modules); nothing is fetched at run time.

#include <cstddef>
#include <string_view>

struct TSouborStranky {
    std::string_view Cesta; // "/app.js"
    std::string_view Typ;   // its Content-Type
    std::string_view Obsah;
};

// The file served at `cesta`, or null.
const TSouborStranky* NajdiSouborStranky(std::string_view cesta);
