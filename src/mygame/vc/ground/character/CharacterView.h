#pragma once
// A character standing on the ground: its portrait at the view's origin, natural size, taking the
// mouse only over its visible pixels. Portraits are cached by address, so every view of one
// picture shares its pixels. A portrait that does not load leaves the error mark in its place.
#include "engine/text/TextField.h"
#include "mkit/display/BitMouseMovieClip.h"
#include "mkit/display/NetBitmap.h"
#include "mkit/net/MoPictureLoader.h"
#include "mygame/model/user/vo/UserVo.h"

#include <memory>

namespace mygame {

class CharacterView : public mkit::BitMouseSprite {
public:
    static constexpr double SLIDE_MS = 1000;

    explicit CharacterView(std::shared_ptr<UserVo> user);
    ~CharacterView() override;
    void initialize();

    // Loads the portrait of `user` when there is none yet.
    void loadPortrait();
    // Moves the view to (x, y) at once; its picture glides there over a second.
    void slideTo(double x, double y);

    std::shared_ptr<UserVo> user;
    std::shared_ptr<engine::TextField> errorMark;

private:
    void onPortraitFailed();
    std::shared_ptr<mkit::MoPictureLoader> loader_;
    bool portrait_ = false;
};

} // namespace mygame
