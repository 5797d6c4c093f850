#include "kx/client/high/high.hpp"
