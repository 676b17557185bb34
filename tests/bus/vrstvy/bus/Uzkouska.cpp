// A driver of the check's own: it defines a driver table.
#include "bus/Uzkouska.h"

const TOvladac OvladacUzkouska = {};
