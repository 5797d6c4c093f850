// The tarvold executable: everything happens in client_main.
#include <malloc.h>

#include "kx/client/entry/client_main.hpp"

int main(int argc, char** argv) {
    // The software Vulkan driver allocates and frees megabytes on its own
    // threads every frame. By default the C library hands such memory back to
    // the kernel on each free (an mmap of its own, or a trim of the thread's
    // heap) and faults it in again on the next frame, which on a software
    // driver costs about a tenth of a core. Up to these sizes it is kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return kx::client::entry::client_main(argc, argv);
}
