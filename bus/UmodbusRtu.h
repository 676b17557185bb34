#pragma once
// The Modbus RTU driver (interface kind 5): Modbus RTU devices on a serial
// port, through libmodbus. Open parameter block: slot 0 the port number
// 1..255, slot 1 the parity ('E', 'N' or 'O'), slot 2 the stop bits (1, 2).
// The port is opened by the set operation, which knows the baud rate.

#include "bus/Modbus.h"

extern const TOvladac OvladacUmodbusRtu;
