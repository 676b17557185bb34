#include "bus/Rozhrani.h"
#include "bus/Uzkouska.h"
