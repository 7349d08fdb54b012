/*
 * Drives the program under test inside a private X server the way a person would. Process starts
 * children that are killed with their owner or with the test, and gives them pipes, an overridden
 * environment and a passed descriptor. XServer starts Xvfb and sets DISPLAY, which every later
 * child inherits through environ. Screenshots come from import and are decoded with libpng, and
 * pointer and key input goes through xdotool, kept in step with the program's frames by the X
 * helper. XServer must exist before any of these, and Program::FindWindow must succeed before
 * Click, KeyTap or WaitFrames can do anything.
 */
#include "tests/harness/harness.h"
#include "lsan_suppressions.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

// Process copies this environment into each child it starts, so a DISPLAY set by XServer reaches
// every child started after it.
extern char** environ;

namespace harness {

namespace fs = std::filesystem;

// Formats a colour for test messages, for example red 255, green 0, blue 16 becomes "(255,0,16)".
std::string Describe(Rgb c) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d)", c.r, c.g, c.b);
  return buf;
}

// ---- processes ------------------------------------------------------------------------------

namespace {

// Xvfb gets SIGTERM when we die so that it removes its lock file; everything else SIGKILL.
int DeathSignalFor(const std::vector<std::string>& argv) {
  // Only the file name is compared, so "/usr/bin/Xvfb" also gets SIGTERM.
  return (!argv.empty() && fs::path(argv[0]).filename() == "Xvfb") ? SIGTERM : SIGKILL;
}

// An empty path opens /dev/null, so a child without an output file still has valid descriptors 0
// to 2. O_CLOEXEC keeps these parent-side copies out of other children, and the child's dup2
// copies lose the flag. The mode 0644 applies only when O_CREAT creates the file.
int OpenForChild(const std::string& path, int flags) {
  return open(path.empty() ? "/dev/null" : path.c_str(), flags | O_CLOEXEC, 0644);
}

}  // namespace

// The child's environment is ours minus each variable that options.env names, followed by the
// options.env pairs. For example, an inherited PATH=/bin with env {{"PATH","/x"}} ends up as a
// single PATH=/x at the end. Strings and pointer arrays are all built before fork.
Process::Process(const Options& options) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& kv : options.env)
      if (entry.compare(0, kv.first.size() + 1, kv.first + "=") == 0) replaced = true;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& kv : options.env) envStrings.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp, argv;
  // execve wants writable char pointers. envStrings and args stay alive until the constructor
  // returns, which in the child is after the exec.
  for (auto& s : envStrings) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (auto& s : args) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  // -1 marks pipe ends that are not used. When pipe2 fails, the constructor returns with pid_
  // still -1, so started() is false.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  if (options.stdinPipe && pipe2(inPipe, O_CLOEXEC) != 0) return;
  if (options.stdoutPipe && pipe2(outPipe, O_CLOEXEC) != 0) return;
  // Without a stdin pipe, the child reads /dev/null and sees end of file at once instead of
  // sharing the test's stdin.
  const int inFd = options.stdinPipe ? inPipe[0] : OpenForChild("", O_RDONLY);
  const int outFd =
      options.stdoutPipe ? outPipe[1] : OpenForChild(options.outFile, O_WRONLY | O_CREAT | O_TRUNC);
  const int errFd = OpenForChild(options.errFile, O_WRONLY | O_CREAT | O_TRUNC);
  // These are computed before fork so the child only has to call the system.
  const int deathSignal = DeathSignalFor(options.argv);
  // Recorded before fork so the child can tell whether its parent died before prctl took effect.
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, deathSignal);
    // If the parent was already gone, no death signal will ever arrive, because the child now has
    // a different parent. It quits with 127.
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);  // keys and signals aimed at the test's group don't reach it
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // XServer passes its pipe's write end here, so Xvfb's -displayfd 3 writes into it.
    if (options.passFd >= 0) dup2(options.passFd, 3);  // dup2 clears close-on-exec
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    // execve treats argv[0] as a path, relative to the new working folder. If that fails, execvpe
    // searches PATH for a bare name such as "Xvfb".
    execve(argv[0], argv.data(), envp.data());
    execvpe(argv[0], argv.data(), envp.data());
    // 127 means "could not run", which Wait later reports as the status.
    _exit(127);
  }
  // The parent closes its copies of the child's ends. Without this, the stdout pipe would never
  // reach end of file, because the parent would still hold a write end.
  close(inFd);
  close(outFd);
  close(errFd);
  // fork failed, so the ends meant for the parent are closed too and pid_ stays -1.
  if (pid < 0) {
    if (options.stdinPipe) close(inPipe[1]);
    if (options.stdoutPipe) close(outPipe[0]);
    return;
  }
  pid_ = pid;
  if (options.stdinPipe) stdinFd_ = inPipe[1];
  if (options.stdoutPipe) stdoutFd_ = outPipe[0];
}

