/*
 * Finds the two model files under the per-user data folder, judges by byte count whether they are
 * complete, and fetches whichever is missing or of another size. ensureModels checks the sizes it
 * was handed, takes a file lock in the model folder and gives downloadModelFile one job per model,
 * pose first. Each job clears its leftovers, tries two addresses in turn and renames the finished
 * partial file into place, so the final name is filled by a rename and not by a running download.
 * The lock has to be held around both jobs, because they work on fixed file names that another run
 * would share.
 */
#include "models.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/paths.hpp"
#include "cdn/http_commands.hpp"
#include "core/reply.hpp"

namespace corvessa::recognition {

namespace {

// A missing or unreadable file counts as the wrong size: the error goes into `ec` instead of being
// thrown, and `actual` means something only when `ec` is clear.
bool hasSize(const fs::path& p, std::uint64_t size) {
  std::error_code ec;
  auto actual = fs::file_size(p, ec);
  return !ec && actual == size;
}

std::string sizeMismatch(const std::string& label, std::uint64_t actual, std::uint64_t expected) {
  return "Downloaded " + label + " size " + std::to_string(actual) + " \xE2\x89\xA0 " + std::to_string(expected);
}

// Holds an exclusive lock on a file for its lifetime: other threads and
// other copies of the program wait their turn.
class FileLock {
 public:
  // A constructor cannot return a failure, so the owner must look at error() before relying on the
  // lock. O_CLOEXEC matters because a child program that inherited the descriptor would keep the
  // lock held after this object closed its own.
  explicit FileLock(const fs::path& p) {
    fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = osErrorText(errno);
      return;
    }
    // flock waits without a time limit; a signal that interrupts the wait is no failure, so the
    // call is repeated.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = osErrorText(errno);
        return;
      }
    }
  }
  // Closing the descriptor gives up the lock. The lock file itself stays: deleting it would let a
  // newcomer lock a new file while an earlier waiter gets the old one.
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace

Result<fs::path> modelFilePath(const Result<fs::path>& dataDir, const char* fileName) {
  if (!dataDir.ok()) return Error{dataDir.error()};
  return *dataDir / kModelFolder / fileName;
}

Result<bool> modelsCached(const Result<fs::path>& dataDir, std::uint64_t poseSize, std::uint64_t layoutSize) {
  auto pose = modelFilePath(dataDir, kPoseFileName);
  if (!pose.ok()) return Error{pose.error()};
  auto layout = modelFilePath(dataDir, kLayoutFileName);
  // `layout` needs no check of its own: modelFilePath fails only when `dataDir` does, and the pose
  // call has already ruled that out.
  return hasSize(*pose, poseSize) && hasSize(*layout, layoutSize);
}

Result<fs::path> insideModelFolder(const Result<fs::path>& dataDir, const std::string& path) {
  if (!dataDir.ok()) return Error{dataDir.error()};
  std::error_code ec;
  fs::path folder = fs::canonical(*dataDir / kModelFolder, ec);
  // The second lookup is skipped after a failed first one, since it would overwrite `ec` and hide
  // that the folder is missing.
  fs::path real = ec ? fs::path() : fs::canonical(path, ec);
  // Both sides are resolved, so links and ".." are gone before the comparison. The parent must
  // equal the folder itself, which also refuses a file in a subfolder.
  if (ec || real.parent_path() != folder) return Error{"model file not in the model folder: " + path};
  return real;
}

#ifndef CORVESSA_MODEL_HUB_URL
// The page's default (web/platform/endpoints.ts); a build names another with
// EXPO_PUBLIC_MODEL_HUB_URL, which scripts/build.sh hands to both.
#define CORVESSA_MODEL_HUB_URL "https://huggingface.co/corvessa/xiangqi-recognition/resolve/main"
#endif

std::string compiledModelHubUrl() { return CORVESSA_MODEL_HUB_URL; }

// The content origin's gate, plus the model hub's host: the models alone
// fall back to the hub, so only their download may reach it.
ModelDownloadPolicy modelDownloadPolicyFromEnvironment() {
  ModelDownloadPolicy p = cdn::gatedDownloadPolicyFromEnvironment();
  if (auto hub = cdn::originHost(compiledModelHubUrl())) p.allow.hosts.push_back(*hub);
  return p;
}

