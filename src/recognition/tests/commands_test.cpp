// The recognition commands through the command table: staging, reading and
// saving images, the model cache check and recognising a staged photo with
// the stand-in models.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>

#include "recognition/models.hpp"
#include "recognition/recognition.hpp"
#include "recognition/staging.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

using testing::CommandHarness;
using testing::TempDir;

// Holds pose.onnx, layout.onnx and the photos that the RecognizeCommand tests copy or stage.
const std::string kStandins = CORVESSA_STANDINS_DIR;
// The eight bytes that open every PNG. They are kept apart so that the header tests can put a
// wrong chunk behind a right signature.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
// Signature and IHDR of a 16 x 16 RGB picture; the rest is not read here.
const std::string kPngMagic =
    kPngSignature + std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 21) + "crc rest of a picture";
// A start marker followed by an APP0 marker; the header tests also try the start marker without a
// proper successor.
const std::string kJpegMagic =
    "\xFF\xD8\xFF\xE0\x01\x10"
    "JFIF rest of a photo";
// The explicit length of 20 keeps the zero bytes, at which a plain literal would end.
const std::string kWebpMagic = std::string("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + "rest of a picture";

// File and info header of a 2 x 2 24-bit bitmap, then its pixels.
std::string bmpFile(std::uint32_t infoSize = 40, std::uint16_t planes = 1, std::uint16_t bpp = 24) {
  // Appends the lowest `n` bytes of `v`, least significant first, as BMP stores its numbers: 54 in
  // four bytes becomes 36 00 00 00 in hex.
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string b = "BM";
  // The whole file is 70 bytes: 14 of file header, 40 of info header and 16 of pixels. A row of
  // two 24-bit pixels takes 6 bytes, padded to 8, and there are two rows.
  le(b, 14 + 40 + 16, 4);
  le(b, 0, 4);
  le(b, 14 + 40, 4);
  // Only this field follows `infoSize`; the header written stays 40 bytes long, so a case with
  // another value differs from the good file in nothing else.
  le(b, infoSize, 4);
  le(b, 2, 4);
  le(b, 2, 4);
  le(b, planes, 2);
  le(b, bpp, 2);
  le(b, 0, 4);  // no compression
  // Twenty bytes of the info header are written by now: four 4-byte fields and two 2-byte ones.
  // Zeros fill it up to 40.
  b += std::string(40 - 20, '\0');
  b += std::string(16, '\x7f');
  return b;
}

// Binary mode, so that bytes such as the line ends in the PNG signature are stored unchanged. An
// existing file is replaced, which several tests use to change one file between calls.
void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so a comparison with expected content
// fails without a separate check.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own harness with the recognition commands registered, and a separate folder
// `picked` that plays the user's pictures outside the staging folder.
class RecognitionCommands : public ::testing::Test {
 protected:
  CommandHarness harness{registerRecognitionCommands};
  TempDir picked;

  // Turns an unexpected success into visible text, so that a comparison with an error message
  // fails with a readable reason.
  std::string errorOf(const Reply& r) { return r.failed() ? r.error : "(succeeded)"; }
};

TEST_F(RecognitionCommands, StagingKeepsKnownExtensionsAndCopiesBytesUnchanged) {
  struct Case {
    std::string name, content, staged;
  } cases[] = {
      {"Photo.JPG", kJpegMagic, "source.jpg"},  {"a.jpeg", kJpegMagic, "source.jpeg"},
      {"shot.webp", kWebpMagic, "source.webp"}, {"scan.gif", kPngMagic, "source.png"},
      {"scan.bmp", bmpFile(), "source.png"},    {"no-extension", kPngMagic, "source.png"},
  };
  // Three of the cases end up as source.png, each replacing the one before, so the content must be
  // compared right after its own call.
  for (const auto& c : cases) {
    writeText(picked.path() / c.name, c.content);
    Reply r = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / c.name).string()}});
    ASSERT_FALSE(r.failed()) << c.name << ": " << r.error;
    fs::path staged = r.value.get<std::string>();
    EXPECT_EQ(staged.filename(), c.staged) << c.name;
    EXPECT_EQ(readText(staged), c.content) << c.name;
    // The folder is the user's alone.
    struct stat st;
    ASSERT_EQ(::stat(staged.parent_path().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the rights of user, group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST_F(RecognitionCommands, StagingRefusesWhatIsNotAPlainImageFile) {
  writeText(picked.path() / "real.png", kPngMagic);
  // The link leads to a good PNG, so nothing but the link itself can be the reason for the
  // refusal.
  fs::create_symlink(picked.path() / "real.png", picked.path() / "link.png");
  fs::create_directories(picked.path() / "folder.png");
  writeText(picked.path() / "notes.png", "just some text");
  // The four fail at different steps: the link and the missing file when opened, the folder at the
  // regular-file test and the text at the header check. The answer is the same bare code for each.
  for (const char* name : {"link.png", "folder.png", "missing.png", "notes.png"}) {
    Reply r = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / name).string()}});
    EXPECT_EQ(errorOf(r), "image_unreadable") << name;
  }
}

