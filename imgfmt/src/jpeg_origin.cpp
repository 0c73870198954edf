// Loaded JPEG images remembered by a fingerprint of their samples, their file's size and change time.
#include "jpeg_origin.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "conventions.h"

namespace kximgfmt {
namespace {

// Recognises a loaded JPEG that is still unchanged, so that the bytes of its file can be handed
// out as they are. RememberJpegOrigin notes the image's handle, DPI, layout and fingerprint with
// the file's size and change time; UnchangedJpegBytes checks all of these again before it reads
// the file. The entries sit in one queue shared by all threads under originLock. They do not own
// their images: the stored handle is only compared.
struct Origin {
  KxImage image;
  std::string file;
  off_t fileSize;
  timespec fileChanged;
  KxImageInfo info;
  uint32_t xDpi, yDpi;
  uint64_t fingerprint;
};

// Enough for every page a document is made of; the oldest go first.
constexpr size_t kMaxOrigins = 4096;

std::mutex originLock;
// Oldest at the front. A handle occurs once at most, because remembering it again removes the
// earlier entry.
std::deque<Origin> origins;

// Four independent multiply-rotate lanes over the rows' samples (row
// padding left out), fast enough to run on every load.
uint64_t Fingerprint(KxImage image, const KxImageInfo& info) {
  uint8_t* data = nullptr;
  if (KxBase_GetImageData(image, &data) != KXBASE_ERR_OK || data == nullptr) return 0;
  // Only grey and RGB are remembered, and the layout is compared before hashing, so one or three
  // bytes per pixel covers both callers.
  const size_t rowBytes = size_t(info.width) * (info.type == KXBASE_IMGTYPE_GRAY ? 1 : 3);
  constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t lane[4] = {1, 2, 3, 4};
  auto mix = [](uint64_t h, uint64_t word) {
    h += word * kPrime2;
    h = (h << 31) | (h >> 33);
    return h * kPrime1;
  };
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* row = data + size_t(y) * info.widthStep;
    size_t x = 0;
    // A row of 100 bytes gives three blocks of 32 and a tail of 4.
    for (; x + 32 <= rowBytes; x += 32) {
      uint64_t w[4];
      // Copied because a row need not be aligned for 64-bit reads.
      std::memcpy(w, row + x, 32);
      for (int i = 0; i < 4; ++i) lane[i] = mix(lane[i], w[i]);
    }
    uint64_t tail = 0;
    for (; x < rowBytes; ++x) tail = tail << 8 | row[x];
    // The row number goes in even when there is no tail, and rows take the lanes in turn: row 6
    // goes to lane 2.
    lane[y & 3] = mix(lane[y & 3], tail ^ y);
  }
  return mix(mix(mix(lane[0], lane[1]), lane[2]), lane[3]);
}

// An image narrowed to a region no longer stands for the whole picture in the file. The right and
// bottom edges are exclusive.
bool Whole(KxImage image, const KxImageInfo& info) {
  KxImageRoi roi{};
  if (KxBase_GetImageROI(image, &roi) != KXBASE_ERR_OK) return false;
  return roi.left == 0 && roi.top == 0 && roi.right == info.width && roi.bottom == info.height;
}

bool Stat(const std::string& file, off_t* size, timespec* changed) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  *size = st.st_size;
  *changed = st.st_mtim;
  return true;
}

bool SameInfo(const KxImageInfo& a, const KxImageInfo& b) {
  return a.width == b.width && a.height == b.height && a.type == b.type && a.widthStep == b.widthStep &&
         a.origin == b.origin;
}

}  // namespace

void PageDpi(KxImage image, const KxJpegSaveInfo* info, uint32_t* xDpi, uint32_t* yDpi) {
  *xDpi = *yDpi = 0;
  // The image's own DPI stands unless info gives a density per inch (unit 1) or per centimetre
  // (unit 2).
  KxBase_GetImageDpi(image, xDpi, yDpi);
  if (info != nullptr && info->densityUnit == 1) {
    *xDpi = info->xDensity;
    *yDpi = info->yDensity;
  } else if (info != nullptr && info->densityUnit == 2) {
    *xDpi = DpiFromUnits(info->xDensity, kDotsPerCmPerDpi);
    *yDpi = DpiFromUnits(info->yDensity, kDotsPerCmPerDpi);
  }
}

void RememberJpegOrigin(KxImage image, const char* fileName) {
  Origin o{image, fileName, 0, {}, {}, 0, 0, 0};
  KxBase_GetImageDpi(image, &o.xDpi, &o.yDpi);
  if (!Stat(o.file, &o.fileSize, &o.fileChanged) || KxBase_GetImageInfo(image, &o.info) != KXBASE_ERR_OK ||
      (o.info.type != KXBASE_IMGTYPE_RGB && o.info.type != KXBASE_IMGTYPE_GRAY))
    return;
  // Hashing runs before the lock is taken, so a large image does not hold up other threads.
  o.fingerprint = Fingerprint(image, o.info);
  std::lock_guard<std::mutex> guard(originLock);
  // An image at the address of one gone before takes its place.
  for (auto it = origins.begin(); it != origins.end(); ++it)
    if (it->image == image) {
      // The erase invalidates the iterator, so the loop must end here.
      origins.erase(it);
      break;
    }
  // Done after the erase, so replacing an entry in a full queue does not push out another.
  if (origins.size() >= kMaxOrigins) origins.pop_front();
  origins.push_back(std::move(o));
}

bool UnchangedJpegBytes(KxImage image, const KxJpegSaveInfo* info, std::vector<uint8_t>* bytes) {
  Origin o{};
  {
    // The entry is copied so that hashing and file access run without the lock, even if the queue
    // drops it meanwhile.
    std::lock_guard<std::mutex> guard(originLock);
    bool found = false;
    for (const Origin& entry : origins)
      if (entry.image == image) {
        o = entry;
        found = true;
      }
    if (!found) return false;
  }
  uint32_t xDpi = 0, yDpi = 0;
  PageDpi(image, info, &xDpi, &yDpi);
  KxImageInfo now{};
  // The order counts: now must be filled before it is compared, and the fingerprint, which reads
  // every row, comes last.
  if (xDpi != o.xDpi || yDpi != o.yDpi || KxBase_GetImageInfo(image, &now) != KXBASE_ERR_OK ||
      !SameInfo(now, o.info) || !Whole(image, now) || Fingerprint(image, now) != o.fingerprint)
    return false;
  off_t size = 0;
  timespec changed{};
  // A file rewritten since the load may hold another picture, so size and time must match to the
  // nanosecond.
  if (!Stat(o.file, &size, &changed) || size != o.fileSize || changed.tv_sec != o.fileChanged.tv_sec ||
      changed.tv_nsec != o.fileChanged.tv_nsec)
    return false;
  FilePtr file;
  if (OpenInput(o.file.c_str(), &file) != KXBASE_ERR_OK) return false;
  // A short read answers false with bytes already resized, so the caller may use them only on
  // true.
  bytes->resize(size_t(size));
  return std::fread(bytes->data(), 1, bytes->size(), file.get()) == bytes->size();
}

}  // namespace kximgfmt
