// A high module's header, built on the low one.
#pragma once
#include "kx/client/low/low.hpp"
inline int high_value() { return low_value() + 1; }