// The members start at their defaults (-1), so the Reset inside the assignment does nothing here.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

// Reset first kills and reaps any child this object already owns, so assigning a new Process over
// a running one, as XServer and TakeFocusAway do, leaves no orphan. The source is left with pid -1
// and no descriptors, so its destructor does nothing.
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Reset();
    pid_ = other.pid_;
    status_ = other.status_;
    stdinFd_ = other.stdinFd_;
    stdoutFd_ = other.stdoutFd_;
    pending_ = std::move(other.pending_);
    other.pid_ = -1;
    other.stdinFd_ = other.stdoutFd_ = -1;
  }
  return *this;
}

Process::~Process() { Reset(); }

// status_ is left as Kill or Wait set it.
void Process::Reset() {
  Kill();
  if (stdinFd_ >= 0) close(stdinFd_);
  if (stdoutFd_ >= 0) close(stdoutFd_);
  stdinFd_ = stdoutFd_ = -1;
  pid_ = -1;
}

// The sign of pid_ encodes the state: positive is a live child, negative is reaped but remembered,
// and -1 means never started. Without a live child, the stored status is returned, which is -1 if
// the child never started. It polls waitpid every 5 ms until the deadline, and a zero timeout
// checks exactly once. For example, death by SIGTERM (15) gives 143.
int Process::Wait(Millis timeout) {
  if (pid_ <= 0) return status_;
  const auto end = Clock::now() + timeout;
  for (;;) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = -pid_;  // remembered, reaped
      return status_;
    }
    // Errors other than EINTR, such as ECHILD, return -1 just like a timeout, and EINTR simply
    // retries.
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(Millis(5));
  }
}

// Wait(0) returns -1 while the child has not exited. Once it is reaped, pid_ turns negative and
// later calls are false without calling waitpid.
bool Process::Running() { return pid_ > 0 && Wait(Millis(0)) == -1; }

// The blocking waitpid reaps the child so no zombie remains. status_ becomes 137 (128+9) even when
// the child had already exited on its own.
void Process::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = 128 + SIGKILL;
    pid_ = -pid_;
  }
}

// Closing the write end gives the child end of file on its stdin. WindowsMadeDuring uses this to
// tell its watcher to finish.
void Process::CloseStdin() {
  if (stdinFd_ >= 0) close(stdinFd_);
  stdinFd_ = -1;
}

// pending_ keeps bytes read past the last newline between calls, and more is read, 4096 bytes at a
// time, only while no whole line is buffered. For example, a read of "ready\nfoc" returns "ready"
// and keeps "foc" for the next call.
bool Process::ReadLine(std::string* line, Millis timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    const size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      *line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return true;
    }
    if (stdoutFd_ < 0) return false;
    // The remaining time is recomputed each round, so the whole call keeps to one deadline.
    const auto left = std::chrono::duration_cast<Millis>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{stdoutFd_, POLLIN, 0};
    // A poll timeout or interruption loops back, and the deadline check above then ends the call.
    if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(stdoutFd_, buf, sizeof buf);
    // End of file or a read error closes stdout. A final line without a newline is still returned
    // once, and every later call returns false at once.
    if (n <= 0) {
      close(stdoutFd_);
      stdoutFd_ = -1;
      if (!pending_.empty()) {
        *line = pending_;
        pending_.clear();
        return true;
      }
      return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
  }
}

