/*
 * Turns a list of jobs into files of the pack, redoing only those whose recipe changed or whose
 * file is gone. buildPack hashes each job into a key and compares it with the one in state.tsv.
 * What is left goes through two thread pools: the first renders voices in batches, the second runs
 * each job in its own work folder and moves the result into place. The second pool must start
 * after the first has joined, since runJob takes the rendered voice as its input. State, manifest
 * and licences are written last, from the joined results.
 */
#include "tools/content/pack_build.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tools/content/builtin_steps.h"
#include "tt/tsv.h"

// Handed to each child process, which is how FONTCONFIG_FILE from useFontsOf reaches the drawing
// tools.
extern char** environ;

namespace fs = std::filesystem;

namespace pack {

namespace {

// Bumped when a recipe changes in a way its text does not show.
constexpr const char* kRecipeVersion = "tumbletot-content recipes 3";

// The start value h is a parameter so that hashHex can run the same data through two different
// hashes.
std::uint64_t fnv1a(const std::string& data, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Creates missing parent folders first. A file that cannot be opened leaves the stream failed, so
// the one test after writing covers that case as well.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Writes only when the content differs, so that an unchanged pack keeps its files untouched.
void writeIfChanged(const fs::path& path, const std::string& content) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // A file that exists but cannot be read counts as different and is written anew.
        try {
            if (readFile(path.string()) == content) return;
        } catch (const std::exception&) {
        }
    }
    writeFile(path, content);
}

// Gathers what should cause a rebuild when it changes. The fonts' hash goes into each key, whether
// or not the job draws text, so changing or adding one font rebuilds the whole pack.
std::string recipeKey(const Job& job, const std::string& fontsHash) {
    std::string key = std::string(kRecipeVersion) + "\n" + job.relativePath + "\n" + fontsHash + "\n";
    for (const auto& [name, content] : job.inputs) key += "input " + name + "\n" + content + "\n";
    for (const auto& step : job.steps) {
        key += "step";
        for (const auto& a : step) key += " " + a;
        key += "\n";
    }
    if (!job.speak.empty()) key += "voice\n" + job.voiceSetup + "speak " + job.speak + "\n";
    key += "result " + job.result + (job.toJpeg ? " jpeg" : "") + "\n";
    // Hashes the content of the copied file and not its path, so editing the source in place is
    // noticed. An unreadable source throws and ends the build before any job starts.
    if (!job.copyFrom.empty()) key += "copy " + hashHex(readFile(job.copyFrom)) + "\n";
    return hashHex(key);
}

// This program, which renders espeak-ng batches in a process of its own.
std::string selfProgram() {
    // The batch runs with another working directory, where a relative argv[0] would no longer
    // resolve, so the link to the running program is used. If it cannot be read, the bare name is
    // left to the PATH search in runProcess.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("tumbletot-content") : self.string();
}

// Lets one worker at a time through pngToJpeg; the rest of each job still runs in parallel.
std::mutex gImageMutex;

// Returns false with the reason in *error, which runJob puts into the job's failure text.
bool pngToJpeg(const std::string& png, const std::string& jpg, std::string* error) {
    std::lock_guard<std::mutex> lock(gImageMutex);
    SDL_Surface* surface = IMG_Load(png.c_str());
    if (!surface) {
        *error = IMG_GetError();
        return false;
    }
    // JPEG has no alpha: flatten onto white first.
    SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 255, 255, 255));
    SDL_BlitSurface(surface, nullptr, flat, nullptr);
    const int status = IMG_SaveJPG(flat, jpg.c_str(), 92);
    if (status != 0) *error = IMG_GetError();
    SDL_FreeSurface(flat);
    SDL_FreeSurface(surface);
    return status == 0;
}