// The whole header of each format, not its first two bytes, decides what the
// page may read through staging.
TEST_F(RecognitionCommands, StagingChecksTheWholeHeader) {
  // Most refused contents stay close to an accepted one, so that a check that looks at too little
  // lets them through. The PNG with bit depth 4, for example, has a whole header, but colour type
  // 2 allows only 8 and 16.
  struct Case {
    const char* what;
    std::string content;
    bool staged;
  } cases[] = {
      {"PNG", kPngMagic, true},
      {"PNG signature alone", kPngSignature + " and then anything at all, long enough", false},
      {"PNG with another first chunk",
       kPngSignature + std::string("\0\0\0\x0dtEXt\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0xx", 23), false},
      {"PNG with a bit depth its colour type lacks",
       kPngSignature + std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x04\x02\0\0\0crc", 24), false},
      {"PNG of no width", kPngSignature + std::string("\0\0\0\x0dIHDR\0\0\0\0\0\0\0\x10\x08\x02\0\0\0crc", 24), false},
      {"JPEG", kJpegMagic, true},
      {"JPEG start without a marker", "\xFF\xD8\xFF\xD9 the end", false},
      {"JPEG start alone", "\xFF\xD8 anything", false},
      {"WebP", kWebpMagic, true},
      {"RIFF of another kind", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20) + "sound", false},
      {"WebP without its chunk", std::string("RIFF\x24\0\0\0WEBPdata\x18\0\0\0", 20) + "rest", false},
      {"BMP", bmpFile(), true},
      {"BM and text", "BM and the rest of a text file that is long enough to hold a header", false},
      {"BMP of an unknown info header", bmpFile(33), false},
      {"BMP of two planes", bmpFile(40, 2), false},
      {"BMP of 7-bit pixels", bmpFile(40, 1, 7), false},
      {"GIF", "GIF89a\x10\0\x10\0\x80\0\0 and more", false},
  };
  for (const auto& c : cases) {
    // Every content goes to the same name without an extension, so the outcome can depend on the
    // bytes alone.
    writeText(picked.path() / "pick", c.content);
    Reply r = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "pick").string()}});
    EXPECT_EQ(!r.failed(), c.staged) << c.what << ": " << r.error;
    if (!c.staged) {
      // Refusals must give the bare code, with no detail about what the file holds.
      EXPECT_EQ(r.error, "image_unreadable") << c.what;
    }
  }
}

// A pipe in the staging folder is refused at once: opening it for reading
// must not wait for a writer (the window would freeze).
TEST_F(RecognitionCommands, ReadingAPipeIsRefusedWithoutWaiting) {
  // Staging a good picture first is how the test learns where the staging folder is.
  writeText(picked.path() / "p.png", kPngMagic);
  Reply staged = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  ASSERT_FALSE(staged.failed()) << staged.error;
  fs::path pipe = fs::path(staged.value.get<std::string>()).parent_path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Runs on another thread so that this one can give up waiting; a direct call that blocked would
  // hang the whole test run.
  auto read = std::async(std::launch::async, [&] {
    return harness.call("recognition_read_image", {{"path", pipe.string()}});
  });
  if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Release the reader so that the test ends, then fail.
    int w = ::open(pipe.c_str(), O_WRONLY);
    // Opening the writing end frees a reader stuck in open, and closing it gives that reader an
    // end of file. Without this the future's destructor would wait for the task for ever.
    if (w >= 0) ::close(w);
    FAIL() << "reading the pipe waited for a writer";
  }
  // The text comes from the check after the open: a non-blocking open of a pipe for reading
  // succeeds at once, and fstat then shows that it is no regular file.
  EXPECT_EQ(errorOf(read.get()), "image_unreadable: not a regular file");
}

