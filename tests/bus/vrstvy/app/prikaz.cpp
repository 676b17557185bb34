#include "bus/ftd2xx-kernel/Seznam.h"