// Text inside a Scheme string literal.
std::string schemeString(const std::string& s) {
    // Quotes and backslashes get a backslash, so that a text such as say "hi" cannot end the
    // literal early. A newline becomes a space, which keeps each utterance on one line of the
    // script.
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// The last 400 bytes of a log on a single line, short enough for a failure message. Gives "" when
// there is no log, as when the program could not be started.
std::string tail(const std::string& path) {
    try {
        std::string log = readFile(path);
        if (log.size() > 400) log = log.substr(log.size() - 400);
        for (auto& c : log)
            if (c == '\n') c = ' ';
        return log;
    } catch (const std::exception&) {
        return "";
    }
}

// Checks a rendered voice (16-bit PCM WAV) and levels it in place: the loud part of
// the speech (10 ms windows within 20 dB of the loudest) to kVoiceLevelDb RMS, peaks
// rounded off below -1 dBFS. Returns "" or what is wrong; a full-scale sample means the
// synthesiser overflowed and the render is clipped.
std::string levelVoice(const std::string& path) {
    Wav wav;
    const std::string problem = readWav(path, &wav);
    if (!problem.empty()) return problem;
    if (wav.samples.empty()) return "no 16-bit sound data";
    const int rate = wav.rate;
    std::vector<double> samples;
    for (size_t i = 0; i < wav.samples.size(); ++i) {
        const std::int16_t v = wav.samples[i];
        // Tested on the raw samples, before the gain, because lost peaks cannot be restored by
        // making the sound quieter.
        if (v == 32767 || v == -32768)
            return "reaches full scale (clipped) at " + std::to_string(i) + " of " +
                   std::to_string(wav.samples.size()) + " samples: give it another rate";
        samples.push_back(v / 32768.0);
    }
    // 10 ms of samples: 220 at a rate of 22050. A remainder shorter than a window is not measured,
    // though it is still levelled below.
    const size_t window = static_cast<size_t>(rate / 100);
    std::vector<double> power;
    double loudest = 0;
    for (size_t i = 0; i + window <= samples.size(); i += window) {
        double sum = 0;
        for (size_t k = i; k < i + window; ++k) sum += samples[k] * samples[k];
        power.push_back(sum / window);
        loudest = std::max(loudest, power.back());
    }
    double sum = 0;
    int counted = 0;
    // These are powers, so 20 dB below the loudest is a factor of 0.01. Leaving out the quieter
    // windows keeps pauses from lowering the average, which would make a text with long gaps come
    // out too loud.
    for (double p : power)
        if (p >= loudest * 0.01) sum += p, ++counted;
    // Digital silence passes the threshold, since 0 >= 0, and is caught by the sum. A sound
    // shorter than one window has nothing counted. Both would otherwise lead to a division by
    // zero.
    if (counted == 0 || sum <= 0) return "silent";
    const double rms = std::sqrt(sum / counted);
    // The voice's renders carry the odd short spike far above the speech: capping the
    // gain at the spike's peak would leave such a file quieter than the rest, so the
    // spikes are rounded off instead, smoothly above the knee and never past -1 dBFS.
    const double gain = std::pow(10.0, kVoiceLevelDb / 20) / rms;
    const double knee = 0.6, ceiling = std::pow(10.0, -1.0 / 20);
    for (size_t n = 0; n < samples.size(); ++n) {
        double x = samples[n] * gain;
        const double a = std::fabs(x);
        // tanh starts with slope 1, so the curve joins the straight part at the knee without a
        // corner, then flattens towards the ceiling of about 0.891. A sample at 1.0 after the gain
        // becomes about 0.856, one at 0.6 stays as it is.
        if (a > knee) x = std::copysign(knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee)), x);
        const long v = std::lround(x * 32768.0);
        wav.samples[n] = static_cast<std::int16_t>(std::clamp(v, -32767L, 32767L));
    }
    writeWav(path, wav);
    return "";
}

