#include "mygame/vc/controlpanel/view/MapInfoView.h"

namespace mygame {

void MapInfoView::initialize() {
    setName("MapInfoView");
    ui = engine::make<MapInfoUI>();
    addChild(ui);
    // A caption only: clicks reach the ground under it.
    setMouseEnabled(false);
    setMouseChildren(false);
}

void MapInfoView::importMapVo(const MapVo& mapVo) {
    if (ui->text_name)
        ui->text_name->setText(mapVo.name);
    if (ui->text_site)
        ui->text_site->setText("(" + mapVo.site() + ")");
    if (ui->text_info)
        ui->text_info->setText("◆" + mapVo.info);
}

} // namespace mygame
