// The clipboard's picture read through Qt on the main thread, while a worker
// waits for it, under a private Xvfb with pictures put there by xclip.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "shell/clipboard_images.hpp"
#include "recognition/staging.hpp"
#include "test_support/command_harness.hpp"

extern char** environ;

namespace corvessa {
namespace {

using testing::TempDir;

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class Clipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!onPath("Xvfb") || !onPath("xclip")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr};
    if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
    ::close(fds[1]);
    char buf[16] = {0};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    if (n <= 0) return;
    std::string display = ":" + std::string(buf, static_cast<std::size_t>(n));
    while (!display.empty() && display.back() == '\n') display.pop_back();
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "clipboard_tests";
    static char* args[] = {name, nullptr};
    app = new QGuiApplication(argc, args);
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { ++changes; });
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
    if (xvfb > 0) {
      ::kill(xvfb, SIGTERM);
      ::waitpid(xvfb, nullptr, 0);
    }
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "Xvfb and xclip are needed (scripts/setup.sh installs them)";
  }

  // xclip serves the selection from the background until another owner
  // takes it. Qt hears of the new owner through an X event and keeps the old
  // owner's list of formats until it has handled it, so a read right after
  // xclip returns can still ask for the previous picture's format; wait for
  // the change first.
  void put(const std::string& type, const std::string& file) {
    const int before = changes;
    std::string cmd = "xclip -selection clipboard" + (type.empty() ? "" : " -t " + type) + " -i '" + file + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (changes == before && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_NE(changes, before) << "Qt never saw xclip take the clipboard";
  }

  // A worker asks, as the command's task does; the main thread answers.
  template <class T>
  T fromWorker(const std::function<T()>& ask) {
    std::optional<T> got;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      got.emplace(ask());
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return std::move(*got);
  }

  static QImage rgbaPicture() {
    QImage img(7, 5, QImage::Format_RGBA8888);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) img.setPixelColor(x, y, QColor(x * 30, y * 50, 200, 40 + x * 20 + y));
    }
    return img;
  }

  static QGuiApplication* app;
  static pid_t xvfb;
  static int changes;  // clipboard changes Qt has reported
  TempDir dir;
};

QGuiApplication* Clipboard::app = nullptr;
pid_t Clipboard::xvfb = -1;
int Clipboard::changes = 0;

TEST_F(Clipboard, AnRgbaPngRoundTripsIntoTheStagingFolder) {
  QImage original = rgbaPicture();
  std::string file = (dir.path() / "in.png").string();
  ASSERT_TRUE(original.save(QString::fromStdString(file), "PNG"));
  put("image/png", file);
  QtClipboardImages source;
  auto saved = fromWorker<Result<std::string>>([&] { return recognition::pasteClipboardImage(dir.path(), &source); });
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(fs::path(*saved).filename(), "clipboard.png");
  QImage back(QString::fromStdString(*saved));
  ASSERT_FALSE(back.isNull());
  back = back.convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(back.size(), original.size());
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(0, std::memcmp(back.constScanLine(y), original.constScanLine(y), 7 * 4)) << "row " << y;
  }
}

TEST_F(Clipboard, AnotherPictureFormatIsReadToo) {
  QImage original = rgbaPicture().convertToFormat(QImage::Format_RGB888);
  std::string file = (dir.path() / "in.bmp").string();
  ASSERT_TRUE(original.save(QString::fromStdString(file), "BMP"));
  put("image/bmp", file);
  QtClipboardImages source;
  auto png = fromWorker<Result<Bytes>>([&] { return source.imageAsPng(); });
  ASSERT_TRUE(png.ok()) << png.error();
  QImage back = QImage::fromData(QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size())), "PNG");
  ASSERT_EQ(back.size(), original.size());
  EXPECT_EQ(back.pixelColor(3, 2), original.pixelColor(3, 2));
}

// The checksum PNG chunks carry (CRC-32 of ISO 3309).
quint32 pngCrc(const QByteArray& bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (char byte : bytes) {
    c ^= static_cast<quint8>(byte);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// A small file that claims a huge picture is refused from its header, with
// the reason, before anything is decoded.
TEST_F(Clipboard, APictureTooLargeIsRefusedFromItsHeader) {
  QImage small(4, 4, QImage::Format_RGBA8888);
  small.fill(Qt::red);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(small.save(&out, "PNG"));
  // IHDR claims 20,000 x 20,000; its checksum is made to match.
  for (int i = 0; i < 2; ++i) qToBigEndian<quint32>(20000, png.data() + 16 + 4 * i);
  qToBigEndian<quint32>(pngCrc(png.mid(12, 17)), png.data() + 29);
  std::string file = (dir.path() / "huge.png").string();
  std::ofstream(file, std::ios::binary).write(png.constData(), png.size());
  put("image/png", file);
  QtClipboardImages source;
  auto got = fromWorker<Result<Bytes>>([&] { return source.imageAsPng(); });
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "image_unreadable: the clipboard picture of 20000 × 20000 pixels is larger than allowed");
}

TEST_F(Clipboard, TextAloneIsEmpty) {
  std::string file = (dir.path() / "text.txt").string();
  std::ofstream(file) << "rnbakabnr/9/1c5c1";
  put("", file);
  QtClipboardImages source;
  auto png = fromWorker<Result<Bytes>>([&] { return source.imageAsPng(); });
  ASSERT_FALSE(png.ok());
  EXPECT_EQ(png.error(), "clipboard_empty");
}

TEST_F(Clipboard, AMainThreadThatNeverAnswersTimesOut) {
  QtClipboardImages source(std::chrono::milliseconds(50));
  // Nobody runs the main thread's events here.
  auto png = source.imageAsPng();
  ASSERT_FALSE(png.ok());
  EXPECT_EQ(png.error(), "the clipboard read did not answer in time");
  QCoreApplication::processEvents();  // the late step runs into a reply nobody waits for
}

}  // namespace
}  // namespace corvessa