// Runs one job in its work folder; returns "" or the reason it failed.
// A batched voice is already rendered, at `spoken`.
std::string runJob(const Job& job, const fs::path& work, const fs::path& target, const fs::path& spoken) {
    std::error_code ec;
    // Starts from an empty folder, so that a result left by an interrupted build cannot pass for
    // this one's.
    fs::remove_all(work, ec);
    fs::create_directories(work);
    if (!job.speak.empty()) {
        if (!fs::exists(spoken))
            return "the synthesiser made no sound for \"" + job.speak + "\" (its log: " +
                   (spoken.parent_path() / "batch-*.log").string() + ")";
        // Moves the voice, so the steps find it as speech.wav in their working directory. The
        // rendered file is used up by this.
        fs::rename(spoken, work / "speech.wav", ec);
        if (ec) return "cannot take the rendered voice: " + ec.message();
        const std::string problem = levelVoice((work / "speech.wav").string());
        if (!problem.empty()) return "the voice for \"" + job.speak + "\": " + problem;
    }
    fs::create_directories(target.parent_path());
    // The file is completed under a .part name beside the target and renamed at the end. A job
    // that fails or is interrupted on the way leaves any earlier target as it was.
    const fs::path staged = target.string() + ".part";
    if (!job.copyFrom.empty()) {
        fs::copy_file(job.copyFrom, staged, fs::copy_options::overwrite_existing, ec);
        if (ec) return "copy failed: " + ec.message();
    } else {
        for (const auto& [name, content] : job.inputs) writeFile(work / name, content);
        const std::string log = (work / "log.txt").string();
        for (const auto& step : job.steps) {
            std::string error;
            // True means that the step was handled in this process, with a non-empty error if it
            // failed. On false the step is run as an external program.
            if (runBuiltinStep(step, work.string(), &error)) {
                if (!error.empty()) return step.front() + " (in process): " + error;
                continue;
            }
            const int status = runProcess(step, work.string(), log);
            if (status != 0)
                return step.front() + " exited with " + std::to_string(status) + ": " + tail(log);
        }
        if (job.toJpeg) {
            std::string error;
            if (!pngToJpeg((work / job.result).string(), staged.string(), &error)) return "JPEG encoding: " + error;
        } else {
            // When no step has produced job.result, the rename fails and is reported as a missing
            // result.
            fs::rename(work / job.result, staged, ec);
            if (ec) return "no result " + job.result + ": " + ec.message();
        }
    }
    fs::rename(staged, target, ec);
    if (ec) return "cannot place the file: " + ec.message();
    fs::remove_all(work, ec);
    return "";
}

// Maps each path to the key it was last built with, from lines of key, tab, path. A missing file
// gives an empty map, so a first build makes everything.
std::map<std::string, std::string> readState(const fs::path& path) {
    std::map<std::string, std::string> state;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto fields = tt::splitTabs(line, 2);
        if (fields.size() == 2) state[fields[1]] = fields[0];
    }
    return state;
}

// One row for each planned job, also for those that were unchanged or failed.
std::string manifestText(const std::vector<Job>& jobs) {
    std::string out = "# file\tfolder\tsource\tlicence\thow it was made\n";
    for (const auto& job : jobs)
        out += job.required.file + "\t" + fs::path(job.relativePath).parent_path().string() + "\t" + job.source + "\t" + job.licence + "\t" +
               job.how + "\n";
    return out;
}

// readFile throws when a licence text is missing, so the build then ends with an error and not
// with a pack that lacks it.
void writeLicences(const Sources& sources, const fs::path& out, const std::vector<std::string>& extraFonts) {
    const fs::path dir = out / "LICENSES";
    const std::string nm = sources.dir + "/node_modules/";
    writeIfChanged(dir / "Twemoji-CC-BY-4.0.txt", readFile(sources.dir + "/licenses/Twemoji-CC-BY-4.0.txt"));
    writeIfChanged(dir / "twemoji-svg-package-MIT.txt", readFile(nm + "@twemoji/svg/license"));
    writeIfChanged(dir / "Fredoka-OFL-1.1.txt", readFile(nm + "@expo-google-fonts/fredoka/LICENSE_FONT"));
    writeIfChanged(dir / "PermanentMarker-Apache-2.0.txt",
                   readFile(nm + "@expo-google-fonts/permanent-marker/LICENSE_FONT"));
    for (const char* voice : {"festival.txt", "festvox-us-slt-hts.txt", "festlex-cmu.txt"})
        writeIfChanged(dir / voice, readFile(sources.dir + "/licenses/" + voice));
    writeIfChanged(dir / "README.txt", readFile(sources.dir + "/licenses/README.txt"));
    // A language's font: its package's font licence, named after the family's folder.
    for (const auto& font : extraFonts) {
        // Two levels up from the font file: PACKAGE/WEIGHT/font.ttf gives PACKAGE, whose name
        // starts the licence's file name.
        const fs::path package = fs::path(font).parent_path().parent_path();
        writeIfChanged(dir / (package.filename().string() + "-OFL-1.1.txt"), readFile((package / "LICENSE_FONT").string()));
    }
}

}  // namespace

// Two 64-bit hashes with different start values, 16 hex digits each, make a key of 32 characters.
// It detects changes and is not a cryptographic hash.
std::string hashHex(const std::string& data) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(fnv1a(data)),
                  static_cast<unsigned long long>(fnv1a(data, 0x84222325cbf29ce4ull)));
    return buffer;
}

