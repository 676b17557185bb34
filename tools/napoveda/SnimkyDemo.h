#pragma once
// What the README's pictures (tests/ui/snimek.cpp) and the guide's
// (SnimkyNapovedy.cpp) do alike: wait with the window's events served, and
// show the viewer on the demo day as both show it.

#include <string>

class ProhlizecArchivu;

// Serves the window's events for `ms` milliseconds.
void Cekej(int ms);

// Opens the demo day's file `den` in `v` at 1100x620, shown, with the
// read-out cursor at a quarter past two in the afternoon. False when the
// file cannot be read.
bool UkazDenDemo(ProhlizecArchivu& v, const std::string& den);

// Zooms `v` to the two hours around the stop, the oven and the pressure only.
void PriblizKZastavce(ProhlizecArchivu& v);
