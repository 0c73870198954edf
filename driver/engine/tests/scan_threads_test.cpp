// Scans through the scanner object's two threads: order and ids of the
// pages, exactly one end event, stop, close, errors and repeated starts.
#include "test_scanner.h"

#include "lang.h"

#include <future>

namespace engine_test {
namespace {

// Fetches the expected text by the same kind of id lookup instead of repeating the wording here. A
// lookup that reports an error gives an empty string.
std::string text_of(uint32_t id) {
  int err = 0;
  const char* t = lang_load_string(id, &err, 0);
  return err ? std::string() : std::string(t);
}

class ScanThreads : public engine_fixture {};

TEST_F(ScanThreads, ANewScannerIsIdleBeforeItsThreadsRun) {
  test_scanner s;
  EXPECT_TRUE(s.both_threads_waiting());
}

TEST_F(ScanThreads, DeliversEveryPageInOrderWithIdsAndOneEndEventAfterTheLast) {
  // The two modes differ in where pages end up: with asynchronous transfer they arrive inside the
  // image events, otherwise they stay queued until drain() reads them. Both must give the same
  // pages and the same end.
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "sync");
    recorder::instance().reset();
    reset_image_id();
    test_scanner s;
    s.set_async(async);
    scan_script script;
    script.images = 6;
    script.end_status = SCANNER_ERR_DEVICE_NO_PAPER;
    s.set_script(script);

    s.start(IO_CTRL_CODE_START, nullptr, nullptr);
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));

    std::vector<std::vector<uint8_t>> pages;
    if (async) {
      for (const event& e : recorder::instance().events(SCANNER_EVENT_IMAGE_OK))
        pages.push_back(e.image);
    } else {
      pages = drain(s);
    }
    ASSERT_EQ(pages.size(), 6u);
    // The reading loop fills pixel k of image i with i + k, so the first byte of a page is its
    // number in the scan.
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i][0], static_cast<uint8_t>(i));

    const auto events = recorder::instance().events();
    ASSERT_EQ(events.front().code, SCANNER_EVENT_WORKING);
    EXPECT_EQ(events.front().text, text_of(21315));
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_RAW_IMAGE_RECEIVED), 6u);
    const event& last = events.back();
    EXPECT_EQ(last.code, SCANNER_EVENT_SCAN_FINISHED);
    // The end event carries the scan's status in its length argument, here the end_status of the
    // script.
    EXPECT_EQ(last.len, static_cast<unsigned>(SCANNER_ERR_DEVICE_NO_PAPER));
    EXPECT_EQ(last.text, text_of(61284));
    if (async) {
      const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
      for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i].image_id, 0x80000000u + i);
    }
  }
}

TEST_F(ScanThreads, StopEndsTheScanPromptlyAndTheNextStartScansAtOnce) {
  test_scanner s;
  scan_script script;
  // Without an image count the reading loop runs until it sees the cancel flag, so stop() is sure
  // to meet a scan in progress.
  script.until_cancel = true;
  script.delay_ms = 5;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 3));

  const auto t = clock_type::now();
  s.stop();
  EXPECT_LT(ms_since(t), 1000);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  // Taken by value on purpose: events() returns a temporary vector, and a reference to its front
  // element would dangle after this statement.
  const event end = recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front();
  EXPECT_EQ(end.len, static_cast<unsigned>(SCANNER_ERR_DEVICE_STOPPED));
  EXPECT_EQ(end.text, text_of(17731));

  // Every image queued before the stop was processed.
  const auto raw = recorder::instance().count(SCANNER_EVENT_RAW_IMAGE_RECEIVED);
  EXPECT_EQ(drain(s).size(), raw);

  // After a stop the next start does not report the old scan: it scans.
  recorder::instance().reset();
  script.until_cancel = false;
  script.images = 2;
  s.set_script(script);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_EQ(drain(s).size(), 2u);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
}

TEST_F(ScanThreads, SlowProcessingEndsTheScanOnlyAfterTheLastPage) {
  // The reader makes its five images without a pause while each page takes 200 ms to process, so
  // reading is over long before the last page. An end event tied to the reader alone would come
  // too early.
  pipeline().delay_ms = 200;
  test_scanner s;
  s.set_async(true);
  scan_script script;
  script.images = 5;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  const auto events = recorder::instance().events();
  EXPECT_EQ(events.back().code, SCANNER_EVENT_SCAN_FINISHED);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 5u);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
}

