// A test fixture running the scripted update server and pointing the library at it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

namespace kx::version::test {

// One request as the server logged it.
struct logged_request {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> parts;  // multipart: name -> data
    std::vector<std::string> part_files;                      // multipart: file names
    std::string header(const std::string& name) const;
};

class UpdateServer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the scenario (JSON text) the server answers from.
    void scenario(const std::string& json);
    // Sets the reply of one path: its body, and further members of the
    // reply's plan ("status", "chunks", "stall") as JSON text.
    void reply(const std::string& path, const std::string& body, const std::string& more = "");
    // Points the library at a port where nobody listens.
    void point_at_closed_port();
    std::vector<logged_request> requests() const;
    // Waits until the server has logged n requests (false after the limit).
    bool wait_for_requests(size_t n, int seconds = 60) const;

    std::filesystem::path dir;
    int port = 0;

private:
    pid_t server = -1;
    int server_output = -1;
    std::map<std::string, std::string> replies_;
};

// The names of a JSON object's members in order.
std::vector<std::string> member_names(const std::string& json);

}  // namespace kx::version::test
