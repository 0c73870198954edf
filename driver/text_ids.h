// The language library's string ids the driver loads texts by, named after
// their default-language texts.
#pragma once

#include <lang.h>

#include <cstdint>
#include <string>

namespace text_id {
// Events of a scan.
inline constexpr uint32_t scanning = 21315;                   // "正在扫描……"
inline constexpr uint32_t scan_complete = 17731;              // "扫描完成"
inline constexpr uint32_t scan_cancelled = 63314;             // "扫描已取消"
inline constexpr uint32_t user_cancelled = 39020;             // "用户已取消扫描"
inline constexpr uint32_t waiting_paper_batch_end = 57619;    // "待纸扫描中，本轮扫描结束"
inline constexpr uint32_t image_wait_timeout = 10438;         // "等待图像超时"
inline constexpr uint32_t device_quote_open = 603;            // "设备“" (before the device name)
inline constexpr uint32_t device_closed_quote = 35078;        // "”已关闭" (after it)
inline constexpr uint32_t unknown_error = 22744;              // the unknown error's text
// The end texts of scan statuses.
inline constexpr uint32_t out_of_memory = 56958;              // "内存不足或内存分配失败"
inline constexpr uint32_t operation_timeout = 65371;          // "操作超时"
inline constexpr uint32_t device_not_found = 43988;           // "设备未找到"
inline constexpr uint32_t pc_busy = 61142;                    // "PC繁忙或出错"
inline constexpr uint32_t device_asleep = 26372;              // "设备处于睡眠状态"
inline constexpr uint32_t counting_mode_finished = 602;       // "计数模式扫描结束"
inline constexpr uint32_t close_cover = 29725;                // "请关闭扫描仪盖板"
inline constexpr uint32_t no_paper = 61284;                   // "无纸"
inline constexpr uint32_t feed_failed = 60256;                // "搓纸失败"
inline constexpr uint32_t double_feed = 58398;                // "有多张纸被同时搓进扫描仪"
inline constexpr uint32_t paper_jam = 39928;                  // "扫描仪卡纸"
inline constexpr uint32_t staple_found = 3126;                // "纸张上检测到有钉书钉"
inline constexpr uint32_t paper_skewed = 5570;                // "纸张倾斜"
inline constexpr uint32_t size_check_failed = 32107;          // "纸张尺寸检测错误"
inline constexpr uint32_t dog_eared = 61565;                  // "纸张有折角"
inline constexpr uint32_t no_image = 41789;                   // "设备没取到图"
inline constexpr uint32_t scan_failed = 14901;                // "扫描失败"
inline constexpr uint32_t calibration_finished = 38824;       // "校正完成"
inline constexpr uint32_t distortion_test_failed = 32402;     // "畸变测试失败"
}  // namespace text_id

// The text of an id in the current language; empty when the language
// library has none.
inline std::string lang_text(uint32_t id) {
  int err = 0;
  const char* text = lang_load_string(id, &err, 0);
  return err || !text ? std::string() : std::string(text);
}
