// Transfer capabilities: count, mechanism, compression, file format and the
// extended image information offered.
#include <algorithm>

#include "caps/cap_helpers.h"
#include "caps/cap_handlers.h"
#include "caps/option_values.h"
#include "twpp/log_sink.h"
#include "velkora_ds.h"

using namespace Twpp;
using caps::reply;

namespace {
// Negotiates how pages are handed over. The factories for count, mechanism, compression and file
// format return lambdas that capture the data source: a set checks the value, stores it in the
// source and, except for the file format, passes it to the driver. Current values are answered
// from those fields, but the count is read back from the driver. duplexOn reads the current duplex
// value, false without such an option, and lets the count handler convert between pages and
// sheets.
bool duplexOn(velkora_ds* ds) {
  const int id = ds->m_scanner ? ds->m_scanner->get_option_ex_duplex() : -1;
  return id > 0 && readOption<bool>(ds->m_scanner, id)[0];
}
}  // namespace

CapHandler supportedExtImageInfoHandler() {
  return [](Msg, Capability& cap) {
    const TW_UINT16 ids[] = {TWEI_BARCODECOUNT, TWEI_BARCODETEXT, TWEI_BARCODETYPE, TWEI_BARCODETEXTLENGTH};
    Capability answer = Capability::createArray<TW_UINT16>(0x115E, 4);
    {
      HandleLock l = answer.lockArray();
      // The items start at byte 6, after the array's 2-byte item type and 4-byte count; the four
      // ids fill 8 bytes and match the count given to createArray. The block ends the lock before
      // answer is moved into the reply.
      memcpy(l.as<unsigned char>() + 6, ids, sizeof(ids));
    }
    return reply(cap, std::move(answer));
  };
}

CapHandler xferCountHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(CAP_XFERCOUNT, msg);
    ISaneInvoker* scanner = ds->m_scanner;
    const int countId = scanner ? scanner->get_option_scan_count() : -1;
    if (msg == MSG_SET) {
      const TW_INT16 value = cap.currentItem<TW_INT16>();
      // -1 asks for all pages and positive counts are taken; 0 and anything below -1 are refused
      // before a field changes.
      if (value == 0 || value < -1) return badValue();
      ds->m_xferCount = value;
      // The driver counts sheets: two pages each when duplex.
      int32_t sheets = duplexOn(ds) && value >= 2 ? (value + 1) / 2 : value;
      // A count of 5 in duplex goes out as (5 + 1) / 2 = 3 sheets, while 1 and -1 pass unchanged.
      if (!scanner || scanner->set_value(countId, &sheets) != 0) return badValue();
      return success();
    }
    if (msg == MSG_GETDEFAULT || msg == MSG_RESET) return reply(cap, Capability::createOneValue<TW_INT16>(cap.id(), -1));
    int count = readOption<int32_t>(scanner, countId)[0];
    TW_INT16 pages = static_cast<TW_INT16>(count);
    // Sheets are turned back into pages, so a set of 5 that became 3 sheets reads as 6. A value of
    // -1 is not doubled and keeps its meaning.
    if (duplexOn(ds) && pages > 0) pages = static_cast<TW_INT16>(pages * 2);
    return reply(cap, Capability::createOneValue<TW_INT16>(cap.id(), pages));
  };
}

