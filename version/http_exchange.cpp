// One request to the update server and the judging of its JSON reply.
#include "http_exchange.h"

#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "KxBase.h"
#include "server_settings.h"

namespace kx::version {
namespace {

// API calls have an overall limit: a server that accepts and then stalls must
// not hold a caller, the worker or the manager's end for ever.
constexpr long connect_timeout_s = 2;
// Serves twice: exchange caps one transfer with it and call_deadline a whole call, so changing it
// moves both.
constexpr long request_timeout_s = 15;

// Chunks are joined as they came: a reply split across reads must parse the
// same as one read in one piece. A reply past the cap ends the transfer
// (taking less than was given fails it): a server cannot fill our memory.
size_t collect_reply(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<std::string*>(user);
    // Checked before anything is stored, so reply never grows past the cap. With 1,048,570 bytes
    // held, a chunk of 6 still fits; a chunk of 7 returns 0 and libcurl ends the transfer with
    // CURLE_WRITE_ERROR.
    if (reply->size() + size * count > max_reply_bytes) {
        return 0;
    }
    reply->append(data, size * count);
    return size * count;
}

// libcurl calls this repeatedly during a transfer, also while no data moves, so a raised abandon
// flag is noticed even when the server stalls. Any return value but 0 aborts the transfer, and
// exchange then returns 1.
int transfer_info(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    const auto* request = static_cast<const http_request*>(user);
    if (request->method == http_request::kind::upload_file) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "ulnow=%lld, ultotal=%lld", static_cast<long long>(ulnow),
                         static_cast<long long>(ultotal));
    }
    return request->abandon != nullptr && request->abandon->load() ? 1 : 0;
}

struct curl_deleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

}  // namespace

// Example: "a b&c" becomes "a%20b%26c", so a value cannot start another parameter. A failed escape
// gives the same empty text as an empty value.
std::string escape_query_value(const std::string& value) {
    char* escaped = curl_escape(value.c_str(), static_cast<int>(value.size()));
    if (escaped == nullptr) {
        return "";
    }
    std::string text(escaped);
    curl_free(escaped);
    return text;
}

int exchange(const http_request& request, const data_reader& read_data) {
    const server_endpoint endpoint = current_endpoint();
    if (!endpoint.usable()) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "update server not configured: %s not sent",
                         request.path.c_str());
        return 1;
    }
    std::unique_ptr<CURL, curl_deleter> curl(curl_easy_init());
    if (!curl) {
        return 1;
    }
    CURL* c = curl.get();
    const std::string url = endpoint.url(request.path) + request.query;
    std::string reply;
    std::unique_ptr<curl_slist, curl_deleter> headers;
    std::unique_ptr<curl_mime, curl_deleter> form;
    auto add_header = [&headers](const char* line) {
        // Appending to a list that has entries returns the same head pointer. Without release,
        // reset would free the very list it keeps.
        headers.reset(curl_slist_append(headers.release(), line));
    };

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    // Keeps libcurl from using signals for its timeouts, which would not suit requests made on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
    long limit_ms = request_timeout_s * 1000;
    // A default time point means no deadline. With 4 s left the limit becomes 4000 ms; with 40 s
    // left it stays at 15000.
    if (request.deadline != std::chrono::steady_clock::time_point{}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline -
                                                                                std::chrono::steady_clock::now());
        // The cast drops fractions, so 0.9 ms left counts as 0. The request must end here, because
        // libcurl reads a timeout of 0 as no limit at all.
        if (left.count() <= 0) {
            KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "no time left for %s", request.path.c_str());
            return 1;
        }
        limit_ms = std::min<long>(limit_ms, static_cast<long>(left.count()));
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limit_ms);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect_reply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    // Progress calls are off by default in libcurl; without this line transfer_info would not run
    // and abandon would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, transfer_info);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request);
    switch (request.method) {
        case http_request::kind::get:
            // Compressed replies are asked for only in the forms the HTTP
            // library decodes; the cap counts the decoded bytes.
            curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
            add_header("Accept-Language:zh-CN,zh;q=0.8");
            add_header("Connection:keep-alive");
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            break;
        case http_request::kind::post_json:
            add_header("Content-Type:application/json;charset=UTF-8");
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // libcurl keeps only this pointer, so json_body must stay unchanged until
            // curl_easy_perform returns.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.json_body.c_str());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body.size()));
            break;
        case http_request::kind::upload_file: {
            form.reset(curl_mime_init(c));
            curl_mimepart* file = curl_mime_addpart(form.get());
            curl_mime_name(file, "file");
            if (curl_mime_filedata(file, request.file.c_str()) != CURLE_OK) {
                KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "cannot read %s", request.file.c_str());
                return 1;
            }
            curl_mimepart* submit = curl_mime_addpart(form.get());
            curl_mime_name(submit, "submit");
            curl_mime_data(submit, "Submit", CURL_ZERO_TERMINATED);
            curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());
            break;
        }
    }
    if (headers) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }

    const CURLcode done = curl_easy_perform(c);
    if (done != CURLE_OK) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "curl_easy_perform() failed: %s%s", curl_easy_strerror(done),
                         done == CURLE_WRITE_ERROR ? " (reply longer than 1 MiB)" : "");
        return 1;
    }
    KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "str_json=%s", reply.c_str());
    std::unique_ptr<cJSON, curl_deleter> root(cJSON_ParseWithLength(reply.data(), reply.size()));
    if (!root) {
        return 1;
    }
    int result = 1;
    // An array's elements have no name and are skipped, so the reply [1] ends with 1. The walk
    // goes on after a match, so "data" is read whether it stands before or after "code".
    for (const cJSON* member = root->child; member != nullptr; member = member->next) {
        if (member->string == nullptr) {
            continue;
        }
        const std::string name = member->string;
        // Only a JSON number counts: {"code":1} returns 0, while {"code":"1"} and {"code":true}
        // return 1.
        if (name == "code" && cJSON_IsNumber(member) && member->valuedouble == 1.0) {
            result = 0;
        } else if (name == "data" && read_data) {
            // The member belongs to root, which is freed on return, so a reader must copy what it
            // wants to keep.
            read_data(member);
        }
    }
    return result;
}

std::chrono::steady_clock::time_point call_deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(request_timeout_s);
}

int post_json(const std::string& path, const cJSON* record, const std::atomic<bool>* abandon,
              std::chrono::steady_clock::time_point deadline) {
    http_request request;
    request.method = http_request::kind::post_json;
    request.path = path;
    char* body = cJSON_PrintUnformatted(record);
    // The text is copied so that cJSON's buffer can be freed at once; record itself stays the
    // caller's.
    request.json_body = body != nullptr ? body : "";
    cJSON_free(body);
    request.abandon = abandon;
    request.deadline = deadline;
    return exchange(request);
}

}  // namespace kx::version
