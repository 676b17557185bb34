#pragma once
// The Modbus TCP driver (interface kind 6): Modbus TCP devices through
// libmodbus. Open parameter block: Adresa the device's address, slot 1 the
// TCP port, slot 2 the connection and reply timeout in ms. The connection is
// made by the open.

#include "bus/Modbus.h"

extern const TOvladac OvladacUmodbusTcp;
