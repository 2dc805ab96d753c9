#include "recognition.hpp"

#include "core/context.hpp"
#include "models.hpp"
#include "pipeline.hpp"
#include "staging.hpp"

namespace corvessa {

using namespace recognition;

namespace {

template <class T>
Reply pathReply(const Result<T>& r) {
  if (!r.ok()) return Reply::failure(r.error());
  return Reply::ok(Json(r.value()));
}

}  // namespace

void removeStagedImages() { removeRecognitionTempDir(); }

void removeStaleStagedImages(const std::filesystem::path& tempRoot) { removeStaleStagingFolders(tempRoot); }

void registerRecognitionCommands(CommandTable& table) {
  // Reads the staged image on the worker; decoding and the models run on the
  // blocking pool.
  table.add("recognize_xiangqi_board", Runs::Task, [](Args& args, const Context& ctx) {
    auto posePath = args.text("posePath");
    auto layoutPath = args.text("layoutPath");
    auto imagePath = args.text("imagePath");
    if (args.failed()) return args.failure();
    auto dataDir = ctx.app.localDataDir();
    auto pose = insideModelFolder(dataDir, posePath);
    if (!pose.ok()) return Reply::failure(pose.error());
    auto layout = insideModelFolder(dataDir, layoutPath);
    if (!layout.ok()) return Reply::failure(layout.error());
    auto bytes = readStagedImage(ctx.app.tempDir(), imagePath);
    if (!bytes.ok()) return Reply::failure(bytes.error());
    return ctx.blocking([&] {
      auto r = recognizeBoard(*bytes, pose->string(), layout->string(), sharedSessionCache());
      if (!r.ok()) return Reply::failure(r.error());
      return Reply::ordered(boardRecognitionJson(*r));
    });
  });

  table.add("recognition_ensure_models", Runs::Blocking, [](Args& args, const Context& ctx) {
    ModelSources s;
    s.poseUrl = args.text("poseUrl");
    s.poseFallbackUrl = args.text("poseFallbackUrl");
    s.poseSize = args.u64("poseSize");
    s.layoutUrl = args.text("layoutUrl");
    s.layoutFallbackUrl = args.text("layoutFallbackUrl");
    s.layoutSize = args.u64("layoutSize");
    if (args.failed()) return args.failure();
    auto paths = ensureModels(ctx.app.localDataDir(), s, ctx.app.events, modelDownloadPolicyFromEnvironment());
    if (!paths.ok()) return Reply::failure(paths.error());
    return Reply::ok(Json{{"posePath", paths->posePath}, {"layoutPath", paths->layoutPath}});
  });

  table.add("recognition_models_cached", Runs::Inline, [](Args& args, const Context& ctx) {
    auto poseSize = args.u64("poseSize");
    auto layoutSize = args.u64("layoutSize");
    if (args.failed()) return args.failure();
    return Reply::from(modelsCached(ctx.app.localDataDir(), poseSize, layoutSize));
  });

  // The file commands read and write whole pictures of up to tens of
  // megabytes: off the main thread, so the window never waits on a disk.
  table.add("recognition_read_image", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto path = args.text("path");
    if (args.failed()) return args.failure();
    auto bytes = readStagedImage(ctx.app.tempDir(), path);
    if (!bytes.ok()) return Reply::failure(bytes.error());
    return Reply::binary(std::move(*bytes));
  });

  table.add("recognition_stage_image", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto sourcePath = args.text("sourcePath");
    if (args.failed()) return args.failure();
    return pathReply(stageImage(ctx.app.tempDir(), sourcePath));
  });

  // The clipboard itself is read on the main thread; this task only waits.
  table.add("recognition_paste_clipboard_image", Runs::Task, [](Args&, const Context& ctx) {
    return pathReply(pasteClipboardImage(ctx.app.tempDir(), ctx.app.clipboard));
  });

  // The photo dialog closed: the user's pictures do not stay behind until
  // exit. The next image makes a fresh folder.
  table.add("recognition_release_images", Runs::Inline, [](Args&, const Context&) {
    removeRecognitionTempDir();
    return Reply::ok();
  });

  table.add("recognition_save_cropped_image", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto bytes = args.bytes("bytes");
    if (args.failed()) return args.failure();
    return pathReply(saveCroppedImage(ctx.app.tempDir(), bytes));
  });
}

}  // namespace corvessa