// Runs a program to its end with empty input and both output streams appended to logFile. Returns
// its exit status, -1 when it could not be started or waited for, or 128 plus the signal that
// ended it, such as 137 for signal 9. argv must hold at least the program's name.
int runProcess(const Argv& argv, const std::string& dir, const std::string& logFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative logFile is opened inside dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child is still running, so EINTR only means
        // waiting again.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes a fontconfig file that lists just the pack's font folders, so drawn text does not depend
// on the fonts installed on the machine. It changes the environment of the whole process and so
// has to run before worker threads start.
void useFontsOf(const Sources& sources, const std::string& stateDir, const std::vector<std::string>& extraFonts) {
    const fs::path conf = fs::path(stateDir) / "fonts.conf";
    std::string dirs;
    for (const auto& font : extraFonts) dirs += "  <dir>" + fs::path(font).parent_path().string() + "</dir>\n";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "  <dir>" + fs::path(sources.roundFont).parent_path().string() + "</dir>\n"
        "  <dir>" + fs::path(sources.markerFont).parent_path().string() + "</dir>\n" + dirs +
        "  <cachedir>" + (fs::path(stateDir) / "fontconfig-cache").string() + "</cachedir>\n"
        "</fontconfig>\n";
    writeIfChanged(conf, text);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

BuildReport buildPack(const std::vector<Job>& jobs, const Sources& sources, const BuildOptions& options) {
    const fs::path out = fs::absolute(options.outDir);
    const fs::path stateDir = out / ".tumbletot-content";
    fs::create_directories(stateDir);
    useFontsOf(sources, stateDir.string(), options.extraFonts);
    std::string fonts = readFile(sources.roundFont) + readFile(sources.markerFont);
    for (const auto& font : options.extraFonts) fonts += readFile(font);
    const std::string fontsHash = hashHex(fonts);

    // A job is skipped only if its key matches the recorded one and its file is still there, so
    // deleting a file from the pack is enough to have it made again.
    auto previous = readState(stateDir / "state.tsv");
    std::vector<std::string> keys(jobs.size());
    std::vector<size_t> todo;
    BuildReport report;
    for (size_t i = 0; i < jobs.size(); ++i) {
        keys[i] = recipeKey(jobs[i], fontsHash);
        auto it = previous.find(jobs[i].relativePath);
        if (it != previous.end() && it->second == keys[i] && fs::exists(out / jobs[i].relativePath))
            ++report.unchanged;
        else
            todo.push_back(i);
    }

    // Voices first, many to a synthesiser process: starting festival costs far more
    // than one short text, and espeak-ng's program start more than its text.
    const fs::path voices = stateDir / "voices";
    // Voices are named by the job's index in jobs, the number that the second pool uses to find
    // them again.
    auto voiceFile = [&](size_t job) { return voices / (std::to_string(job) + ".wav"); };
    {
        std::vector<size_t> festival, espeak;
        for (size_t i : todo)
            if (!jobs[i].speak.empty())
                (jobs[i].synthesiser == Job::Synthesiser::EspeakNg ? espeak : festival).push_back(i);
        std::error_code ec;
        // Indexes can shift between builds, and runJob only checks that a voice file exists. A
        // leftover 12.wav could otherwise end up as the speech of another job.
        fs::remove_all(voices, ec);
        fs::create_directories(voices);
        const size_t workers = static_cast<size_t>(std::max(1, options.workers));
        std::vector<std::function<void()>> batches;
        // Batches of one set-up each, spread over the workers.
        std::stable_sort(festival.begin(), festival.end(),
                         [&](size_t a, size_t b) { return jobs[a].voiceSetup < jobs[b].voiceSetup; });
        // Never more batches than texts, so none is empty. Batch b takes every festivalBatches-th
        // text from b on: with 10 texts and 4 batches, batch 1 gets texts 1, 5 and 9.
        const size_t festivalBatches = std::min(festival.size(), workers);
        for (size_t b = 0; b < festivalBatches; ++b) {
            // b is copied because the loop variable is gone by the time the batch runs. The lists
            // are captured by reference and outlive the threads, which are joined within this
            // block.
            batches.push_back([&, b] {
                std::string script, setup;
                for (size_t k = b; k < festival.size(); k += festivalBatches) {
                    const Job& job = jobs[festival[k]];
                    // Appends the set-up and remembers it, but only when it differs from the one
                    // before. This is why the list is sorted by set-up.
                    if (job.voiceSetup != setup) script += setup = job.voiceSetup;
                    script += "(utt.save.wave (utt.synth (Utterance Text \"" + schemeString(job.speak) + "\")) \"" +
                              schemeString(voiceFile(festival[k]).string()) + "\" 'riff)\n";
                }
                const fs::path file = voices / ("batch-" + std::to_string(b) + ".scm");
                writeFile(file, script);
                // A failed batch shows as missing voices, each named by its job.
                runProcess({"festival", "-b", file.string()}, voices.string(),
                           (voices / ("batch-" + std::to_string(b) + ".log")).string());
            });
        }
        // Each espeak-ng text renders from a fresh state, so its batch does not
        // change its sound.
        const size_t espeakBatches = std::min(espeak.size(), workers);
        for (size_t b = 0; b < espeakBatches; ++b) {
            batches.push_back([&, b] {
                std::vector<EspeakText> texts;
                for (size_t k = b; k < espeak.size(); k += espeakBatches) {
                    const Job& job = jobs[espeak[k]];
                    texts.push_back({job.espeakVoice, job.espeakSpeed, job.espeakPitch, job.speak,
                                     voiceFile(espeak[k]).string()});
                }
                // Named apart from festival's batch files, since both kinds share this folder and
                // number from 0.
                const fs::path file = voices / ("espeak-" + std::to_string(b) + ".tsv");
                writeFile(file, espeakBatchText(texts));
                runProcess({selfProgram(), "espeak-batch", file.string()}, voices.string(),
                           (voices / ("batch-espeak-" + std::to_string(b) + ".log")).string());
            });
        }
        // Each fetch_add hands out one batch number, so no batch runs twice and a thread that
        // finishes early takes the next one.
        std::atomic<size_t> nextBatch{0};
        std::vector<std::thread> pool;
        for (size_t w = 0; w < std::min(workers, batches.size()); ++w)
            pool.emplace_back([&] {
                for (size_t n; (n = nextBatch.fetch_add(1)) < batches.size();) batches[n]();
            });
        for (auto& t : pool) t.join();
    }

    // Largest jobs (music, info pictures) first, so that the pool ends together.
    std::stable_sort(todo.begin(), todo.end(), [&](size_t a, size_t b) {
        return jobs[a].steps.size() > jobs[b].steps.size();
    });

    std::atomic<size_t> next{0};
    std::mutex lock;
    // vector<bool> packs several jobs into one byte, so even writes to different entries need the
    // lock.
    std::vector<bool> done(jobs.size(), false);
    auto worker = [&](int id) {
        for (;;) {
            const size_t n = next.fetch_add(1);
            if (n >= todo.size()) return;
            const Job& job = jobs[todo[n]];
            const std::string error = runJob(job, stateDir / "work" / std::to_string(todo[n]),
                                             out / job.relativePath, voiceFile(todo[n]));
            // Taken after runJob has returned, so it covers only the bookkeeping and the jobs
            // themselves run side by side.
            std::lock_guard<std::mutex> guard(lock);
            if (error.empty()) {
                done[todo[n]] = true;
                ++report.built;
                if (options.verbose) std::cout << "built " << job.relativePath << "\n";
            } else {
                report.failures.push_back(job.relativePath + ": " + error);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < std::max(1, options.workers); ++i) pool.emplace_back(worker, i);
    for (auto& t : pool) t.join();

    // Keep the keys of everything in place: unchanged files and newly built ones.
    std::string state;
    // A failed job whose recipe changed gets no line and is tried again next time. If its recipe
    // is the same but its file was gone, the old line stays, and the missing file causes the new
    // attempt. Paths that are no longer planned drop out.
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto it = previous.find(jobs[i].relativePath);
        if (done[i])
            state += keys[i] + "\t" + jobs[i].relativePath + "\n";
        else if (it != previous.end() && it->second == keys[i])
            state += keys[i] + "\t" + jobs[i].relativePath + "\n";
    }
    // Written before the licences, so an error there does not cost the finished work. A build
    // interrupted earlier leaves the old state, and the files made since are built again.
    writeIfChanged(stateDir / "state.tsv", state);
    writeIfChanged(out / "MANIFEST.tsv", manifestText(jobs));
    writeLicences(sources, out, options.extraFonts);
    std::error_code ec;
    fs::remove_all(stateDir / "work", ec);
    // After a failure the voices folder stays, because the failure texts point to the batch logs
    // in it. The next build clears it.
    if (report.failures.empty()) fs::remove_all(voices, ec);
    return report;
}

}  // namespace pack
