# The entry points of the project:
#   make run   install what is missing, build the game and its pictures and
#              sounds (nothing else), and start the game in a window
#   make test  install what is missing, build, and run every test, then the
#              same tests again in a sanitizer build, then every fuzzing
#              harness once over its seeds and regressions
#   make fuzz  let every fuzzing harness explore for FUZZ_SECONDS each,
#              FUZZ_JOBS at a time (FUZZERS="name ..." picks some)
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS  ?= 1
FUZZERS    ?=
# WERROR=ON turns every compiler warning into an error (continuous
# integration builds so).
WERROR     ?= OFF
CMAKE_FLAGS = -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)

.PHONY: all deps build run test test-plain test-sanitize test-fuzz fuzz bench clean

all: build

deps:
	./scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(SAN_BUILD)/build.ninja:
	cmake -S . -B $(SAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVORLIX_SANITIZE=ON -DVORLIX_BENCH=OFF \
		-DVORLIX_UNITY=OFF

# libFuzzer and its sanitizers come with clang.
$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORLIX_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the game and the data it reads; the tests and benchmarks are built by
# "make test" and "make bench".
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kelvaro game_data
	cd $(BUILD)/bin && ./kelvaro

test: deps test-plain test-sanitize test-fuzz

test-plain: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		ctest --output-on-failure -j $(JOBS)

test-fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tests/fuzz/run_fuzzers.sh explore $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZERS)

# Only the benchmarks and the two menu programs they start.
bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/benchmarks
	tools/compile_times/compile_times.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
