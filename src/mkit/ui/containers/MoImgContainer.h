#pragma once
// A skinned box that holds one picture: stretched to the box (fill...) or fitted and centred in
// it (load...), given as a display object or fetched from a URL as a NetImg or NetBitImg. The box
// is the component's width and height, measured once the previous picture is out.
//
// The fill forms place the image at once: it reports its wanted size before it has loaded, so it
// lands at (padding, padding) and is stretched when the picture arrives. The load forms place an
// image when it completes (a failure brings the 50 x 50 error mark, fitted and centred), so after
// several loads the one completing last is in the box.
#include "mkit/display/NetImg.h"
#include "mkit/ui/UIComponent.h"

#include <map>
#include <memory>
#include <string>

namespace mkit {

class MoImgContainer : public UIComponent {
    MKIT_COMPONENT(MoImgContainer)
public:
    explicit MoImgContainer(std::shared_ptr<engine::DisplayObject> skin = nullptr,
                            bool autoSize = true, double w = 50, double h = 50);

    void fillImg(const std::shared_ptr<engine::DisplayObject>& img, double padding = 0);
    void loadImg(const std::shared_ptr<engine::DisplayObject>& img, bool center = true,
                 bool keepInContainer = true, double padding = 1);
    std::shared_ptr<NetImg> fillNetImg(const std::string& src, double padding = 0,
                                       bool errorTip = true);
    std::shared_ptr<NetImg> loadNetImg(const std::string& src, bool center = true,
                                       bool keepInContainer = true, double padding = 1,
                                       bool errorTip = true);
    std::shared_ptr<NetImg> fillNetBitImg(const std::string& src, double padding = 0,
                                          bool errorTip = true);
    std::shared_ptr<NetImg> loadNetBitImg(const std::string& src, bool center = true,
                                          bool keepInContainer = true, double padding = 1,
                                          bool errorTip = true);

    // The picture in the box (or the last one placed), or none.
    const std::shared_ptr<engine::DisplayObject>& img() const { return img_; }

private:
    struct Options {
        bool center, keepInContainer;
        double padding;
    };
    void takeOut();
    std::shared_ptr<NetImg> fillNet(std::shared_ptr<NetImg> img, const std::string& src);
    std::shared_ptr<NetImg> loadNet(std::shared_ptr<NetImg> img, const std::string& src,
                                    Options options);
    void onNetComplete(engine::Event& e);

    std::shared_ptr<engine::DisplayObject> img_;
    std::map<const NetImg*, std::pair<std::shared_ptr<NetImg>, Options>> pending_;
};

} // namespace mkit
