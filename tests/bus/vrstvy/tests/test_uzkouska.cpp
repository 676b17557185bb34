#include "bus/Ftd2xx.h"
#include "bus/Uzkouska.h"
