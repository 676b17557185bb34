#pragma once
// A Modbus task's channels in requests, read through the dispatcher: what
// the polling, qxlog read, the scan and the cycle estimate share of Modbus
// without touching a driver. The two drivers themselves are bus/UmodbusRtu.*
// and bus/UmodbusTcp.* over bus/Modbus.*.
//
// Request buffer of a Modbus transaction: byte 0 the unit, byte 1 the
// function (1 coils, 2 discrete inputs, 3 holding registers, 4 input
// registers), bytes 2..3 the first register or bit, bytes 4..5 the count,
// high bytes first (the request's PDU after its unit). Reply buffer: two
// bytes a register, high byte first, or one byte (0 or 1) a bit.

#include <cstdint>
#include <string>
#include <vector>

#include "bus/Kody.h"
#include "bus/Rozhrani.h"
#include "task/Uloha.h"

// Most registers and bits one request reads. A bit takes a byte of the
// 1101-byte reply buffer, so a bit request stays well below Modbus's 2000.
inline constexpr uint16_t MaxRegistruModbus = 125;
inline constexpr uint16_t MaxBituModbus = 1000;

// True when kod is a Modbus exception of kind kod_rozhrani: the device answered.
bool VyjimkaModbus(uint8_t kod_rozhrani, uint32_t kod);

// Channels next to each other in the table that read one unit with one
// function, each starting inside or right after the registers read so far,
// share a request, up to 125 registers (1000 bits). A register that no
// channel asked for is never read to join two channels.
struct TDavkaModbus {
    int32_t Prvni = 0; // first channel
    int32_t Pocet = 0; // channels
    uint8_t Jednotka = 0;
    uint8_t Funkce = FunkceRegistry;
    uint16_t Start = 0;
    uint16_t Delka = 0; // registers or bits
};

// Registers (or bits) channel k reads.
uint16_t DelkaKanaluModbus(const TKanal& k);
// The batches of channels od..pocet-1.
std::vector<TDavkaModbus> DavkyModbus(const TPoleKanal& kanaly, int32_t pocet, int32_t od = 0);

// Reads a batch through the dispatcher. Returns the full code; the reply
// buffer holds the registers or bits; vysledek as from CtiKanalDiag.
uint32_t CtiDavkuModbus(uint8_t kod_rozhrani, HNDL h, const TDavkaModbus& davka, uint8_t* reply,
                        TVysledekCteni& vysledek);

// The data bytes of channel k out of its batch's reply, as the value decoder
// takes them: the channel's raw value little-endian in data[0..3] (one
// register in the low 16 bits, two joined in the channel's word order, a
// bit as 0 or 1).
void DataKanaluModbus(const TKanal& k, const TDavkaModbus& davka, const uint8_t* reply,
                      uint8_t data[4]);

// "jednotka 3, registr 40" or "jednotka 3, registry 0–99" ("cívka",
// "vstup" for bits): what a failed request's detail names.
std::string MistoModbus(uint8_t jednotka, uint8_t funkce, uint16_t start, uint16_t delka);
