// A low module that reaches up into the module above it.
#include "kx/client/low/low.hpp"

#include "kx/client/high/high.hpp"

int low_value() { return 1; }
