# Libraries RyBase builds on. KxBase.h names the shared handle types.
list(APPEND base_link kxwinhandles)
# Threads, library loading and the crash handler's unwinder.
list(APPEND base_private_link Threads::Threads ${CMAKE_DL_LIBS})