// Looks at how the commands are registered and runs none of them, so a plain table is enough.
TEST_F(RecognitionCommands, FileCommandsRunOffTheMainThread) {
  CommandTable table;
  registerRecognitionCommands(table);
  for (const char* name : {"recognition_read_image", "recognition_stage_image", "recognition_save_cropped_image"}) {
    // Must be an ASSERT, as the next line uses the pointer.
    ASSERT_NE(table.find(name), nullptr) << name;
    EXPECT_NE(table.find(name)->runs, Runs::Inline) << name;
  }
}

// Folders of runs that were killed go at the next start: only this user's,
// only of processes that are gone, never the running one's.
TEST(StagingFolders, StaleOnesOfGoneProcessesAreRemoved) {
  TempDir root;
  // A child that ends at once supplies a process id that was real and is now gone. _exit leaves
  // without running the exit handlers and buffer flushes inherited from the test program.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  // The child must also be waited for: until then it remains as a zombie, kill with signal 0 still
  // finds it, and its folder would be kept.
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string prefix = recognition::kStagingPrefix;
  // Each kept folder misses one condition for removal: its process is running, the id is absent or
  // the prefix is another.
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {prefix + std::to_string(gone) + "-abc123", true},
      {prefix + std::to_string(::getppid()) + "-abc123", false},  // a process that runs
      {prefix + "abc123", false},                                 // no id: not ours to judge
      {"other-" + std::to_string(gone) + "-abc123", false},
  };
  for (auto& c : cases) {
    fs::create_directory(root.path() / c.name);
    // Set to 0700 by hand, because a folder with rights for group or others isn't taken for one of
    // ours and would be left alone.
    fs::permissions(root.path() / c.name, fs::perms::owner_all);
    // Something inside each folder, so that removal has to take the content along.
    writeText(root.path() / c.name / "source.png", kPngMagic);
  }
  // A folder with this process's own id under the same root, which the clean-up must pass over.
  auto live = recognition::recognitionTempDir(root.path());
  ASSERT_TRUE(live.ok()) << live.error();
  recognition::removeStaleStagingFolders(root.path());
  for (auto& c : cases) EXPECT_EQ(fs::exists(root.path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(*live));
  // The remembered folder belongs to the whole process and outlives this test, so it is deleted
  // and forgotten here.
  recognition::removeRecognitionTempDir();
}

TEST_F(RecognitionCommands, StagingTheStagedFileCopiesNothing) {
  writeText(picked.path() / "p.png", kPngMagic);
  Reply first = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  ASSERT_FALSE(first.failed()) << first.error;
  // The answer of the first call becomes the source of the second, so source and target are the
  // same file.
  Reply again = harness.call("recognition_stage_image", {{"sourcePath", first.value}});
  ASSERT_FALSE(again.failed()) << again.error;
  EXPECT_EQ(again.value, first.value);
  EXPECT_EQ(readText(first.value.get<std::string>()), kPngMagic);
}

TEST_F(RecognitionCommands, ReadingAnswersBytesOnlyFromTheStagingFolder) {
  writeText(picked.path() / "p.png", kPngMagic);
  Reply staged = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  Reply read = harness.call("recognition_read_image", {{"path", staged.value}});
  // The bytes come back as a binary reply, not as a JSON value, hence the check of the kind first.
  ASSERT_EQ(read.kind, Reply::Kind::Binary) << read.error;
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), kPngMagic);

  fs::path folder = fs::path(staged.value.get<std::string>()).parent_path();
  // A link with an innocent place inside the folder; once resolved, its parent is the folder of
  // picked files.
  fs::create_symlink(picked.path() / "p.png", folder / "sneaky.png");
  // The missing file fails while its path is resolved and so carries the system's text. The other
  // three exist but resolve to the picked file. The path with ".." works only because both folders
  // lie side by side; otherwise it would be reported as missing.
  struct Case {
    std::string path, error;
  } cases[] = {
      {(folder / "missing.png").string(), "image_unreadable: No such file or directory (os error 2)"},
      {(picked.path() / "p.png").string(), "image_unreadable: the file is not a staged image"},
      {(folder / "sneaky.png").string(), "image_unreadable: the file is not a staged image"},
      {(folder / ".." / fs::path(picked.path()).filename() / "p.png").string(),
       "image_unreadable: the file is not a staged image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(harness.call("recognition_read_image", {{"path", c.path}})), c.error) << c.path;
  }
}

