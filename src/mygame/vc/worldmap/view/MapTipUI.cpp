/*
 * Binds the tip's text parts and writes a map's site, name and description into them.
 */
#include "mygame/vc/worldmap/view/MapTipUI.h"

#include "engine/text/HtmlText.h"

namespace mygame {

void MapTipUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_TEXT(t, MapTipUI, text_site, mkit::TextKind::Label, true);
    MKIT_TEXT(t, MapTipUI, text_name, mkit::TextKind::Label, true);
    MKIT_PART(t, MapTipUI, text_info, true);
}

void MapTipUI::showMap(const MapVo& map) {
    if (text_site)
        text_site->setText("SITE:" + map.site());
    if (text_name)
        text_name->setText(map.name);
    // Without escaping, a typed <b> would be taken as markup; it is passed as &lt;b&gt; and so
    // appears as written.
    if (text_info)
        text_info->setText(engine::escapeHtml(map.info));
}

} // namespace mygame
