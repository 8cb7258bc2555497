#pragma once
// The channel between modules: an event dispatched on it reaches the listeners of every module.
// The first context of a tree (the shell's) makes one and maps it; the contexts below it find it
// through their parent injector.
#include "engine/event/EventDispatcher.h"

namespace engine::app {

class ModuleChannel : public EventDispatcher {};

} // namespace engine::app
