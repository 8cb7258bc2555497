#pragma once
// On a machine without a sound card, ALSA (loaded by SDL) prints a dozen "ALSA lib ..." lines to
// stderr before SDL gives up; the mixer then says in one line that sounds play silently. This
// gives ALSA a handler that drops its library messages. It does nothing where ALSA is absent.

namespace engine {

// Call before SDL opens audio. Safe to call more than once.
void quietAlsaLibraryMessages();

} // namespace engine