// Reads stdout line by line until end of file or the deadline, adding a newline after every line,
// so a last line that lacked one gains it. Then it waits for the exit within the time left. It
// returns -1 when the command could not start or did not exit in time, and the Process destructor
// then kills it.
int Run(const std::vector<std::string>& argv, std::string* out, Millis timeout) {
  Process::Options o;
  o.argv = argv;
  o.stdoutPipe = true;
  Process p(o);
  if (!p.started()) return -1;
  std::string all, line;
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end &&
         p.ReadLine(&line, std::chrono::duration_cast<Millis>(end - Clock::now())))
    all += line + "\n";
  // The extra 1 ms keeps a small positive wait when reading used up the whole deadline, so an exit
  // that follows end of file can still be seen.
  const int rc = p.Wait(std::chrono::duration_cast<Millis>(end - Clock::now()) + Millis(1));
  if (out != nullptr) *out = all;
  return rc;
}

// The condition is always checked at least once, even with a zero timeout, and checked again after
// the last sleep before the deadline is tested.
bool WaitUntil(const std::function<bool()>& condition, Millis timeout, Millis interval) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(interval);
  }
}

// ---- X server -------------------------------------------------------------------------------

XServer::XServer() {
  // The write end goes to Xvfb as its fd 3 and the read end stays here.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  Process::Options o;
  o.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-noreset", "-nolisten", "tcp"};
  o.passFd = fds[1];
  proc_ = Process(o);
  // Closing our copy of the write end means end of file arrives when Xvfb exits or closes its
  // copy, rather than never.
  close(fds[1]);
  // Xvfb writes the number once it takes connections; end of file means it gave up.
  std::string number;
  const auto end = Clock::now() + Millis(20000);
  // Reads one byte at a time until a newline, all within one 20-second deadline. Digits are
  // collected and anything else is skipped, so "42\n" gives "42". A timeout, end of file or read
  // error ends the loop with whatever digits have arrived.
  for (char c = 0; c != '\n';) {
    const auto left = std::chrono::duration_cast<Millis>(end - Clock::now()).count();
    pollfd pfd{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0 || read(fds[0], &c, 1) != 1) break;
    if (c >= '0' && c <= '9') number += c;
  }
  close(fds[0]);
  if (!proc_.started() || number.empty()) {
    error_ = "Xvfb did not start (is it installed?)";
    // Kill also reaps a child that has already exited, so started() is false in the destructor.
    proc_.Kill();
    return;
  }
  display_ = std::atoi(number.c_str());
  // Overwrites DISPLAY for this process. Through environ, it also reaches every Process started
  // later, including each xdotool, import and X helper run.
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

XServer::~XServer() {
  if (!proc_.started()) return;
  // SIGTERM lets Xvfb remove its lock file and socket.
  kill(proc_.pid(), SIGTERM);
  // Waits up to 3 s for the clean exit before falling back to SIGKILL.
  if (proc_.Wait(Millis(3000)) == -1) proc_.Kill();
}

// ---- screen ---------------------------------------------------------------------------------

Rgb Screenshot::at(Point p) const {
  // A point outside the image reads as black instead of indexing outside rgb.
  if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return Rgb{0, 0, 0};
  // Rows are packed at 3 bytes per pixel with no padding. For example, point (2,1) in a 1280-wide
  // image starts at byte (1*1280+2)*3 = 3846.
  const size_t i = (static_cast<size_t>(p.y) * width + p.x) * 3;
  return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

// png_image requires a zeroed struct with its version set. A row stride of 0 means rows packed at
// width*3 bytes, the same layout at() reads.
bool Screenshot::Save(const std::string& path) const {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// Setting the format after begin_read asks libpng to convert the input to 8-bit RGB, and
// PNG_IMAGE_SIZE then sizes the buffer for that format.
bool ReadPng(const std::string& path, Screenshot* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_file(&png, path.c_str()) != 0;
  if (ok) {
    png.format = PNG_FORMAT_RGB;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
    ok = png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
  }
  // On failure, png.message holds libpng's error text. error may be null.
  if (!ok && error) *error = "cannot decode " + path + ": " + png.message;
  // Releases libpng's state whichever way reading went.
  png_image_free(&png);
  return ok;
}

bool TakeScreenshot(Screenshot* shot, std::string* error) {
  // A folder of our own: a leftover of someone else's can't be in the way, and nothing of
  // ours is left behind, whatever import does.
  std::string dir = scratch::Root() + "/tintora-shot.XXXXXX";
  // mkdtemp replaces the XXXXXX in place in the string's buffer, so dir then holds the real path.
  if (mkdtemp(&dir[0]) == nullptr) {
    if (error) *error = "cannot make a folder in " + scratch::Root() + ": " + std::strerror(errno);
    return false;
  }
  const std::string file = dir + "/shot.png";
  // "PNG24:" asks import for plain 24-bit RGB output.
  const int rc = Run({"import", "-window", "root", "PNG24:" + file}, nullptr, Millis(10000));
  bool ok = rc == 0;
  if (!ok && error) *error = "import failed with status " + std::to_string(rc);
  if (ok) ok = ReadPng(file, shot, error);
  // The file and folder are removed whether import or decoding failed, and failures to remove them
  // are ignored.
  unlink(file.c_str());
  rmdir(dir.c_str());
  return ok;
}

void PrintTo(Screen s, std::ostream* os) {
  *os << (s == Screen::Changed ? "Changed" : s == Screen::Still ? "Still" : "Unreadable");
}

// The first screenshot is the reference, and each later one is compared byte for byte. Each shot's
// time is taken before its capture starts, so Still means a shot begun at least span after the
// start still equalled the first. Each capture runs a process, so the shots are further apart than
// the 20 ms sleep.
Screen WatchScreen(Millis span, Screenshot* last) {
  Screenshot first, shot;
  const auto start = Clock::now();
  if (!TakeScreenshot(&first, nullptr)) return Screen::Unreadable;
  for (;;) {
    const auto taken = Clock::now();
    if (!TakeScreenshot(&shot, nullptr)) return Screen::Unreadable;
    if (last != nullptr) *last = shot;
    if (shot.rgb != first.rgb) return Screen::Changed;
    if (taken - start >= span) return Screen::Still;
    std::this_thread::sleep_for(Millis(20));
  }
}

// A failed screenshot is simply retried, and the condition only sees decoded ones. *shot holds
// whatever the last attempt left in it.
bool WaitForScreen(const std::function<bool(const Screenshot&)>& condition, Millis timeout,
                   Screenshot* shot) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    std::string error;
    if (TakeScreenshot(shot, &error) && condition(*shot)) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(Millis(15));
  }
}

// ---- pointer and keys -----------------------------------------------------------------------

bool Xdo(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // True only for exit status 0, so a timeout (-1) or a signal counts as failure.
  return Run(argv, out, Millis(5000)) == 0;
}

bool MoveTo(Point p) {
  // xdotool's --sync waits for a motion that never comes when the pointer is already there.
  std::string where;
  // Matching at offset 0, with the trailing newline included, keeps X=10 from matching X=100.
  if (Xdo({"getmouselocation", "--shell"}, &where) &&
      where.find("X=" + std::to_string(p.x) + "\nY=" + std::to_string(p.y) + "\n") == 0)
    return true;
  return Xdo({"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)});
}

namespace {

// xdotool returns once the server has taken the press or release. The first picture after
// that may belong to a frame that read its input before; the frame after it reads it.
constexpr int kPicturesPerReading = 2;
constexpr Millis kReadingTime(15000);

}  // namespace

// Moves the pointer, then presses the button and waits for two pictures so that a frame has read
// it down. It then releases and waits for two more so that a frame has read it up. Without a found
// window, it fails at once.
bool Click(Program& program, int button, Point p) {
  if (program.window() == 0 || !MoveTo(p)) return false;
  const std::string b = std::to_string(button);
  const bool held = Xdo({"mousedown", b}) && program.WaitFrames(kPicturesPerReading, kReadingTime);
  // Released whatever happened, so that no button stays down for the next step.
  const bool released = Xdo({"mouseup", b});
  return held && released && program.WaitFrames(kPicturesPerReading, kReadingTime);
}

// Like Click, but uses WaitFramesOrEnd so that a key that ends the program, while held or after
// release, counts as success. If the window went away while the key was held, no second wait is
// made.
bool KeyTap(Program& program, const std::string& key) {
  if (program.window() == 0) return false;
  const bool pressed = Xdo({"keydown", key});
  const Program::Frames held =
      pressed ? program.WaitFramesOrEnd(kPicturesPerReading, kReadingTime) : Program::Frames::Stalled;
  const bool released = Xdo({"keyup", key});
  if (!pressed || !released || held == Program::Frames::Stalled) return false;
  return held == Program::Frames::Ended ||
         program.WaitFramesOrEnd(kPicturesPerReading, kReadingTime) != Program::Frames::Stalled;
}

// ---- files ----------------------------------------------------------------------------------

ScratchDir::ScratchDir(const std::string& prefix) {
  // prefix goes into the path unchanged. If mkdtemp fails, path_ stays empty and the destructor
  // does nothing.
  std::string templ = scratch::Root() + "/" + prefix + ".XXXXXX";
  if (mkdtemp(&templ[0]) != nullptr) path_ = templ;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  if (keep_) {
    std::fprintf(stderr, "kept %s for inspection\n", path_.c_str());
    return;
  }
  // The error_code overload reports failures in ec instead of throwing, so the destructor never
  // throws.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

const char kSampleArtDir[] = TINTORA_HARNESS_ART_DIR;

// Both calls throw std::filesystem::filesystem_error on failure, for example when dir already
// contains cg.
void PrepareWorkingFolder(const std::string& dir) {
  fs::create_directories(dir);
  fs::create_directory_symlink(fs::path(kSampleArtDir) / "cg", fs::path(dir) / "cg");
}

// *exists reports only whether the file opened. A missing file gives an empty vector with false,
// and an empty file gives an empty vector with true.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

// Any old content is replaced. The result is false if opening or writing failed.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Word n covers bytes 4n to 4n+3, least significant first. For example, bytes 00 05 00 00 at word
// 0 give 1280. Input that is too short returns INT32_MIN instead of reading past the end.
std::int32_t WordAt(const std::vector<std::uint8_t>& bytes, int word) {
  const size_t i = static_cast<size_t>(word) * 4;
  if (bytes.size() < i + 4) return INT32_MIN;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i]) |
                                   static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[i + 3]) << 24);
}

