# Front door: `make play` and `make test` (see README.md).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=

.PHONY: all deps build asan test play plot fuzz soak bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRINGSHOT_SANITIZE=ON $(CMAKE_FLAGS)

# The unit suites under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails them.
asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -L unit -j $(JOBS) --output-on-failure

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) asan
	@if [ -x $(BUILD)/tools/levelcheck ]; then $(BUILD)/tools/levelcheck --resources Resources; fi

# ARGS go to the game: make play ARGS="--level 5"
play: build
	scripts/play $(ARGS)

# Measures every level and redraws docs/difficulty.png (gnuplot).
plot: build
	BUILD=$(BUILD) scripts/plot-difficulty

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRINGSHOT_FUZZ=ON $(CMAKE_FLAGS)

# Each fuzzer for 60 s (FUZZ_SECONDS to change), FUZZ_JOBS at a time. Not part of CI.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The long runs (README.md, "Soak runs"): the kill loop, every fuzzer for 10 minutes, the API
# server's probes. SOAK_KILLS, SOAK_FUZZ_SECONDS and SOAK_FUZZ_JOBS change them. Not part of CI.
soak: build $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/soak $(BUILD) $(FUZZ_BUILD)

# Every bench program, then one table of every budget; exits 1 when one is missed (bench/run-all).
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benches
	@bench/run-all $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
