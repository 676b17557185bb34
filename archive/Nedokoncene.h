#pragma once
// What a power cut left of an archive between a new file's first sync and its
// rename, taken up at the next run's start.
#include <cstdint>
#include <string>
#include <vector>

// A hidden temporary file of an archive that a power cut left between its
// first sync and its rename: its samples are synced, but nobody sees them.
struct TNedokonceny {
    std::string docasny; // its path
    std::string cesta;   // the archive file it was to become
    uint32_t vzorku = 0; // whole samples it holds
    bool prejmenovan = false;
};
struct TArchivDat;
// At the start of a run that writes the archive of `a` (PripravArchiv done):
// each leftover of that archive is renamed into place when its archive file
// is absent and it holds whole samples of the task's layout; the others
// stay, for the user to see. None is ever removed. A leftover of a program
// still running is left alone.
// `prepsany`: the file the user chose to overwrite; no leftover takes its place.
std::vector<TNedokonceny> PrevezmiNedokoncene(const TArchivDat& a, const std::string& prepsany);