// Writes the value's two's-complement bytes, least significant first. The caller must provide at
// least word*4+4 bytes, and StateRecord's 128 bytes cover words 0 to 31.
void SetWord(std::vector<std::uint8_t>* bytes, int word, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) (*bytes)[static_cast<size_t>(word) * 4 + b] = (u >> (8 * b)) & 0xff;
}

// Starts from zeros, so every word not set below stays 0.
std::vector<std::uint8_t> StateRecord(int frameColour, int variant) {
  std::vector<std::uint8_t> bytes(128, 0);
  SetWord(&bytes, kScreenMode, 2);
  SetWord(&bytes, kFrameColour, frameColour);
  SetWord(&bytes, 7, 1);  // second colour
  SetWord(&bytes, kVariant, variant);
  SetWord(&bytes, 9, 1);  // second and third variant
  SetWord(&bytes, 10, 1);
  SetWord(&bytes, kVariantPanelX, 1280);
  SetWord(&bytes, 12, 15);
  SetWord(&bytes, kColourPanelX, 1280);
  SetWord(&bytes, 14, 15);
  return bytes;
}

long FileSize(const std::string& path) {
  struct stat st;
  // stat follows symlinks. The result is -1 when the path is missing or cannot be examined.
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Reads the whole file each call. byteOffset is rounded down to even so the scan stays aligned to
// 16-bit samples; for example, offset 7 starts at byte 6, which is sample 3. The index counts
// samples from the start of the file across all channels, and an odd trailing byte is ignored.
long FirstSoundAfter(const std::string& audioFile, long byteOffset, long* fileSize) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(audioFile);
  if (fileSize) *fileSize = static_cast<long>(bytes.size());
  for (size_t i = static_cast<size_t>(byteOffset & ~1L); i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (sample != 0) return static_cast<long>(i / 2);
  }
  return -1;
}

