/*
 * Runs HTTP transfers on libcurl's multi interface, driven by the engine's loop. request() stores
 * a Transfer under a fresh id, sets up its easy handle and adds that to the multi handle. curl
 * then tells onSocket and onTimer what it waits for; these become loop watches and a poller, which
 * call drive(). drive() lets curl take a step, takes the finished transfers out and only then runs
 * the callers' callbacks. A request that cannot start is reported through failLater() instead, by
 * a post to the loop. The client's transfers share cookies and looked-up host names.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/net/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The handles go back through the library that made them.
struct EasyDeleter {
    // unique_ptr does not call its deleter on a null pointer, so this null default does for a
    // Transfer whose handle was never made.
    const CurlLibrary* curl = nullptr;
    void operator()(CURL* c) const { curl->easy_cleanup(c); }
};
struct MultiDeleter {
    const CurlLibrary* curl = nullptr;
    void operator()(CURLM* m) const { curl->multi_cleanup(m); }
};
struct ShareDeleter {
    const CurlLibrary* curl = nullptr;
    void operator()(CURLSH* s) const { curl->share_cleanup(s); }
};
struct SlistDeleter {
    const CurlLibrary* curl = nullptr;
    void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// Puts a curl failure into words for the reply. A timeout becomes "timed out for", the URL, then a
// colon and the detail; the detail is the transfer's errbuf and is left out when curl wrote
// nothing there.
std::string failureText(const CurlLibrary& curl, CURLcode code, const std::string& url,
                        const char* detail) {
    std::string what;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        what = "connection refused";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        what = "host not found";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        what = "timed out";
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        what = "unsupported protocol (only http and https)";
        break;
    case CURLE_URL_MALFORMAT:
        what = "malformed URL";
        break;
    case CURLE_GOT_NOTHING:
        what = "empty reply from server";
        break;
    // A failed receive, a failed send and a body shorter than announced all mean that the link
    // broke midway, so they share one text.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        what = "connection broken";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        what = "secure connection failed";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        what = "certificate not trusted";
        break;
    case CURLE_SSL_CACERT_BADFILE:
        what = "the certificate authority file cannot be read";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        what = "too many redirects";
        break;
    default:
        what = curl.easy_strerror(code);
        break;
    }
    std::string text = what + " for " + url;
    if (detail && *detail)
        text += std::string(": ") + detail;
    return text;
}

// Guards authority(), which is one setting for all clients. authorityFile() returns a copy, so the
// lock need not be held while the name is used.
std::mutex authorityMutex;
std::string& authority() {
    static std::string file;
    return file;
}

bool isHttps(const std::string& url) {
    if (url.size() < 8)
        return false;
    std::string scheme = url.substr(0, 8);
    // Taking the character as unsigned matters: std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "https://";
}

} // namespace

struct HttpClient::Impl {
    // One request from start to reply. curl keeps raw pointers to this object, its errbuf and its
    // request body, so it lives on the heap behind a unique_ptr: moving it between containers does
    // not change its address.
    struct Transfer {
        Id id = 0;
        EasyPtr easy;
        SlistPtr headers;
        HttpRequest request;
        HttpReply reply;
        Complete onComplete;
        Progress onProgress;
        std::uint64_t loaded = 0, total = 0;
        // Set when the counts change and cleared when drive() reports them, so several changes
        // within one step of curl give one progress call.
        bool progressDirty = false;
        bool tooLarge = false;
        char errbuf[CURL_ERROR_SIZE] = {};
    };

    // The parameter has been moved from by the time curl is bound, hence this->library. multi and
    // share start null; the HttpClient constructor fills them only when the library is usable, and
    // a null multi then stands for "no HTTP" throughout.
    Impl(HttpClient& owner, std::shared_ptr<const CurlLibrary> library)
        : owner(owner), library(std::move(library)), curl(*this->library),
          multi(nullptr, MultiDeleter{&curl}), share(nullptr, ShareDeleter{&curl}) {}

    HttpClient& owner;
    // Before the handles, so that it outlives every one it made.
    std::shared_ptr<const CurlLibrary> library;
    const CurlLibrary& curl;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURLSH, ShareDeleter> share;
    // Unfinished transfers by id. drive() and failLater() take an entry out before its completion
    // callback runs, so active() is already false there.
    std::map<Id, std::unique_ptr<Transfer>> transfers;
    std::map<curl_socket_t, Loop::FdId> sockets;
    // When curl next wants to be called, in real time; empty when it has no timer running.
    std::optional<Clock::time_point> deadline;
    std::uint64_t poller = 0;
    Id nextId = 1;
    // Set by shared() when the loop is no longer current, so that the destructor leaves its
    // watches and poller alone.
    bool loopGone = false;

    // --- curl callbacks (called from inside curl: record only, never call out)
    static size_t onWrite(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::uint64_t limit = t->request.maxReplyBytes;
        // The sum is checked before appending, so the body never grows past the limit: with a
        // limit of 1000 and 900 bytes held, a block of 200 is refused, while one of 100 still
        // fits. A limit of 0 means none.
        if (limit && t->reply.body.size() + size * n > limit) {
            // Returning less than it was given makes curl end the transfer with a write error; the
            // flag lets finish() name the real cause.
            t->tooLarge = true;
            return 0; // curl abandons the transfer
        }
        t->reply.body.append(data, size * n);
        return size * n;
    }
    static int onXfer(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(user);
        auto loaded = static_cast<std::uint64_t>(dlnow),
             total = static_cast<std::uint64_t>(dltotal);
        // curl calls this repeatedly even when nothing moved, so only a real change marks the
        // transfer for a report. Returning 0 lets it go on.
        if (loaded != t->loaded || total != t->total) {
            t->loaded = loaded;
            t->total = total;
            t->progressDirty = true;
        }
        return 0;
    }
    static int onSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
        auto* self = static_cast<Impl*>(user);
        self->watchSocket(s, what);
        return 0;
    }
    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* self = static_cast<Impl*>(user);
        // A negative timeout is curl's way to delete its timer; 0 asks to be called as soon as
        // possible and gives a deadline that has already come.
        if (timeoutMs < 0)
            self->deadline.reset();
        else
            self->deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        self->armPoller();
        return 0;
    }

    // Mirrors curl's interest in a socket as a watch on the loop: a first mention adds one, a
    // later one changes its events, a removal drops it. The value for both directions has the in
    // and out bits set, so the two tests below cover it.
    void watchSocket(curl_socket_t s, int what) {
        Loop& loop = owner.loop_;
        auto it = sockets.find(s);
        if (what == CURL_POLL_REMOVE) {
            if (it != sockets.end()) {
                loop.unwatchFd(it->second);
                sockets.erase(it);
            }
            return;
        }
        short events = 0;
        if (what & CURL_POLL_IN)
            events |= POLLIN;
        if (what & CURL_POLL_OUT)
            events |= POLLOUT;
        if (it != sockets.end()) {
            loop.updateFd(it->second, events);
            return;
        }
        sockets[s] = loop.watchFd(
            s, events,
            [this, s](short revents) {
                int flags = 0;
                // A hang-up counts as readable, so that curl reads on and finds the remaining data
                // or the end of the stream by itself.
                if (revents & (POLLIN | POLLHUP))
                    flags |= CURL_CSELECT_IN;
                if (revents & POLLOUT)
                    flags |= CURL_CSELECT_OUT;
                if (revents & (POLLERR | POLLNVAL))
                    flags |= CURL_CSELECT_ERR;
                drive(s, flags);
            },
            "http socket");
    }

    // Keeps the loop's wait within curl's next deadline (the loop's own timers may be virtual).
    void armPoller() {
        Loop& loop = owner.loop_;
        // There is at most one poller: the old one goes before a new one is made, and with no
        // deadline none is left.
        if (poller)
            loop.removePoller(poller);
        poller = 0;
        if (!deadline)
            return;
        // A deadline 250 ms ahead gives a wait of 250; one already past would be negative and is
        // raised to 0.
        double wait = std::chrono::duration<double, std::milli>(*deadline - Clock::now()).count();
        poller = loop.addPoller([this] { onPoll(); }, std::max(0.0, wait), "http timer");
    }

    void onPoll() {
        // The loop may call before the time is up, so the clock decides. With 40 ms left the
        // poller is only armed again for those 40.
        if (deadline && Clock::now() >= *deadline) {
            // Cleared before curl runs, because curl may set the next deadline through onTimer
            // during the call. If it did, onTimer has armed the poller; if it did not, the
            // armPoller() below removes the old one.
            deadline.reset();
            drive(CURL_SOCKET_TIMEOUT, 0);
            if (!deadline)
                armPoller();
        } else {
            armPoller(); // the remaining time
        }
    }

    // One step of curl, then the callbacks it produced, outside of curl.
    void drive(curl_socket_t s, int flags) {
        int running = 0;
        curl.multi_socket_action(multi.get(), s, flags, &running);

        std::vector<std::unique_ptr<Transfer>> done;
        int left = 0;
        while (CURLMsg* msg = curl.multi_info_read(multi.get(), &left)) {
            // A message is read to its end before finish() is called: removing the easy handle
            // from the multi handle invalidates it, which is why the result code is copied first.
            if (msg->msg != CURLMSG_DONE)
                continue;
            char* priv = nullptr;
            curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* raw = reinterpret_cast<Transfer*>(priv);
            CURLcode code = msg->data.result;
            if (!raw)
                continue;
            // The entry leaves the map here but the Transfer lives on in done until drive()
            // returns, so its reply and URL stay valid during the callbacks.
            auto it = transfers.find(raw->id);
            if (it == transfers.end())
                continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            transfers.erase(it);
            finish(*t, code);
            done.push_back(std::move(t));
        }

        // Ids are collected rather than pointers, since a progress callback may cancel another
        // transfer and destroy it. find() then returns null for that id and it is skipped.
        std::vector<Id> progress;
        for (auto& [id, t] : transfers)
            if (t->progressDirty)
                progress.push_back(id);
        // finish() may have marked a final report, so finished transfers are asked as well; their
        // progress comes before the completion below.
        for (auto& t : done)
            if (t->progressDirty)
                progress.push_back(t->id);
        // Lets find(), and through it cancel(), reach transfers that have already left the map.
        delivering = &done;
        for (Id id : progress) {
            Transfer* t = find(id);
            if (!t || !t->onProgress || !t->progressDirty)
                continue;
            t->progressDirty = false;
            // A copy, because the callback may cancel its own transfer, which would destroy the
            // function while it runs.
            auto fn = t->onProgress;
            auto loaded = t->loaded, total = t->total;
            Loop::guard("http progress " + t->request.url, [&] { fn(loaded, total); });
        }
        for (auto& t : done) {
            if (!t->onComplete)
                continue; // cancelled from a progress callback
            // Moved out for the same reason: cancel() from inside the callback may clear the
            // member without touching the function being run.
            auto fn = std::move(t->onComplete);
            t->onProgress = nullptr;
            Loop::guard("http reply " + t->request.url, [&] { fn(t->reply); });
        }
        delivering = nullptr;
    }

    // Looks among the running transfers first, then among those being delivered; null means the id
    // is unknown, cancelled or done with.
    Transfer* find(Id id) {
        auto it = transfers.find(id);
        if (it != transfers.end())
            return it->second.get();
        if (delivering)
            for (auto& d : *delivering)
                if (d->id == id)
                    return d.get();
        return nullptr;
    }

    // Fills in the reply but calls nobody. Status, length and headers are read from the easy
    // handle, which stays alive after it leaves the multi handle.
    void finish(Transfer& t, CURLcode code) {
        CURL* e = t.easy.get();
        curl.multi_remove_handle(multi.get(), e);
        long status = 0;
        curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        // Stays -1 when the server announced no length.
        curl_off_t length = -1;
        curl.easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.reply.status = status;
        t.reply.contentLength = length;
        t.reply.url = t.request.url;
        // Only the headers that the request named are copied; one that the reply lacks gets no
        // entry. The last argument, -1, picks the final response after redirects.
        for (const std::string& name : t.request.replyHeaders) {
            curl_header* h = nullptr;
            if (curl.easy_header(e, name.c_str(), 0, CURLH_HEADER, -1, &h) == CURLHE_OK && h)
                t.reply.headers.emplace_back(name, h->value);
        }
        // The order of these tests matters. A body cut off by onWrite also arrives as a curl
        // error, so the size is asked first. curl can refuse an announced length by itself, and
        // both cases get the same text.
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            t.reply.ok = false;
            t.reply.error = "reply larger than " + std::to_string(t.request.maxReplyBytes) +
                            " bytes for " + t.request.url;
            // Swapping with an empty string gives the memory back, which clear() need not do.
            std::string().swap(t.reply.body);
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL && isHttps(t.request.url) && status >= 300 &&
                   status < 400) {
            t.reply.ok = false;
            t.reply.error = "redirected from https to clear text for " + t.request.url;
        } else if (code != CURLE_OK) {
            t.reply.ok = false;
            t.reply.error = failureText(curl, code, t.request.url, t.errbuf);
        } else if (status >= 400) {
            t.reply.ok = false;
            t.reply.error = "HTTP " + std::to_string(status) + " for " + t.request.url;
        } else {
            t.reply.ok = true;
            // A last report with the final size when curl's last one did not carry it.
            std::uint64_t size = t.reply.body.size();
            // A body of 500 bytes without an announced length ends as 500 of 500, so the last
            // report is still complete.
            std::uint64_t total = length >= 0 ? static_cast<std::uint64_t>(length) : size;
            if (t.loaded != size || t.total != total) {
                t.loaded = size;
                t.total = total;
                t.progressDirty = true;
            }
        }
    }

    // The finished transfers whose callbacks drive() is delivering (cancel() reaches them).
    std::vector<std::unique_ptr<Transfer>>* delivering = nullptr;

    // Reports a request that could not start from a loop post, so the caller has its id before the
    // callback comes. The lookup by id makes a cancel() in between effective: the entry is gone
    // and nothing is called.
    void failLater(Id id, std::string error) {
        owner.loop_.post(
            [this, id, error = std::move(error)] {
                auto it = transfers.find(id);
                if (it == transfers.end())
                    return;
                std::unique_ptr<Transfer> t = std::move(it->second);
                // Removed before the callback, which may itself start or cancel requests.
                transfers.erase(it);
                t->reply.ok = false;
                t->reply.error = error;
                t->reply.url = t->request.url;
                if (auto fn = std::move(t->onComplete))
                    fn(t->reply);
            },
            "http failure");
    }
};

HttpClient::HttpClient(Loop& loop) : HttpClient(loop, CurlLibrary::shared()) {}

HttpClient::HttpClient(Loop& loop, std::shared_ptr<const CurlLibrary> library)
    : loop_(loop), impl_(std::make_unique<Impl>(*this, std::move(library))) {
    Impl& d = *impl_;
    if (!d.curl.ok()) {
        // Every transfer of this client fails with the reason (see request()); said once here.
        logError("HTTP is not available: " + d.curl.error());
        return;
    }
    d.multi.reset(d.curl.multi_init());
    d.share.reset(d.curl.share_init());
    if (!d.multi || !d.share)
        throw std::runtime_error("libcurl handles not available");
    // Every easy handle is attached to this share, so a cookie set by one reply goes out with
    // later requests. No lock functions are set, so the handles that use it must stay on one
    // thread.
    d.curl.share_setopt(impl_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    d.curl.share_setopt(impl_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    CURLM* m = impl_->multi.get();
    d.curl.multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    d.curl.multi_setopt(m, CURLMOPT_SOCKETDATA, impl_.get());
    d.curl.multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    d.curl.multi_setopt(m, CURLMOPT_TIMERDATA, impl_.get());
    // A few kept-alive connections per host, on which transfers to the same server take turns
    // (see the header), and enough idle ones kept for the hosts a game talks to.
    d.curl.multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kMaxHostConnections));
    d.curl.multi_setopt(m, CURLMOPT_MAXCONNECTS, 16L);
}

HttpClient::~HttpClient() {
    Impl& d = *impl_;
    if (!d.multi)
        return; // no library: nothing was made
    // Keep curl from calling back into a half-destroyed client (or a loop that is gone).
    d.curl.multi_setopt(d.multi.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
    d.curl.multi_setopt(d.multi.get(), CURLMOPT_TIMERFUNCTION, nullptr);
    // Unfinished transfers end without a callback. They are detached and freed here, while the
    // multi and share handles they belong to still exist.
    for (auto& [id, t] : d.transfers)
        d.curl.multi_remove_handle(d.multi.get(), t->easy.get());
    d.transfers.clear();
    if (!d.loopGone) {
        for (auto& [s, fd] : d.sockets)
            loop_.unwatchFd(fd);
        if (d.poller)
            loop_.removePoller(d.poller);
    }
    d.sockets.clear();
    d.poller = 0;
}

// One client at a time, tied to the current loop by the loop's serial number. When another loop
// has become current the old client is destroyed, so a reference from an earlier call must not be
// kept across loops.
HttpClient& HttpClient::shared() {
    struct Slot {
        std::uint64_t serial = 0;
        std::unique_ptr<HttpClient> client;
        ~Slot() {
            // At process exit the loop may be gone already; only if this client's own loop is
            // still current may the destructor touch it.
            if (client && !(Loop::exists() && Loop::current().serial() == serial))
                client->impl_->loopGone = true;
        }
    };
    static Slot slot;
    Loop& loop = Loop::current();
    if (!slot.client || slot.serial != loop.serial()) {
        if (slot.client)
            slot.client->impl_->loopGone = true; // its loop is gone or not current
        slot.client.reset();
        slot.client = std::make_unique<HttpClient>(loop);
        slot.serial = loop.serial();
    }
    return *slot.client;
}

HttpClient::Id HttpClient::request(HttpRequest req, Complete onComplete, Progress onProgress) {
    Impl& d = *impl_;
    auto t = std::make_unique<Impl::Transfer>();
    t->id = d.nextId++;
    t->request = std::move(req);
    t->onComplete = std::move(onComplete);
    t->onProgress = std::move(onProgress);
    Id id = t->id;
    Impl::Transfer* raw = t.get();
    // Stored before any check, because failLater() finds the transfer by its id. From here on each
    // way out returns a valid id, and failures arrive through the completion callback.
    d.transfers[id] = std::move(t);

    // Refers to the stored request, not the parameter that was moved from: curl reads the POST
    // body from it later.
    const HttpRequest& r = raw->request;
    if (r.method != "GET" && r.method != "POST") {
        d.failLater(id, "unsupported HTTP method " + r.method + " for " + r.url);
        return id;
    }
    if (!d.multi) {
        d.failLater(id, "HTTP is not available for " + r.url + ": " + d.curl.error());
        return id;
    }
    raw->easy = EasyPtr(d.curl.easy_init(), EasyDeleter{&d.curl});
    CURL* e = raw->easy.get();
    if (!e) {
        d.failLater(id, "no transfer handle for " + r.url);
        return id;
    }
    d.curl.easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // How drive() gets from curl's finished handle back to the Transfer.
    d.curl.easy_setopt(e, CURLOPT_PRIVATE, raw);
    d.curl.easy_setopt(e, CURLOPT_SHARE, d.share.get());
    d.curl.easy_setopt(e, CURLOPT_COOKIEFILE, ""); // the in-memory cookie engine
    d.curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once secure, always secure: no redirect of an https transfer to clear text.
    d.curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(r.url) ? "https" : "http,https");
    d.curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    d.curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Read for each request, so a change of the file affects only requests made afterwards.
    // Clearing the directory option keeps curl's default one from being used beside the file.
    if (std::string ca = authorityFile(); !ca.empty()) {
        d.curl.easy_setopt(e, CURLOPT_CAINFO, ca.c_str()); // copied by curl
        d.curl.easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    d.curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect ends the transfer, which failureText() words as "too many redirects".
    d.curl.easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which would act on the whole process.
    d.curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (r.connectTimeoutMs > 0)
        d.curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs);
    if (r.stallSeconds > 0) {
        // A speed of 0 would turn the check off, so at least 1 is used: with 0 bytes per second
        // and 30 seconds asked for, a transfer that stays below 1 byte per second for 30 seconds
        // times out.
        d.curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, r.stallBytesPerSecond));
        d.curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, r.stallSeconds);
    }
    if (r.maxReplyBytes > 0) // an announced length past the limit fails before the body comes
        d.curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxReplyBytes));
    d.curl.easy_setopt(e, CURLOPT_ERRORBUFFER, raw->errbuf);
    d.curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
    d.curl.easy_setopt(e, CURLOPT_WRITEDATA, raw);
    // Progress calls are off by default; without this onXfer would not run.
    d.curl.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    d.curl.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onXfer);
    d.curl.easy_setopt(e, CURLOPT_XFERINFODATA, raw);

    curl_slist* list = nullptr;
    auto addHeader = [&](const std::string& h) {
        // The append returns the head of the list, or null on failure. Keeping the old head then
        // means that what was gathered is still owned and freed.
        curl_slist* next = d.curl.slist_append(list, h.c_str());
        if (next)
            list = next;
    };
    if (r.method == "POST") {
        d.curl.easy_setopt(e, CURLOPT_POST, 1L);
        // curl keeps this pointer and does not copy the body. The size is given explicitly, so a
        // body may contain zero bytes.
        d.curl.easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        d.curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        addHeader("Content-Type: " + r.contentType); // an empty value removes curl's default
        // Stops curl from asking for permission with "Expect: 100-continue" and waiting for the
        // answer before it sends a larger body.
        addHeader("Expect:");
    }
    for (auto& [name, value] : r.headers)
        addHeader(name + ": " + value);
    // curl does not copy the list either, so the Transfer owns it for as long as the handle may
    // use it.
    raw->headers = SlistPtr(list, SlistDeleter{&d.curl});
    if (list)
        d.curl.easy_setopt(e, CURLOPT_HTTPHEADER, list);

    // Adding the handle makes curl ask for a timer through onTimer; the poller armed there gives
    // the transfer its first step.
    if (d.curl.multi_add_handle(d.multi.get(), e) != CURLM_OK) {
        // With the handle gone, cancel() sees that there is nothing to remove from the multi
        // handle.
        raw->easy.reset();
        d.failLater(id, "the transfer could not be started for " + r.url);
    }
    return id;
}

// After this neither callback is called again for the id. A running transfer is detached and freed
// at once; an unknown id does nothing.
void HttpClient::cancel(Id id) {
    Impl& d = *impl_;
    auto it = d.transfers.find(id);
    if (it == d.transfers.end()) {
        if (Impl::Transfer* t = d.find(id)) { // finished, its callbacks being delivered
            // Only the callbacks are cleared, since drive() still owns the transfer and is walking
            // the list that holds it.
            t->onComplete = nullptr;
            t->onProgress = nullptr;
        }
        return;
    }
    if (it->second->easy)
        d.curl.multi_remove_handle(d.multi.get(), it->second->easy.get());
    d.transfers.erase(it);
}

bool HttpClient::active(Id id) const {
    return impl_->transfers.count(id) != 0;
}

std::size_t HttpClient::activeCount() const {
    return impl_->transfers.size();
}

void HttpClient::setAuthorityFile(std::string pemFile) {
    std::lock_guard lock(authorityMutex);
    authority() = std::move(pemFile);
}

std::string HttpClient::authorityFile() {
    std::lock_guard lock(authorityMutex);
    return authority();
}

// The cookies live in the share, so a temporary easy handle attached to it can read them all. The
// result is one line per cookie in curl's cookie-file format, or empty without a library.
std::vector<std::string> HttpClient::cookies() const {
    std::vector<std::string> out;
    const Impl& d = *impl_;
    if (!d.multi)
        return out;
    EasyPtr e(d.curl.easy_init(), EasyDeleter{&d.curl});
    if (!e)
        return out;
    d.curl.easy_setopt(e.get(), CURLOPT_SHARE, impl_->share.get());
    curl_slist* list = nullptr;
    if (d.curl.easy_getinfo(e.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK && list) {
        for (curl_slist* l = list; l; l = l->next)
            out.emplace_back(l->data);
        // curl allocates this list for the caller, so it is freed here once the strings are
        // copied.
        d.curl.slist_free_all(list);
    }
    return out;
}

void HttpClient::clearCookies() {
    const Impl& d = *impl_;
    if (!d.multi)
        return;
    EasyPtr e(d.curl.easy_init(), EasyDeleter{&d.curl});
    if (!e)
        return;
    d.curl.easy_setopt(e.get(), CURLOPT_SHARE, impl_->share.get());
    // "ALL" is a curl command that erases every cookie held in memory. Through the share this also
    // affects the client's other transfers.
    d.curl.easy_setopt(e.get(), CURLOPT_COOKIELIST, "ALL");
}

} // namespace engine
