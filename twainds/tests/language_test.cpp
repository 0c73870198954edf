// The language the user chose in "debug.cfg" stays when a source opens and
// its device's scheme is applied, whatever language the scheme was saved in;
// the scheme's values still reach the device. Through our manager, the data
// source, the SANE library, the settings library's scheme export and the
// driver on an emulated scanner.
#include "container_reader.h"
#include "saved_scheme.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

constexpr TW_UINT16 CAP_LANGUAGE = 0x102C;

// A current scheme for the emulated DS-500 holding gray pages and a language.
void write_scheme(const char* language) {
  const unsigned pid = static_cast<unsigned>(fremo_device(1, true)["product_id"].get<int>());
  if (!language) return write_saved_scheme(pid, {});
  write_saved_scheme(pid, {{"mode", "256级灰度"}, {"language", language}});
}

TW_UINT16 current(session& s, TW_UINT16 id) {
  TW_CAPABILITY cap{id, 0, nullptr};
  EXPECT_EQ(TWRC_SUCCESS, s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap)) << std::hex << id;
  const container c = read_container(cap);
  if (cap.hContainer) s.free_handle(cap.hContainer);
  return c.items.empty() ? 0xFFFF : static_cast<TW_UINT16>(c.items[0]);
}

TEST(Language, TheCodePageOfDebugCfgWinsOverTheSchemeWhenASourceOpens) {
  struct row {
    const char* code_page;
    const char* scheme_language;  // null: no scheme file, the default scheme
    TW_UINT16 language;
    TW_UINT16 pixel_type;
  };
  const row rows[] = {
      {"20127", nullptr, TWLG_ENGLISH, TWPT_RGB},
      {"20127", "中文（简体）", TWLG_ENGLISH, TWPT_GRAY},
      {"936", "英语", TWLG_CHINESE_SIMPLIFIED, TWPT_GRAY},
      {"20127", "英语", TWLG_ENGLISH, TWPT_GRAY},
  };
  prepare_environment("");
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.code_page) + " with a scheme in " + (r.scheme_language ? r.scheme_language : "none"));
    write_file(data_folder() + "/config/debug.cfg",
               std::string("[language]\ncode-page=") + r.code_page + "\n[log]\ntwain-level=0\n");
    write_scheme(r.scheme_language);
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
    session s;
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
    EXPECT_EQ(r.language, current(s, CAP_LANGUAGE));
    EXPECT_EQ(r.pixel_type, current(s, ICAP_PIXELTYPE));
    EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
  }
  kxsim::reset();
}

}  // namespace