// ---- the program ----------------------------------------------------------------------------

std::vector<std::string> AsUser(int uid, std::vector<std::string> argv, int gid) {
  // A negative gid takes the uid's number, so AsUser(1000, argv) gives --reuid=1000 --regid=1000.
  std::vector<std::string> as = {"setpriv", "--reuid=" + std::to_string(uid),
                                 "--regid=" + std::to_string(gid >= 0 ? gid : uid),
                                 "--clear-groups"};
  as.insert(as.end(), argv.begin(), argv.end());
  return as;
}

// audioFile_ stays empty without disk audio, and the header says no sound is output then.
Program::Program(const Options& options) : dir_(options.dir) {
  if (options.diskAudio)
    audioFile_ = options.audioFile.empty() ? dir_ + ".audio.raw" : options.audioFile;
  Process::Options o;
  o.argv.push_back(options.program.empty() ? TINTORA_HARNESS_PROGRAM : options.program);
  o.argv.insert(o.argv.end(), options.args.begin(), options.args.end());
  // The configurator path comes from the build, and the setpriv wrapper goes in front of the
  // program and its arguments.
  if (options.uid >= 0) o.argv = AsUser(options.uid, o.argv, options.gid);
  // Sanitizer builds: leaks inside libdbus (reached through SDL) are not ours. The file lies
  // next to the working folder, where another user's copy can read it too; LeakSanitizer
  // aborts on a suppressions file it can't read.
  const std::string suppressions = dir_ + ".lsan.supp";
  const std::string text = kLsanSuppressions;
  // The file is rewritten on every start. chmod runs after writing because the creation mode
  // follows the umask.
  WriteFileBytes(suppressions, std::vector<std::uint8_t>(text.begin(), text.end()));
  chmod(suppressions.c_str(), 0644);
  // The program runs inside dir_, where PrepareWorkingFolder places cg/.
  o.cwd = dir_;
  // x11: a missing X server fails at once instead of falling back to offscreen.
  o.env = {{"SDL_VIDEODRIVER", "x11"},
           {"SDL_AUDIODRIVER", options.diskAudio ? "disk" : "dummy"},
           {"LSAN_OPTIONS", "suppressions=" + suppressions}};
  if (options.diskAudio) o.env.push_back({"SDL_DISKAUDIOFILE", audioFile_});
  // The caller's pairs come after the harness's own. A name that repeats one of them yields two
  // entries in the child's environment, since Process drops only inherited entries.
  o.env.insert(o.env.end(), options.env.begin(), options.env.end());
  o.outFile = dir_ + ".stdout";
  o.errFile = dir_ + ".stderr";
  proc_ = Process(o);
}

