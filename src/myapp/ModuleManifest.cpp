/*
 * Turns manifest bytes into either a new module root or an error message. ModuleLoader parses them
 * and compares name and interface version at once, but posts the outcome to the current loop, so
 * neither callback runs inside loadBytes. The root is created in that posted task, so a rejected
 * manifest never builds one. It comes from the factory slot when that is filled, else it is a new
 * AppShell.
 */
#include "myapp/ModuleManifest.h"

#include "engine/core/Loop.h"
#include "engine/loader/Decode.h"
#include "myapp/AppShell.h"

#include <sstream>
#include <stdexcept>

namespace myapp {
namespace {
std::function<std::shared_ptr<engine::DisplayObject>()>& factorySlot() {
    static std::function<std::shared_ptr<engine::DisplayObject>()> f;
    return f;
}
// Also strips the carriage return that getline leaves on CRLF text: " name\r" gives a = 1 and b =
// 4, so the four characters "name" remain.
std::string trimmed(std::string s) {
    auto a = s.find_first_not_of(" \t\r");
    auto b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
} // namespace

ModuleManifest ModuleManifest::parse(const std::string& raw) {
    std::string text = engine::decodeText(raw);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || trimmed(line) != "VARNOK-MODULE")
        throw std::runtime_error("not a module manifest (the first line must be VARNOK-MODULE)");
    ModuleManifest m;
    bool haveVersion = false;
    int n = 1;
    while (std::getline(in, line)) {
        ++n;
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        auto colon = line.find(':');
        if (colon == std::string::npos)
            throw std::runtime_error("module manifest line " + std::to_string(n) +
                                     ": expected key: value");
        // Splits at the first colon, so a value may hold more of them; unknown keys are skipped
        // and a repeated key overwrites the earlier value.
        std::string key = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
        if (key == "name") {
            m.name = value;
        } else if (key == "interface") {
            try {
                std::size_t used = 0;
                m.interfaceVersion = std::stoi(value, &used);
                // stoi stops at the first character it cannot use: "1.5" gives 1 with used = 1 of
                // 3, so it is refused. The throw lands in the catch below, as stoi's own do.
                if (used != value.size())
                    throw std::invalid_argument(value);
            } catch (const std::exception&) {
                throw std::runtime_error("module manifest line " + std::to_string(n) +
                                         ": interface must be a whole number, not \"" + value +
                                         "\"");
            }
            haveVersion = true;
        }
    }
    if (m.name.empty())
        throw std::runtime_error("module manifest names no module");
    if (!haveVersion)
        throw std::runtime_error("module manifest gives no interface version");
    return m;
}

std::shared_ptr<engine::DisplayObject> BuiltinModule::createRoot() {
    if (auto& f = factorySlot())
        return f();
    return engine::make<AppShell>();
}

void BuiltinModule::setRootFactory(std::function<std::shared_ptr<engine::DisplayObject>()> f) {
    // An empty function brings the default AppShell back.
    factorySlot() = std::move(f);
}

void ModuleLoader::loadBytes(const std::string& bytes, Complete complete, Error error) {
    std::string problem;
    try {
        auto m = ModuleManifest::parse(bytes);
        if (m.name != BuiltinModule::NAME)
            problem = "the module file is for \"" + m.name + "\", this program runs \"" +
                      BuiltinModule::NAME + "\"";
        else if (m.interfaceVersion != BuiltinModule::INTERFACE_VERSION)
            problem = "the module file has interface " + std::to_string(m.interfaceVersion) +
                      ", this program has interface " +
                      std::to_string(BuiltinModule::INTERFACE_VERSION);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    engine::Loop::current().post(
        [problem, complete = std::move(complete), error = std::move(error)] {
            if (!problem.empty()) {
                if (error)
                    error(problem);
                return;
            }
            if (complete)
                complete(BuiltinModule::createRoot());
        },
        "instantiate module");
}

} // namespace myapp
