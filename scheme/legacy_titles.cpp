// Option titles of earlier releases mapped to option names, for the legacy migration.
#include <cstring>
#include <string>

#include "legacy_migration.h"

namespace gb {

namespace {

// Translates a legacy option title into the option name under which its value is stored.
// legacy_title_to_name searches current_titles, then older_titles, and returns an unknown title
// without its leading blanks. The migration calls it through legacy_callbacks and passes the name
// on to value_convert, which chooses the number format by that name, so the names here must be
// spelled exactly as in the lists of legacy_values.cpp.
struct title_row {
  const char* title;
  const char* name;
};

// The driver's titles of its options in the default language.
const title_row current_titles[] = {
    {"恢复默认设置", "restore"},
    {"帮助", "help"},
    {"多流输出", "is-multiout"},
    {"多流输出类型", "multiout-type"},
    {"颜色模式", "mode"},
    {"黑白图像阈值", "binary-threshold"},
    {"黑白图像反色输出", "reverse-bw"},
    {"灰度或黑白图像 - 除色与增强", "filter"},
    {"24位彩色图像 - 多流输出除红", "is-rid-multiout-red"},
    {"24位彩色图像 - 答题卡除红", "is-rid-answer-sheet-red"},
    {"背景移除", "is-erase-bkg"},
    {"背景色彩浮动范围", "bkg-color-range"},
    {"锐化与模糊", "sharpen"},
    {"去除摩尔纹", "is-rid-morr"},
    {"除网纹", "is-rid-grid"},
    {"错误扩散", "is-err-extension"},
    {"黑白图像噪点优化", "is-noise-optimize"},
    {"噪点优化尺寸", "noise-size"},
    {"纸张尺寸", "paper"},
    {"自定义扫描区域", "is-custom-area"},
    {"扫描区域左侧（mm）", "tl-x"},
    {"扫描区域右侧（mm）", "br-x"},
    {"扫描区域上侧（mm）", "tl-y"},
    {"扫描区域下侧（mm）", "br-y"},
    {"尺寸检测", "is-size-check"},
    {"扫描页面", "page"},
    {"跳过空白页灵敏度", "blank-sensitivity"},
    {"分辨率", "resolution"},
    {"休眠时间", "time-to-sleep"},
    {"画质", "image-quality"},
    {"交换正反面", "is-exchange"},
    {"图像拆分", "is-split"},
    {"自动纠偏", "is-anti-skew"},
    {"启用色调曲线", "is-custom-gamma"},
    {"伽马值", "gamma"},
    {"亮度值", "brightness"},
    {"对比度", "contrast"},
    {"照片模式", "is-photo-mode"},
    {"消除黑框", "is-erase-black-frame"},
    {"深色样张", "is-dark-sample"},
    {"阈值", "threshold"},
    {"背景抗噪等级", "anti-noise-level"},
    {"边缘缩进", "margin"},
    {"背景填充方式", "bkg-fill-mode"},
    {"防止渗透", "is-anti-permeate"},
    {"防止渗透等级", "permeate-level"},
    {"穿孔移除—左侧", "is-rid-hole-l"},
    {"左侧穿孔搜索范围占幅面比例", "search-hole-range-l"},
    {"穿孔移除—右侧", "is-rid-hole-r"},
    {"右侧穿孔搜索范围占幅面比例", "search-hole-range-r"},
    {"穿孔移除—上侧", "is-rid-hole-t"},
    {"上侧穿孔搜索范围占幅面比例", "search-hole-range-t"},
    {"穿孔移除—下侧", "is-rid-hole-b"},
    {"下侧穿孔搜索范围占幅面比例", "search-hole-range-b"},
    {"色彩填充", "is-fill-color"},
    {"超声波检测", "is-ultrosonic"},
    {"双张图片处理", "double-feed"},
    {"装订检测", "is-staple"},
    {"扫描张数", "scan-mode"},
    {"扫描数量", "scan-count"},
    {"文稿方向", "direction"},
    {"背面旋转180°", "is-rotate-bkg-180"},
    {"折角检测", "is-check-dog-ear"},
    {"折角大小", "dog-ear-size"},
    {"歪斜检测", "is-check-askew"},
    {"歪斜容忍度", "askew-range"},
    {"分纸强度", "feed-strength"},
    {"自动分纸强度", "is-auto-strength"},
    {"进纸失败率", "feed-strength-value"},
    {"待纸扫描", "is-wait-scan"},
    {"对折模式", "fold-type"},
};

// Titles of releases before the current ones.
const title_row older_titles[] = {
    {"黑白图像反色输出（正常颜色为：0-黑色；1-白色）", "reverse-bw"},
    {"灰度或黑白图像 - 除色", "filter"},
    {"自动搓纸强度", "is-auto-strength"},
    {"搓纸阈值", "feed-strength-value"},
};

}  // namespace

// After leading spaces and tabs the bytes must match exactly, so a trailing blank or a half-width
// bracket in place of a full-width one is a miss. title must not be null, since it is read at
// once.
std::string legacy_title_to_name(const char* title, void*) {
  while (*title == ' ' || *title == '\t') ++title;
  for (const auto& row : current_titles)
    if (std::strcmp(row.title, title) == 0) return row.name;
  // Each older title leads to a name that the current table also holds: "搓纸阈值" misses above and
  // gives "feed-strength-value" here, as "进纸失败率" does there.
  for (const auto& row : older_titles)
    if (std::strcmp(row.title, title) == 0) return row.name;
  // An unknown title becomes the option name itself: "  abc" gives "abc", and a title of blanks
  // alone gives an empty name.
  return title;
}

}  // namespace gb
