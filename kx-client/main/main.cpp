// The tarvold executable: everything happens in client_main.
#include "kx/client/entry/client_main.hpp"

int main(int argc, char** argv) { return kx::client::entry::client_main(argc, argv); }
