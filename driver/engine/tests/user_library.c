/* A library whose dependency lies only in its own folder. */
int dep_value(void);
__attribute__((visibility("default"))) int user_value(void) { return dep_value() + 1; }
