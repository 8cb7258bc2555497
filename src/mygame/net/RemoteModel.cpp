/*
 * Wraps a call into a RemoteVo and dispatches it as an event on the module channel; replies come
 * back through the two callbacks stored in it.
 */
#include "mygame/net/RemoteModel.h"

#include "common/event/RemoteEvent.h"
#include "mygame/net/RemoteList.h"

#include <stdexcept>

namespace mygame {

void RemoteModel::send(const std::string& path, std::shared_ptr<nlohmann::json> data,
                       Complete onComplete, Failure onError) {
    // inject() must have run first, as it supplies the channel.
    if (!channel_)
        throw std::logic_error("RemoteModel has no module channel");
    auto vo = std::make_shared<common::RemoteVo>();
    vo->src = RemoteList::header() + path + RemoteList::footer();
    // The caller's own object is passed on, not a copy; null becomes an empty object.
    vo->data = data ? std::move(data) : std::make_shared<nlohmann::json>(nlohmann::json::object());
    vo->onComplete = std::move(onComplete);
    vo->onError = std::move(onError);
    common::RemoteEvent e(common::RemoteEvent::REMOTE_CALL, vo);
    channel_->dispatchEvent(e);
}

} // namespace mygame
