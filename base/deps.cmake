# Libraries RyBase builds on. KxBase.h names the shared handle types.
list(APPEND base_link kxwinhandles)