// Kills and reaps at once, without waiting for a clean exit.
Program::~Program() { proc_.Kill(); }

// Polls xdotool every 20 ms and gives up early once the program has exited. strtoul keeps the
// first id when several lines are printed. The result is 0 after a timeout or an exit.
unsigned long Program::FindWindow(Millis timeout) {
  window_ = 0;
  WaitUntil(
      [&] {
        std::string out;
        // A failed or empty search leaves window_ at 0, and the loop goes on.
        if (Xdo({"search", "--onlyvisible", "--pid", std::to_string(proc_.pid())}, &out)) {
          window_ = std::strtoul(out.c_str(), nullptr, 10);
          if (window_ != 0) return true;
        }
        return !proc_.Running();
      },
      timeout, Millis(20));
  return window_;
}

// The status line looks like "VmHWM:   12345 kB". atol skips the spaces and stops at " kB", giving
// 12345. The result is -1 once the child is reaped (pid_ negative) or its /proc entry is gone.
long Program::PeakResidentKb() const {
  if (proc_.pid() <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(proc_.pid()) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string Program::Stderr() const {
  // The child keeps writing this file, so while it runs the text may be incomplete.
  const std::vector<std::uint8_t> bytes = ReadFileBytes(dir_ + ".stderr");
  return std::string(bytes.begin(), bytes.end());
}

const char kProgramTitle[] =
    "\xEF\xBC\xAB\xEF\xBC\xAF\xEF\xBC\xB2\xEF\xBC\xB6\xEF\xBC\xA5\xEF\xBC\xAE\xE3\x80\x80"  // ＫＯＲＶＥＮ　
    "\xEF\xBC\xB6\xEF\xBC\xA5\xEF\xBC\xAC\xEF\xBC\xB5\xEF\xBC\xAE\xEF\xBC\xA1\xE3\x80\x80"  // ＶＥＬＵＮＡ　
    "Tintora Ver1.3 by Morvath";

bool AnotherCopyRunning() {
  // The program claims an abstract Unix socket named after the user, the display and its
  // title; the kernel lists it as "@name" at the end of a line.
  const char* display = std::getenv("DISPLAY");
  // Uses the effective uid and the current DISPLAY, so it only finds copies run by this user on
  // the display XServer set. Without DISPLAY, that part of the name is empty.
  const std::string name = "@uid " + std::to_string(geteuid()) + " display x11 " +
                           (display != nullptr ? display : "") + " title " + kProgramTitle;
  std::ifstream in("/proc/net/unix");
  std::string line;
  // Only the end of each line is compared, and lines shorter than the name are skipped before the
  // comparison.
  while (std::getline(in, line))
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
      return true;
  return false;
}

const char kXHelper[] = TINTORA_HARNESS_X_HELPER;

bool RequestClose(unsigned long window) {
  // Exit status 0 means the helper reported success.
  return Run({kXHelper, "close", std::to_string(window)}) == 0;
}

// Assigning into *holder first kills any helper already held there. The new helper keeps the focus
// until *holder is killed or destroyed. It has up to 5 s to print "focused".
bool TakeFocusAway(Process* holder) {
  Process::Options o;
  o.argv = {kXHelper, "focus"};
  o.stdinPipe = true;
  o.stdoutPipe = true;
  *holder = Process(o);
  std::string line;
  return holder->ReadLine(&line, Millis(5000)) && line == "focused";
}

// The watcher prints "ready" once it is watching, then one line per window, then "done" after its
// stdin closes. Lines are read only after `during` returns, with 5 s allowed for each line. The
// watcher is killed when it goes out of scope on return.
bool WindowsMadeDuring(const std::function<void()>& during, std::vector<std::string>* windows,
                       std::string* error) {
  Process::Options o;
  o.argv = {kXHelper, "watch"};
  o.stdinPipe = true;
  o.stdoutPipe = true;
  Process watcher(o);
  std::string line;
  if (!watcher.ReadLine(&line, Millis(5000)) || line != "ready") {
    *error = "the window watcher did not start: " + line;
    return false;
  }
  during();
  watcher.CloseStdin();
  windows->clear();
  while (watcher.ReadLine(&line, Millis(5000)) && line != "done") windows->push_back(line);
  // Ending before "done" fails, even though windows keeps the lines already read.
  if (line != "done") {
    *error = "the window watcher did not finish";
    return false;
  }
  return true;
}

// Runs the helper's frames mode within the timeout. Status 0 gives Ran, 3 gives Ended, and
// anything else, including -1 for a timeout, gives Stalled.
Program::Frames Program::WaitFramesOrEnd(int count, Millis timeout) {
  if (window_ == 0) return Frames::Stalled;
  const int rc = Run({kXHelper, "frames", std::to_string(window_), std::to_string(count)},
                     nullptr, timeout);
  // 3: the window went away; the program has ended, or ends, by itself.
  return rc == 0 ? Frames::Ran : rc == 3 ? Frames::Ended : Frames::Stalled;
}

bool Program::WaitFrames(int count, Millis timeout) {
  // Here Ended counts as failure, like Stalled.
  return WaitFramesOrEnd(count, timeout) == Frames::Ran;
}

// Run adds a newline after each line it reads, so non-empty output always ends with one, and the
// substr below drops exactly that character.
bool WindowTitle(unsigned long window, std::string* title) {
  std::string out;
  if (Run({kXHelper, "title", std::to_string(window)}, &out) != 0 || out.empty()) return false;
  *title = out.substr(0, out.size() - 1);  // its newline
  return true;
}

}  // namespace harness
