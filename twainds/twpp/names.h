// Names of data groups, DATs, messages, return and condition codes and
// states, as the triplet log writes them.
#pragma once

#include <string>

#include <twain/twain_types.h>

namespace Twpp {

std::string dgName(TW_UINT32 dg);
std::string datName(TW_UINT16 dat);
std::string msgName(TW_UINT16 msg);
std::string rcName(TW_UINT16 rc);
std::string ccName(TW_UINT16 cc);
std::string stateName(int state);

}  // namespace Twpp