TEST_F(ScanThreads, AProcessingErrorEndsTheScanAndTheObjectStaysUsable) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "not a standard exception" : "standard exception");
    recorder::instance().reset();
    // The count of decodes spans scanners, so the second pass has to start again at zero for
    // throw_on to mean its own second page.
    pipeline().decodes = 0;
    // The first page passes and the second decode throws, with two more images scripted behind it.
    pipeline().throw_on = 2;
    pipeline().throw_other = other;
    test_scanner s;
    s.set_async(true);
    scan_script script;
    script.images = 4;
    s.set_script(script);
    s.start(IO_CTRL_CODE_START, nullptr, nullptr);
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
    const event end = recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front();
    EXPECT_EQ(end.len, static_cast<unsigned>(SCANNER_ERR_INSUFFICIENT_MEMORY));
    // The test never calls stop() itself. The one counted comes from the scanner reacting to the
    // failed processing.
    EXPECT_EQ(s.stops(), 1);
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);

    recorder::instance().reset();
    // Zero turns throwing off. The decode count runs on from the failed scan, but it can no longer
    // match.
    pipeline().throw_on = 0;
    script.images = 3;
    s.set_script(script);
    s.start(IO_CTRL_CODE_START, nullptr, nullptr);
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 3u);
    // A length of 0 shows that the error of the failed scan did not leak into the status of this
    // one.
    EXPECT_EQ(recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front().len, 0u);
  }
}

TEST_F(ScanThreads, NoPipelineGivesAnEndWithInsufficientMemory) {
  // The fixture's SetUp installs the fake factory again, so the next test is not affected.
  set_image_processor_factory(nullptr);
  test_scanner s;
  scan_script script;
  script.images = 2;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_EQ(recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front().len,
            static_cast<unsigned>(SCANNER_ERR_INSUFFICIENT_MEMORY));
}

TEST_F(ScanThreads, RepeatedStartsGiveTheSaneBatchEnding) {
  test_scanner s;
  scan_script script;
  script.images = 2;
  s.set_script(script);
  ASSERT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  // starts() goes up only when start() gets past its check of the previous scan. The number
  // therefore tells a start that scanned from one that merely answered.
  EXPECT_EQ(s.starts(), 1);

  // Pages still queued: the start answers at once without scanning.
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  EXPECT_EQ(s.starts(), 1);
  EXPECT_EQ(drain(s).size(), 2u);

  // Drained after a scan that ended well: no paper, still no scan.
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_DEVICE_NO_PAPER);
  EXPECT_EQ(s.starts(), 1);

  // The next one scans.
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  // The recorder is not reset in this test, so the limits count end events from its beginning: 2
  // here means the second scan.
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 2));
  EXPECT_EQ(s.starts(), 2);

  // A scan that ended with an error reports it on the start after the pages.
  // (It reads slowly enough for its start to see the images coming.)
  script.end_status = SCANNER_ERR_DEVICE_PAPER_JAMMED;
  script.delay_ms = 30;
  s.set_script(script);
  // Empties the queue of the second scan, which ended well. The next start therefore answers no
  // paper, and only the one after it runs the new script.
  drain(s);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_DEVICE_NO_PAPER);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 3));
  EXPECT_EQ(drain(s).size(), 2u);
  // The pages of the jammed scan are already read, so this start hands over the error that scan
  // left behind instead of scanning.
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_DEVICE_PAPER_JAMMED);
}

TEST_F(ScanThreads, AScanThatEndsBeforeItsStartLooksDeliversItsPagesBeforeItsEnd) {
  test_scanner s;
  scan_script script;
  script.images = 2;
  script.end_status = SCANNER_ERR_DEVICE_PAPER_JAMMED;
  // Makes start() hold back until both threads wait again, so the whole scan is over before
  // start() looks at it. The jam must still not hide the two pages.
  script.ends_before_start_looks = true;
  s.set_script(script);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_OK);
  EXPECT_EQ(drain(s).size(), 2u);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_DEVICE_PAPER_JAMMED);
  // With no page the end is the start's own answer.
  script.images = 0;
  s.set_script(script);
  EXPECT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), SCANNER_ERR_DEVICE_PAPER_JAMMED);
  // Three starts but two scans: the middle one only reported the jam of the first.
  EXPECT_EQ(s.starts(), 2);
}

TEST_F(ScanThreads, BackToBackScansEachAnswerForThemselves) {
  test_scanner s;
  scan_script script;
  script.images = 0;
  // The status alternates, no paper for even i and paper jam for odd i, so an answer left over
  // from the scan before would be the wrong one. With no images the status comes back from start()
  // itself.
  for (int i = 0; i < 500; ++i) {
    script.end_status = i % 2 ? SCANNER_ERR_DEVICE_PAPER_JAMMED : SCANNER_ERR_DEVICE_NO_PAPER;
    s.set_script(script);
    ASSERT_EQ(s.start(IO_CTRL_CODE_START, nullptr, nullptr), script.end_status) << "scan " << i;
    // Events add up over the loop, hence i + 1. Waiting here also puts the end event of one scan
    // before the start of the next.
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, i + 1)) << "scan " << i;
  }
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 500u);
}

