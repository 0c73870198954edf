// A library loaded at run time by the tests, with a dependency of its own.
extern "C" int kxtest_dep_value();

extern "C" __attribute__((visibility("default"))) int kxtest_answer() {
  return kxtest_dep_value() + 1;
}

// Ordinal 1, exported under the alias name that stands for it on Linux.
extern "C" __attribute__((visibility("default"), alias("kxtest_answer"))) int KxOrdinal_1();
