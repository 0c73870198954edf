// A library that the fixture library needs beside itself.
extern "C" __attribute__((visibility("default"))) int kxtest_dep_value() { return 41; }
