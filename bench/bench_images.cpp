// Re-import of photographs (3,000 x 2,000 JPEG) scaled to 800 pixels wide: image assets of
// a web project through the library (libvips, shrink-on-load) against the same done by hand
// with Magick++ (read, shrink-only resize, write at the same JPEG quality). Each side runs in
// a process of its own, so that each has its own peak memory (VmHWM); the sides alternate
// round by round and the best round of each counts.
//
// Usage: bench_images [IMAGES [ROUNDS]]   (defaults: 200 images, 2 rounds)
#include "RatioBench.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Drawing/Image/Image.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebImageAsset.h"
#include "Web/WebProject.h"

#ifdef KTWEB_HAVE_MAGICK
#include <Magick++.h>
#endif

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned int kWidth = 3000, kHeight = 2000, kTargetWidth = 800;
constexpr int kVariants = 4; // distinct photographs, used in turn

struct Outcome {
    double seconds = 0;    // wall-clock time of the re-imports
    double cpuSeconds = 0; // processor time of the re-imports, all threads
    long peakKiB = 0;
    bool ok = false;
};

// Wall-clock and processor time since construction. On a machine shared with other work
// the processor time is the steadier measure; both are reported.
struct Timer {
    Clock::time_point start = Clock::now();
    double cpuStart = Cpu();
    static double Cpu() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    std::pair<double, double> Stop() const {
        return {std::chrono::duration<double>(Clock::now() - start).count(), Cpu() - cpuStart};
    }
};

long PeakKiB() { return std::strtol(RatioBench::PeakMemory().c_str(), nullptr, 10); }

// Runs work in a child process; its time and its peak memory come back through a pipe.
Outcome InChild(const std::function<std::pair<double, double>()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Outcome outcome;
        try {
            std::tie(outcome.seconds, outcome.cpuSeconds) = work();
            outcome.peakKiB = PeakKiB();
            outcome.ok = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
        }
        (void)!::write(channel[1], &outcome, sizeof outcome);
        ::_exit(outcome.ok ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome outcome;
    if (::read(channel[0], &outcome, sizeof outcome) != sizeof outcome) outcome.ok = false;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return outcome;
}

// A photograph-like picture: smooth colour fields with fine grain, which JPEG compresses as
// it does a real photograph (about 1 to 2 MB at this size).
void WritePhoto(const std::string& path, int variant) {
    const std::string ppm = path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::vector<unsigned char> row(kWidth * 3);
        unsigned int noise = 12345u + static_cast<unsigned int>(variant) * 7919u;
        for (unsigned int y = 0; y < kHeight; ++y) {
            for (unsigned int x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int grain = static_cast<int>((noise >> 16) & 31) - 16;
                const auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
                row[x * 3] = clamp(static_cast<int>((x * 255) / kWidth) + grain + variant * 20);
                row[x * 3 + 1] = clamp(static_cast<int>((y * 255) / kHeight) + grain);
                row[x * 3 + 2] = clamp(static_cast<int>(((x + y) * 128) / (kWidth + kHeight)) + 64 + grain);
            }
            out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
        }
    }
    Kavo::Drawing::Image::Image image;
    image.Read(ppm.c_str());
    image.Write(path.c_str());
    fs::remove(ppm);
}

std::string Source(const fs::path& root, int i) { return (root / "in" / fmt::format("photo{}.jpg", i % kVariants)).string(); }

std::pair<double, double> LibraryReImport(const fs::path& root, int count, int round) {
    const std::string folder = (root / fmt::format("Site{}", round)).string();
    Common::ProjectCreation::CreateWebProject(CString(folder));
    Common::Template::TemplateProjectsManager templates;
    Common::Webbing::WebProject web(nullptr, &templates);
    web.Init();
    web.Load(folder.c_str());
    Common::Webbing::WebImageImportFormat format;
    format.DstType = Common::Webbing::WebImageImportFormat::ImageDstTypeJpg;
    format.SetMaxWidth = true;
    format.MaxWidth = kTargetWidth;
    std::vector<Common::Webbing::WebImageAsset> assets;
    assets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        assets.emplace_back(&web);
        assets.back().put_Name(CString(fmt::format("Photo {}", i)));
        assets.back().put_Filename(CString(fmt::format("photo{:03}.jpg", i)));
        assets.back().put_ImportFormat(format);
        assets.back().Store();
    }
    const Timer timer;
    // One batch: the rows' stores are savepoints of one transaction.
    auto transaction = web.Settings.get_Connection().BeginTransaction();
    for (int i = 0; i < count; ++i) assets[static_cast<std::size_t>(i)].ReImport(Source(root, i).c_str());
    transaction.Commit();
    const auto seconds = timer.Stop();
    Kavo::Drawing::Image::Image check;
    assets.back().GetImage(check);
    if (check.GetWidth() != kTargetWidth) throw std::runtime_error("the library wrote the wrong width");
    web.Close();
    return seconds;
}

