// The scanner object's io-control dispatcher: one case per io code.
#include "engine/kx_scanner_object.h"

#include "engine/option_lock.h"

#include "edition.h"
#include "engine/option_texts.h"
#include "engine/paper_mm.h"
#include "platform/scanner_log.h"

#include <cstring>

namespace {

namespace model_code = kx::edition::model_code;

// Seconds for the sleep-choice indices 0 to 8.
int sleep_seconds(int index, int model) {
  switch (index) {
    // Index 0 depends on the model: cindra and dulvar get the largest 32-bit int, every other
    // model gets -1, which is also the answer for an index outside 0 to 8.
    case 0: return model == model_code::cindra || model == model_code::dulvar ? 0x7FFFFFFF : -1;
    case 1: return 300;
    case 2: return 600;
    case 3: return 1200;
    case 4: return 1800;
    case 5: return 3600;
    case 6: return 7200;
    case 7: return 14400;
    default: return -1;
  }
}

// A text answer with its terminating zero: INSUFFICIENT_MEMORY and the
// length needed when the caller's buffer is too small.
int copy_text(const std::string& text, void* data, unsigned* len) {
  const unsigned need = static_cast<unsigned>(text.size()) + 1;
  // A null len counts as too small and gives the same error, with nowhere to put the needed
  // length. "abc" needs 4 bytes, so a length of 3 fails and comes back as 4.
  if (!len || *len < need) {
    if (len) *len = need;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  if (data && !text.empty()) memcpy(data, text.c_str(), need);
  return SCANNER_ERR_OK;
}

// A null len passes: the size check is then skipped and the caller alone vouches for the buffer.
bool has_room(const unsigned* len, unsigned size) { return !len || *len >= size; }

}  // namespace

// Turns the untyped buffer into typed arguments for the object's operations, many of them virtual
// and filled in by the families. What data and len mean depends on the code: len can be a byte
// count, an option number or the answer itself, so read the case before changing a caller.
int kx_scanner::device_io_control(unsigned code, void* data, unsigned* len) {
  // Values read from or written to data need a caller's buffer of their size.
  auto in_int = [&](int* v) {
    // memcpy is used because data need not be aligned for an int. On false, v stays unset and must
    // not be read.
    if (!data || !has_room(len, sizeof(int32_t))) return false;
    memcpy(v, data, sizeof(int32_t));
    return true;
  };
  auto out_int = [&](int v) {
    // Checks only for null, not for room, so a case has to test the length before it gets here.
    if (data) memcpy(data, &v, sizeof(int32_t));
  };
  // Callers write "if (const int room = int_room()) return room;", which relies on SCANNER_ERR_OK
  // being zero. On failure len receives the 4 bytes needed.
  auto int_room = [&]() -> int {
    if (data && has_room(len, sizeof(int32_t))) return SCANNER_ERR_OK;
    if (len) *len = sizeof(int32_t);
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  };

  switch (code) {
    case IO_CTRL_CODE_START_ONE_PAPER_TEST:
      return start_one_paper_test(code, data, len);

    case IO_CTRL_CODE_RESTORE_SETTINGS: {
      if (!setting_map_.count("restore")) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
      // set_setting wants a signed length, so it works on a local copy that is written back
      // afterwards; a null len goes in as 0.
      int l = len ? static_cast<int>(*len) : 0;
      const int ret = set_setting("restore", data, &l);
      if (len) *len = static_cast<unsigned>(l);
      // Plain success is also reported as CONFIGURATION_CHANGED, so a caller sees one answer for
      // every restore that worked.
      return ret == SCANNER_ERR_OK || ret == SCANNER_ERR_CONFIGURATION_CHANGED
                 ? SCANNER_ERR_CONFIGURATION_CHANGED
                 : ret;
    }

    case IO_CTRL_CODE_GET_DEFAULT_VALUE: {
      // Here len is no byte count. Going in, 0 asks for the number of options, which comes back in
      // len; any other value is the option number whose default is written to data.
      if (!len) return SCANNER_ERR_INVALID_PARAMETER;
      // Held to the end of the case, because both the name list and the document are read and must
      // belong together.
      option_guard lock(option_lock());
      const unsigned entries = setting_jsn_.is_object() ? static_cast<unsigned>(setting_jsn_.size()) : 0;
      const unsigned n = *len;
      if (n == 0) {
        *len = entries;
        return SCANNER_ERR_OK;
      }
      // With 40 entries the numbers 1 to 40 pass and 41 is out of range. The name list is checked
      // separately below, since its length is not tied to the document's here.
      if (n > entries) return SCANNER_ERR_OUT_OF_RANGE;
      if (n >= setting_names_.size() || !data) return SCANNER_ERR_DATA_DAMAGED;
      const auto option = setting_jsn_.find(setting_names_[n]);
      if (option == setting_jsn_.end()) return SCANNER_ERR_DATA_DAMAGED;
      // A description of an unexpected shape makes the json library throw; the caller gets a
      // status instead of an exception.
      try {
        return get_setting_default_value(data, *option) ? SCANNER_ERR_OK : SCANNER_ERR_DATA_DAMAGED;
      } catch (const nlohmann::json::exception&) {
        return SCANNER_ERR_DATA_DAMAGED;
      }
    }

    case IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT: {
      // A null data asks for the size and is told that of the whole struct, while filling in the
      // answer needs room only for the one int that is written.
      if (!data) {
        if (len) *len = sizeof(final_image_format);
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      if (const int room = int_room()) return room;
      // The codes match those set_final_image_format takes: 7 for .png and 13 for .jpg. The
      // starting value 2 stands for .bmp and for an empty or unknown suffix.
      int format = 2;
      if (final_img_suffix_ == ".jpg") format = 13;
      else if (final_img_suffix_ == ".png") format = 7;
      else if (final_img_suffix_ == ".gif") format = 100;
      out_int(format);
      return SCANNER_ERR_OK;
    }

    case IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT: {
      int format;
      if (!in_int(&format)) return SCANNER_ERR_INVALID_PARAMETER;
      // The operation takes its argument by reference, but a value it changes stays in this local
      // and is not written back to data.
      return set_final_image_format(format);
    }

    case 0xC0DE117:
      // The answer is a constant 0, given without asking the device; the room check still applies.
      if (const int room = int_room()) return room;
      out_int(0);
      return SCANNER_ERR_OK;

    case IO_CTRL_CODE_ENABLE_AUTO_COLOR:
      return enable_auto_color(code, data, len);
    case IO_CTRL_CODE_SET_ROLLER_NUM:
      return set_roller_num(code, data, len);
    case IO_CTRL_CODE_GET_HISTORY_COUNT:
      return get_history_count(code, data, len);

    case IO_CTRL_CODE_GET_PAPER_ON: {
      if (const int room = int_room()) return room;
      // The value is written back even when the call fails, so it starts at 0 to keep an unset int
      // out of the caller's buffer.
      int on = 0;
      const int ret = get_scanner_paperon(on);
      out_int(on);
      return ret;
    }

    case IO_CTRL_CODE_SET_SLEEP_TIME: {
      int index;
      if (!in_int(&index)) return SCANNER_ERR_INVALID_PARAMETER;
      // Indices 9 and 10 are no durations and bypass set_sleep_time. All others go through the
      // table: 3 becomes 1200 seconds, and an unknown 12 is still passed on, as -1.
      if (index == 9) return device_action1();
      if (index == 10) return set_device_word3(10);
      return set_sleep_time(sleep_seconds(index, model_));
    }

    case IO_CTRL_CODE_GET_SLEEP_TIME: {
      // Asks for 8 bytes although only the first 4 are written, and unlike int_room it refuses a
      // null len. On a failed read data stays untouched.
      if (!len || *len < 8 || !data) {
        if (len) *len = 8;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      int seconds = 0;
      const int ret = get_sleep_time(seconds);
      if (ret == SCANNER_ERR_OK) out_int(seconds);
      return ret;
    }

    case IO_CTRL_CODE_GET_CUSTOM_GAMMA:
      // The whole block of 1312 bytes is copied, 32 leading bytes and five tables of 256, in the
      // layout the constructor sets up.
      if (!data || !has_room(len, custom_gamma_size)) {
        if (len) *len = custom_gamma_size;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      memcpy(data, custom_gamma_, custom_gamma_size);
      if (len) *len = custom_gamma_size;
      return SCANNER_ERR_OK;

    case IO_CTRL_CODE_SET_CUSTOM_GAMMA:
      if (!data || !has_room(len, custom_gamma_size)) {
        if (len) *len = custom_gamma_size;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      // Replaces the leading bytes and all five tables at once; is_custom_gamma_ keeps its value.
      memcpy(custom_gamma_, data, custom_gamma_size);
      return SCANNER_ERR_OK;

    case 0xC0DE122:
      return SCANNER_ERR_OK;

    case IO_CTRL_CODE_GET_PAPER_SIZE: {
      // The answer comes back in len, and data is only read, as a zero-terminated paper name. The
      // first measure goes into the low 16 bits and the second into the high 16: 210 and 297 give
      // 297 * 65536 + 210 = 19464402.
      if (!len) return SCANNER_ERR_INVALID_PARAMETER;
      // The lookup may replace an unknown name: it works on a copy.
      std::string name = data ? static_cast<const char*>(data) : "";
      const auto mm = paper_size_mm(paper_code_of(name));
      *len = static_cast<unsigned>(mm.second) * 65536u + static_cast<unsigned>(mm.first);
      return SCANNER_ERR_OK;
    }

    case IO_CTRL_CODE_GET_IMAGE_QUEUE_COUNT:
      if (!len) return SCANNER_ERR_INVALID_PARAMETER;
      *len = static_cast<unsigned>(final_images_.size());
      // The count is stored in both cases. NO_DATA says that both threads sleep with no wake
      // pending, even if pages are still queued.
      return usb_thread_waiting() && image_thread_waiting() ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK;

    case IO_CTRL_CODE_CONVERT_IMAGE_FORMAT: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      auto* request = static_cast<image_format_conversion*>(data);
      uint8_t kept[4];
      // The first four bytes of compression_detail are borrowed to hand the threshold to
      // convert_image_format, so the caller's own bytes are saved first.
      memcpy(kept, request->dst.compression_detail, sizeof(kept));
      const int32_t threshold = black_white_image_threshold_;
      memcpy(request->dst.compression_detail, &threshold, sizeof(threshold));
      int ret;
      // An exception becomes a status here, since leaving the case early would skip the restore
      // below and leave the threshold in the caller's struct.
      try {
        ret = convert_image_format(request);
      } catch (const std::exception&) {
        ret = SCANNER_ERR_DATA_DAMAGED;
      }
      memcpy(request->dst.compression_detail, kept, sizeof(kept));
      return ret;
    }

    case IO_CTRL_CODE_FREE_BUFFER:
      // The buffer must come from malloc or its relatives, as memory from new may not be freed
      // this way. Null is allowed and does nothing.
      free(data);
      return SCANNER_ERR_OK;

    case IO_CTRL_CODE_GET_DEVICE_LOG: {
      if (!len) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
      std::string log;
      // The log is fetched on every call, also when only the size is asked. If it has grown by the
      // second call, that call fails again with the new length.
      const int ret = get_device_log(log);
      log_printf(LOG_LEVEL_DEBUG, "str = %d\n", static_cast<int>(log.size()));
      // Done before the status is looked at, so after a failure the caller finds an empty string
      // and not old bytes.
      if (data && *len) *static_cast<char*>(data) = '\0';
      if (ret != SCANNER_ERR_OK) return ret;
      // A length of 0 asks for the size; the text never runs past the buffer.
      const unsigned need = static_cast<unsigned>(log.size()) + 1;
      if (!data || *len < need) {
        *len = need;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      memcpy(data, log.c_str(), need);
      *len = need;
      return SCANNER_ERR_OK;
    }

    case IO_CTRL_CODE_UPDATE_FIRMWARE:
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      // data is a zero-terminated path; len is not consulted.
      return update_firmware(static_cast<const char*>(data));

    case IO_CTRL_CODE_GET_SCANNED_NUM:
    case IO_CTRL_CODE_GET_ROLLER_NUM: {
      if (const int room = int_room()) return room;
      int count = 0;
      const int ret = code == IO_CTRL_CODE_GET_SCANNED_NUM ? get_scanned_num(count)
                                                           : get_roller_num(count);
      out_int(count);
      return ret;
    }

    case IO_CTRL_CODE_DEVICE_ACTION2:
      return device_action2(code, data, len);

    case IO_CTRL_CODE_SET_FEED_STRENGTH: {
      int level;
      if (!in_int(&level)) return SCANNER_ERR_INVALID_PARAMETER;
      return on_feed_strength_changed(level);
    }

    case IO_CTRL_CODE_SET_SKEW_CHECK:
    case IO_CTRL_CODE_SET_ULTRASONIC_CHECK: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      // One byte goes in and out. The handler may change the value it gets by reference, and the
      // byte then shows what it left, also when it answers an error.
      bool on = *static_cast<uint8_t*>(data) != 0;
      const int ret = code == IO_CTRL_CODE_SET_SKEW_CHECK ? on_skew_check_changed(on)
                                                          : on_ultrasonic_check_changed(on);
      *static_cast<uint8_t*>(data) = on ? 1 : 0;
      return ret;
    }

    case IO_CTRL_CODE_SET_SKEW_CHECK_LEVEL: {
      int level;
      if (!in_int(&level)) return SCANNER_ERR_INVALID_PARAMETER;
      const int ret = on_skew_check_level_changed(level);
      // Written back whatever the status, so the caller sees the level the handler settled on.
      out_int(level);
      return ret;
    }

    case IO_CTRL_CODE_GET_SCAN_MODE: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      // The base refuses this call without touching the value, so the caller's byte then becomes 0
      // beside the error.
      bool on = false;
      const int ret = get_scan_mode(on);
      *static_cast<uint8_t*>(data) = on ? 1 : 0;
      return ret;
    }

    case IO_CTRL_CODE_SET_DEVICE_WORD2:
    case IO_CTRL_CODE_SET_DEVICE_WORD3:
    case IO_CTRL_CODE_SET_DEVICE_WORD1: {
      int value;
      if (!in_int(&value)) return SCANNER_ERR_INVALID_PARAMETER;
      if (code == IO_CTRL_CODE_SET_DEVICE_WORD2) return set_device_word2(value);
      if (code == IO_CTRL_CODE_SET_DEVICE_WORD3) return set_device_word3(value);
      return set_device_word1(value);
    }

    case IO_CTRL_CODE_GET_DEVICE_WORD2:
    case IO_CTRL_CODE_GET_DEVICE_WORD1: {
      if (const int room = int_room()) return room;
      int value = 0;
      const int ret = code == IO_CTRL_CODE_GET_DEVICE_WORD2 ? get_device_word2(value)
                                                            : get_device_word1(value);
      out_int(value);
      return ret;
    }

    case IO_CTRL_CODE_SET_CIS_RAW_TEST:
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      return set_cis_raw_test(*static_cast<uint8_t*>(data) != 0);

    case IO_CTRL_CODE_START:
      return start(code, data, len);

    case IO_CTRL_CODE_START_TEST_SCAN:
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      return start_test_scan(*static_cast<uint8_t*>(data) != 0);

    case IO_CTRL_CODE_GET_DISTORTION_RESULT: {
      constexpr unsigned block = 60;
      if (!data || !has_room(len, block)) {
        if (len) *len = block;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      // Keeps the measured values from changing between the reads below, so that they belong to
      // one result.
      std::lock_guard<std::mutex> lock(distortion_lock_);
      // Without a positive height there is no result: data stays untouched and the answer is still
      // OK, so a caller has to clear the block beforehand to tell the two apart.
      if (distortion_.height > 0) {
        uint8_t out[block] = {};
        // The three doubles fill the first 24 bytes of the block; the other 36 go out as zero.
        const double values[3] = {distortion_.width, distortion_.height, distortion_.distortion};
        memcpy(out, values, sizeof(values));
        memcpy(data, out, block);
      }
      return SCANNER_ERR_OK;
    }

    case IO_CTRL_CODE_SET_DISTORTION_CHECK_VAL: {
      if (!data || !has_room(len, sizeof(float))) return SCANNER_ERR_INVALID_PARAMETER;
      float value;
      memcpy(&value, data, sizeof(value));
      return set_devs_distortion_check_val(value);
    }

    case IO_CTRL_CODE_GET_DISTORTION_CHECK_VAL: {
      // The int check serves for the float too, as both take 4 bytes.
      if (const int room = int_room()) return room;
      float value = 0;
      const int ret = get_devs_distortion_check_val(value);
      // out_int would convert the value, turning 1.5 into 1; the bytes of the float have to be
      // copied as they are.
      memcpy(data, &value, sizeof(value));
      return ret;
    }

    case IO_CTRL_CODE_SET_AUTO_FLAT: {
      int value;
      if (!in_int(&value)) return SCANNER_ERR_INVALID_PARAMETER;
      // Raised before the call, so that anything set_auto_flat sets going already finds it.
      auto_flat_requested_ = true;
      return set_auto_flat(value);
    }

    case IO_CTRL_CODE_SET_COLOR_MODE:
    case IO_CTRL_CODE_SET_RESOLUTION: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      // The length is a local copy and, unlike in the restore case, is not written back to len.
      int l = len ? static_cast<int>(*len) : 0;
      return set_setting(code == IO_CTRL_CODE_SET_COLOR_MODE ? "mode" : "resolution", data, &l);
    }

    case IO_CTRL_CODE_SET_SERIAL_NUM:
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      return set_serial_num(static_cast<const char*>(data));

    case IO_CTRL_CODE_GET_SERIAL_NUM:
      if (!online_) return SCANNER_ERR_DEVICE_NOT_FOUND;
      return copy_text(get_serial_num(), data, len);

    case IO_CTRL_CODE_GET_FIRMWARE_VERSION: {
      const std::string text = get_firmware_version();
      // Only an empty text means no data. The base's "not supported" text is not empty and goes
      // out as a normal answer.
      if (text.empty()) return SCANNER_ERR_NO_DATA;
      return copy_text(text, data, len);
    }

    case IO_CTRL_CODE_GET_IP:
      return copy_text(get_ip(), data, len);

    case IO_CTRL_CODE_SET_VENDOR_SERIAL_NUM: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      // The operation takes a string it may change, so it gets a copy and the caller's buffer
      // stays as it was.
      std::string sn = static_cast<const char*>(data);
      return set_vendor_serial_num(sn);
    }

    case IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM: {
      const std::string text = get_vendor_serial_num();
      if (text.empty()) return SCANNER_ERR_NO_DATA;
      return copy_text(text, data, len);
    }

    case IO_CTRL_CODE_GET_WAIT_SCAN:
      if (!len) return SCANNER_ERR_INVALID_PARAMETER;
      if (*len == 0 || !data) {
        *len = 1;
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      *static_cast<uint8_t*>(data) = is_wait_scan_ ? 1 : 0;
      return SCANNER_ERR_OK;

    case IO_CTRL_CODE_SET_WAIT_SCAN: {
      if (!data) return SCANNER_ERR_INVALID_PARAMETER;
      uint8_t* byte = static_cast<uint8_t*>(data);
      is_wait_scan_ = *byte != 0;
      // Switching off is accepted on any firmware; switching on needs the wait-paper feature.
      if (firmware_sup_wait_paper_ || *byte == 0) {
        bool on = *byte != 0;
        on_wait_scan_changed(on);
        return SCANNER_ERR_OK;
      }
      *byte = 0;
      // Takes back the value stored above, so that the flag and the caller's byte both read off
      // after a refusal.
      is_wait_scan_ = false;
      return SCANNER_ERR_DEVICE_NOT_SUPPORT;
    }

    case IO_CTRL_CODE_GET_HOLE_REMOVAL: {
      if (const int room = int_room()) return room;
      // One answer for five switches: with the general bit off and is_rid_hole_l_ set, the result
      // is still 1.
      const bool on = image_prc_param_.is_on(prc::rid_hole) || is_rid_hole_l_ || is_rid_hole_r_ ||
                      is_rid_hole_t_ || is_rid_hole_b_;
      out_int(on ? 1 : 0);
      return SCANNER_ERR_OK;
    }

    case IO_CTRL_CODE_SET_HOLE_REMOVAL: {
      int value;
      if (!in_int(&value)) return SCANNER_ERR_INVALID_PARAMETER;
      // Only an exact 1 switches the bit on; 2 or -1 switches it off. The four edge flags keep
      // their values.
      image_prc_param_.set(prc::rid_hole, value == 1 ? 1 : 0);
      return SCANNER_ERR_OK;
    }

    default:
      return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }
}