TEST_F(ScanThreads, UnplugMidScanEndsWithDeviceNotFound) {
  test_scanner s;
  s.set_async(true);
  scan_script script;
  script.images = 5;
  // Images 0 and 1 are read. At index 2 the loop marks the device offline and leaves, so two pages
  // are delivered although five were scripted.
  script.unplug_after = 2;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  const event end = recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front();
  EXPECT_EQ(end.len, static_cast<unsigned>(SCANNER_ERR_DEVICE_NOT_FOUND));
  EXPECT_EQ(end.text, text_of(43988));
  EXPECT_EQ(s.status(), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 2u);
}

TEST_F(ScanThreads, StatusOutsideTheTableEndsWithTheCancelTextAfterAStop) {
  test_scanner s;
  scan_script script;
  script.images = 1;
  script.end_status = SCANNER_ERR_IO;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  // The end text for this status is the one a stopped scan shows, although nobody stopped this
  // scan.
  EXPECT_EQ(recorder::instance().events(SCANNER_EVENT_SCAN_FINISHED).front().text, text_of(17731));
}

class CloseDuringScan : public engine_fixture {};

TEST_F(CloseDuringScan, ReturnsPromptlyWithTheEndEventBeforeTheClosedEvent) {
  // Created with new so that the object can be destroyed before the events are examined. Its
  // destructor calls close(true) a second time, and the checks below also show that this adds no
  // event after the closed event.
  auto* s = new test_scanner;
  scan_script script;
  script.until_cancel = true;
  script.delay_ms = 5;
  s->set_script(script);
  s->start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 3));

  const auto t = clock_type::now();
  EXPECT_EQ(s->close(true), SCANNER_ERR_OK);
  EXPECT_LT(ms_since(t), 1000);
  EXPECT_EQ(s->status(), SCANNER_ERR_NOT_OPEN);
  EXPECT_FALSE(s->is_online());
  delete s;

  const auto events = recorder::instance().events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2].code, SCANNER_EVENT_SCAN_FINISHED);
  EXPECT_EQ(events.back().code, SCANNER_EVENT_DEVICE_CLOSED);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
}

TEST_F(CloseDuringScan, ReturnsPromptlyDuringTheMemoryWaitInsideTheIoLock) {
  auto* s = new test_scanner;
  // The limit is in megabytes. A page here has 1000 x 600 = 600000 pixel bytes, so two unread
  // pages already exceed it.
  s->set_memory_limit(1);
  scan_script script;
  script.until_cancel = true;
  script.width = 1000;
  script.height = 600;
  // The reading thread now keeps the io lock while it saves an image, including the time it waits
  // for memory. The test scanner's stop() needs that same lock, so the closing thread depends on
  // the wait being cut short.
  script.hold_io_lock = true;
  s->set_script(script);
  s->start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 2));
  // With nothing read, an image at most two pages later waits for memory.
  EXPECT_FALSE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 5, milliseconds(300)));

  const auto t = clock_type::now();
  s->close(true);
  delete s;
  // Covers both close() and the destructor, so threads that are slow to end would show up here as
  // well.
  EXPECT_LT(ms_since(t), 1000);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
  EXPECT_EQ(recorder::instance().events().back().code, SCANNER_EVENT_DEVICE_CLOSED);
}

TEST_F(CloseDuringScan, FromInsideTheEndEventNeitherDeadlocksNorAborts) {
  for (bool from_usb_thread : {true, false}) {
    SCOPED_TRACE(from_usb_thread ? "no image: the USB thread ends the scan"
                                 : "the image thread ends the scan");
    recorder::instance().reset();
    auto* s = new test_scanner;
    // Asynchronous transfer: start returns without watching the threads, so
    // the front end is out of the object before its callback deletes it.
    s->set_async(true);
    scan_script script;
    // With no image there is nothing to process and the reading thread sends the end event. With
    // one image the thread that processes it does, so the callback runs on a different thread in
    // each pass.
    script.images = from_usb_thread ? 0 : 1;
    s->set_script(script);
    std::promise<void> started;
    std::shared_future<void> start_returned = started.get_future().share();
    std::promise<void> closed;
    // The future is captured by value, which gives the callback its own share. The promise is
    // captured by reference and must outlive the callback, which the wait on it below takes care
    // of.
    recorder::instance().on_finished([&, start_returned](kx_scanner* handle) {
      // Holds the deletion back until start() has returned, since start() still uses the object.
      // The limit keeps a start that hangs from blocking the callback without end.
      start_returned.wait_for(std::chrono::seconds(10));
      handle->close(true);
      // Destroys the scanner on one of its own threads, inside a callback it made. Nothing may use
      // the handle after this line.
      delete handle;
      closed.set_value();
    });
    // The 50 ms keep the page in processing while the reader finishes, so the end of the scan
    // falls to the image thread.
    pipeline().delay_ms = from_usb_thread ? 0 : 50;
    s->start(IO_CTRL_CODE_START, nullptr, nullptr);
    started.set_value();
    // A deadlock in close() turns into a failed check after ten seconds instead of a test that
    // never ends.
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(recorder::instance().events().back().code, SCANNER_EVENT_DEVICE_CLOSED);
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
  }
}

}  // namespace
}  // namespace engine_test
