# Entry points. `make demo` and `make test` install what is missing, build and run.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# ccache (installed by deps) lets a clone in another folder reuse what was compiled before:
# paths below the checkout count relative to it.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR = 1

.PHONY: all deps build demo test asan-test fuzz bench install clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(LAUNCHER)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD_DIR)

# The tests run with a private PostgreSQL server (see scripts/pg-test-server.sh), stopped afterwards.
test: build
	scripts/pg-test-server.sh run ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

asan-test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DKTWEB_SANITIZE=ON -DKTWEB_BUILD_BENCHMARKS=OFF $(LAUNCHER)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/pg-test-server.sh run ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in $(FUZZ_DIR) and runs each
# for $(FUZZ_SECONDS) seconds from its seed corpus in fuzz/corpus; fails on a crash or a
# broken property, keeping the input in $(FUZZ_DIR)/crashes.
fuzz: deps
	@JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# `make install PREFIX=/opt/ktweb` installs there; the tool finds its library without LD_LIBRARY_PATH.
install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
