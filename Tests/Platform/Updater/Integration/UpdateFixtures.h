// Fixtures for update tests: an Ed25519 test key, tar.gz archives made in
// memory, and loopback HTTP and HTTPS servers that play the update feed.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Updater/Signature.h"

namespace tarnhollow::testing::updates {

using Bytes = std::vector<std::uint8_t>;

// Owns a key pair generated anew for each object, so what one TestKey signs does not verify under
// the public key of another. Copying is disabled because the destructor frees the key.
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
        // A raw Ed25519 public key is 32 bytes long. The call takes the buffer's size through
        // `length` and writes back the size used.
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_, raw.data(), &length);
        return platform::updater::encodeBase64(raw);
    }
    std::string sign(const std::string& message) const {
        // An Ed25519 signature is 64 bytes long.
        Bytes signature(64);
        std::size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The digest stays null because Ed25519 does its own hashing, and OpenSSL refuses a digest
        // named here. For the same reason the message is signed in one call and not fed in pieces.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(context);
        return platform::updater::encodeBase64(signature);
    }

private:
    EVP_PKEY* key_ = nullptr;
};

// Writes a gzip'd tar (or a zip, which can hold what a tar cannot, such as
// a socket) in memory, entry by entry; folders are implied.
class TarGzWriter {
public:
    enum class Format { tarGz, zip };
    explicit TarGzWriter(Format format = Format::tarGz) {
        writer_ = archive_write_new();
        if (format == Format::zip) {
            archive_write_set_format_zip(writer_);
        } else {
            // Compression of a tar is a separate filter around the format, whereas a zip
            // compresses its entries itself and needs none.
            archive_write_add_filter_gzip(writer_);
            archive_write_set_format_pax_restricted(writer_);
        }
        // The archive keeps the address of out_ and appends to it through the callback, so the
        // writer has to stay where it was built. The deleted copy operations rule out moving as
        // well.
        archive_write_open(
            writer_, &out_, nullptr,
            [](struct archive*, void* context, const void* buffer, size_t length) -> la_ssize_t {
                static_cast<std::string*>(context)->append(static_cast<const char*>(buffer), length);
                // Returning the full length tells libarchive that the whole block was taken.
                return static_cast<la_ssize_t>(length);
            },
            nullptr);
    }
    // Freeing an archive that was never finished closes it first, which may still append to out_.
    // That works because members are destroyed after this body has run.
    ~TarGzWriter() { archive_write_free(writer_); }
    TarGzWriter(const TarGzWriter&) = delete;
    TarGzWriter& operator=(const TarGzWriter&) = delete;

    TarGzWriter& file(const std::string& path, const std::string& contents) {
        // The size goes into the header ahead of the data, so it has to match the bytes written
        // next.
        header(path, AE_IFREG, 0644, contents.size());
        archive_write_data(writer_, contents.data(), contents.size());
        return *this;
    }
    // A file of `size` zero bytes, written in pieces (it compresses about
    // a thousandfold).
    TarGzWriter& zeros(const std::string& path, std::uint64_t size) {
        header(path, AE_IFREG, 0644, size);
        const std::string piece(1 << 20, '\0');
        for (std::uint64_t left = size; left > 0;) {
            // The minimum is taken in 64 bits before narrowing, so a size beyond 4 GB is not cut
            // short. For 2.5 MB the pieces are 1 MB, 1 MB and 0.5 MB.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            archive_write_data(writer_, piece.data(), n);
            left -= n;
        }
        return *this;
    }
    TarGzWriter& link(const std::string& path, const std::string& target) {
        // Built without header(), since a link carries a target and no size.
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, target.c_str());
        archive_write_header(writer_, entry);
        archive_entry_free(entry);
        return *this;
    }
    // A folder entry with its own mode (0555: nothing can be added to it
    // or removed from it but by its owner changing the mode first).
    TarGzWriter& folder(const std::string& path, int perm) {
        header(path, AE_IFDIR, perm, 0);
        return *this;
    }
    // An entry with no data of another kind: AE_IFIFO, AE_IFCHR, AE_IFBLK,
    // AE_IFSOCK.
    TarGzWriter& special(const std::string& path, unsigned type) {
        header(path, type, 0644, 0);
        return *this;
    }
    std::string finish() {
        // Closing flushes the compressor and writes the end of the archive; before that out_ is
        // incomplete. Call this last, as no entry can be added afterwards.
        archive_write_close(writer_);
        return out_;
    }

private:
    void header(const std::string& path, unsigned type, int perm, std::uint64_t size) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, perm);
        archive_entry_set_size(entry, static_cast<la_int64_t>(size));
        // Only the two device kinds carry a device number.
        if (type == AE_IFCHR || type == AE_IFBLK) archive_entry_set_rdev(entry, makedev(1, 3));
        archive_write_header(writer_, entry);
        archive_entry_free(entry);
    }

    struct archive* writer_ = nullptr;
    std::string out_;
};

// A gzip'd tar of the given files (path → contents) and symbolic links
// (path → target); folders are implied.
inline std::string makeArchive(const std::map<std::string, std::string>& files,
                               const std::map<std::string, std::string>& links = {}) {
    TarGzWriter writer;
    // Maps iterate in path order, so the same input gives the same order of entries, with the
    // links after all the files.
    for (const auto& [path, contents] : files) writer.file(path, contents);
    for (const auto& [path, target] : links) writer.link(path, target);
    return writer.finish();
}

