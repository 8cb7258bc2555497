/*
 * Copies the form into the map cached in the model, loads its picture, and sends that same map
 * once the picture passes. The cache has to be filled before the panel opens, as the command that
 * opens it does. While sent_ holds a map, further submits are ignored; the answer is recognised by
 * that pointer, and success or failure clears it so the form can be used again.
 */
#include "mygame/vc/map/view/CreateMapMediator.h"

#include "common/center/PopCenter.h"
#include "engine/core/WeakCall.h"
#include "mygame/Setting.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/map/view/CreateMapView.h"

namespace mygame {

void CreateMapMediator::inject(engine::app::Injector& in) {
    mapModel_ = in.get<MapModel>();
}

std::string CreateMapMediator::allowedHost() {
    const std::string& prefix = Setting::imgSecurity;
    auto start = prefix.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = prefix.find_first_of(":/", start);
    return prefix.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CreateMapMediator::onRegister() {
    auto view = this->view<CreateMapView>();
    if (!view || !view->ui)
        return;
    view_ = view;
    auto& ui = *view->ui;
    if (ui.btn_create)
        ui.btn_create->onClick(engine::bind(this, &CreateMapMediator::onCreate));
    if (ui.btn_cancel)
        ui.btn_cancel->onClick(engine::bind(this, &CreateMapMediator::onCancel));
    addContextListener(MapDataEvent::MAP_STATUS_CHANGE,
                       engine::bind(this, &CreateMapMediator::onCreated));
    addContextListener(MapDataEvent::MAP_CREATE_FAIL,
                       engine::bind(this, &CreateMapMediator::onCreateFail));
    auto cache = mapModel_->createMapVoCache;
    if (ui.text_site)
        ui.text_site->setText("目标位置(" + (cache ? cache->site() : std::string()) + ")");
    centre_.hold(view);
}

void CreateMapMediator::onRemove() {
    centre_.release();
    if (loader_)
        loader_->removeHandler();
    loader_.reset();
    closeWaiting();
}

void CreateMapMediator::closeWaiting() {
    if (panel_)
        panel_->showOut();
    panel_.reset();
}

void CreateMapMediator::result(const std::string& text) {
    if (!panel_)
        return;
    panel_->setContent(text);
    panel_->setCloseble(true);
    // Letting go here leaves the result on screen: closeWaiting(), run by the next submit or by
    // onRemove, would otherwise close it before the player has read it.
    panel_.reset();
}

void CreateMapMediator::onCancel(engine::Event&) {
    if (auto view = view_.lock())
        view->showOut();
}

void CreateMapMediator::onCreate(engine::Event&) {
    auto view = view_.lock();
    auto cache = mapModel_->createMapVoCache;
    if (!view || !cache || sent_)
        return;
    auto& ui = *view->ui;
    std::string name = ui.text_name->text();
    std::string info = ui.text_info->text();
    std::string img = ui.text_img->text();
    if (img.empty() || info.empty() || name.empty()) {
        common::PopCenter::POP(engine::make<YesView>("提示", "请填写完整的信息."));
        return;
    }
    // Removes the waiting panel of an earlier attempt whose picture is still loading.
    closeWaiting();
    panel_ = engine::make<YesView>("提示", "加载图片中...", false);
    common::PopCenter::POP(panel_);
    cache->name = name;
    cache->img = img;
    cache->info = info;
    nlohmann::json bgm = ui.switch_bgm ? ui.switch_bgm->value() : nlohmann::json();
    // A skin without the switch, or a switch without a value, is stored as "0".
    cache->bgm = bgm.is_null() ? "0" : mkit::detail::toText(bgm);
    if (loader_)
        loader_->removeHandler();
    loader_ = std::make_shared<mkit::MoPictureLoader>();
    loader_->load(img, engine::weakCall(this, &CreateMapMediator::onLoaded), nullptr,
                  engine::weakCall(this, [](CreateMapMediator& self, engine::IOErrorEvent&) {
                      self.onLoadError();
                  }));
}

void CreateMapMediator::onLoadError() {
    loader_.reset();
    result("加载出错!请检查图片地址。");
}

void CreateMapMediator::onLoaded() {
    auto pixels = loader_ ? loader_->pixels() : nullptr;
    loader_.reset();
    auto cache = mapModel_->createMapVoCache;
    if (!pixels || !cache)
        return onLoadError();
    int w = pixels->width(), h = pixels->height();
    pixels.reset();
    // One side below its minimum is enough for a refusal; a side exactly at the minimum passes.
    if (w < Setting::mapMinWidth || h < Setting::mapMinHeight) {
        result("图片尺寸" + std::to_string(w) + "*" + std::to_string(h) + "没有超过最小尺寸!");
        return;
    }
    // With position 0, rfind can match only at the very start, so a prefix found further along the
    // address does not count.
    if (cache->img.rfind(Setting::imgSecurity, 0) != 0) {
        closeWaiting();
        common::PopCenter::POP(engine::make<YesView>("提示", "非法的图片来源,请使用 " +
                                                                 allowedHost() + " 论坛下的图片."));
        return;
    }
    if (panel_)
        panel_->setContent("地图创建中...");
    // Set before the call, so that an answer dispatched from inside createMap() is matched.
    sent_ = cache;
    mapModel_->createMap(cache);
}

void CreateMapMediator::onCreated(engine::Event& e) {
    auto* m = dynamic_cast<MapDataEvent*>(&e);
    // Compares pointers, not contents: a status change of another map, even one with equal fields,
    // is passed over.
    if (!sent_ || !m || m->mapVo() != sent_)
        return;
    sent_.reset();
    if (!panel_)
        return;
    // Has to come before result(), which drops panel_. The OK button then closes the form as well.
    panel_->onYes = engine::weakCall(view_, &CreateMapView::showOut);
    result("地图创建完毕！");
}

void CreateMapMediator::onCreateFail(engine::Event& e) {
    auto* m = dynamic_cast<MapDataEvent*>(&e);
    if (!sent_ || !m || m->mapVo() != sent_)
        return;
    // The model has shown why; the form stays for corrections.
    sent_.reset();
    closeWaiting();
}

} // namespace mygame
