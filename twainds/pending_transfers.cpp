// Pending transfers, the memory-transfer setup and the native and memory transfers.
#include <algorithm>
#include <cstring>

#include "twpp/log_sink.h"
#include "velkora_ds.h"

using namespace Twpp;

void velkora_ds::releaseMemoryTransfer() {
  std::lock_guard<std::mutex> lock(m_memXferLock);
  if (m_memXferImage) m_memXferImage->release();
  m_memXferImage = nullptr;
  m_memXferOffset = 0;
  m_memXferDone = false;
}

Result velkora_ds::pendingXfersGet(const TW_IDENTITY&, TW_PENDINGXFERS& pending) {
  if (!m_scanner) return seqError();
  pending.Count = static_cast<TW_UINT16>(m_scanner->wait_image(-1));
  return success();
}

Result velkora_ds::pendingXfersEnd(const TW_IDENTITY& origin, TW_PENDINGXFERS& pending) {
  releaseMemoryTransfer();
  // The page under way goes, also one the application skips before it came:
  // an end straight after the transfer-ready notice waits for it.
  if (m_scanner && !m_scanner->discard_image() && m_scanner->wait_image(-1) > 0) m_scanner->discard_image();
  const Result counted = pendingXfersGet(origin, pending);
  if (counted.rc != TWRC_SUCCESS || pending.Count != 0) return counted;
  // No page is left and the scan is over: a fault that ended it ends the
  // batch here, not as an empty feeder.
  const Result ended = scanEnded();
  return ended.condition() == TWCC_SUCCESS ? counted : ended;
}

Result velkora_ds::pendingXfersReset(const TW_IDENTITY&, TW_PENDINGXFERS& pending) {
  dropBatch();
  pending.Count = 0;
  return success();
}

Result velkora_ds::pendingXfersStopFeeder(const TW_IDENTITY&, TW_PENDINGXFERS&) {
  if (m_scanner) {
    m_stopRequested = true;
    m_scanner->stop();
  }
  return success();
}

TW_UINT16 velkora_ds::faultCondition() {
  const int status = m_scanner ? m_scanner->last_error() : 0;
  // A stop of the application's ends the scan with whatever the device says.
  if (m_stopRequested || status == 0 || status == SANE_STATUS_CANCELLED || status == SCANNER_ERR_USER_CANCELED)
    return TWCC_SUCCESS;
  const TW_UINT16 condition = scannerStatusToCC(status);
  switch (condition) {
    case TWCC_PAPERJAM:
    case TWCC_PAPERDOUBLEFEED:
    case TWCC_NOMEDIA:
    case TWCC_CHECKDEVICEONLINE:
    case TWCC_DAMAGEDCORNER:
      return condition;
    default:
      return TWCC_OPERATIONERROR;
  }
}

Result velkora_ds::scanEnded() {
  const TW_UINT16 condition = faultCondition();
  if (condition == TWCC_SUCCESS) return failure(TWCC_SUCCESS);
  logFormatted(1, "The scan ended with error %d: the batch ends, close requested\r\n", m_scanner->last_error());
  // State 5 from here; the pages before the fault were handed over already.
  notifyCloseCancel();
  return failure(condition);
}

void velkora_ds::dropBatch() {
  releaseMemoryTransfer();
  if (!m_scanner) return;
  m_stopRequested = true;
  m_scanner->stop();
  // The stopped scan may still queue pages of sheets fed before the stop:
  // they go as they come, until it has ended.
  do {
    while (m_scanner->discard_image()) {
    }
  } while (m_scanner->wait_image(-1) > 0);
}

Result velkora_ds::setupMemXferGet(const TW_IDENTITY& origin, TW_SETUPMEMXFER& setup) {
  const int limit = m_flow ? -1 : 0;
  if (m_scanner && m_scanner->wait_image(limit) != 0) {
    SANE_Parameters p{};
    uint64_t bytes = 0;
    if (!m_scanner->get_image_info(&p, &bytes, nullptr)) return badValue();
    if (m_compression == TWCP_GROUP4) {
      setup.MinBufSize = setup.MaxBufSize = setup.Preferred = static_cast<TW_UINT32>(bytes);
    } else {
      const TW_UINT32 row = (static_cast<TW_UINT32>(p.bytes_per_line) + 3) & ~3u;
      setup.MinBufSize = row;
      setup.MaxBufSize = setup.Preferred = row * static_cast<TW_UINT32>(p.lines);
    }
    return success();
  }
  if (m_flow) {
    setup.Preferred = 1;
    TW_USERINTERFACE none{};
    call(origin, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &none);
    return success();
  }
  setup.MinBufSize = 6000;
  setup.MaxBufSize = 36000000;
  setup.Preferred = 36000000;
  return success();
}

