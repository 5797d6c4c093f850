// A low module's header.
#pragma once
int low_value();
