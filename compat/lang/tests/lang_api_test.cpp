/*
 * Drives the language library through its exported C functions, from text lookup and conversion to
 * the exported symbols, change notifications and use from several threads. The code page and the
 * listeners belong to the whole process, so the fixtures put both back around each test. Expected
 * ids and texts come from the built catalogue, so changing those entries there means changing them
 * here. The notification tests share global counters, because a listener receives nothing but the
 * new code page.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "lang.h"

namespace {

using namespace std::chrono_literals;

// Each test starts in Chinese, and the teardown restores it even after a failed assertion, so a
// switch to English cannot leak into the next test.
class Lang : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lang_initialize(0), LANG_ERR_OK);
        ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
    }
    void TearDown() override { lang_set_code_page(LANG_CP_CHINESE); }
};

TEST_F(Lang, LoadsTextsInTheCurrentLanguage) {
    // Starts at a value other than success, so the check below proves that the call wrote it.
    int err = -1;
    EXPECT_STREQ(lang_load_string(21315, &err, 0), "正在扫描……");
    EXPECT_EQ(err, 0);
    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_ENGLISH);
    EXPECT_STREQ(lang_load_string(21315, &err, 0), "Scanning…");
    // 29893 is one above 无's natural id 29892, the number a repeat of that text takes.
    EXPECT_STREQ(lang_load_string(29893, nullptr, 0), "None");
    EXPECT_STREQ(lang_load_string(22744, nullptr, 0), "Unknown error");
}

TEST_F(Lang, UnknownIdGivesEmptyTextAndError) {
    // Catalogue ids are 16 bits wide, so 0x10000 is the first value that cannot be one. Cut to 16
    // bits it would become 0, so the lookup must compare the full value.
    for (uint32_t id : {0x10000u, 0xFFFFFFFFu}) {
        int err = 0;
        EXPECT_STREQ(lang_load_string(id, &err, 0), "");
        EXPECT_EQ(err, LANG_ERR_NOT_FOUND);
    }
    EXPECT_STREQ(lang_load_string(0x10000u, nullptr, 0), "");
}

TEST_F(Lang, UnsupportedCodePageKeepsTheCurrentOne) {
    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    // A refused code page must leave English in place, which differs from the starting language
    // and so would show a reset.
    for (int cp : {0, 1252, 950, -1}) {
        EXPECT_EQ(lang_set_code_page(cp), LANG_ERR_UNSUPPORTED_CP) << cp;
        EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_ENGLISH);
    }
}

TEST_F(Lang, ConvertsBetweenTheDefaultAndTheCurrentLanguage) {
    int not_found = -1;
    const char* zh = from_default_language("黑白", &not_found);
    EXPECT_STREQ(zh, "黑白");
    EXPECT_EQ(not_found, 0);

    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    EXPECT_STREQ(from_default_language("黑白", &not_found), "Black and white");
    EXPECT_EQ(not_found, 0);
    // The reverse direction searches the current language first, so English must be in force for
    // this text to be found.
    EXPECT_STREQ(to_default_language("Black and white", &not_found), "黑白");
    EXPECT_EQ(not_found, 0);
    // A text already in the default language stays.
    EXPECT_STREQ(to_default_language("黑白", &not_found), "黑白");
    EXPECT_EQ(not_found, 0);
    // A repeated text converts back to its one default text.
    EXPECT_STREQ(to_default_language("Weak", nullptr), "弱");
    // A text given out earlier stays valid and unchanged after the switch.
    EXPECT_STREQ(zh, "黑白");
}

TEST_F(Lang, UnknownTextsPassThroughAsStableCopies) {
    std::string text = "no such text 未知";
    int not_found = 0;
    const char* a = from_default_language(text.c_str(), &not_found);
    EXPECT_EQ(not_found, 1);
    EXPECT_STREQ(a, text.c_str());
    EXPECT_NE(a, text.c_str());  // a copy: the caller's buffer may go away
    // Overwrites the caller's buffer in place; a result that still pointed into it would now read
    // as a row of x.
    text.assign(text.size(), 'x');
    EXPECT_STREQ(a, "no such text 未知");

    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    not_found = 0;
    // The same pointer comes back, since the pool keeps one copy per distinct text, and the
    // language switch does not matter to it.
    EXPECT_EQ(from_default_language("no such text 未知", &not_found), a);
    EXPECT_EQ(not_found, 1);
    not_found = 0;
    EXPECT_STREQ(to_default_language("also unknown", &not_found), "also unknown");
    EXPECT_EQ(not_found, 1);
    not_found = 0;
    // Null counts as an unknown text: the answer is an empty string with the flag set, and the
    // flag pointer itself may be null too.
    EXPECT_STREQ(from_default_language(nullptr, &not_found), "");
    EXPECT_EQ(not_found, 1);
    EXPECT_STREQ(to_default_language(nullptr, nullptr), "");
}

TEST_F(Lang, FindsIdsOfTexts) {
    EXPECT_EQ(lang_get_string_id("弱", 1), 22824);
    EXPECT_EQ(lang_get_string_id("弱", 0), 22824);
    EXPECT_EQ(lang_get_string_id("Weak", 0), -1);  // not the current language
    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    EXPECT_EQ(lang_get_string_id("Weak", 0), 22824);
    // Not an English text, so this succeeds through the second search, in Chinese.
    EXPECT_EQ(lang_get_string_id("弱", 0), 22824);
    EXPECT_EQ(lang_get_string_id("Weak", 1), -1);  // descriptions are in the default language
    EXPECT_EQ(lang_get_string_id("No such text", 0), -1);
    EXPECT_EQ(lang_get_string_id("", 1), -1);
    EXPECT_EQ(lang_get_string_id(nullptr, 0), -1);
}

TEST_F(Lang, ListsTheSupportedLanguages) {
    const LANGIDS* const* list = lang_get_supported_languages();
    ASSERT_NE(list, nullptr);
    std::set<uint32_t> cps;
    for (; *list; ++list) {
        cps.insert((*list)->cp);
        int err = -1;
        // The names are Chinese, so this comparison holds only while Chinese is in force. It works
        // because Chinese comes first in the list: the switch to English happens after the last
        // name has been loaded.
        EXPECT_STREQ(lang_load_string((*list)->id, &err, 0), (*list)->name);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(lang_set_code_page(static_cast<int>((*list)->cp)), LANG_ERR_OK);
    }
    EXPECT_EQ(cps, (std::set<uint32_t>{LANG_CP_CHINESE, LANG_CP_ENGLISH}));
}

TEST_F(Lang, DescriptorIsOneStringOptionOfTheLanguageNames) {
    const char* text = language_option_descriptor();
    ASSERT_NE(text, nullptr);
    // The descriptor is built once, so repeated calls give the same pointer.
    EXPECT_EQ(text, language_option_descriptor());
    const auto doc = nlohmann::json::parse(text);
    ASSERT_TRUE(doc.is_object());
    ASSERT_EQ(doc.size(), 1u);
    const auto& option = doc.at("language");
    EXPECT_EQ(option.at("type"), "string");
    for (const char* key : {"title", "desc", "cur", "default"}) {
        // Flag 1 searches the default language only, so these texts must stand in the catalogue in
        // Chinese, or they could not be translated for display.
        EXPECT_NE(lang_get_string_id(option.at(key).get<std::string>().c_str(), 1), -1) << key;
    }

    std::set<std::string> names;
    size_t longest = 0;
    for (const LANGIDS* const* l = lang_get_supported_languages(); *l; ++l) {
        names.insert((*l)->name);
        for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
            lang_set_code_page(cp);
            // Measures each name in both languages through the public interface, independently of
            // how the descriptor computed its size.
            longest = std::max(longest, std::strlen(lang_load_string((*l)->id, nullptr, 0)));
        }
    }
    std::set<std::string> range;
    for (const auto& item : option.at("range")) {
        range.insert(item.get<std::string>());
    }
    EXPECT_EQ(range, names);
    EXPECT_TRUE(names.count(option.at("default").get<std::string>()));
    EXPECT_GT(option.at("size").get<size_t>(), longest);  // room for the terminator in any language
}

TEST_F(Lang, ExportsOnlyItsInterface) {
    // Lists the names in the library's dynamic symbol table, one per line; KX_LANG_LIBRARY is a
    // string literal joined into the command at compile time.
    FILE* nm = popen("nm -D --defined-only " KX_LANG_LIBRARY " | awk '{print $3}' | sort", "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> symbols;
    std::array<char, 256> line{};
    while (fgets(line.data(), line.size(), nm)) {
        std::string s(line.data());
        // For a line holding only a newline the search gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and skipped below.
        s.erase(s.find_last_not_of("\r\n") + 1);
        if (!s.empty()) {
            symbols.insert(s);
        }
    }
    ASSERT_EQ(pclose(nm), 0);
    // An exact match: a new exported function has to be added here, and an internal symbol that
    // becomes visible fails the test.
    EXPECT_EQ(symbols, (std::set<std::string>{"from_default_language", "lang_get_cur_code_page",
                                              "lang_get_string_id", "lang_get_supported_languages",
                                              "lang_initialize", "lang_load_string", "lang_set_code_page",
                                              "language_option_descriptor", "register_language_changed_notify",
                                              "to_default_language"}));
}

// ---- notifications

std::atomic<int> calls_a{0};
std::atomic<int> calls_b{0};
// The code page most recently passed to notify_a, or 0 after the fixture's reset.
std::atomic<int> seen_cp{0};
std::atomic<int> calls_self{0};

void notify_a(int cp) {
    ++calls_a;
    seen_cp = cp;
    // Runs after the switch and outside the library's lock: the library is usable.
    EXPECT_EQ(lang_get_cur_code_page(), cp);
    EXPECT_STREQ(lang_load_string(18344, nullptr, 0), cp == LANG_CP_ENGLISH ? "Black and white" : "黑白");
}

void notify_b(int) { ++calls_b; }

// Removes itself from inside its own call. The list sees that this thread is making the call and
// does not wait; waiting would deadlock, as the call could not return.
void notify_self_removing(int) {
    ++calls_self;
    EXPECT_EQ(register_language_changed_notify(notify_self_removing, 0, nullptr), LANG_ERR_OK);
}

class LangNotify : public Lang {
protected:
    void SetUp() override {
        Lang::SetUp();
        calls_a = calls_b = calls_self = seen_cp = 0;
    }
    // The listeners go first, because restoring Chinese in the base teardown can itself be a
    // switch and would call them. Removing one that is not registered only returns an error, which
    // is ignored here.
    void TearDown() override {
        for (auto fn : {notify_a, notify_b, notify_self_removing}) {
            register_language_changed_notify(fn, 0, nullptr);
        }
        Lang::TearDown();
    }
};

TEST_F(LangNotify, EachRegisteredFunctionOnceAfterTheSwitch) {
    ASSERT_EQ(register_language_changed_notify(notify_a, 1, nullptr), LANG_ERR_OK);
    ASSERT_EQ(register_language_changed_notify(notify_b, 1, nullptr), LANG_ERR_OK);
    // A second registration succeeds without adding an entry, so calls_b reaches 1 below and a
    // single removal is enough.
    ASSERT_EQ(register_language_changed_notify(notify_b, 1, nullptr), LANG_ERR_OK);  // once only

    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    EXPECT_EQ(calls_a, 1);
    EXPECT_EQ(calls_b, 1);
    EXPECT_EQ(seen_cp, LANG_CP_ENGLISH);

    // No change, no notification; a refused code page neither.
    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    ASSERT_EQ(lang_set_code_page(1252), LANG_ERR_UNSUPPORTED_CP);
    EXPECT_EQ(calls_a, 1);
    EXPECT_EQ(calls_b, 1);

    ASSERT_EQ(register_language_changed_notify(notify_b, 0, nullptr), LANG_ERR_OK);
    ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
    EXPECT_EQ(calls_a, 2);
    EXPECT_EQ(calls_b, 1);
    EXPECT_EQ(seen_cp, LANG_CP_CHINESE);
}

TEST_F(LangNotify, RegistrationErrors) {
    // The fixture leaves nothing registered, so there is no entry to remove.
    EXPECT_EQ(register_language_changed_notify(notify_b, 0, nullptr), LANG_ERR_NOT_FOUND);
    EXPECT_EQ(register_language_changed_notify(nullptr, 1, nullptr), LANG_ERR_INVALID_ARG);
    EXPECT_EQ(register_language_changed_notify(nullptr, 0, nullptr), LANG_ERR_INVALID_ARG);
}

// The first switch calls both functions, and the removal in the middle of that round does not stop
// notify_b from being called. The second switch reaches notify_b alone, hence 1 and 2.
TEST_F(LangNotify, AFunctionMayRemoveItselfWhileCalled) {
    ASSERT_EQ(register_language_changed_notify(notify_self_removing, 1, nullptr), LANG_ERR_OK);
    ASSERT_EQ(register_language_changed_notify(notify_b, 1, nullptr), LANG_ERR_OK);
    ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), LANG_ERR_OK);
    ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
    EXPECT_EQ(calls_self, 1);
    EXPECT_EQ(calls_b, 2);
}

// These point at locals of the test below and must be set before notify_blocking is registered.
std::promise<void>* entered = nullptr;
std::shared_future<void>* release = nullptr;

// Reports that the call has begun, then holds it open until the test releases it.
void notify_blocking(int) {
    entered->set_value();
    release->wait();
}

TEST_F(LangNotify, RemovalWaitsForACallInProgressOnAnotherThread) {
    std::promise<void> entered_p;
    std::promise<void> release_p;
    std::shared_future<void> release_f = release_p.get_future().share();
    entered = &entered_p;
    release = &release_f;
    ASSERT_EQ(register_language_changed_notify(notify_blocking, 1, nullptr), LANG_ERR_OK);

    auto switching = std::async(std::launch::async, [] { return lang_set_code_page(LANG_CP_ENGLISH); });
    // Removal must start only once the listener is running; earlier, it could finish before the
    // call and prove nothing.
    ASSERT_EQ(entered_p.get_future().wait_for(10s), std::future_status::ready);
    auto removing = std::async(std::launch::async, [] { return register_language_changed_notify(notify_blocking, 0, nullptr); });
    // Still waiting after 100 ms, because the listener has not returned.
    EXPECT_EQ(removing.wait_for(100ms), std::future_status::timeout);
    // Lets the listener return; notify_all then lowers its call count and wakes the waiting
    // removal.
    release_p.set_value();
    ASSERT_EQ(removing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(removing.get(), LANG_ERR_OK);
    EXPECT_EQ(switching.get(), LANG_ERR_OK);
    // Removed: the next switch does not reach it (it would set the promise twice).
    EXPECT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
}

TEST_F(Lang, ConcurrentUseKeepsTextsValid) {
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < 500; ++i) {
                // Each thread cycles through 50 texts of its own, so each text is interned ten
                // times while other threads add theirs to the same pool.
                const std::string text = "text " + std::to_string(t) + "/" + std::to_string(i % 50);
                const char* copy = from_default_language(text.c_str(), nullptr);
                const char* known = from_default_language("黑白", nullptr);
                // Other threads may switch the language at any moment, so either translation is
                // right; anything else means a damaged text.
                if (text != copy || (std::strcmp(known, "黑白") != 0 && std::strcmp(known, "Black and white") != 0)) {
                    bad = true;
                }
                // Five switches per thread, at 0, 100, 200, 300 and 400; odd threads choose
                // English and even ones Chinese, so the language changes during lookups.
                if (i % 100 == 0) {
                    lang_set_code_page(t % 2 ? LANG_CP_ENGLISH : LANG_CP_CHINESE);
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_FALSE(bad);
}

}  // namespace
