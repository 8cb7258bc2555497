#pragma once
// Puts a picture from a URL into a box of a skin (container_img), centred and shrunk to fit inside
// the box less `padding` on every side; it is never enlarged. A picture that fails to load leaves
// the box empty (the image's own error mark is off) and nothing else happens.
#include "engine/display/DisplayContainer.h"

#include <memory>
#include <string>

namespace mygame {

struct Portrait {
    static void load(const std::shared_ptr<engine::DisplayContainer>& box, const std::string& url,
                     double padding = 0);
};

} // namespace mygame