TEST_F(RecognitionCommands, SavingTheCroppedImage) {
  Reply empty = harness.call("recognition_save_cropped_image", {{"bytes", Json::array()}});
  EXPECT_EQ(errorOf(empty), "image_unreadable");
  // The zero byte and the 255 show that the content is handled as bytes: text handling could stop
  // at the one or alter the other.
  Reply saved = harness.call("recognition_save_cropped_image", {{"bytes", {104, 105, 0, 255}}});
  ASSERT_FALSE(saved.failed()) << saved.error;
  fs::path path = saved.value.get<std::string>();
  EXPECT_EQ(path.filename(), "cropped.jpg");
  EXPECT_EQ(readText(path), std::string("hi\0\xFF", 4));
  // 256 is the first number too large for a byte. It is refused as an argument, so nothing is
  // written.
  Reply wide = harness.call("recognition_save_cropped_image", {{"bytes", {1, 256}}});
  EXPECT_EQ(errorOf(wide),
            "invalid args `bytes` for command `recognition_save_cropped_image`: invalid value: integer `256`, "
            "expected u8");
  // One byte over the limit. The function is called directly, which spares a JSON array of more
  // than 33 million numbers.
  std::vector<std::uint8_t> huge(recognition::kMaxCroppedBytes + 1, 7);
  auto tooBig = recognition::saveCroppedImage(harness.context.app.tempDir(), huge);
  ASSERT_FALSE(tooBig.ok());
  // The colon and space tell this error from the bare code that an empty image gets.
  EXPECT_EQ(tooBig.error().rfind("image_unreadable: ", 0), 0u);
  EXPECT_EQ(readText(path), std::string("hi\0\xFF", 4));  // the last good one stays
}

TEST_F(RecognitionCommands, ReleasingDeletesTheStagedPicturesAndTheNextOneStillStages) {
  writeText(picked.path() / "p.png", kPngMagic);
  fs::path staged = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}})
                        .value.get<std::string>();
  // A second file in the same folder, so that releasing has more than the staged copy to delete.
  fs::path cropped = harness.call("recognition_save_cropped_image", {{"bytes", {1, 2, 3}}}).value.get<std::string>();
  ASSERT_TRUE(fs::exists(staged));
  ASSERT_TRUE(fs::exists(cropped));

  EXPECT_FALSE(harness.call("recognition_release_images", Json::object()).failed());
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_FALSE(fs::exists(cropped));
  EXPECT_FALSE(fs::exists(staged.parent_path()));
  // Nothing left to release is no failure.
  EXPECT_FALSE(harness.call("recognition_release_images", Json::object()).failed());

  // Releasing also forgot the folder, so this call has to make a new one under a new random name.
  Reply again = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  ASSERT_FALSE(again.failed()) << again.error;
  EXPECT_EQ(readText(again.value.get<std::string>()), kPngMagic);
  // The old path reads as gone, not as some other file.
  EXPECT_EQ(errorOf(harness.call("recognition_read_image", {{"path", staged.string()}})).rfind("image_unreadable: ", 0),
            0u);
}

TEST_F(RecognitionCommands, ModelsCountAsCachedOnlyAtTheirExactSizes) {
  // The sizes asked for, 5 and 7, are the lengths of "12345" and "1234567" below. Sizes are what
  // the test varies; the files needn't be models.
  auto cached = [&] { return harness.call("recognition_models_cached", {{"poseSize", 5}, {"layoutSize", 7}}); };
  EXPECT_EQ(cached().value, false);
  fs::path folder = harness.dataDir() / "xiangqi-recognition";
  writeText(folder / recognition::kPoseFileName, "12345");
  // The pose file alone has the right size; both must be there.
  EXPECT_EQ(cached().value, false);
  writeText(folder / recognition::kLayoutFileName, "other content");  // 13 bytes
  EXPECT_EQ(cached().value, false);
  writeText(folder / recognition::kLayoutFileName, "1234567");
  EXPECT_EQ(cached().value, true);
  EXPECT_EQ(
      errorOf(harness.call("recognition_models_cached", {{"poseSize", -1}, {"layoutSize", 7}})),
      "invalid args `poseSize` for command `recognition_models_cached`: invalid value: integer `-1`, expected u64");
}

