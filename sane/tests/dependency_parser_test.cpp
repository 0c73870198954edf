/*
 * Checks how dependency texts between options are parsed into conditions and how those conditions
 * decide whether a record holds. A text such as "resolution>=300" becomes a name, an operator and
 * one or two operands, which are then tested against a value. Records join several conditions as
 * "all of" or "any of" and are evaluated through a view, here backed by a fake device with
 * settable values and inactive names.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "option_dependencies.h"

namespace {

TEST(DependencyParser, Conditions) {
  struct row {
    const char* text;
    bool parses;
    const char* name;
    compare_op op;
    const char* first;
    const char* second;
  } rows[] = {
      {"is-multiout==true", true, "is-multiout", compare_op::equal, "true", ""},
      {"mode!=黑白", true, "mode", compare_op::different, "黑白", ""},
      {"mode!= 黑白", true, "mode", compare_op::different, " 黑白", ""},
      {" \tresolution >=300", true, "resolution", compare_op::greater_equal, "300", ""},
      {"resolution<500", true, "resolution", compare_op::less, "500", ""},
      {"resolution<=500", true, "resolution", compare_op::less_equal, "500", ""},
      {"resolution>500", true, "resolution", compare_op::greater, "500", ""},
      {"resolution==[ 100,300]", true, "resolution", compare_op::between, "100", "300"},
      {"resolution!=[100,300]", true, "resolution", compare_op::not_between, "100", "300"},
      {"!=最大扫描尺寸", true, "", compare_op::different, "最大扫描尺寸", ""},
      {"resolution==[100 300]", false, "resolution", compare_op::between, "", ""},
      {"resolution==[100,300", false, "resolution", compare_op::between, "", ""},
      {"is-rotate-bkg-180==true", false, "is-rotate-bkg-", compare_op::equal, "", ""},
      {"mode=24", false, "mode", compare_op::equal, "", ""},
  };
  for (const row& r : rows) {
    condition c;
    EXPECT_EQ(parse_condition(r.text, &c), r.parses) << r.text;
    // The name is compared for failed rows too, as the parser leaves what it had read:
    // "is-rotate-bkg-180" stops at the digit and gives "is-rotate-bkg-". The other fields of such
    // rows are not checked.
    EXPECT_EQ(c.name, r.name) << r.text;
    if (!r.parses) continue;
    EXPECT_EQ(c.op, r.op) << r.text;
    EXPECT_EQ(c.first, r.first) << r.text;
    EXPECT_EQ(c.second, r.second) << r.text;
  }
}

TEST(DependencyParser, Comparisons) {
  condition ge, lt, between;
  ASSERT_TRUE(parse_condition("resolution>=300", &ge));
  ASSERT_TRUE(parse_condition("resolution<500", &lt));
  ASSERT_TRUE(parse_condition("resolution==[100,300]", &between));
  EXPECT_TRUE(condition_holds(ge, "300") && condition_holds(lt, "300"));
  EXPECT_FALSE(condition_holds(ge, "500") && condition_holds(lt, "500"));
  // The interval is open: 200 lies between 100 and 300, but both ends fail, so the negated form
  // holds at 300.
  EXPECT_TRUE(condition_holds(between, "200"));
  EXPECT_FALSE(condition_holds(between, "100"));
  EXPECT_FALSE(condition_holds(between, "300"));
  condition outside;
  ASSERT_TRUE(parse_condition("resolution!=[100,300]", &outside));
  EXPECT_TRUE(condition_holds(outside, "300"));
  EXPECT_FALSE(condition_holds(outside, "200"));
}

struct fake_device {
  std::map<std::string, std::string> values;
  std::set<std::string> inactive;
  int missing = 0;
  // The callbacks capture this, so the device must outlive the view. They read its members at call
  // time, and missing counts every report of an unknown name.
  dependency_view view() {
    dependency_view v;
    v.value_of = [this](const std::string& n, std::string* out) {
      auto it = values.find(n);
      if (it == values.end()) return false;
      *out = it->second;
      return true;
    };
    v.inactive = [this](const std::string& n) { return inactive.count(n) > 0; };
    v.missing = [this](const std::string&) { ++missing; };
    return v;
  }
};

// A condition without a name takes the one before it, so "paper==A4", "==A3" tests paper twice.
dependency_record record_of(bool any_of, std::initializer_list<const char*> texts) {
  dependency_record r;
  r.any_of = any_of;
  std::string previous;
  for (const char* t : texts) {
    condition c;
    EXPECT_TRUE(parse_condition(t, &c));
    if (c.name.empty()) c.name = previous;
    previous = c.name;
    r.conditions.push_back(c);
  }
  return r;
}

TEST(DependencyEvaluation, InactiveAndMissingReferences) {
  fake_device dev;
  dev.values = {{"is-multiout", "false"}, {"mode", "24位彩色"}};
  const dependency_record all = record_of(false, {"is-multiout!=true", "mode!=黑白"});
  const dependency_record any = record_of(true, {"is-multiout==true", "mode!=黑白"});
  // "all" holds through both conditions; "any" fails on is-multiout and holds through mode.
  EXPECT_TRUE(evaluate(all, dev.view()));
  EXPECT_TRUE(evaluate(any, dev.view()));
  dev.inactive.insert("mode");
  EXPECT_FALSE(evaluate(all, dev.view()));  // an inactive reference fails "all of"
  EXPECT_FALSE(evaluate(any, dev.view()));  // and is skipped by "any of"
  dev.inactive.clear();
  dev.values.erase("mode");
  // With mode gone, is-multiout decides alone: "false" differs from "true". The skipped name is
  // reported once through the view.
  EXPECT_TRUE(evaluate(all, dev.view()));  // a missing name is skipped
  EXPECT_EQ(dev.missing, 1);
  const dependency_record chained = record_of(true, {"paper==A4", "==A3"});
  dev.values["paper"] = "A3";
  EXPECT_TRUE(evaluate(chained, dev.view()));
  dev.values["paper"] = "B5";
  EXPECT_FALSE(evaluate(chained, dev.view()));
}

}  // namespace
