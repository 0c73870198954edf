// Image information, extended image information and the image layout of the first queued page.
#include "twpp/capability.h"
#include "twpp/log_sink.h"
#include "velkora_ds.h"

using namespace Twpp;

namespace {

// Describes a page to the application: size, resolution and pixel layout in imageInfoGet, the
// frame in inches in imageLayoutGet, and barcode count, type and text length as zero in
// extImageInfoGet. The driver supplies the parameters, except that imageInfoGet first uses up
// those waiting in m_flow. resetToUInt32 readies a barcode entry by freeing handles it carried and
// making it a single 32-bit number.
void resetToUInt32(TW_INFO& entry) {
  if (entry.ItemType == TWTY_UINT32 && entry.NumItems == 1) return;
  TW_UINT32 size = 0;
  bool sized = true;
  try {
    size = typeSize(entry.ItemType) * entry.NumItems;
  } catch (const TypeException&) {
    sized = false;
  }
  auto* handle = reinterpret_cast<TW_HANDLE>(entry.Item);
  // More than 8 bytes do not fit into Item, which then holds a handle to the values. Two 32-bit
  // numbers take 8 bytes and need no freeing; three take 12 and do.
  if (sized && size > 8) {
    if (entry.ItemType == TWTY_HANDLE && handle) {
      auto* handles = static_cast<TW_HANDLE*>(lock(handle));
      for (TW_UINT16 i = 0; handles && i < entry.NumItems; ++i) freeHandle(handles[i]);
      unlock(handle);
    }
    freeHandle(handle);
  } else if (entry.ItemType == TWTY_HANDLE) {
    freeHandle(handle);
  }
  entry.ItemType = TWTY_UINT32;
  entry.NumItems = 1;
}

}  // namespace

Result velkora_ds::imageInfoGet(const TW_IDENTITY&, TW_IMAGEINFO& info) {
  if (!m_scanner) return seqError();
  SANE_Parameters p{};
  int resolution = 200;
  if (m_flow && m_flow->lines != 0) {
    p = *m_flow;
    // Zero lines marks the parameters as used, so the next call asks the driver; p was copied
    // before and keeps the count.
    m_flow->lines = 0;
    resolution = m_lastResolution;
  } else if (m_scanner->wait_image(-1) <= 0 || !m_scanner->get_image_info(&p, nullptr, &resolution)) {
    logText(" imageInfoGet is false\r\n");
    // No page is coming: a scan that a fault ended answers the fault, never
    // an empty page.
    if (m_scanner->wait_image(0) == 0 && faultCondition() != TWCC_SUCCESS) return scanEnded();
    info.ImageLength = 0;
    return Result(TWRC_XFERDONE, TWCC_BUMMER);
  } else {
    m_lastResolution = resolution;
  }
  const Fix32 dpi(static_cast<float>(resolution));
  // The 4 raw bytes of the Fix32 go into the record's field; 200 dpi is whole part 200 and
  // fraction 0.
  memcpy(&info.XResolution, &dpi, 4);
  memcpy(&info.YResolution, &dpi, 4);
  info.ImageWidth = p.pixels_per_line;
  info.ImageLength = p.lines;
  if (p.format == SANE_FRAME_RGB) {
    info.SamplesPerPixel = 3;
    info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = static_cast<TW_INT16>(p.depth);
    info.BitsPerPixel = static_cast<TW_INT16>(3 * p.depth);
  } else {
    info.SamplesPerPixel = 1;
    info.BitsPerSample[0] = static_cast<TW_INT16>(p.depth);
    info.BitsPerPixel = static_cast<TW_INT16>(p.depth);
  }
  info.Planar = 0;
  // Group 4 encodes bilevel images, so it overrides what the frame format says.
  if (m_compression == TWCP_GROUP4)
    info.PixelType = TWPT_BW;
  else
    info.PixelType = p.format == SANE_FRAME_RGB ? TWPT_RGB : p.depth == 1 ? TWPT_BW : TWPT_GRAY;
  info.Compression = m_compression;
  logFormatted(1, "imageInfoGet: h-->%d w-->%d bitsPerPixel-->%d  compression-->%d pixelType-->%d planar-->%d\r\n",
               info.ImageLength, info.ImageWidth, info.BitsPerPixel, info.Compression, info.PixelType, info.Planar);
  return success();
}

Result velkora_ds::extImageInfoGet(const TW_IDENTITY&, TW_EXTIMAGEINFO& ext) {
  for (TW_UINT32 i = 0; i < ext.NumInfos; ++i) {
    TW_INFO& entry = ext.Info[i];
    switch (entry.InfoID) {
      case TWEI_BARCODECOUNT:
      case TWEI_BARCODETYPE:
      case TWEI_BARCODETEXTLENGTH:
        // Must come before Item is zeroed, since the old Item is needed to free its memory.
        resetToUInt32(entry);
        entry.Item = 0;
        break;
      case TWEI_BARCODETEXT:
        break;
      default:
        entry.ReturnCode = TWRC_INFONOTSUPPORTED;
        break;
    }
  }
  return success();
}

Result velkora_ds::imageLayoutGet(const TW_IDENTITY&, TW_IMAGELAYOUT& layout) {
  if (!m_scanner) return seqError();
  if (m_scanner->wait_image(-1) == 0) return failure(scannerStatusToCC(m_scanner->last_error()));
  SANE_Parameters p{};
  int resolution = 200;
  m_scanner->get_image_info(&p, nullptr, &resolution);
  // A resolution of 0 or less cannot serve as divisor, so 200 takes its place. At 200 dpi, 1700
  // pixels by 2200 lines give 8.5 by 11 inches.
  const float dpi = resolution > 0 ? static_cast<float>(resolution) : 200.0f;
  const Fix32 zero(0.0f), right(static_cast<float>(p.pixels_per_line) / dpi),
      bottom(static_cast<float>(p.lines) / dpi);
  memcpy(&layout.Frame.Left, &zero, 4);
  memcpy(&layout.Frame.Top, &zero, 4);
  memcpy(&layout.Frame.Right, &right, 4);
  memcpy(&layout.Frame.Bottom, &bottom, 4);
  layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
  return success();
}

Result velkora_ds::imageLayoutGetDefault(const TW_IDENTITY& origin, TW_IMAGELAYOUT& layout) {
  return imageLayoutGet(origin, layout);
}

Result velkora_ds::imageLayoutReset(const TW_IDENTITY& origin, TW_IMAGELAYOUT& layout) {
  return imageLayoutGet(origin, layout);
}

Result velkora_ds::imageLayoutSet(const TW_IDENTITY& origin, TW_IMAGELAYOUT& layout) {
  TW_IMAGELAYOUT page{};
  page.DocumentNumber = page.PageNumber = page.FrameNumber = 1;
  imageLayoutGetDefault(origin, page);
  // Nothing is stored: a set succeeds when the frame matches the page's byte for byte, and
  // anything else is a bad value.
  return memcmp(&page.Frame, &layout.Frame, sizeof(TW_FRAME)) == 0 ? success() : badValue();
}
