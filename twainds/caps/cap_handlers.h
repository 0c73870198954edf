// Makers of the capability handlers, one per capability or family of them.
#pragma once

#include "velkora_ds.h"

// The table itself.
CapHandler supportedCapsHandler(velkora_ds* ds);

// Transfer.
CapHandler supportedExtImageInfoHandler();
CapHandler xferCountHandler(velkora_ds* ds);
CapHandler xferMechHandler(velkora_ds* ds);
CapHandler compressionHandler(velkora_ds* ds);
CapHandler imageFileFormatHandler(velkora_ds* ds);

// Geometry and fixed values.
CapHandler boundFixedValue(Twpp::TW_UINT16 constant, bool enumerated);
CapHandler boundBoolEnum(bool constant);
CapHandler boundFix32Enum(float constant);
CapHandler boundDuplex(Twpp::TW_UINT16 constant);
CapHandler resolutionHandler(velkora_ds* ds);
CapHandler yResolutionHandler(velkora_ds* ds);
CapHandler supportedSizesHandler(velkora_ds* ds);
CapHandler physicalSizeHandler(velkora_ds* ds, bool width);

// Device.
CapHandler indicatorsHandler(velkora_ds* ds);
// Tied to no capability id: the answer takes its id from the request, so one maker can serve
// several capabilities that differ only in the constant.
CapHandler boundBoolOneValue(bool constant);
CapHandler deviceOnlineHandler(velkora_ds* ds);
CapHandler customDsDataHandler();
CapHandler languageHandler(velkora_ds* ds);
// getter is a member pointer that looks up the driver's option number at each call, so the handler
// follows whichever scanner ds holds at that moment. With readOnly set, MSG_SET and MSG_RESET end
// in a bad-operation failure before the scanner is asked.
CapHandler deviceTextHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)(), bool readOnly);

// Image settings and feeder.
CapHandler pixelTypeHandler(velkora_ds* ds);
CapHandler bitDepthHandler(velkora_ds* ds);
CapHandler autoColorHandler(velkora_ds* ds);
CapHandler nonColorPixelTypeHandler(velkora_ds* ds);
CapHandler jpegQualityHandler(velkora_ds* ds);
CapHandler orientationHandler(velkora_ds* ds);
CapHandler rotationHandler(velkora_ds* ds);
CapHandler autoRotateHandler(velkora_ds* ds);
CapHandler autoSizeHandler(velkora_ds* ds);
CapHandler borderDetectionHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)());
CapHandler deskewHandler(velkora_ds* ds);
CapHandler cropUsesFrameHandler();
CapHandler brightnessContrastHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)());
CapHandler gammaHandler(velkora_ds* ds);
CapHandler filterHandler(velkora_ds* ds);
CapHandler discardBlankHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)());
CapHandler feederEnabledHandler(velkora_ds* ds);
CapHandler autoFeedHandler(velkora_ds* ds);
CapHandler autoScanHandler(velkora_ds* ds);
CapHandler feederLoadedHandler(velkora_ds* ds);
CapHandler duplexEnabledHandler(velkora_ds* ds);
CapHandler doubleFeedHandler(velkora_ds* ds);

// The filter table: TWAIN filter value and the colour-filter and enhancement codes.
Twpp::TW_UINT16 filterOfCode(int code);
// Used when an application writes a filter value; filterOfCode serves the reading direction. A new
// filter needs both directions to agree, or a value written will read back as another one.
int codeOfFilter(Twpp::TW_UINT16 value);

// The source's own custom capabilities.
CapHandler holeRangeHandler(velkora_ds* ds);
// refusal is the condition code the application gets when the driver rejects a write, whatever
// status the driver gave.
CapHandler flagAsIntHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)(), Twpp::TW_UINT16 refusal);
CapHandler dogEarHandler(velkora_ds* ds);
CapHandler maxSizeCropHandler(velkora_ds* ds);
// unsignedItems picks the item type of the answers, TW_UINT32 or TW_INT32. It has no effect on the
// reading of a value being set.
CapHandler codeListHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int (ISaneInvoker::*getter)(), bool unsignedItems);
CapHandler deviceText8105Handler(velkora_ds* ds);
CapHandler colorEnhanceHandler(velkora_ds* ds);

// The custom capabilities of the driver's options and of the device's information.
CapHandler optionCapHandler(velkora_ds* ds, Twpp::TW_UINT16 id, int type, int constraint);
// Calls add once per capability with its id, its TWQC flags and its handler. add is used only
// during the call, but the handlers keep ds, which must outlive them.
void registerDeviceInfoCaps(velkora_ds* ds,
                            const std::function<void(Twpp::TW_UINT16, Twpp::TW_INT32, CapHandler)>& add);
