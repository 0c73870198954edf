// Every string id the driver and its front ends use by number must give the
// text they expect.
#include <gtest/gtest.h>

#include "lang.h"

namespace {

// Checks a table of string ids against the texts they must give in the Chinese code page. The
// fixture selects that code page before each test, so both tests look ids up under it. The first
// test goes from id to text for each row, and back from text to id where the row is marked as the
// text's first entry. The second asks only that a few ids load some text without an error.
struct named_id {
    uint32_t id;
    const char* text;
    bool first;  // the text's first entry, so the text also gives this id back
};

// One text can stand under several ids, but the reverse lookup gives back a single one. 29892,
// 29893 and 29894 all read "无", so only 29892 carries true; 22825, 63093 and 32996 likewise repeat
// the texts of the ids one below them. A new row that repeats an earlier text needs false, or the
// reverse check fails for it.
const named_id named_ids[] = {
    // colour mode, multi-output, drop-out and enhance
    {18344, "黑白", true}, {44506, "256级灰度", true}, {39330, "24位彩色", true}, {15170, "颜色自动识别", true},
    {8204, "彩色+灰度+黑白", true}, {65272, "彩色+灰度", true}, {51484, "彩色+黑白", true}, {16283, "灰度+黑白", true},
    {2363, "不除色", true}, {21491, "除红色", true}, {33932, "除绿色", true}, {5439, "除蓝色", true},
    {41045, "红色增强", true}, {17986, "绿色增强", true}, {18174, "蓝色增强", true},
    // paper
    {34164, "A3", true}, {5043, "A4", true}, {8946, "A5", true}, {28977, "A6", true}, {48221, "B4", true},
    {36124, "B5", true}, {57055, "B6", true}, {17207, "8开", true}, {40627, "16开", true}, {16338, "Letter", true},
    {61424, "A4横向", true}, {15445, "A5横向", true}, {20219, "A6横向", true}, {15286, "B5横向", true},
    {18712, "B6横向", true}, {13505, "16开横向", true}, {42254, "Letter横向", true}, {43635, "Double Letter", true},
    {18004, "LEGAL", true}, {37328, "匹配原始尺寸", true}, {50773, "最大扫描尺寸", true},
    {14340, "最大扫描尺寸自动裁切", true}, {25248, "三联试卷", true},
    // pages, sharpen, background fill, scan mode, direction
    {49063, "单面", true}, {4489, "双面", true}, {13227, "跳过空白页（通用）", true},
    {30924, "跳过空白页（发票纸）", true}, {18182, "对折", true},
    {29892, "无", true}, {29893, "无", false}, {29894, "无", false},
    {18177, "锐化", true}, {40410, "进一步锐化", true}, {23394, "模糊", true}, {33209, "进一步模糊", true},
    {42559, "凸多边形", true}, {42657, "凹多边形", true}, {58241, "连续扫描", true}, {30673, "扫描指定张数", true},
    {35077, "0°", true}, {41439, "90°", true}, {24403, "180°", true}, {43154, "-90°", true},
    {55562, "自动文本方向识别°", true},
    // permeate level, image quality, feed strength
    {53667, "较弱", true}, {22824, "弱", true}, {63092, "一般", true}, {32995, "强", true}, {2152, "较强", true},
    {6249, "速度优先", true}, {36180, "画质优先", true},
    {22825, "弱", false}, {63093, "一般", false}, {32996, "强", false},
    // sleep time, fold type, double-feed actions
    {28271, "不休眠", true}, {30548, "五分钟", true}, {43515, "十分钟", true}, {10716, "半小时", true},
    {21477, "一小时", true}, {5317, "两小时", true}, {25418, "四小时", true},
    {15694, "左右对折", true}, {17268, "上下对折", true}, {37044, "自动对折", true},
    {1307, "上传图像并继续扫描", true}, {13268, "上传图像并停止扫描", true}, {17383, "丢弃图像并继续扫描", true},
    {29992, "丢弃图像并停止扫描", true},
    // scan notices and end-of-scan messages
    {21315, "正在扫描……", true}, {17731, "扫描完成", true}, {63314, "扫描已取消", true},
    {56958, "内存不足或内存分配失败", true}, {65371, "操作超时", true}, {43988, "设备未找到", true},
    {61142, "PC繁忙或出错", true}, {26372, "设备处于睡眠状态", true}, {29725, "请关闭扫描仪盖板", true},
    {61284, "无纸", true}, {60256, "搓纸失败", true}, {58398, "有多张纸被同时搓进扫描仪", true},
    {39928, "扫描仪卡纸", true}, {3126, "纸张上检测到有钉书钉", true}, {5570, "纸张倾斜", true},
    {32107, "纸张尺寸检测错误", true}, {61565, "纸张有折角", true}, {41789, "设备没取到图", true},
    {14901, "扫描失败", true},
    // neighbours of other numbers
    {65370, "背景填充方式", true}, {13267, "帮助", true},
};

class NamedIds : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so a code page that cannot be set shows
    // as one failure and not as a mismatch in each row.
    void SetUp() override { ASSERT_EQ(lang_set_code_page(LANG_CP_CHINESE), LANG_ERR_OK); }
};

TEST_F(NamedIds, EveryNamedIdGivesItsText) {
    for (const auto& n : named_ids) {
        // Starts at a value other than 0, so the check below passes only if the call really wrote
        // its result.
        int err = -1;
        // EXPECT lets the loop go on after a mismatch, and the streamed id tells which row failed.
        EXPECT_STREQ(lang_load_string(n.id, &err, 0), n.text) << n.id;
        EXPECT_EQ(err, 0) << n.id;
        if (n.first) {
            EXPECT_EQ(lang_get_string_id(n.text, 1), static_cast<int>(n.id)) << n.text;
        }
    }
}

TEST_F(NamedIds, NumbersKnownOnlyByNumberHaveTexts) {
    // No exact text is expected for these ids, so a changed wording passes while an empty text
    // fails.
    for (uint32_t id : {602u, 603u, 35078u, 22744u, 38824u, 32402u, 39020u, 57619u, 10438u}) {
        int err = -1;
        EXPECT_STRNE(lang_load_string(id, &err, 0), "") << id;
        EXPECT_EQ(err, 0) << id;
    }
}

}  // namespace
