// The engine tests' fixture: one rendered page per test program, and no temporary file left by a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ocr_fixture.h"

class RenderedPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    page_file_ = new std::string(ocr_fixture::work_path("page.png"));
    ocr_fixture::render_page(*page_file_);
  }
  static void TearDownTestSuite() {
    delete page_file_;
    page_file_ = nullptr;
  }
  void TearDown() override { EXPECT_TRUE(ocr_fixture::temp_entries().empty()) << "temporary files left"; }

  static inline std::string* page_file_ = nullptr;
};
