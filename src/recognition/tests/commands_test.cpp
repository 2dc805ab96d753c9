// The recognition commands through the command table: staging, reading and
// saving images, the model cache check and recognising a staged photo with
// the stand-in models.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "recognition/models.hpp"
#include "recognition/recognition.hpp"
#include "recognition/staging.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

using testing::CommandHarness;
using testing::TempDir;

const std::string kStandins = CORVESSA_STANDINS_DIR;
const std::string kPngMagic = "\x89PNG\r\n\x1a\n rest of a picture";
const std::string kJpegMagic = "\xFF\xD8\xFF\xE0 rest of a photo";

void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecognitionCommands : public ::testing::Test {
 protected:
  CommandHarness harness{registerRecognitionCommands};
  TempDir picked;

  std::string errorOf(const Reply& r) { return r.failed() ? r.error : "(succeeded)"; }
};

TEST_F(RecognitionCommands, StagingKeepsKnownExtensionsAndCopiesBytesUnchanged) {
  struct Case {
    std::string name, content, staged;
  } cases[] = {
      {"Photo.JPG", kJpegMagic, "source.jpg"},
      {"a.jpeg", kJpegMagic, "source.jpeg"},
      {"shot.webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "source.webp"},
      {"scan.gif", kPngMagic, "source.png"},
      {"scan.bmp", "BM and the rest", "source.png"},
      {"no-extension", kPngMagic, "source.png"},
  };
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
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST_F(RecognitionCommands, StagingRefusesWhatIsNotAPlainImageFile) {
  writeText(picked.path() / "real.png", kPngMagic);
  fs::create_symlink(picked.path() / "real.png", picked.path() / "link.png");
  fs::create_directories(picked.path() / "folder.png");
  writeText(picked.path() / "notes.png", "just some text");
  for (const char* name : {"link.png", "folder.png", "missing.png", "notes.png"}) {
    Reply r = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / name).string()}});
    EXPECT_EQ(errorOf(r), "image_unreadable") << name;
  }
}

TEST_F(RecognitionCommands, StagingTheStagedFileCopiesNothing) {
  writeText(picked.path() / "p.png", kPngMagic);
  Reply first = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  ASSERT_FALSE(first.failed()) << first.error;
  Reply again = harness.call("recognition_stage_image", {{"sourcePath", first.value}});
  ASSERT_FALSE(again.failed()) << again.error;
  EXPECT_EQ(again.value, first.value);
  EXPECT_EQ(readText(first.value.get<std::string>()), kPngMagic);
}

TEST_F(RecognitionCommands, ReadingAnswersBytesOnlyFromTheStagingFolder) {
  writeText(picked.path() / "p.png", kPngMagic);
  Reply staged = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  Reply read = harness.call("recognition_read_image", {{"path", staged.value}});
  ASSERT_EQ(read.kind, Reply::Kind::Binary) << read.error;
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), kPngMagic);

  fs::path folder = fs::path(staged.value.get<std::string>()).parent_path();
  fs::create_symlink(picked.path() / "p.png", folder / "sneaky.png");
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
  Reply saved = harness.call("recognition_save_cropped_image", {{"bytes", {104, 105, 0, 255}}});
  ASSERT_FALSE(saved.failed()) << saved.error;
  fs::path path = saved.value.get<std::string>();
  EXPECT_EQ(path.filename(), "cropped.jpg");
  EXPECT_EQ(readText(path), std::string("hi\0\xFF", 4));
  Reply wide = harness.call("recognition_save_cropped_image", {{"bytes", {1, 256}}});
  EXPECT_EQ(errorOf(wide),
            "invalid args `bytes` for command `recognition_save_cropped_image`: invalid value: integer `256`, "
            "expected u8");
  std::vector<std::uint8_t> huge(recognition::kMaxCroppedBytes + 1, 7);
  auto tooBig = recognition::saveCroppedImage(harness.context.app.tempDir(), huge);
  ASSERT_FALSE(tooBig.ok());
  EXPECT_EQ(tooBig.error().rfind("image_unreadable: ", 0), 0u);
  EXPECT_EQ(readText(path), std::string("hi\0\xFF", 4));  // the last good one stays
}

TEST_F(RecognitionCommands, ReleasingDeletesTheStagedPicturesAndTheNextOneStillStages) {
  writeText(picked.path() / "p.png", kPngMagic);
  fs::path staged = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}})
                        .value.get<std::string>();
  fs::path cropped = harness.call("recognition_save_cropped_image", {{"bytes", {1, 2, 3}}}).value.get<std::string>();
  ASSERT_TRUE(fs::exists(staged));
  ASSERT_TRUE(fs::exists(cropped));

  EXPECT_FALSE(harness.call("recognition_release_images", Json::object()).failed());
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_FALSE(fs::exists(cropped));
  EXPECT_FALSE(fs::exists(staged.parent_path()));
  // Nothing left to release is no failure.
  EXPECT_FALSE(harness.call("recognition_release_images", Json::object()).failed());

  Reply again = harness.call("recognition_stage_image", {{"sourcePath", (picked.path() / "p.png").string()}});
  ASSERT_FALSE(again.failed()) << again.error;
  EXPECT_EQ(readText(again.value.get<std::string>()), kPngMagic);
  // The old path reads as gone, not as some other file.
  EXPECT_EQ(errorOf(harness.call("recognition_read_image", {{"path", staged.string()}})).rfind("image_unreadable: ", 0),
            0u);
}

TEST_F(RecognitionCommands, ModelsCountAsCachedOnlyAtTheirExactSizes) {
  auto cached = [&] { return harness.call("recognition_models_cached", {{"poseSize", 5}, {"layoutSize", 7}}); };
  EXPECT_EQ(cached().value, false);
  fs::path folder = harness.dataDir() / "xiangqi-recognition";
  writeText(folder / recognition::kPoseFileName, "12345");
  EXPECT_EQ(cached().value, false);
  writeText(folder / recognition::kLayoutFileName, "other content");  // 13 bytes
  EXPECT_EQ(cached().value, false);
  writeText(folder / recognition::kLayoutFileName, "1234567");
  EXPECT_EQ(cached().value, true);
  EXPECT_EQ(
      errorOf(harness.call("recognition_models_cached", {{"poseSize", -1}, {"layoutSize", 7}})),
      "invalid args `poseSize` for command `recognition_models_cached`: invalid value: integer `-1`, expected u64");
}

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
  EXPECT_EQ(r.valueText.rfind("{\"layout\":[[", 0), 0u);
  EXPECT_LT(r.valueText.find("\"scores\""), r.valueText.find("\"corners\""));
  EXPECT_LT(r.valueText.find("\"processingTimeMs\""), r.valueText.find("\"cellLuma\""));
}

TEST_F(RecognizeCommand, ModelsAndImagesOnlyFromTheirOwnFolders) {
  std::string image = stage("square-1024.png");
  const std::string outsideModel = kStandins + "/pose.onnx";
  const std::string outsideImage = kStandins + "/square-1024.png";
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

TEST_F(RecognizeCommand, NoBoardInThePicture) {
  std::string image = stage("no-markers.png");
  Reply r = harness.call("recognize_xiangqi_board", {{"posePath", pose}, {"layoutPath", layout}, {"imagePath", image}});
  EXPECT_EQ(errorOf(r), "no_board");
}

}  // namespace
}  // namespace corvessa
