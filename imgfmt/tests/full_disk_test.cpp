// Multi-page writers on a full disk (a file-size limit in a child process):
// every failed page and the close answer an error, nothing crashes, and no
// partial file is left under the target name.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace {

// A page that no coder shrinks much: noise.
Image NoisePage(uint32_t side, uint32_t seed) {
  Image image = MakeImage(side, side, KXBASE_IMGTYPE_RGB);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image.get(), &data);
  const KxImageInfo ii = InfoOf(image.get());
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < ii.height; ++y)
    for (uint32_t x = 0; x < ii.width * 3; ++x) data[size_t(y) * ii.widthStep + x] = uint8_t(random());
  return image;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

struct Outcome {
  bool exited = false;  // the child ran to its end
  int opened = -1;
  std::vector<int> pages;
  int closed = -1;
};

// Opens a generic writer on the file, adds the pages and closes it, all in a
// child whose files may not grow beyond `limit` bytes.
Outcome WriteUnderLimit(const std::string& file, rlim_t limit, int pageCount) {
  std::vector<Image> pages;
  for (int i = 0; i < pageCount; ++i) pages.push_back(NoisePage(160, uint32_t(i + 1)));
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    std::vector<int> codes;
    KxImgFmtWriter writer = nullptr;
    codes.push_back(KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer));
    if (codes[0] == 0) {
      for (const Image& page : pages) codes.push_back(KxImgFmt_SaveImageToWriter(writer, page.get(), nullptr));
      codes.push_back(KxImgFmt_CloseImageWriter(writer));
    }
    const ssize_t size = ssize_t(codes.size() * sizeof(int));
    _exit(write(fds[1], codes.data(), size_t(size)) == size ? 0 : 1);
  }
  close(fds[1]);
  std::vector<int> codes(size_t(pageCount) + 2, -1);
  const ssize_t got = read(fds[0], codes.data(), codes.size() * sizeof(int));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome o;
  o.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == ssize_t(codes.size() * sizeof(int));
  if (o.exited) {
    o.opened = codes[0];
    o.pages.assign(codes.begin() + 1, codes.end() - 1);
    o.closed = codes.back();
  }
  return o;
}

TEST(FullDisk, every_multi_page_writer_reports_the_failure_and_leaves_no_file) {
  for (const char* extension : {".tif", ".pdf", ".ofd", ".gif"}) {
    SCOPED_TRACE(extension);
    const std::string folder = TempPath(std::string("full") + (extension + 1));
    mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/pages" + extension;
    // Room for the first few of eight pages at most.
    const Outcome o = WriteUnderLimit(file, 60 * 1024, 8);
    ASSERT_TRUE(o.exited) << "the writing process crashed";
    ASSERT_EQ(o.opened, 0);
    bool failed = false;
    for (size_t i = 0; i < o.pages.size(); ++i) {
      SCOPED_TRACE(i);
      // Once a page is lost, no later page may claim to be saved.
      if (failed) {
        EXPECT_NE(o.pages[i], 0);
      }
      failed = failed || o.pages[i] != 0;
    }
    EXPECT_NE(o.closed, 0);
    struct stat st {};
    EXPECT_NE(stat(file.c_str(), &st), 0) << "a partial file is left under the target name";
    EXPECT_TRUE(FolderEntries(folder).empty());
  }
}

TEST(FullDisk, the_same_writers_finish_their_files_with_room_to_spare) {
  for (const char* extension : {".tif", ".pdf", ".ofd", ".gif"}) {
    SCOPED_TRACE(extension);
    const std::string folder = TempPath(std::string("room") + (extension + 1));
    mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/pages" + extension;
    const Outcome o = WriteUnderLimit(file, RLIM_INFINITY, 3);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.opened, 0);
    EXPECT_EQ(o.pages, std::vector<int>({0, 0, 0}));
    EXPECT_EQ(o.closed, 0);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>({std::string("pages") + extension}));
    KxImgFmtReader reader = nullptr;
    ASSERT_EQ(KxImgFmt_OpenImageReader(file.c_str(), 0, &reader), 0);
    uint32_t count = 0;
    EXPECT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
    EXPECT_EQ(count, 3u);
    KxImgFmt_CloseImageReader(reader);
  }
}

}  // namespace
