#pragma once
// The game module: its manifest file (AppShell.bin) and the module built into the executable.
//
// The manifest is a small UTF-8 text:
//
//   VARNOK-MODULE
//   name: AppShell
//   interface: 1
//
// The launcher fetches it as resource "app", checks it against the module built in, and only
// then creates the module's root. A file that is not a manifest, or names another module or
// interface version, is a clear error.
#include "engine/display/DisplayObject.h"

#include <functional>
#include <memory>
#include <string>

namespace myapp {

struct ModuleManifest {
    std::string name;
    int interfaceVersion = 0;
    // Throws std::runtime_error saying what is wrong.
    static ModuleManifest parse(const std::string& bytes);
};

struct BuiltinModule {
    static constexpr const char* NAME = "AppShell";
    static constexpr int INTERFACE_VERSION = 1;
    // The module's root: a new AppShell, unless a factory was set (tests).
    static std::shared_ptr<engine::DisplayObject> createRoot();
    static void setRootFactory(std::function<std::shared_ptr<engine::DisplayObject>()> factory);
};

// Instantiates the module from its manifest bytes, reporting on a later loop turn.
class ModuleLoader {
public:
    using Complete = std::function<void(std::shared_ptr<engine::DisplayObject> root)>;
    using Error = std::function<void(const std::string& message)>;
    void loadBytes(const std::string& bytes, Complete complete, Error error);
};

} // namespace myapp
