// Device-information capabilities: counters and texts of the device, help,
// login and logout, the roller count and the logs written into files.
#include <string.h>

#include "caps/cap_handlers.h"
#include "caps/cap_helpers.h"
#include "twpp/text.h"

using namespace Twpp;
using caps::reply;

namespace {

// MSG_GETDEFAULT is left out on purpose of the callers: counters and device texts are answered as
// they are now, and a request for a default is refused as unsupported.
bool isGet(Msg msg) { return msg == MSG_GET || msg == MSG_GETCURRENT; }

// The capability id is also the driver's option number, so no getter is needed. Element 0 of what
// readOption returns is the current value.
CapHandler deviceInfoInt(velkora_ds* ds, TW_UINT16 id) {
  return [=](Msg msg, Capability& cap) {
    if (!isGet(msg)) return caps::unsupported();
    return reply(cap, Capability::createOneValue<TW_INT32>(id, readOption<int32_t>(ds->m_scanner, id)[0]));
  };
}

// Like deviceInfoInt, the id doubles as the option number. The driver's text is converted from
// UTF-8 into the fixed-size TWAIN string.
CapHandler deviceInfoText(velkora_ds* ds, TW_UINT16 id) {
  return [=](Msg msg, Capability& cap) {
    if (!isGet(msg)) return caps::unsupported();
    Str255 text;
    utf8ToStr255(text, readOption<std::string>(ds->m_scanner, id)[0]);
    return reply(cap, Capability::createOneValue<Str255>(id, text));
  };
}

// MSG_SET acts as a trigger: the value sent by the application is not read, a zero is written to
// the driver, and the driver's status is ignored.
CapHandler help(velkora_ds* ds) {
  return [=](Msg msg, Capability& cap) {
    if (msg == MSG_SET) {
      int32_t zero = 0;
      ds->m_scanner->set_value(0x8851, &zero);
      return success();
    }
    if (msg == MSG_GET) return reply(cap, Capability::createOneValue<TW_INT32>(0x8851, 0));
    return caps::unsupported();
  };
}

// Login and logout: a TW_ARRAY of two TW_STR32, user name and password,
// handed to the device in a 64-byte block that is wiped afterwards.
CapHandler account(velkora_ds* ds, TW_UINT16 id) {
  return [=](Msg msg, Capability& cap) {
    if (msg == MSG_GET) return reply(cap, Capability::createArray<TW_STR32>(id, 2));
    if (msg != MSG_SET) return caps::unsupported();
    char block[64] = {};
    {
      HandleLock l = cap.lockArray();
      const auto* array = l.as<unsigned char>();
      TW_UINT32 count;
      // The count sits behind the 2-byte item type of the packed TW_ARRAY, so it is not aligned
      // for a 32-bit read; memcpy avoids that.
      memcpy(&count, array + 2, 4);
      // At most two items are taken, whatever count the application claims, because the block has
      // room for two 32-byte fields. With fewer items the remaining field stays zero.
      for (TW_UINT32 i = 0; i < count && i < 2; ++i) {
        const char* item = reinterpret_cast<const char*>(array + 6 + i * sizeof(TW_STR32));
        // strnlen keeps the search inside the item even when the text has no NUL. A length of 31
        // still fits its field; 32 is refused because no byte would be left for the NUL.
        const size_t n = strnlen(item, sizeof(TW_STR32));
        // Each text must fit its 32-byte field with its NUL: never cut a password.
        if (n >= 32) {
          // The user name may already be in the block when the password is refused, so this early
          // exit has to wipe it too.
          explicit_bzero(block, sizeof(block));
          return badValue();
        }
        memcpy(block + 32 * i, item, n);
      }
    }
    const int status = ds->m_scanner->set_value(id, block);
    // Wiped before the status is looked at, so success and failure both pass through it.
    // explicit_bzero is used because a plain memset of a buffer that is no longer read may be
    // optimized away.
    explicit_bzero(block, sizeof(block));
    return status == 0 ? success() : failure(scannerStatusToCC(status));
  };
}

// A reset writes zero to the same option that holds the count, and a refusal is reported through
// scannerStatusToCC.
CapHandler rollerCount(velkora_ds* ds) {
  return [=](Msg msg, Capability& cap) {
    if (isGet(msg))
      return reply(cap, Capability::createOneValue<TW_INT32>(0x9902, readOption<int32_t>(ds->m_scanner, 0x9902)[0]));
    if (msg != MSG_RESET) return caps::unsupported();
    int32_t zero = 0;
    const int status = ds->m_scanner->set_value(0x9902, &zero);
    return status == 0 ? success() : failure(scannerStatusToCC(status));
  };
}

CapHandler logFile(velkora_ds* ds, TW_UINT16 id) {
  return [=](Msg msg, Capability& cap) {
    switch (msg) {
      case MSG_GET:
        return reply(cap, Capability::createOneValue<Str255>(id, Str255("")));
      // Here the container is input: the application sends the path of the file, get_log writes
      // the log there, and nothing is placed in the answer.
      case MSG_GETCURRENT: {
        const Str255 path = cap.currentItem<Str255>(false);
        return ds->m_scanner->get_log(id, path.data()) ? success() : failure(TWCC_OPERATIONERROR);
      }
      case MSG_RESET: {
        int32_t zero = 0;
        const int status = ds->m_scanner->set_value(id, &zero);
        return status == 0 ? success() : failure(scannerStatusToCC(status));
      }
      default:
        return caps::unsupported();
    }
  };
}

}  // namespace

// The flags given to add are what QUERYSUPPORT reports, while the handlers decide for themselves
// which messages they accept. Changing one side means checking the other.
void registerDeviceInfoCaps(velkora_ds* ds, const std::function<void(TW_UINT16, TW_INT32, CapHandler)>& add) {
  for (TW_UINT16 id : {0x8849}) add(id, TWQC_GETCURRENT, deviceInfoInt(ds, id));
  for (TW_UINT16 id : {0x884A, 0x884B, 0x884C, 0x884D, 0x884E, 0x884F, 0x8850, 0x885D, 0x8866, 0x8854, 0x8855})
    add(id, TWQC_GETCURRENT, deviceInfoText(ds, id));
  for (TW_UINT16 id : {0x8852, 0x8853}) add(id, TWQC_GETCURRENT, deviceInfoInt(ds, id));
  add(0x8851, TWQC_SET, help(ds));
  add(0x9900, TWQC_SET, account(ds, 0x9900));
  add(0x9901, TWQC_SET, account(ds, 0x9901));
  // These three can be reset on request, but keptByResetAll names the same ids so that a reset of
  // all capabilities leaves them alone. A further counter or log that must survive RESETALL has to
  // be listed there as well.
  add(0x9902, TWQC_GETCURRENT | TWQC_RESET, rollerCount(ds));
  add(0x9903, TWQC_GETCURRENT | TWQC_RESET, logFile(ds, 0x9903));
  add(0x9904, TWQC_GETCURRENT | TWQC_RESET, logFile(ds, 0x9904));
}
