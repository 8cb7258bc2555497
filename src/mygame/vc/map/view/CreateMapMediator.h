#pragma once
// The map creation form's logic. "创建": every field filled, then the picture is loaded and must
// be at least Setting::mapMinWidth x mapMinHeight and come from the allowed image site
// (Setting::imgSecurity, an exact prefix); then the map is sent. A refusal leaves the form open
// for corrections; the created map closes it.
//
// The picture is fetched with the picture-only loader: an address typed by the player is fetched
// over http(s) only and must be a picture, never a skin library.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mkit/net/MoPictureLoader.h"
#include "mygame/ui/StageCentre.h"

#include <memory>

namespace mygame {

class CreateMapView;
class MapModel;
class MapVo;
class YesView;

class CreateMapMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    // The host of the allowed image site, for the refusal of another site's picture.
    static std::string allowedHost();

private:
    void onCreate(engine::Event&);
    void onCancel(engine::Event&);
    void onLoaded();
    void onLoadError();
    void onCreated(engine::Event&);
    void onCreateFail(engine::Event&);
    void closeWaiting();
    // The waiting panel shows a result the player closes.
    void result(const std::string& text);

    std::weak_ptr<CreateMapView> view_;
    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<mkit::MoPictureLoader> loader_;
    // The waiting panel, turned into the result.
    std::shared_ptr<YesView> panel_;
    StageCentre centre_;
    // The map sent to the server, while its answer is awaited.
    std::shared_ptr<MapVo> sent_;
};

} // namespace mygame
