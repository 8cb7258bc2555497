#pragma once
// The base of the file loaders: one calling convention (completion, progress, error) for text,
// bytes, sounds and display content. Each subclass fetches through engine::Fetcher and hands out
// its kind of content from getData().
#include "engine/event/IoEvents.h"
#include "engine/loader/Fetcher.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mkit {

class MoLoader : public std::enable_shared_from_this<MoLoader> {
public:
    using Complete = std::function<void()>;
    using Progress = std::function<void()>;
    using Error = std::function<void(engine::IOErrorEvent&)>;

    MoLoader() = default;
    virtual ~MoLoader();
    MoLoader(const MoLoader&) = delete;
    MoLoader& operator=(const MoLoader&) = delete;

    void load(const std::string& source, Complete complete = nullptr, Progress progress = nullptr,
              Error error = nullptr);
    virtual void doLoad() {}
    virtual std::any getData() const { return {}; }
    // The base clears the callbacks; a subclass stops the transfer and keeps them.
    virtual void stopLoad() { removeHandler(); }
    void completeHandler();
    void errorHandler(engine::IOErrorEvent& e);
    void progressHandler(const engine::ProgressEvent* e = nullptr);
    virtual void removeHandler();
    void unload() {}

    std::int32_t bytesLoaded() const { return bytesLoaded_; }
    std::int32_t bytesTotal() const { return bytesTotal_; }
    const std::string& src() const { return src_; }
    const Complete& onComplete() const { return complete_; }
    const Progress& onProgress() const { return progress_; }
    const Error& onError() const { return error_; }

    // Addresses that come from the game's records: only http(s) is fetched.
    void setRemoteOnly(bool v) { remoteOnly_ = v; }

protected:
    // Starts the fetch of src_; `arrived` turns the bytes into content (it may throw
    // std::runtime_error, which becomes an I/O error).
    void startFetch(std::function<void(std::string)> arrived);
    // The same with the content made off the loop's thread (Loop::offload): `make` turns the bytes
    // into content on a worker - it must not touch the loader or anything else of the loop's
    // world, and may throw std::runtime_error, which becomes an I/O error - and `take` keeps the
    // content on the loop, on a later turn, before completion. Contents of loaders started one
    // after another arrive in the order their bytes did.
    void startFetchMade(std::function<std::any(const std::string&)> make,
                        std::function<void(std::any)> take);
    void stopFetch();

private:
    Complete complete_;
    Progress progress_;
    Error error_;
    std::int32_t bytesLoaded_ = 0, bytesTotal_ = 0;
    std::string src_;
    bool remoteOnly_ = false;
    std::shared_ptr<engine::FetchHandle> fetch_;
    std::uint64_t fetchSerial_ = 0; // a content made for an earlier fetch is not taken
};

} // namespace mkit