// Serves fixed bodies by path on 127.0.0.1 and counts the requests.
class LoopbackServer {
public:
    // What a path is answered with. With no fields set it is an empty body with status 200.
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/octet-stream";
        bool drop = false;  // closes the connection without an answer
    };

    LoopbackServer() {
        // Bounds the size of a request body at 64 MB.
        server_.set_payload_max_length(64 * 1024 * 1024);
        // Runs on the server's own threads while the test calls set(), hits() or requests(), so
        // the shared maps and the list are touched only under mutex_.
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                // Recorded before the lookup, so a request for a path without an answer is counted
                // too, although it gets a 404.
                ++hits_[request.path];
                requests_.push_back(request);
                auto found = answers_.find(request.path);
                if (found == answers_.end()) {
                    response.status = 404;
                    return;
                }
                // Copied so that the lock is released before the response is built; a set() at
                // that moment affects later requests only.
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
        // Binding happens here and not on the server thread, so port_ is known before that thread
        // starts. The wait below then holds the constructor until the server runs, and url() can
        // be used straight away.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        // stop() makes listen_after_bind() return, which lets the join finish. Both must come
        // before the members go, because the handler uses them and a thread still joinable would
        // end the program when destroyed.
        server_.stop();
        thread_.join();
    }

    // Replaces an earlier answer for the path and may be called while the server runs, for
    // instance to change the feed between two checks.
    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        // A path never asked for gets an entry of zero here, which is why this method is not
        // const.
        return hits_[path];
    }
    std::vector<httplib::Request> requests() {
        // Hands out a copy, in the order the requests were recorded, so the caller can read it
        // without the lock.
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

// A self-signed certificate for 127.0.0.1 and its key, made with `openssl`.
inline bool makeLoopbackCertificate(const std::filesystem::path& key, const std::filesystem::path& certificate) {
    // The address is also given as a subjectAltName because TLS clients match an IP address
    // against that field and not against the common name.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    // The output of openssl is discarded, so a failure shows only as false.
    return std::system(command.c_str()) == 0;
}

// `openssl s_server -WWW` serving the files of `root` over TLS on a free
// loopback port, with a self-signed certificate for 127.0.0.1 made here;
// what the server says is in `said()`.
class HttpsFolder {
public:
    // The certificate, key and log go beside `root`, not in it, so they are not among the files
    // served. If the certificate cannot be made, pid_ stays -1 and port_ 0, and running() is
    // false. Give an absolute path: the child opens the certificate and key after changing into
    // the folder.
    explicit HttpsFolder(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
        if (!makeLoopbackCertificate(key(), certificate())) return;
        // Nothing is allocated between the fork and the exec (other threads may hold the heap's lock).
        const std::string said = this->said().string(), certificateFile = certificate().string(),
                          keyFile = key().string(), folder = root_.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child reads from /dev/null, and both its output streams go to the log, which the
            // parent searches for the port.
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // -WWW looks files up relative to the current folder. _exit leaves without running the
            // exit handlers and stream flushes inherited from the test process.
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execlp("openssl", "openssl", "s_server", "-WWW", "-cert", certificateFile.c_str(), "-key",
                     keyFile.c_str(), "-accept", "127.0.0.1:0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::regex accept(R"(ACCEPT 127\.0\.0\.1:(\d+))");
        // Rereads the whole log up to 100 times, 100 milliseconds apart, so it gives up after
        // about ten seconds with port_ still 0.
        for (int tries = 0; tries < 100 && port_ == 0; ++tries) {
            std::smatch match;
            std::ifstream in(said);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (std::regex_search(text, match, accept)) port_ = std::stoi(match[1]);
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~HttpsFolder() {
        // Without a child there is nothing to stop, and kill(-1) would signal every process the
        // user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would stop and reap the same process a second time.
    HttpsFolder(const HttpsFolder&) = delete;
    HttpsFolder& operator=(const HttpsFolder&) = delete;

    bool running() const { return port_ != 0; }
    std::string url(const std::string& name) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    // The constructor has already made the folder, so files can be put there before or between
    // requests; an existing one is overwritten.
    void put(const std::string& name, const std::string& body) const {
        std::ofstream(root_ / name, std::ios::binary) << body;
    }
    // Being self-signed, this certificate is also the one a client has to trust to accept the
    // server.
    std::filesystem::path certificate() const { return root_.parent_path() / "feed-certificate.pem"; }
    std::filesystem::path said() const { return root_.parent_path() / "feed-server.txt"; }

private:
    std::filesystem::path key() const { return root_.parent_path() / "feed-key.pem"; }

    std::filesystem::path root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// An update feed with one item.
inline std::string appcast(const std::string& version, const std::string& display, const std::string& archiveURL,
                           std::size_t length, const std::string& signature, bool critical = false) {
    // The values are inserted as they are, so a URL containing an ampersand must arrive already
    // escaped for XML. `length` and `signature` are not derived from the archive: a caller can
    // pass the true ones, or wrong ones to see the update refused. The description sits in CDATA,
    // so its HTML reaches the parser as text and not as elements.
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