Status downloadModelFile(const ModelDownloadJob& job, const ModelDownloadPolicy& policy) {
  fs::path partial = job.finalPath;
  partial += ".partial";
  std::error_code ec;
  // A download that was killed left its partial file: it goes, whether or
  // not the file is needed again.
  fs::remove(partial, ec);
  if (hasSize(job.finalPath, job.expectedSize)) return okStatus();
  if (auto made = createPrivateDirs(job.finalPath.parent_path()); !made.ok()) return made;
  // A file of the wrong size goes before the download starts, so a failed download does not leave
  // it under the final name.
  fs::remove(job.finalPath, ec);

  DownloadRequest request;
  request.temporaryFile = partial;
  request.maxBytes = job.expectedSize;
  request.progressStep = kModelProgressStep;
  request.onProgress = [&](const DownloadProgress& p) {
    if (!job.events) return;
    nlohmann::ordered_json payload;
    // Both files share one scale: 262144 bytes into the layout file, the event says 10704184 +
    // 262144 = 10966328 of 41805540.
    payload["bytesWritten"] = job.progressOffset + p.bytesWritten;
    payload["total"] = job.progressTotal;
    payload["file"] = job.label;
    (void)job.events->emit("recognition:model-progress", payload);
  };

  // The primary first; any failure of it, a wrong size included, falls back.
  request.url = job.primaryUrl;
  auto outcome = cdn::gatedDownload(request, policy);
  if (auto* written = std::get_if<std::uint64_t>(&outcome); written && *written == job.expectedSize) {
    // A failed rename ends the job without trying the fallback, as the bytes had already arrived
    // in full.
    if (auto why = replaceFileAtomically(partial, job.finalPath)) return Error{*why};
    return okStatus();
  }

  request.url = job.fallbackUrl;
  outcome = cdn::gatedDownload(request, policy);
  if (auto* failure = std::get_if<DownloadFailure>(&outcome)) {
    using Kind = DownloadFailure::Kind;
    switch (failure->kind) {
      case Kind::Request: return Error{"model download failed: " + failure->text};
      case Kind::Http: return Error{"model HTTP error: " + failure->text};
      case Kind::TooLarge: return Error{sizeMismatch(job.label, failure->bytesWritten, job.expectedSize)};
      case Kind::Stream:
      case Kind::TempCreate:
      case Kind::TempWrite:
      case Kind::TempFlush: return Error{failure->text};
    }
  }
  // The size on disk decides here, and a file that cannot be measured is reported as 0 bytes.
  auto size = fs::file_size(partial, ec);
  if (ec) size = 0;
  if (size != job.expectedSize) {
    fs::remove(partial, ec);
    return Error{sizeMismatch(job.label, size, job.expectedSize)};
  }
  if (auto why = replaceFileAtomically(partial, job.finalPath)) return Error{*why};
  return okStatus();
}

Result<EnsuredModelPaths> ensureModels(const Result<fs::path>& dataDir, const ModelSources& s, EventSink* events,
                                       const ModelDownloadPolicy& policy) {
  auto pose = modelFilePath(dataDir, kPoseFileName);
  if (!pose.ok()) return Error{pose.error()};
  auto layout = modelFilePath(dataDir, kLayoutFileName);
  if (!layout.ok()) return Error{layout.error()};
  if (s.poseSize != kPoseSize || s.layoutSize != kLayoutSize) {
    return Error{"model sizes " + std::to_string(s.poseSize) + " and " + std::to_string(s.layoutSize) +
                 " are not the ones this version uses (" + std::to_string(kPoseSize) + " and " +
                 std::to_string(kLayoutSize) + ")"};
  }
  // The total counts both files even when one is already in place; with the pose file cached,
  // progress starts beyond 10704184.
  const std::uint64_t total = kPoseSize + kLayoutSize;

  if (auto made = createPrivateDirs(pose->parent_path()); !made.ok()) return Error{made.error()};
  // Held until the function returns. A caller that waited here then finds files of the right size
  // and downloads nothing; without the lock, its clean-up would delete the partial file of the
  // download still running.
  FileLock turn(pose->parent_path() / ".download.lock");
  if (!turn.error().empty()) return Error{turn.error()};

  ModelDownloadJob job{s.poseUrl, s.poseFallbackUrl, kPoseSize, "pose", 0, total, events, *pose};
  if (auto done = downloadModelFile(job, policy); !done.ok()) return Error{done.error()};
  job = ModelDownloadJob{s.layoutUrl, s.layoutFallbackUrl, kLayoutSize, "layout", kPoseSize, total, events, *layout};
  if (auto done = downloadModelFile(job, policy); !done.ok()) return Error{done.error()};
  return EnsuredModelPaths{pose->string(), layout->string()};
}

}  // namespace corvessa::recognition