#ifdef KTWEB_HAVE_MAGICK
std::pair<double, double> MagickReImport(const fs::path& root, int count, int round) {
    Magick::InitializeMagick(nullptr);
    const fs::path out = root / fmt::format("magick{}", round);
    fs::create_directories(out);
    const Timer timer;
    for (int i = 0; i < count; ++i) {
        Magick::Image image;
        image.read(Source(root, i));
        Magick::Geometry size(kTargetWidth, 0);
        size.greater(true); // shrink only, as the library does
        image.resize(size);
        image.quality(75); // libvips' default
        image.write((out / fmt::format("photo{:03}.jpg", i)).string());
    }
    const auto seconds = timer.Stop();
    Magick::Image check((out / "photo000.jpg").string());
    if (check.columns() != kTargetWidth) throw std::runtime_error("Magick++ wrote the wrong width");
    return seconds;
}
#endif

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    if (count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_images [IMAGES [ROUNDS]]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / fmt::format("ktweb-bench-images-{}", static_cast<long>(getpid()));
    fs::create_directories(root / "in");
    // Made in a child, so that neither side starts with the generator's memory.
    const Outcome made = InChild([&] {
        for (int v = 0; v < kVariants; ++v) WritePhoto(Source(root, v), v);
        return std::pair<double, double>(0, 0);
    });
    if (!made.ok) return 1;
    std::printf("%d re-imports of %ux%u JPEG photographs (%d distinct, %.1f MB each) to %u pixels wide, %d round(s)\n",
                count, kWidth, kHeight, kVariants, static_cast<double>(fs::file_size(Source(root, 0))) / 1e6,
                kTargetWidth, rounds);

    Outcome library{1e300, 1e300, 0, false}, magick{1e300, 1e300, 0, false};
    for (int round = 0; round < rounds; ++round) {
        const Outcome lib = InChild([&] { return LibraryReImport(root, count, round); });
        std::printf("round %d  library:  %7.2f s wall %7.2f s processor  VmHWM %ld kB\n", round + 1, lib.seconds,
                    lib.cpuSeconds, lib.peakKiB);
        if (lib.ok && lib.seconds < library.seconds) library = lib;
#ifdef KTWEB_HAVE_MAGICK
        const Outcome hand = InChild([&] { return MagickReImport(root, count, round); });
        std::printf("round %d  Magick++: %7.2f s wall %7.2f s processor  VmHWM %ld kB\n", round + 1, hand.seconds,
                    hand.cpuSeconds, hand.peakKiB);
        if (hand.ok && hand.seconds < magick.seconds) magick = hand;
#endif
    }
    fs::remove_all(root);
    if (!library.ok) return 1;
    std::printf("\nlibrary (libvips):  %.1f images/s wall, %.1f images/s of processor time, peak memory %ld kB\n",
                count / library.seconds, count / library.cpuSeconds, library.peakKiB);
    if (magick.ok) {
        const double ratio = magick.seconds / library.seconds, cpuRatio = magick.cpuSeconds / library.cpuSeconds;
        std::printf("Magick++ by hand:   %.1f images/s wall, %.1f images/s of processor time, peak memory %ld kB\n",
                    count / magick.seconds, count / magick.cpuSeconds, magick.peakKiB);
        std::printf("speed ratio (library / Magick++ images per second): %.2f wall, %.2f processor (target >= 3: %s); "
                    "peak memory %s\n",
                    ratio, cpuRatio, ratio >= 3 ? "met" : "MISSED",
                    library.peakKiB < magick.peakKiB ? "lower (met)" : "NOT lower");
    } else {
        std::printf("Magick++ was not found at configure time: no baseline\n");
    }
    return 0;
}
