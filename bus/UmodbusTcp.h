#pragma once
// The Modbus TCP driver (interface kind 6): Modbus TCP devices on the
// network, through libmodbus. Open parameter block: Adresa the device's
// address, slot 1 its TCP port, slot 2 the reply timeout in ms.

#include <cstdint>
#include <string>

#include "bus/Modbus.h"

extern const TOvladac OvladacUmodbusTcp;


std::string TextKoduUmodbusTcp(uint32_t kod);
