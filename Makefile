# Thin wrapper around CMake. Every target first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench sanitize sanitize-build package format clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tarvello --simulate --sim-keep

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

sanitize-build: deps
	cmake -S . -B build-asan -DTARVELLO_SANITIZE=ON -DTARVELLO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

sanitize: sanitize-build
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The ppdev and raw I/O backends against a real Linux kernel in a QEMU guest
# (needs the packages in tests/kernel/packages; without them says what is missing).
.PHONY: test-kernel
test-kernel: build
	bash tests/kernel/run $(BUILD)

# The Debian package, tarvello_<version>_<arch>.deb in the build folder.
package: build
	cd $(BUILD) && cpack -G DEB

format:
	find shell cli image editor ports protocol operations simulator widgets tests bench \
	    \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) build-asan
