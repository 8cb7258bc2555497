#pragma once
// A picture from a URL, shown at its own size or stretched to a wanted size (each direction on
// its own: 0 keeps the picture's size there). A failed load (an address that is not http(s), a
// failed fetch, bytes that are no picture) leaves the trace "[NetImg][ioError]" + address and, with
// the error mark on, a red-bordered field with a red "×"; "complete" follows either way, so
// whoever waits for the picture places the mark instead. Nothing is retried.
//
// Make it with engine::make (the load starts once the object is owned). `width` and `height` read
// the wanted size where it is set, so a box can place the image before the picture arrives.
#include "engine/text/TextField.h"
#include "mkit/display/MoSprite.h"
#include "mkit/net/MoPictureLoader.h"

#include <memory>
#include <string>

namespace mkit {

class NetImg : public MoSprite {
public:
    explicit NetImg(std::string src = "", double w = 0, double h = 0, bool errorTip = true);
    ~NetImg() override;
    void initialize();

    void load(const std::string& src = "");
    const std::string& src() const { return src_; }
    // Takes the mark and the picture away and loads the new address.
    virtual void setSrc(const std::string& src);
    // Sets the wanted size and runs the completion step again ("complete" once more).
    virtual void reset(double w = 0, double h = 0);

    bool loaded() const { return loaded_; }
    const std::shared_ptr<MoPictureLoader>& loader() const { return loader_; }
    // The display object that holds the loaded picture (a child of this image).
    const std::shared_ptr<engine::Sprite>& loaderContent() const { return content_; }
    const std::shared_ptr<engine::TextField>& errorMark() const { return errorMark_; }

    // The wanted size in each direction where it is set.
    engine::Rectangle localBounds() const override;
    // Also drops the loader's three registrations, so a disposed image never completes.
    void removeAllEventListener() override;

protected:
    // The name in traces ("NetImg", "NetBitImg").
    virtual const char* traceName() const { return "NetImg"; }
    virtual void startLoad();
    virtual void onLoaded();
    void onError(engine::IOErrorEvent& e);
    void onProgress();
    void dispatchComplete();
    void removeErrorMark();
    // Sets scale 1, then the wanted size where it is set.
    void fit(engine::DisplayObject& picture) const;

    std::string src_;
    double w_, h_;
    bool errorTip_;
    bool loaded_ = false;
    std::shared_ptr<MoPictureLoader> loader_ = std::make_shared<MoPictureLoader>();
    std::shared_ptr<engine::Sprite> content_;
    std::shared_ptr<engine::TextField> errorMark_;
};

} // namespace mkit
