// The options of a Fremo-family scanner through the driver's exports.
#include "fremo_fixture.h"

#include <cstring>

using namespace fremo_host;

namespace {

// Reads option descriptions and writes one option through the exports, checking the exact text,
// the returned length and the option's number. The number returned for one lookup then serves as
// the key of the next, so the calls depend on their order.
class fremo_options : public fremo_test {};

TEST_F(fremo_options, get_parameter_answers_name_colon_and_compact_json) {
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(0)}}));
  char buf[1024];
  int len = sizeof(buf);
  int id = -1;
  ASSERT_EQ(kx_scanner_get_parameter(handle_, "mode", buf, &len, &id), 0);
  EXPECT_STREQ(buf,
               R"("mode":{"affect":0,"cat":"base","cur":39330,"default":39330,"depend_or":["is-multiout!=true"],)"
               R"("desc":16266,"field":"Common","group":"base","pos":0,"range":[39330,44506,18344,15170],)"
               R"("readonly":false,"size":32,"title":57267,"type":"string","unit":"None","visible":true})");
  EXPECT_EQ(len, static_cast<int>(strlen(buf)));
  EXPECT_EQ(id, 6);

  // A value outside the list: adjusted, written back and recorded.
  std::vector<char> value(64, 0);
  // The setter writes its correction into this buffer: 6 bytes of UTF-8 go in and 11 come back, so
  // the buffer must hold more than the text passed.
  strcpy(value.data(), "紫色");
  int size = 32;
  EXPECT_EQ(kx_scanner_set_parameter(handle_, "mode", value.data(), &size), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_STREQ(value.data(), "24位彩色");

  len = sizeof(buf);
  ASSERT_EQ(kx_scanner_get_parameter(handle_, "language", buf, &len, &id), 0);
  EXPECT_EQ(std::string(buf).rfind("\"language\":{", 0), 0u) << buf;
  len = sizeof(buf);
  // The name argument also takes an option's number cast to a pointer. The number just returned
  // for "language" must lead back to the same option and be reported again.
  int number = -1;
  ASSERT_EQ(kx_scanner_get_parameter(handle_, reinterpret_cast<const char*>(static_cast<uintptr_t>(id)), buf, &len,
                                     &number), 0);
  EXPECT_EQ(std::string(buf).rfind("\"language\":{", 0), 0u) << buf;
  EXPECT_EQ(number, id);
}

}  // namespace
