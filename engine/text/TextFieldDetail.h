#pragma once
// What the text field's sources share (TextField*.cpp: the field, its measures and its input;
// TextEditor.cpp: the editing). Included by those files only.
#include <string>
#include <string_view>

namespace engine::textfield {

// Plain text as a field keeps it: valid UTF-8, "\n" line ends, no control characters but tabs.
std::string cleanText(std::string_view in);

} // namespace engine::textfield