Result velkora_ds::imageNativeXferGet(const TW_IDENTITY&, TW_HANDLE& handle) {
  if (!m_scanner) return seqError();
  if (m_scanner->wait_image(-1) <= 0) return scanEnded();
  IScanImg* page = m_scanner->take_image(TRANSFER_NATIVE);
  if (!page) return seqError();
  const uint64_t size = page->bytes();
  TW_HANDLE h = size >= 14 && size <= 0xFFFFFFFFu ? allocate(static_cast<TW_UINT32>(size)) : nullptr;
  if (!h) {
    page->release();
    throw std::bad_alloc();
  }
  handle = h;
  auto* target = static_cast<unsigned char*>(lock(h));
  // One copy, in the largest pieces the page's storage gives at once.
  uint64_t offset = 14;
  while (offset < size) {
    int length = static_cast<int>(std::min<uint64_t>(size - offset, 0x7FFFFFFF));
    const unsigned char* piece = page->data(offset, &length);
    if (!piece || length <= 0) break;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), size - offset);
    memcpy(target + (offset - 14), piece, n);
    offset += n;
  }
  unlock(h);
  m_scanner->image_transferred(page);
  page->release();
  return Result(TWRC_XFERDONE, TWCC_SUCCESS);
}

Result velkora_ds::imageMemXferGet(const TW_IDENTITY&, TW_IMAGEMEMXFER& xfer) {
  if (!m_scanner) return seqError();
  std::unique_lock<std::mutex> held(m_memXferLock);
  // The page went whole with TWRC_XFERDONE: the next one comes after MSG_ENDXFER.
  if (m_memXferDone) return seqError();
  if (m_scanner->wait_image(-1) == 0 && !m_memXferImage) {
    held.unlock();
    return scanEnded();
  }
  IScanImg* page = m_memXferImage;
  const bool fresh = page == nullptr;
  uint64_t start = m_memXferOffset;
  if (fresh) {
    page = m_scanner->take_image(TRANSFER_MEMORY);
    if (!page) return seqError();
    start = page->pixel_offset();
  }
  const bool handle = (xfer.Memory.Flags & TWMF_HANDLE) != 0;
  const TW_UINT32 row = static_cast<TW_UINT32>(std::max(page->line_bytes(), 0));
  const TW_UINT32 length = xfer.Memory.Length;
  TW_UINT32 rows = row ? length / row : 0;
  if (rows == 0 || !xfer.Memory.TheMem) {
    if (fresh) page->release();
    return badValue();
  }
  const uint64_t total = page->bytes();
  const uint64_t left = total > start ? total - start : 0;
  uint64_t size = static_cast<uint64_t>(rows) * row;
  if (size > left) {
    size = left;
    rows = static_cast<TW_UINT32>((left + row - 1) / row);
  }
  if (!fresh) {
    m_memXferImage = nullptr;
    m_memXferOffset = 0;
  } else if (m_flow) {
    page->parameters(m_flow.get());
  }
  xfer.BytesPerRow = row;
  xfer.Columns = static_cast<TW_UINT32>(page->width());
  xfer.Rows = rows;
  xfer.XOffset = 0;
  xfer.YOffset = static_cast<TW_UINT32>((start - page->pixel_offset()) / row);
  xfer.Compression = m_compression;
  char* buffer = static_cast<char*>(handle ? lock(xfer.Memory.TheMem) : xfer.Memory.TheMem);
  if (m_compression == TWCP_GROUP4) {
    uint64_t n = std::min<uint64_t>(length, left);
    page->read(buffer, &n, start);
    xfer.BytesWritten = static_cast<TW_UINT32>(n);
  } else {
    uint64_t n = size;
    if (page->read(buffer, &n, start) != 0) {
      if (handle) unlock(xfer.Memory.TheMem);
      page->release();
      m_memXferDone = true;
      return Result(TWRC_XFERDONE, TWCC_BUMMER);
    }
    // A last row shorter than the others still counts whole.
    xfer.BytesWritten = static_cast<TW_UINT32>(n == left ? n : n / row * row);
  }
  if (handle) unlock(xfer.Memory.TheMem);
  start += xfer.BytesWritten;
  Result result;
  if (start < total) {
    page->add_ref();
    m_memXferImage = page;
    m_memXferOffset = static_cast<TW_UINT32>(start);
    result = success();
  } else {
    m_memXferDone = true;
    // The progress it reports may reach the application: not under the lock.
    held.unlock();
    m_scanner->image_transferred(page);
    result = Result(TWRC_XFERDONE, TWCC_SUCCESS);
  }
  page->release();
  return result;
}