CapHandler xferMechHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(ICAP_XFERMECH, msg);
    switch (msg) {
      case MSG_SET: {
        const TW_UINT16 value = cap.currentItem<TW_UINT16>(false);
        // Also bounds the index into names below, which has three entries.
        if (value >= 3) return badValue();
        ds->m_xferMech = value;
        if (ds->m_scanner) ds->m_scanner->set_transfer_mechanism(value);
        static const char* names[] = {"Native", "File", "Memory"};
        logFormatted(1, "set CapType::IXferMech = %s\r\n", names[value]);
        return success();
      }
      case MSG_GET:
        // The last two arguments are positions in the list; here a mechanism's value equals its
        // position, so m_xferMech can be passed as it is.
        return reply(cap, Capability::createEnumeration<TW_UINT16>(ICAP_XFERMECH, {0, 1, 2}, ds->m_xferMech, 0));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_XFERMECH, ds->m_xferMech));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_XFERMECH, 0));
      case MSG_RESET:
        ds->m_xferMech = TWSX_NATIVE;
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_XFERMECH, 0));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler compressionHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    logCapOperation(ICAP_COMPRESSION, msg);
    if (!ds->m_scanner) return seqError();
    switch (msg) {
      case MSG_SET: {
        const TW_UINT16 value = cap.currentItem<TW_UINT16>(false);
        if (value != TWCP_NONE && value != TWCP_GROUP4) return badValue();
        ds->m_compression = value;
        ds->m_scanner->set_compression(value, 0);
        logFormatted(1, "set CapType::ICompression = %s\r\n", value == TWCP_NONE ? "None" : "Group4");
        return success();
      }
      case MSG_GET:
        // Positions again, not values: TWCP_GROUP4 is 5 but stands at position 1, so the field has
        // to be mapped.
        return reply(cap, Capability::createEnumeration<TW_UINT16>(ICAP_COMPRESSION, {TWCP_NONE, TWCP_GROUP4},
                                                                   ds->m_compression != 0 ? 1 : 0, 0));
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_COMPRESSION, ds->m_compression));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_COMPRESSION, TWCP_NONE));
      case MSG_RESET:
        ds->m_compression = TWCP_NONE;
        return reply(cap, Capability::createOneValue<TW_UINT16>(ICAP_COMPRESSION, TWCP_NONE));
      default:
        return caps::badOperation();
    }
  };
}

CapHandler imageFileFormatHandler(velkora_ds* ds) {
  return [ds](Msg msg, Capability& cap) {
    constexpr TW_UINT16 id = 0x110C;
    logCapOperation(id, msg);
    // The driver's final formats: [current, default, items], records whose
    // first 32 bits are the file format.
    std::vector<TW_UINT16> formats;
    TW_UINT16 driverDefault = TWFF_BMP;
    const int option = ds->m_scanner ? ds->m_scanner->get_option_ex_final_format() : -1;
    // Even without a scanner or option readOption gives five zeroed records, so index 1 exists;
    // the entries from 2 on are the items.
    const auto records = readOption<final_image_format>(ds->m_scanner, option);
    driverDefault = static_cast<TW_UINT16>(records[1].format);
    for (size_t i = 2; i < records.size(); ++i) formats.push_back(static_cast<TW_UINT16>(records[i].format));
    // A reference, so a set or reset here also changes the format that setupFileXferGet reports
    // and imageFileXferGet converts to.
    TW_UINT16& format = ds->m_fileXfer.Format;
    switch (msg) {
      case MSG_SET: {
        const TW_UINT16 value = cap.currentItem<TW_UINT16>(false);
        if (value != TWFF_TIFF && value != TWFF_BMP && value != TWFF_JFIF) return badValue();
        logFormatted(1, "set CapType::IImageFileFormat = %s\r\n",
                     value == TWFF_BMP ? "Bmp" : value == TWFF_JFIF ? "Jfif" : "Tiff");
        format = value;
        return success();
      }
      case MSG_RESET:
        format = driverDefault;
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, format));
      case MSG_GET: {
        auto position = [&](TW_UINT16 v) {
          // A format missing from the driver's list falls back to position 0. With the list {2,
          // 4}, 4 gives 1, while 0 is not found and gives 0.
          auto it = std::find(formats.begin(), formats.end(), v);
          return static_cast<TW_UINT32>(it == formats.end() ? 0 : it - formats.begin());
        };
        return reply(cap, Capability::createEnumeration<TW_UINT16>(id, formats, position(format), position(TWFF_BMP)));
      }
      case MSG_GETCURRENT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, format));
      case MSG_GETDEFAULT:
        return reply(cap, Capability::createOneValue<TW_UINT16>(id, TWFF_BMP));
      default:
        return caps::badOperation();
    }
  };
}
