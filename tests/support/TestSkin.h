#pragma once
// The tests' own skin library (support/fixtures/test.skin), for the tests of what reads skins.
#include "engine/skin/SkinLibrary.h"
#include "tests/support/Fixtures.h"

#include <memory>

namespace fixtures {

// Parses the library and adds it to the application's class space.
inline std::shared_ptr<engine::skin::SkinLibrary> loadTestLibrary() {
    auto lib = engine::skin::SkinLibrary::parse(read(dir() / "test.skin"), "test.skin");
    engine::skin::ClassSpace::application().add(lib);
    return lib;
}

} // namespace fixtures