// Adds the two models to the data folder, because recognition accepts model files from nowhere
// else.
class RecognizeCommand : public RecognitionCommands {
 protected:
  void SetUp() override {
    fs::path folder = harness.dataDir() / "xiangqi-recognition";
    fs::create_directories(folder);
    fs::copy_file(kStandins + "/pose.onnx", folder / "pose.onnx");
    fs::copy_file(kStandins + "/layout.onnx", folder / "layout.onnx");
    pose = (folder / "pose.onnx").string();
    layout = (folder / "layout.onnx").string();
  }
  std::string stage(const std::string& photo) {
    Reply r = harness.call("recognition_stage_image", {{"sourcePath", kStandins + "/" + photo}});
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function returning a
    // string can't do.
    EXPECT_FALSE(r.failed()) << r.error;
    return r.value.get<std::string>();
  }
  std::string pose, layout;
};

TEST_F(RecognizeCommand, RecognisesAStagedPhotoAndAnswersTheRecordInOrder) {
  std::string image = stage("square-1024.png");
  Reply r = harness.call("recognize_xiangqi_board", {{"posePath", pose}, {"layoutPath", layout}, {"imagePath", image}});
  ASSERT_FALSE(r.failed()) << r.error;
  EXPECT_EQ(r.value["layout"][0], Json::parse(R"(["r","n","b","a","k","a","b","n","r"])"));
  // The order of the keys is checked in the reply's text, since looking values up by key wouldn't
  // show it.
  EXPECT_EQ(r.valueText.rfind("{\"layout\":[[", 0), 0u);
  EXPECT_LT(r.valueText.find("\"scores\""), r.valueText.find("\"corners\""));
  EXPECT_LT(r.valueText.find("\"processingTimeMs\""), r.valueText.find("\"cellLuma\""));
}

TEST_F(RecognizeCommand, ModelsAndImagesOnlyFromTheirOwnFolders) {
  std::string image = stage("square-1024.png");
  // The same file that SetUp copied into the model folder, so it is refused for its place and not
  // for its content.
  const std::string outsideModel = kStandins + "/pose.onnx";
  const std::string outsideImage = kStandins + "/square-1024.png";
  // Each case swaps one argument and keeps the other two valid, so the error can come from that
  // argument alone.
  struct Case {
    std::string pose, layout, image, error;
  } cases[] = {
      {outsideModel, layout, image, "model file not in the model folder: " + outsideModel},
      {pose, "/etc/passwd", image, "model file not in the model folder: /etc/passwd"},
      {pose, layout, outsideImage, "image_unreadable: the file is not a staged image"},
      {pose, layout, fs::path(image).replace_filename("nothing.png").string(),
       "image_unreadable: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    Reply r = harness.call("recognize_xiangqi_board",
                           {{"posePath", c.pose}, {"layoutPath", c.layout}, {"imagePath", c.image}});
    EXPECT_EQ(errorOf(r), c.error);
  }
}

// The page shows a model's load error to the user: it names the file, not
// the user's folders.
TEST_F(RecognizeCommand, AModelThatDoesNotLoadIsNamedWithoutItsFolder) {
  std::string image = stage("square-1024.png");
  // Placed in the model folder, so that it passes the check of the folder and fails only when it
  // is loaded.
  fs::path broken = fs::path(pose).replace_filename("broken.onnx");
  writeText(broken, "not a model at all");
  Reply r = harness.call("recognize_xiangqi_board",
                         {{"posePath", broken.string()}, {"layoutPath", layout}, {"imagePath", image}});
  ASSERT_TRUE(r.failed());
  // Neither the data folder nor the home folder may appear in the text, while the bare file name
  // must.
  EXPECT_EQ(r.error.find(harness.dataDir().string()), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find(harness.home().string()), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("broken.onnx"), std::string::npos) << r.error;
}

TEST_F(RecognizeCommand, NoBoardInThePicture) {
  std::string image = stage("no-markers.png");
  Reply r = harness.call("recognize_xiangqi_board", {{"posePath", pose}, {"layoutPath", layout}, {"imagePath", image}});
  // The picture itself is readable, so the answer is a code of its own and not image_unreadable.
  EXPECT_EQ(errorOf(r), "no_board");
}

}  // namespace
}  // namespace corvessa
