# Thin wrapper over CMake. `make demo` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-sanitize fuzz demo clean

deps:
	./scripts/install-deps.sh

# Configures only a build directory that is not configured yet; after that ninja re-runs cmake itself
# whenever a CMakeLists.txt changes.
configure: deps $(BUILD)/build.ninja

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	./scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Library tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of their own.
test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZRN_SANITIZE=ON -DZRN_BUILD_VIEWER=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -L library

# The libFuzzer targets (clang, ASan + UBSan) in build-fuzz, each for FUZZ_SECONDS seconds.
fuzz: deps
	./scripts/run-fuzz.sh

demo: build
	./scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize build-fuzz
