// Registration of the capabilities at every open, by the conditions of the opened device.
#include "caps/cap_handlers.h"
#include <vector>

#include "velkora_ds.h"

using namespace Twpp;

namespace {

// Builds the capability table of an opened device: addCap records the supported operations in
// m_query and the handler in m_caps. Standard ids come first, some of them bound to a getter that
// must answer above 0, and initCustomCaps adds ids the driver itself knows. The copies at the end
// take mask and handler from the filled tables, so they have to stay last. m_scanner must be set
// before initCaps, which uses it without a check.
constexpr TW_INT32 readOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
// The get bits are 1, 4 and 8, so readOnly is 13; adding set (2) and reset (16) makes all 31.
constexpr TW_INT32 all = readOnly | TWQC_SET | TWQC_RESET;

// Legacy ids answering as copies of the current ones, registered only with them.
const std::pair<TW_UINT16, TW_UINT16> legacyIds[] = {
    {0x8094, 0x881A}, {0x8005, 0x8831}, {0x8004, 0x882B}, {0x8098, 0x8825}, {0x8099, 0x8824}, {0x8100, 0x8823},
    {0x8018, 0x8829}, {0x8101, 0x880D}, {0x8102, 0x880E}, {0x8026, 0x8805}, {0x8095, 0x8806}, {0x8006, 0x8834},
    {0x8021, 0x8835}, {0x8090, 0x882D}, {0x8096, 0x8832}, {0x8016, 0x8822}, {0x8108, 0x881B}, {0x8109, 0x8807},
    {0x8110, 0x8808}, {0x8103, 0x8815}, {0x8112, 0x8801}};
// First the id to register, then the id it copies. All three sources are registered
// unconditionally in initCaps, so this table is walked without a lookup test, unlike legacyIds.
const std::pair<TW_UINT16, TW_UINT16> alwaysCopied[] = {{0x8856, 0x1024}, {0x8857, 0x8025}, {0x8858, 0x8200}};

}  // namespace

