// The file transfer: the setup record and each page written or moved to the
// application's file, converted by the driver object when not BMP.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_move.h"
#include "twpp/log_sink.h"
#include "twpp/values.h"
#include "velkora_ds.h"

using namespace Twpp;

namespace {

// Keeps the application's file name and format in m_fileXfer and delivers one page per
// imageFileXferGet. A page with a temporary file is moved to the target, one held in memory is
// written there by writePage. For a format other than BMP the result is then renamed, and the
// driver converts it back to the target name. fileName reads at most 255 characters, so a name
// without a terminator is bounded too.
std::string fileName(const TW_SETUPFILEXFER& setup) { return std::string(setup.FileName, strnlen(setup.FileName, 255)); }

bool knownFormat(TW_UINT16 format) { return format == TWFF_TIFF || format == TWFF_BMP || format == TWFF_JFIF; }

// Writes the page held in memory; false when the file could not be written whole.
bool writePage(IScanImg* page, FILE* file) {
  const uint64_t size = page->bytes();
  uint64_t offset = 0;
  while (offset < size) {
    // The length goes in by pointer and can come back changed, so the loop advances by what was
    // delivered. An int limits one request: for 3,000,000,000 bytes the first asks for
    // 2,147,483,647.
    int length = static_cast<int>(std::min<uint64_t>(size - offset, 0x7FFFFFFF));
    const unsigned char* piece = page->data(offset, &length);
    if (!piece || length <= 0) return false;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), size - offset));
    if (fwrite(piece, 1, n, file) != n) return false;
    offset += n;
  }
  return true;
}

}  // namespace

Result velkora_ds::setupFileXferGet(const TW_IDENTITY&, TW_SETUPFILEXFER& setup) {
  memcpy(setup.FileName, m_fileXfer.FileName, sizeof(setup.FileName));
  setup.Format = m_fileXfer.Format;
  return success();
}

Result velkora_ds::setupFileXferGetDefault(const TW_IDENTITY&, TW_SETUPFILEXFER& setup) {
  // Leaves m_fileXfer alone; the defaults go just to the caller's record.
  const Str255 name("KxTwain.bmp");
  memcpy(setup.FileName, name.data(), sizeof(setup.FileName));
  setup.Format = TWFF_BMP;
  return success();
}

Result velkora_ds::setupFileXferSet(const TW_IDENTITY&, TW_SETUPFILEXFER& setup) {
  // The driver object converts only into these; any other format would end
  // with no file and a success.
  if (!knownFormat(setup.Format)) return badValue();
  memcpy(m_fileXfer.FileName, setup.FileName, sizeof(m_fileXfer.FileName));
  m_fileXfer.FileName[255] = '\0';
  m_fileXfer.Format = setup.Format;
  return success();
}

Result velkora_ds::setupFileXferReset(const TW_IDENTITY&, TW_SETUPFILEXFER&) {
  m_fileXfer.Format = TWFF_BMP;
  const char* folder = getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/KxXXXXXX";
  // mkstemp replaces the six X and creates the file, which stays behind as an empty placeholder
  // for the name.
  const int fd = mkstemp(name.data());
  // At most 255 characters fit with the terminator; with a longer name the file just created is
  // removed again.
  if (fd < 0 || name.size() > 255) {
    if (fd >= 0) {
      close(fd);
      unlink(name.c_str());
    }
    return badProtocol();
  }
  close(fd);
  // Clearing first ends the new name with a zero byte and leaves no rest of a longer old one.
  memset(m_fileXfer.FileName, 0, sizeof(m_fileXfer.FileName));
  memcpy(m_fileXfer.FileName, name.data(), name.size());
  return success();
}

Result velkora_ds::imageFileXferGet(const TW_IDENTITY&) {
  if (!m_scanner) return seqError();
  if (m_scanner->wait_image(-1) <= 0) return scanEnded();
  IScanImg* page = m_scanner->take_image(TRANSFER_FILE);
  if (!page) return seqError();
  const std::string target = fileName(m_fileXfer);
  const std::string temporary = page->file() ? page->file() : "";
  Result result = seqError();
  int stepResult = 0;
  if (temporary.empty()) {
    FILE* file = target.empty() ? nullptr : fopen(target.c_str(), "wbe");
    if (!file) {
      logFormatted(3, "CreateFile(%s) = %d\r\n", target.c_str(), errno);
      page->release();
      return failure(TWCC_FILEWRITEERROR);
    }
    const bool whole = writePage(page, file);
    // fclose writes out what is still buffered, so a full disk may first show up here.
    const bool closed = fclose(file) == 0;
    result = whole && closed ? Result(TWRC_XFERDONE, TWCC_SUCCESS) : failure(TWCC_FILEWRITEERROR);
    m_scanner->image_transferred(page);
    page->release();
  } else {
    logFormatted(1, "Map file to %s\r\n", target.c_str());
    stepResult = target.empty() ? ENOENT : moveFile(temporary, target);
    if (stepResult == 0) {
      // The file is the application's now; the page must not delete it.
      page->keep_file(true);
      m_scanner->image_transferred(page);
      result = Result(TWRC_XFERDONE, TWCC_SUCCESS);
    } else {
      // The page stays queued with its file for another try.
      result = failure(TWCC_FILEWRITEERROR);
    }
    page->release();
  }

  if (result.condition() == TWCC_SUCCESS && m_fileXfer.Format != TWFF_BMP) {
    // A unique name beside the target: a file of the user's is never replaced.
    std::string source = target + ".XXXXXX.src";
    // The 4 is the length of ".src", which mkstemps leaves in place: "/tmp/a.tif" may become
    // "/tmp/a.tif.Ab12Cd.src". The file lies in the target's folder, so the rename below stays
    // within one folder.
    const int fd = mkstemps(source.data(), 4);
    int moved = fd < 0 ? errno : 0;
    if (fd >= 0) {
      close(fd);
      // Replaces the empty placeholder and frees the target name for the converter's output.
      if (rename(target.c_str(), source.c_str()) != 0) {
        moved = errno;
        unlink(source.c_str());
      }
    }
    if (moved != 0) {
      logFormatted(3, "[convert image format] Move '%s' to '%s' failed: %d\r\n", target.c_str(), source.c_str(), moved);
      stepResult = moved;
      result = failure(TWCC_FILEWRITEERROR);
    } else {
      image_format_conversion request{};
      request.src.format = TWFF_BMP;
      request.src_is_file = 1;
      request.src_data = source.c_str();
      request.src_length = static_cast<uint32_t>(source.size());
      request.dst.format = m_fileXfer.Format;
      const int64_t quality = m_jpegQuality;
      // The quality goes in as the raw bytes of a 64-bit integer at the start of format_detail.
      memcpy(request.dst.format_detail, &quality, sizeof(quality));
      request.dst.compression = m_compression;
      request.dst_is_file = 1;
      request.dst_data = const_cast<char*>(target.c_str());
      request.dst_length = static_cast<uint32_t>(target.size());
      // src_data and dst_data point into the local strings, which must stay unchanged until this
      // call returns.
      stepResult = m_scanner->convert_image_format(&request);
      if (stepResult != 0) result = failure(TWCC_OPERATIONERROR);
      unlink(source.c_str());
    }
  }
  logFormatted(1, "%s: status = %d(Fail: 0x%x)\r\n", target.c_str(), result.condition() == TWCC_SUCCESS ? 1 : 0,
               stepResult);
  return result;
}
