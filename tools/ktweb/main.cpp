// ktweb: command-line access to web and template projects.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp() {
    std::puts("usage: ktweb COMMAND [ARGS]\n"
              "commands:\n"
              "  --version   print the version\n"
              "  help        print this list");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintHelp();
        return argc < 2 ? 1 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("ktweb %s\n", KTWEB_VERSION);
        return 0;
    }
    std::fprintf(stderr, "ktweb: unknown command '%s'\n", argv[1]);
    PrintHelp();
    return 2;
}
