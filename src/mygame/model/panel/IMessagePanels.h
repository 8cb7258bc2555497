#pragma once
// What the models need from the message panels: a message with its OK button, and a waiting
// panel without button that stays until the model closes it.
#include <memory>
#include <string>

namespace mygame {

class IMessagePanels {
public:
    // An open waiting panel. close() takes it away; closing twice does nothing.
    class Waiting {
    public:
        virtual ~Waiting() = default;
        virtual void close() = 0;
    };

    virtual ~IMessagePanels() = default;
    virtual void message(const std::string& title, const std::string& text) = 0;
    virtual std::shared_ptr<Waiting> waiting(const std::string& title, const std::string& text) = 0;
};

// The texts the models show.
struct PanelText {
    static constexpr const char* TIP = "提示";
    static constexpr const char* ERROR = "出错";
    static constexpr const char* LOADING = "数据读取中...";
    // Every failed call: refused, timed out, an HTTP error, a reply that is no reply or lacks what
    // the model needs.
    static constexpr const char* NETWORK_FAILED = "网络连接失败，请稍后再试。";
    // A registration or login the server refused because too many came at once.
    static constexpr const char* SERVER_BUSY = "服务器繁忙，请稍后再试。";
};

} // namespace mygame
