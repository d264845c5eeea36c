// Fixtures for update tests: an Ed25519 test key, tar.gz archives made in
// memory, and a loopback HTTP server that plays the update feed.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Updater/Signature.h"

namespace tarnhollow::testing::updates {

using Bytes = std::vector<std::uint8_t>;

class TestKey {
public:
    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~TestKey() { EVP_PKEY_free(key_); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    std::string publicBase64() const {
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_, raw.data(), &length);
        return platform::updater::encodeBase64(raw);
    }
    std::string sign(const std::string& message) const {
        Bytes signature(64);
        std::size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(context);
        return platform::updater::encodeBase64(signature);
    }

private:
    EVP_PKEY* key_ = nullptr;
};

// A gzip'd tar of the given files (path → contents) and symbolic links
// (path → target); folders are implied.
inline std::string makeArchive(const std::map<std::string, std::string>& files,
                               const std::map<std::string, std::string>& links = {}) {
    std::string out;
    struct archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open(
        writer, &out, nullptr,
        [](struct archive*, void* context, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(context)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& [path, contents] : files) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, contents.data(), contents.size());
        archive_entry_free(entry);
    }
    for (const auto& [path, target] : links) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, target.c_str());
        archive_write_header(writer, entry);
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// Serves fixed bodies by path on 127.0.0.1 and counts the requests.
class LoopbackServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/octet-stream";
        bool drop = false;  // closes the connection without an answer
    };

    LoopbackServer() {
        server_.set_payload_max_length(64 * 1024 * 1024);
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                ++hits_[request.path];
                requests_.push_back(request);
                auto found = answers_.find(request.path);
                if (found == answers_.end()) {
                    response.status = 404;
                    return;
                }
                answer = found->second;
            }
            if (answer.drop) {
                response.status = 500;
                throw std::runtime_error("dropped");  // the server closes without a proper answer
            }
            response.status = answer.status;
            response.set_content(answer.body, answer.type);
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr) { response.status = -1; });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }

    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    std::vector<httplib::Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
    std::vector<httplib::Request> requests_;
};

// An update feed with one item.
inline std::string appcast(const std::string& version, const std::string& display, const std::string& archiveURL,
                           std::size_t length, const std::string& signature, bool critical = false) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:tn="https://velmorra.io/xml-namespaces/updates">
 <channel><title>Tarnhollow</title>
  <item>
   <title>Version )" +
           display + R"(</title>
   <tn:version>)" +
           version + R"(</tn:version>
   <tn:shortVersionString>)" +
           display + R"(</tn:shortVersionString>
   <description><![CDATA[<ul><li>Faster starts</li></ul><p>Fixes a crash.</p>]]></description>
   )" + (critical ? "<tn:criticalUpdate/>" : "") +
           R"(
   <enclosure url=")" +
           archiveURL + R"(" length=")" + std::to_string(length) +
           R"(" type="application/octet-stream" tn:edSignature=")" + signature + R"("/>
  </item>
 </channel>
</rss>)";
}

}  // namespace tarnhollow::testing::updates