void velkora_ds::initCaps() {
  // Both tables are emptied first, so that ids of a device opened earlier do not linger when the
  // new one lacks them.
  m_query.clear();
  m_caps.clear();
  ISaneInvoker* s = m_scanner;
  addCap(0x115E, readOnly, supportedExtImageInfoHandler());
  addCap(CAP_SUPPORTEDCAPS, readOnly, supportedCapsHandler(this));
  addCap(CAP_XFERCOUNT, all, xferCountHandler(this));
  m_indicators = s->ui_supported();
  if (m_indicators) {
    addCap(0x100E, readOnly, boundBoolOneValue(true));
    addCap(0x100B, all, indicatorsHandler(this));
  }
  addCap(0x100F, readOnly, deviceOnlineHandler(this));
  addCap(ICAP_COMPRESSION, all, compressionHandler(this));
  // With null output pointers get_option_info serves as a plain test whether the driver has
  // 0x885C; without it 0x102C is left unregistered.
  if (s->get_option_info(0x885C, nullptr, nullptr, nullptr)) addCap(0x102C, all, languageHandler(this));
  addCap(0x0102, all, boundFixedValue(TWUN_INCHES, true));
  addCap(0x112B, all, bitDepthHandler(this));
  addCap(0x111C, all, boundFixedValue(TWBO_MSBFIRST, false));
  addCap(0x1120, all, boundFixedValue(TWPC_CHUNKY, true));
  addCap(0x1118, all, resolutionHandler(this));
  addCap(0x1119, all, yResolutionHandler(this));
  addCap(0x1116, readOnly, boundFix32Enum(200.0f));
  // Reuses the handler registered one line above, so 0x1116 has to come first.
  addCap(0x1117, readOnly, m_caps[0x1116]);
  addCap(0x1122, all, supportedSizesHandler(this));
  addCap(0x1111, readOnly, physicalSizeHandler(this, true));
  addCap(0x1112, readOnly, physicalSizeHandler(this, false));
  addCap(0x111F, all, boundFixedValue(TWPF_CHOCOLATE, true));
  addCap(ICAP_XFERMECH, all, xferMechHandler(this));
  addCap(ICAP_PIXELTYPE, all, pixelTypeHandler(this));
  addCap(0x1159, all, autoColorHandler(this));
  addCap(0x115A, all, nonColorPixelTypeHandler(this));
  addCap(0x1153, all, jpegQualityHandler(this));
  addCap(0x1110, all, orientationHandler(this));
  addCap(0x1121, all, rotationHandler(this));
  addCap(0x1014, readOnly, boundBoolEnum(true));
  addCap(0x100D, readOnly, boundBoolOneValue(true));
  addCap(0x1002, all, feederEnabledHandler(this));
  addCap(0x1012, readOnly, boundDuplex(TWDX_1PASSDUPLEX));
  addCap(0x1013, all, duplexEnabledHandler(this));
  addCap(0x1007, all, autoFeedHandler(this));
  addCap(0x110C, all, imageFileFormatHandler(this));
  addCap(0x1151, all, deskewHandler(this));
  addCap(0x1152, all, autoRotateHandler(this));
  addCap(0x1024, readOnly, deviceTextHandler(this, 0x1024, &ISaneInvoker::get_option_ex_serial_number, true));
  if (s->get_option_is_wait_scan() > 0) addCap(0x1010, all, autoScanHandler(this));
  addCap(0x1156, all, autoSizeHandler(this));
  addCap(0x1150, all, borderDetectionHandler(this, 0x1150, &ISaneInvoker::get_option_is_size_check));
  addCap(0x1134, all, discardBlankHandler(this, 0x1134, &ISaneInvoker::get_option_ex_discard_blank_page));
  addCap(0x8091, all, discardBlankHandler(this, 0x8091, &ISaneInvoker::get_option_ex_discard_blank_receipt));
  addCap(0x1106, all, filterHandler(this));
  addCap(0x1101, all, brightnessContrastHandler(this, 0x1101, &ISaneInvoker::get_option_brightness));
  addCap(0x1103, all, brightnessContrastHandler(this, 0x1103, &ISaneInvoker::get_option_contrast));
  addCap(0x8092, all, holeRangeHandler(this));
  addCap(0x1108, all, gammaHandler(this));
  addCap(0x1015, readOnly, customDsDataHandler());
  addCap(0x103F, all, doubleFeedHandler(this));
  addCap(0x1157, readOnly, cropUsesFrameHandler());
  addCap(0x1003, readOnly, feederLoadedHandler(this));
  // From here to initCustomCaps, a getter result of 0 or less keeps the id out of the table, so
  // the application does not see it offered at all.
  if (s->get_option_ex_page_fold() > 0)
    addCap(0x8037, all, flagAsIntHandler(this, 0x8037, &ISaneInvoker::get_option_ex_page_fold, TWCC_BADVALUE));
  if (s->get_option_dog_ear_size() > 0) addCap(0x8107, all, dogEarHandler(this));
  if (s->get_option_ex_max_size_crop() > 0) addCap(0x8106, all, maxSizeCropHandler(this));
  if (s->get_option_ex_multiout_type() > 0)
    addCap(0x8113, all, codeListHandler(this, 0x8113, &ISaneInvoker::get_option_ex_multiout_type, false));
  if (s->get_option_ex_wait_scan() > 0)
    addCap(0x8111, all, flagAsIntHandler(this, 0x8111, &ISaneInvoker::get_option_ex_wait_scan, TWCC_SEQERROR));
  if (s->get_option_ex_rid_hole() > 0)
    addCap(0x8114, all, flagAsIntHandler(this, 0x8114, &ISaneInvoker::get_option_ex_rid_hole, TWCC_SEQERROR));
  if (s->get_option_ex_8105() > 0) addCap(0x8105, readOnly, deviceText8105Handler(this));
  if (s->get_option_ex_sleep_time() > 0)
    addCap(0x8104, all, codeListHandler(this, 0x8104, &ISaneInvoker::get_option_ex_sleep_time, true));
  if (s->get_option_ex_fill_background() > 0)
    addCap(0x8097, all, borderDetectionHandler(this, 0x8097, &ISaneInvoker::get_option_ex_fill_background));
  if (s->get_option_ex_sharpen() > 0)
    addCap(0x8022, all, codeListHandler(this, 0x8022, &ISaneInvoker::get_option_ex_sharpen, false));
  if (s->get_option_ex_color_enhance() > 0) addCap(0x8007, all, colorEnhanceHandler(this));
  // Has to run before the legacy loop: the current ids in legacyIds all lie between 0x8801 and
  // 0x8848, the range probed there.
  initCustomCaps();
  addCap(0x8025, readOnly, deviceTextHandler(this, 0x8025, &ISaneInvoker::get_option_ex_firmware_version, false));
  addCap(0x8200, readOnly, deviceTextHandler(this, 0x8200, &ISaneInvoker::get_option_ex_device_ip, false));

  for (const auto& legacy : legacyIds) {
    // A find rather than an index, because an id the driver lacks must not gain an entry here. If
    // 0x881A was registered, 0x8094 gets its mask and handler; if not, 0x8094 is skipped as well.
    auto current = m_query.find(legacy.second);
    if (current != m_query.end()) addCap(legacy.first, current->second, m_caps[legacy.second]);
  }
  for (const auto& copy : alwaysCopied) addCap(copy.first, m_query[copy.second], m_caps[copy.second]);
}

void velkora_ds::initCustomCaps() {
  std::vector<TW_UINT16> ids;
  // 0x8801 to 0x8848 gives 72 ids, and 0x8867 makes 73; the driver is asked about each of them
  // below.
  for (TW_UINT16 id = 0x8801; id <= 0x8848; ++id) ids.push_back(id);
  ids.push_back(0x8867);
  for (TW_UINT16 id : ids) {
    int type = 0, constraint = 0;
    if (!m_scanner->get_option_info(id, &type, &constraint, nullptr)) continue;
    CapHandler handler = optionCapHandler(this, id, type, constraint);
    // An empty handler means none was made for this type and constraint, so the id is dropped
    // instead of being offered without an answer.
    if (handler) addCap(id, all, std::move(handler));
  }
  registerDeviceInfoCaps(this, [this](TW_UINT16 id, TW_INT32 support, CapHandler h) { addCap(id, support, std::move(h)); });
}
