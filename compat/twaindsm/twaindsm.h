// The TWAIN Data Source Manager stand-in libtwaindsm.so: DSM_Entry by name.
// Sources are the *.ds files in the folders of $TWAIN_DS_PATH (colon
// separated, searched recursively; default <install prefix>/lib/twain, that
// is /usr/local/lib/twain unless the build names another prefix).
// $KX_TWAIN_DSM_LOG names a file that receives one line per triplet.
#pragma once

#include <twain/twain_types.h>

extern "C" Twpp::TW_UINT16 DSM_Entry(Twpp::TW_IDENTITY* origin, Twpp::TW_IDENTITY* dest, Twpp::TW_UINT32 dg,
                                     Twpp::TW_UINT16 dat, Twpp::TW_UINT16 msg, Twpp::TW_MEMREF data);
