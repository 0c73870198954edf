/*
 * Checks the two lookups that turn a status code into text: one gives a fixed name, the other a
 * description in the current language. Expected values sit in tables that a loop walks, with extra
 * checks for codes that have no entry. The descriptions depend on two pieces of state that outlive
 * a test: the code page and the last open-failure text. Tests that change either one put it back
 * before they end, because others rely on the Chinese page and on no failure text being set.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kx_scanner.h"
#include "lang.h"
#include "open_failure_text.h"

namespace {

// Unnamed codes come back as upper-case hex of the 32-bit value, so -7 reads 0xFFFFFFF9. Gaps
// between named codes count as unknown too: 0xDE15 lies between the named 0xDE11 and 0xDE1A and
// still gets the fallback text.
TEST(ErrName, NamesOfTheTable) {
  // The codes are written as plain numbers, so renumbering a status breaks a row here. The
  // description table below uses the constants and would not notice.
  const struct {
    int code;
    const char* name;
  } rows[] = {
      {0, "SANE_STATUS_GOOD"},
      {5, "SANE_STATUS_EOF"},
      {11, "SANE_STATUS_ACCESS_DENIED"},
      {0x100, "SCANNER_ERR_INVALID_PARAMETER"},
      {0x113, "SCANNER_ERR_OPENED_BY_OTHER_PROCESS"},
      {0x116, "SCANNER_ERR_RELOAD_OPT_PARAM"},
      {0x5B02, "SCANNER_ERR_USB_CLAIM_INTERFACE_FAILED"},
      {0xDE00, "SCANNER_ERR_DEVICE_NOT_FOUND"},
      {0xDE11, "SCANNER_ERR_DEVICE_PC_BUSY"},
      {0xDE1A, "SCANNER_ERR_DEVICE_UNKNOWN_STATUS"},
      {0xDE15, "Unknown error: 0xDE15"},
      {12, "Unknown error: 0xC"},
      {-7, "Unknown error: 0xFFFFFFF9"},
  };
  for (const auto& r : rows) EXPECT_STREQ(kx_scanner_err_name(r.code), r.name) << r.code;
}

// The text for an unknown code is built at run time, so the returned pointer refers to a buffer.
// With one buffer for all threads, the second lookup would turn the first text into 0xDE16.
TEST(ErrName, UnknownBufferIsPerThread) {
  const char* mine = kx_scanner_err_name(0xDE14);
  // The join makes the other thread's lookup finish before the text is compared; without it the
  // check could pass just by running first.
  std::thread([] { kx_scanner_err_name(0xDE16); }).join();
  EXPECT_STREQ(mine, "Unknown error: 0xDE14");
}

// The texts of every named code, in both languages.
TEST(ErrDescription, TextsOfTheTableInBothLanguages) {
  // SCANNER_ERR_LANG_PAK_LOST has no row because its expected text is the same in both languages;
  // it is checked after the rows.
  const struct {
    int code;
    const char* chinese;
    const char* english;
  } rows[] = {
      {0, "操作成功", "Operation succeeded"},
      {SCANNER_ERR_INVALID_PARAMETER, "非法的参数调用", "Invalid parameter"},
      {SCANNER_ERR_USER_CANCELED, "操作被取消", "Operation cancelled"},
      {SCANNER_ERR_INSUFFICIENT_MEMORY, "内存不足或内存分配失败",
       "Out of memory or memory allocation failed"},
      {SCANNER_ERR_ACCESS_DENIED, "访问被拒绝", "Access denied"},
      {SCANNER_ERR_IO_PENDING, "异步访问，数据稍后返回",
       "Asynchronous access, the data comes later"},
      {SCANNER_ERR_NOT_EXACT, "数据不精确，精确的数据已经在同一缓存中返回",
       "Value not exact, the exact value is returned in the same buffer"},
      {SCANNER_ERR_CONFIGURATION_CHANGED, "设备的配置项发生改变，需要重新加载显示",
       "The device's settings changed, reload and redisplay them"},
      {SCANNER_ERR_NOT_OPEN, "设备未打开", "Device not open"},
      {SCANNER_ERR_NOT_START, "设备没有启动", "Device not started"},
      {SCANNER_ERR_NOT_ANY_MORE, "在本次扫描中，对相同操作不再询问",
       "No more questions about the same operation in this scan"},
      {SCANNER_ERR_NO_DATA, "没有数据", "No data"},
      {SCANNER_ERR_HAS_DATA_YET, "有数据未被读取", "Data not yet read"},
      {SCANNER_ERR_OUT_OF_RANGE, "操作超出范围", "Out of range"},
      {SCANNER_ERR_IO, "IO错误，请重启设备或拔插USB",
       "I/O error, restart the device or replug the USB cable"},
      {SCANNER_ERR_TIMEOUT, "操作超时", "Operation timed out"},
      {SCANNER_ERR_OPEN_FILE_FAILED, "打开本地文件失败", "Opening a local file failed"},
      {SCANNER_ERR_CREATE_FILE_FAILED, "创建本地文件失败", "Creating a local file failed"},
      {SCANNER_ERR_WRITE_FILE_FAILED, "写本地文件失败", "Writing a local file failed"},
      {SCANNER_ERR_DATA_DAMAGED, "数据损坏", "Data damaged"},
      {SCANNER_ERR_OPENED_BY_OTHER_PROCESS, "设备已经被其它进程占用",
       "The device is in use by another process"},
      {SCANNER_ERR_RELOAD_IMAGE_PARAM, "图像参数已经改变，请重新加载",
       "Image parameters changed, reload them"},
      {SCANNER_ERR_RELOAD_OPT_PARAM, "关联属性状态及图像参数已经改变，请重新加载",
       "Dependent options and image parameters changed, reload them"},
      {SCANNER_ERR_USB_INIT_FAILED, "USB通信初始化失败", "USB initialisation failed"},
      {SCANNER_ERR_USB_REGISTER_PNP_FAILED, "注册USB监听事件失败",
       "Registering for USB events failed"},
      {SCANNER_ERR_USB_CLAIM_INTERFACE_FAILED, "声明USB接口失败",
       "Claiming the USB interface failed"},
      {SCANNER_ERR_DEVICE_NOT_FOUND, "设备未找到", "Device not found"},
      {SCANNER_ERR_DEVICE_NOT_SUPPORT, "设备不支持该操作",
       "The device does not support this operation"},
      {SCANNER_ERR_DEVICE_BUSY, "设备正忙，不能响应该操作",
       "The device is busy and cannot answer this operation"},
      {SCANNER_ERR_DEVICE_SLEEPING, "设备处于睡眠状态", "The device is asleep"},
      {SCANNER_ERR_DEVICE_COUNT_MODE, "设备处于计数模式扫描状态",
       "The device is scanning in counting mode"},
      {SCANNER_ERR_DEVICE_STOPPED, "扫描停止", "Scanning stopped"},
      {SCANNER_ERR_DEVICE_COVER_OPENNED, "请关闭扫描仪盖板", "Please close the scanner cover"},
      {SCANNER_ERR_DEVICE_NO_PAPER, "无纸", "No paper"},
      {SCANNER_ERR_DEVICE_FEEDING_PAPER, "搓纸失败", "Paper feed failed"},
      {SCANNER_ERR_DEVICE_DOUBLE_FEEDING, "有多张纸被同时搓进扫描仪",
       "Several sheets were fed at once"},
      {SCANNER_ERR_DEVICE_PAPER_JAMMED, "扫描仪卡纸", "Paper jam"},
      {SCANNER_ERR_DEVICE_STAPLE_ON, "纸张上检测到有钉书钉", "Staple detected on the paper"},
      {SCANNER_ERR_DEVICE_PAPER_SKEW, "纸张倾斜", "Paper skewed"},
      {SCANNER_ERR_DEVICE_SIZE_CHECK, "纸张尺寸检测错误", "Paper size check failed"},
      {SCANNER_ERR_DEVICE_DOGEAR, "纸张有折角", "Dog-eared paper"},
      {SCANNER_ERR_DEVICE_NO_IMAGE, "设备没取到图", "The device produced no image"},
      {SCANNER_ERR_DEVICE_SCANN_ERROR, "扫描失败", "Scan failed"},
      {SCANNER_ERR_DEVICE_PC_BUSY, "PC繁忙或出错", "PC busy or failed"},
      {SCANNER_ERR_DEVICE_MAYBE_IS_HOLE, "疑是纸张有较大孔洞",
       "The paper seems to have a large hole"},
      {SCANNER_ERR_DEVICE_DEVS_BOOTING, "请稍等-设备正在准备中",
       "Please wait, the device is getting ready"},
      {SCANNER_ERR_DEVICE_UNKNOWN_STATUS, "设备处于未知状态", "The device is in an unknown state"},
  };
  // Both languages run in one process, so a lookup that cached its Chinese text on first use would
  // fail in the English pass.
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    // A failed switch ends the test here; going on would compare every row with the wrong
    // language.
    ASSERT_EQ(lang_set_code_page(cp), LANG_ERR_OK);
    // A failing row prints its code in hex, for example de11 for SCANNER_ERR_DEVICE_PC_BUSY.
    for (const auto& r : rows)
      EXPECT_STREQ(kx_scanner_err_description(r.code),
                   cp == LANG_CP_CHINESE ? r.chinese : r.english)
          << std::hex << r.code;
    EXPECT_STREQ(kx_scanner_err_description(SCANNER_ERR_LANG_PAK_LOST),
                 "SCANNER_ERR_LANG_PAK_LOST");
  }
  // The held-device test expects Chinese texts without choosing a page, so English must not stay
  // selected.
  ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
}

// Low SANE codes share the description of a matching driver code, while unnamed codes get a
// translated prefix and the number.
TEST(ErrDescription, SaneStatusesAndUnknownCodes) {
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    ASSERT_EQ(lang_set_code_page(cp), LANG_ERR_OK);
    // These pairs only prove that two codes give equal text; the wording itself is pinned by the
    // table test.
    EXPECT_STREQ(kx_scanner_err_description(5), kx_scanner_err_description(SCANNER_ERR_NO_DATA));
    EXPECT_STREQ(kx_scanner_err_description(1),
                 kx_scanner_err_description(SCANNER_ERR_DEVICE_NOT_SUPPORT));
    EXPECT_STREQ(kx_scanner_err_description(7),
                 kx_scanner_err_description(SCANNER_ERR_DEVICE_NO_PAPER));
    // Unlike the names, descriptions append the code with no space and in lower case: 12 gives
    // ":0xc" here but ": 0xC" there. Holding the prefix as a std::string makes the checks below
    // compare contents, not pointers.
    const std::string unknown = cp == LANG_CP_CHINESE ? "未知错误" : "Unknown error";
    EXPECT_EQ(kx_scanner_err_description(12), unknown + ":0xc");
    EXPECT_EQ(kx_scanner_err_description(0xDE15), unknown + ":0xde15");
    // A negative code is shown as its unsigned 32-bit pattern, so -2 becomes fffffffe.
    EXPECT_EQ(kx_scanner_err_description(-2), unknown + ":0xfffffffe");
  }
  ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK);
}

// A stored open-failure text takes the place of the table's general text for this one code. The
// first check needs the Chinese page and no text stored so far.
TEST(ErrDescription, HeldDeviceGivesTheLastOpenFailure) {
  EXPECT_STREQ(kx_scanner_err_description(SCANNER_ERR_OPENED_BY_OTHER_PROCESS),
               "设备已经被其它进程占用");
  set_open_failure_text("设备已经被进程 'x(pid: 1)' 占用");
  EXPECT_STREQ(kx_scanner_err_description(SCANNER_ERR_OPENED_BY_OTHER_PROCESS),
               "设备已经被进程 'x(pid: 1)' 占用");
  // A text left behind would replace the general one that the table test expects, for instance
  // when the tests run shuffled or repeated.
  set_open_failure_text("");
}

}  // namespace
