/* A library that another test library needs; it lies only in their folder. */
__attribute__((visibility("default"))) int dep_value(void) { return 41; }
