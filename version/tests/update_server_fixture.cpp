// A test fixture running the scripted update server and pointing the library at it.
#include "update_server_fixture.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "registry.h"

// Starts a scripted HTTP server for each test, records its address and port in the registry for
// the library to find, and stops it afterwards. Two files in the test's folder link the test and
// the server: the scenario file tells the server what to answer, and the request log tells the
// test what was asked. The scenario must exist before the server starts, and the port is known
// only once the server has printed it, so the order of steps in SetUp matters.
extern char** environ;

namespace kx::version::test {
namespace {

const std::string edition_key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan";

// Gives an empty string for a missing member or one that is not a string, so callers can pass
// lookups straight in without checking them.
std::string text_of(const cJSON* item) {
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

}  // namespace

// Compares names without regard to case, as HTTP does, and returns the first match. A missing
// header and an empty one both give an empty string.
std::string logged_request::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (strcasecmp(k.c_str(), name.c_str()) == 0) {
            return v;
        }
    }
    return "";
}

void UpdateServer::SetUp() {
    dir = std::filesystem::path(std::getenv("TMPDIR")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    scenario("{}");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string scenario_file = (dir / "scenario.json").string();
    const std::string log_file = (dir / "requests.jsonl").string();
    const char* argv[] = {"python3", KX_FAKE_UPDATE_SERVER, scenario_file.c_str(), log_file.c_str(), nullptr};
    // Once server holds a process id, TearDown stops it even if a later ASSERT ends SetUp early.
    ASSERT_EQ(::posix_spawnp(&server, "python3", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The port comes as one line; the pipe stays open until the server is
    // stopped, so nothing it writes later can end it.
    server_output = out[0];
    std::string line;
    // One read may bring only part of the line: "80" and then "80\n" must give 8080, so the text
    // is gathered up to the newline before it is parsed.
    while (line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        // A server that exits also wakes the poll; the read below then returns 0 and fails with
        // its own message. The 60 seconds apply to each wait.
        ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the update server did not start";
        char buf[32];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ASSERT_GT(n, 0) << "the update server ended";
        line.append(buf, static_cast<size_t>(n));
    }
    const char* buf = line.c_str();
    port = std::atoi(buf);
    ASSERT_GT(port, 0);
    ASSERT_EQ(kx::registry::set_string(edition_key, "UpdateServerHost", "127.0.0.1"), kx::registry::status::ok);
    ASSERT_EQ(kx::registry::set_string(edition_key, "UpdateServerPort", std::to_string(port)),
              kx::registry::status::ok);
}

void UpdateServer::TearDown() {
    // Both fields stay -1 if SetUp stopped before setting them, and kill with -1 would reach far
    // more than the server.
    if (server > 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    if (server_output >= 0) {
        ::close(server_output);
    }
}

void UpdateServer::scenario(const std::string& json) {
    // Renaming within one folder replaces the file in a single step, so the server reads either
    // the old scenario or the new one, never half of one.
    const auto tmp = dir / "scenario.json.new";
    std::ofstream(tmp) << json;
    std::filesystem::rename(tmp, dir / "scenario.json");
}

// Replies gather in replies_, and each call writes all of them again, so earlier paths keep their
// answers. A scenario set directly is not merged in and is replaced. For path /a, body x and more
// "status":500 the file becomes {"replies":{"/a":{"body":"x","status":500}}}.
void UpdateServer::reply(const std::string& path, const std::string& body, const std::string& more) {
    cJSON* text = cJSON_CreateString(body.c_str());
    // Lets cJSON quote the body, since it is often JSON itself and full of quotation marks.
    char* quoted = cJSON_PrintUnformatted(text);
    replies_[path] = std::string("{\"body\":") + quoted + (more.empty() ? "" : "," + more) + "}";
    cJSON_free(quoted);
    cJSON_Delete(text);
    std::string json = "{\"replies\":{";
    for (const auto& [p, plan] : replies_) {
        // The text ends in an opening brace only before the first entry, because each plan ends in
        // a closing one; later entries therefore get a comma.
        json += (json.back() == '{' ? "\"" : ",\"") + p + "\":" + plan;
    }
    scenario(json + "}}");
}

void UpdateServer::point_at_closed_port() {
    // A port that was just free and has no listener.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left 0, which makes the system choose a free one; getsockname then reads back
    // which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    kx::registry::set_string(edition_key, "UpdateServerPort", std::to_string(ntohs(a.sin_port)));
}

// Reads the whole log again on each call, so the result holds everything since SetUp, in the order
// logged.
std::vector<logged_request> UpdateServer::requests() const {
    std::vector<logged_request> out;
    std::ifstream in(dir / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        cJSON* j = cJSON_Parse(line.c_str());
        if (j == nullptr) {
            continue;  // a line being written
        }
        logged_request r;
        r.method = text_of(cJSON_GetObjectItem(j, "method"));
        r.path = text_of(cJSON_GetObjectItem(j, "path"));
        r.body = text_of(cJSON_GetObjectItem(j, "body"));
        const cJSON* h = nullptr;
        // Each header is logged as a pair in an array, name first, so repeated headers keep their
        // order and are not merged.
        cJSON_ArrayForEach(h, cJSON_GetObjectItem(j, "headers")) {
            r.headers.emplace_back(text_of(cJSON_GetArrayItem(h, 0)), text_of(cJSON_GetArrayItem(h, 1)));
        }
        const cJSON* p = nullptr;
        cJSON_ArrayForEach(p, cJSON_GetObjectItem(j, "parts")) {
            r.parts.emplace_back(text_of(cJSON_GetObjectItem(p, "name")), text_of(cJSON_GetObjectItem(p, "data")));
            // Added together with the part itself, so the same index in parts and part_files means
            // the same part.
            r.part_files.push_back(text_of(cJSON_GetObjectItem(p, "filename")));
        }
        cJSON_Delete(j);
        out.push_back(std::move(r));
    }
    return out;
}

// Here n counts all requests since SetUp, including those the library sends by itself, not just
// the ones after this call.
bool UpdateServer::wait_for_requests(size_t n, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (requests().size() < n) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Follows cJSON's linked list of children, which keeps the order of the text. Text that does not
// parse gives an empty list. The input should be an object, since array elements carry no name.
std::vector<std::string> member_names(const std::string& json) {
    std::vector<std::string> names;
    cJSON* j = cJSON_Parse(json.c_str());
    for (const cJSON* m = j ? j->child : nullptr; m != nullptr; m = m->next) {
        names.push_back(m->string);
    }
    cJSON_Delete(j);
    return names;
}

}  // namespace kx::version::test
