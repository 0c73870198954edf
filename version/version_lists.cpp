// Version lists from the server, version comparison and package download.
#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "http_exchange.h"
#include "server_settings.h"
#include "version_manager.h"

namespace kx::version {
namespace {

// Answers the C calls for version lists, version comparison and downloads. Both list calls build
// an escaped query and share query_version_list, which collects the reply in C++ objects and then
// copies it into a C array; the caller owns that array until KxVersion_ReleaseVersionList. A
// download streams through two curl callbacks, tied together by one download_state, into a partial
// file that takes the target's name only when complete. Results are 0 for success, 1 for failure,
// 3 for a missing required argument and 4 when no partial file can be created.
struct version_entry {
    std::string version, desc, bug, url, md5;
    uint64_t size = 0;
};

// A member that is missing or not a string gives empty text, so one odd field does not cost the
// whole entry. The text is copied and does not depend on the parsed reply afterwards.
std::string string_member(const cJSON* item, const char* name) {
    const cJSON* member = cJSON_GetObjectItemCaseSensitive(item, name);
    return cJSON_IsString(member) && member->valuestring != nullptr ? member->valuestring : "";
}

int query_version_list(const std::string& query, KxVersionInfo** list, int* count) {
    std::vector<version_entry> entries;
    http_request request;
    request.path = "/api/ver";
    request.query = query;
    // A reply whose data is not an array adds no entries and ends as 1 further down.
    const int result = exchange(request, [&entries](const cJSON* data) {
        if (!cJSON_IsArray(data)) {
            return;
        }
        // Following the links visits the items in the server's order, and in one pass.
        for (const cJSON* item = data->child; item != nullptr; item = item->next) {
            version_entry entry;
            entry.version = string_member(item, "v");
            entry.desc = string_member(item, "desc");
            entry.bug = string_member(item, "bug");
            entry.url = string_member(item, "full");
            entry.md5 = string_member(item, "md5");
            // The size comes as decimal text; a number of another JSON type is ignored.
            const std::string size = string_member(item, "size");
            // Empty text reads as 0, so a missing size becomes 0; "-1" becomes the largest
            // uint64_t.
            entry.size = static_cast<uint64_t>(std::strtoll(size.c_str(), nullptr, 10));
            entries.push_back(std::move(entry));
        }
    });
    // The caller's list and count are written only at the very end, so each failing return leaves
    // them as they were.
    if (result != 0) {
        return result;
    }
    // A result of 0 therefore promises at least one entry.
    if (entries.empty()) {
        return 1;
    }
    auto* out = static_cast<KxVersionInfo*>(std::calloc(entries.size(), sizeof(KxVersionInfo)));
    if (out == nullptr) {
        return 1;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each text gets its own C allocation, because the release function hands them to free one
        // by one.
        out[i].version = ::strdup(entries[i].version.c_str());
        out[i].desc = ::strdup(entries[i].desc.c_str());
        out[i].bug = ::strdup(entries[i].bug.c_str());
        out[i].url = ::strdup(entries[i].url.c_str());
        out[i].size = entries[i].size;
        out[i].md5 = ::strdup(entries[i].md5.c_str());
    }
    *list = out;
    *count = static_cast<int>(entries.size());
    return 0;
}

// Cuts at each dot and keeps empty parts: "1..2" gives "1", "" and "2". Empty text gives one empty
// part, so the result has at least one element.
std::vector<std::string> split_text(const char* text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(part);
    return parts;
}

// Lives on the stack of one KxVersion_HttpDownload call and is shared by both callbacks, which run
// while that call waits.
struct download_state {
    KxHttpDownloadFunc func = nullptr;
    void* param = nullptr;
    int fd = -1;
    uint64_t written = 0;
    uint64_t total = 0;  // from the reply's length, 0 while unknown
};

int download_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "ulnow=%lld, ultotal=%lld", static_cast<long long>(ulnow),
                     static_cast<long long>(ultotal));
    auto* state = static_cast<download_state*>(user);
    // Kept for write_piece, which has no total of its own to pass to the caller's function.
    state->total = static_cast<uint64_t>(dltotal);
    if (state->func == nullptr) {
        return 0;
    }
    // Any value other than 0 makes curl abort the transfer.
    return state->func(static_cast<uint64_t>(dltotal), static_cast<uint64_t>(dlnow), state->param);
}

