#include "engine/media/AlsaQuiet.h"

#include <dlfcn.h>

#include <memory>

namespace engine {
namespace {

// ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using SetHandler = int (*)(AlsaErrorHandler);

extern "C" void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct DlClose {
    void operator()(void* h) const { dlclose(h); }
};

} // namespace

void quietAlsaLibraryMessages() {
    // SDL opens the same shared object later and gets this very instance, handler included.
    // The handle stays open for the process: SDL may use the library until exit.
    static std::unique_ptr<void, DlClose> alsa(dlopen("libasound.so.2", RTLD_LAZY));
    static bool done = false;
    if (done || !alsa)
        return;
    done = true;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa.get(), "snd_lib_error_set_handler")))
        set(&dropAlsaMessage);
}

} // namespace engine
