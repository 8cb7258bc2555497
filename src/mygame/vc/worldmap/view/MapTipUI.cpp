#include "mygame/vc/worldmap/view/MapTipUI.h"

namespace mygame {

void MapTipUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_PART(t, MapTipUI, text_site, true);
    MKIT_PART(t, MapTipUI, text_name, true);
    MKIT_PART(t, MapTipUI, text_info, true);
}

std::string MapTipUI::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void MapTipUI::showMap(const MapVo& map) {
    if (text_site)
        text_site->setText("SITE:" + map.site());
    if (text_name)
        text_name->setText(map.name);
    if (text_info)
        text_info->setText(escape(map.info));
}

} // namespace mygame