// Each piece is offered to the caller's callback with the count it would
// bring before it is written, so a caller's size limit holds while the
// reply arrives, not only at the next progress report.
size_t write_piece(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<download_state*>(user);
    const size_t n = size * count;
    // With nothing written yet and a piece of 11 bytes, the caller's function sees 11; if its
    // limit is 4 the piece is refused before a byte reaches the file.
    if (state->func != nullptr && state->func(state->total, state->written + n, state->param) != 0) {
        // Reporting fewer bytes than were delivered is how a write callback tells curl to fail the
        // transfer.
        return 0;
    }
    // write may take only part of the data, so the rest is offered again until the piece is
    // complete. An interrupted call is simply repeated.
    for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(state->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    state->written += n;
    return n;
}

// A new file beside the target, only ours (O_EXCL: never a file or link that
// stands there); renamed over the target once the download is complete.
int create_partial_file(const std::string& target, std::string& partial) {
    // Lying in the target's folder keeps both names on one file system, which rename needs.
    // mkostemp replaces the six X in place, so partial holds the real name afterwards.
    partial = target + ".part-XXXXXX";
    return ::mkostemp(partial.data(), O_CLOEXEC);
}

}  // namespace
}  // namespace kx::version

using namespace kx::version;

extern "C" {

KXVERSION_API int KxVersion_GetVersionList(KxVersionMgr mgr, const char* app, const char* oem,
                                           KxVersionInfo** list, int* count) {
    if (mgr == nullptr || list == nullptr || count == nullptr) {
        return 3;
    }
    // The caller's texts are escaped so that an "&" or blank inside them stays part of the value;
    // null counts as empty.
    const std::string query = "?app=" + escape_query_value(app ? app : "") + "&oem=" +
                              escape_query_value(oem ? oem : "") + "&cpu=" + client_cpu + "&sys=" + client_sys;
    return query_version_list(query, list, count);
}

KXVERSION_API int KxVersion_GetDriverVersionList(KxVersionMgr mgr, const char* devType, KxVersionInfo** list,
                                                 int* count) {
    if (mgr == nullptr || list == nullptr || count == nullptr) {
        return 3;
    }
    return query_version_list("?app=Driver&dev_type=" + escape_query_value(devType ? devType : ""), list, count);
}

// Takes the array and count exactly as a list call gave them. The texts are freed before the
// array, since their pointers are stored in it.
KXVERSION_API int KxVersion_ReleaseVersionList(KxVersionInfo* list, int count) {
    if (list == nullptr || count == 0) {
        return 3;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i].version);
        std::free(list[i].desc);
        std::free(list[i].bug);
        std::free(list[i].url);
        std::free(list[i].md5);
    }
    std::free(list);
    return 0;
}

KXVERSION_API int KxVersion_CompareVersion(const char* version1, const char* version2, int* result) {
    if (result == nullptr) {
        return 3;
    }
    const auto a = split_text(version1 ? version1 : "");
    const auto b = split_text(version2 ? version2 : "");
    // Only positions both versions have are compared, and the first difference decides. If there
    // is none, the version with fewer parts is the lower one, so "4.51" comes before "4.51.0".
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // strtoll skips leading blanks, reads a sign and digits, stops at anything else, 0 for none.
        const long long x = std::strtoll(a[i].c_str(), nullptr, 10);
        const long long y = std::strtoll(b[i].c_str(), nullptr, 10);
        if (x != y) {
            *result = x < y ? -1 : 1;
            return 0;
        }
    }
    *result = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return 0;
}

KXVERSION_API int KxVersion_HttpDownload(KxVersionMgr mgr, const char* url, const char* fileName,
                                         KxHttpDownloadFunc func, void* param) {
    if (mgr == nullptr) {
        return 3;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return 1;
    }
    std::string partial;
    download_state state;
    state.func = func;
    state.param = param;
    // A null or empty file name keeps the descriptor at -1 and so ends in the same result, 4, as a
    // file that cannot be created.
    state.fd = fileName != nullptr && *fileName != '\0' ? create_partial_file(fileName, partial) : -1;
    if (state.fd < 0) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "HttpDownload: Create File Fail %s", fileName ? fileName : "");
        return 4;
    }
    ::fchmod(state.fd, 0644);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url ? url : "");
    // Only web addresses: a list naming file:, ftp: or other schemes fetches nothing.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 2L);
    // An error page (404, 500 ...) is not the package.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // No overall limit (a package may be large), but a transfer that stops
    // moving ends: under 1 byte a second for 30 seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_piece);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    // Progress reports are off by default in curl; without this line download_progress would not
    // be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, download_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    const CURLcode done = curl_easy_perform(c);
    // Closed whatever the transfer's outcome, and the result is checked because a write error may
    // show up only at this point.
    const bool closed = ::close(state.fd) == 0;
    // The order matters: rename is tried only after a complete transfer and a good close. It
    // replaces whatever stands at the target, a link included, in one step; until then an earlier
    // file there stays untouched.
    if (done != CURLE_OK || !closed || ::rename(partial.c_str(), fileName) != 0) {
        ::unlink(partial.c_str());
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "curl_easy_perform() failed: %s",
                         done != CURLE_OK ? curl_easy_strerror(done) : "the file could not be written");
        return 1;
    }
    return 0;
}

}  // extern "C"
