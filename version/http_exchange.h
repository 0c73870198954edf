// One request to the update server and the judging of its JSON reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct cJSON;

namespace kx::version {

struct http_request {
    enum class kind { get, post_json, upload_file };
    kind method = kind::get;
    std::string path;        // "/api/..."
    std::string query;       // "?a=b&c=d", values already escaped
    std::string json_body;   // post_json
    std::string file;        // upload_file: the file sent as part "file"
    // When set and raised, the request ends at once (a manager that stops).
    const std::atomic<bool>* abandon = nullptr;
    // When set, the request ends by then at the latest (a call of several
    // requests keeps to one limit); each request ends within 15 s anyway.
    std::chrono::steady_clock::time_point deadline{};
};

// The longest reply of the server's API: far beyond any list or answer.
inline constexpr size_t max_reply_bytes = size_t(1) << 20;

// Called for every top-level member named "data", whatever "code" says.
using data_reader = std::function<void(const cJSON* data)>;

// 0 when the reply is a JSON object whose member "code" is the number 1; 1
// for no server configured, a failed transfer, a reply longer than
// max_reply_bytes (decoded), text that is not JSON or any other "code". The
// HTTP status is not looked at.
int exchange(const http_request& request, const data_reader& read_data = nullptr);

// Sends record as the JSON body of a POST to path; the answer as exchange's.
int post_json(const std::string& path, const cJSON* record, const std::atomic<bool>* abandon = nullptr,
              std::chrono::steady_clock::time_point deadline = {});

// The end of a call that began now and makes several requests: one
// request's limit for all of them.
std::chrono::steady_clock::time_point call_deadline();

// A query value as it goes into a URL (percent-encoded).
std::string escape_query_value(const std::string& value);

// Protocols any transfer of this library may use; never file:, ftp: and the like.
inline constexpr const char* allowed_protocols = "http,https";

}  // namespace kx::version
