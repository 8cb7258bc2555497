#pragma once
// What the three parts of TextField share (TextField.cpp: the field; TextFieldLayout.cpp: the
// Pango cache, measures and hit positions; TextFieldEditing.cpp: caret, selection, keys, IME).
// Included by those files only.
#include <pango/pango.h>

#include <string>
#include <string_view>

namespace engine::textfield {

inline constexpr double PS = PANGO_SCALE;

// Plain text as a field keeps it: valid UTF-8, "\n" line ends, no control characters but tabs.
std::string cleanText(std::string_view in);

} // namespace engine::textfield
