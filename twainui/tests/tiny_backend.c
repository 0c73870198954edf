/* A SANE back end of no use but its entry points, for the back-end list:
 * built once whole ("tiny") and once without control_option ("broken"). */
#ifdef WITHOUT_CONTROL_OPTION
#define BACKEND_ENTRY(name) sane_broken_##name
#else
#define BACKEND_ENTRY(name) sane_tiny_##name
#endif
#define EXPORT __attribute__((visibility("default")))
#define ENTRY(name) EXPORT int BACKEND_ENTRY(name)(void);  \
  int BACKEND_ENTRY(name)(void) { return 0; }

ENTRY(init)
ENTRY(exit)
ENTRY(get_devices)
ENTRY(open)
ENTRY(close)
ENTRY(start)
ENTRY(read)
ENTRY(cancel)
ENTRY(set_io_mode)
ENTRY(strstatus)
ENTRY(get_parameters)
ENTRY(get_option_descriptor)
#ifndef WITHOUT_CONTROL_OPTION
ENTRY(control_option)
#endif
