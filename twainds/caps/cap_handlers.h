// Makers of the capability handlers, one per capability or family of them.
#pragma once

#include "velkora_ds.h"

CapHandler supportedCapsHandler(velkora_ds* ds);
CapHandler supportedExtImageInfoHandler();
CapHandler xferCountHandler(velkora_ds* ds);
CapHandler xferMechHandler(velkora_ds* ds);
CapHandler compressionHandler(velkora_ds* ds);
CapHandler imageFileFormatHandler(velkora_ds* ds);
CapHandler indicatorsHandler(velkora_ds* ds);
CapHandler boundBoolOneValue(bool constant);
