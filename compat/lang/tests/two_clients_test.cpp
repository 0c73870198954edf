// Two libraries loaded separately into one process see one code page.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Loads two client libraries into one process and checks that a code page set through either is
// seen by both. A client owns its dlopen handle and looks functions up by name, so the pointers it
// gives are good only while it lives. The test turns watching on in both, changes the page once
// from each side, and compares page, text and notification count.
struct client {
    // RTLD_LOCAL keeps the same-named functions of the two libraries out of the global scope.
    explicit client(const char* file) : handle(dlopen((std::string(KX_BIN_DIR "/") + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle, nullptr) << dlerror();
    }
    ~client() {
        if (handle) {
            dlclose(handle);
        }
    }
    template <typename F>
    F* fn(const char* name) {
        void* p = handle ? dlsym(handle, name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }
    void* handle;
};

TEST(LangTwoClients, ShareOneCodePageAndNotifications) {
    client a("liblang_client_a.so");
    client b("liblang_client_b.so");
    ASSERT_TRUE(a.handle && b.handle);
    ASSERT_NE(a.fn<int()>("client_code_page"), b.fn<int()>("client_code_page"));  // two separate libraries

    ASSERT_EQ(a.fn<int(int)>("client_watch")(1), 0);
    ASSERT_EQ(b.fn<int(int)>("client_watch")(1), 0);
    EXPECT_EQ(a.fn<int()>("client_code_page")(), 936);
    EXPECT_EQ(b.fn<int()>("client_code_page")(), 936);

    ASSERT_EQ(a.fn<int(int)>("client_set_code_page")(20127), 0);
    EXPECT_EQ(b.fn<int()>("client_code_page")(), 20127);
    EXPECT_STREQ(b.fn<const char*(unsigned)>("client_text")(18344), "Black and white");
    EXPECT_EQ(a.fn<int()>("client_notified")(), 1);
    EXPECT_EQ(b.fn<int()>("client_notified")(), 1);

    ASSERT_EQ(b.fn<int(int)>("client_set_code_page")(936), 0);
    EXPECT_EQ(a.fn<int()>("client_code_page")(), 936);
    EXPECT_STREQ(a.fn<const char*(unsigned)>("client_text")(18344), "黑白");
    // The counts add up: each library was notified of its own change and of the other's.
    EXPECT_EQ(a.fn<int()>("client_notified")(), 2);
    EXPECT_EQ(b.fn<int()>("client_notified")(), 2);

    // Watching ends while both libraries are still loaded; the destructors unload them afterwards.
    EXPECT_EQ(a.fn<int(int)>("client_watch")(0), 0);
    EXPECT_EQ(b.fn<int(int)>("client_watch")(0), 0);
}

}  // namespace
