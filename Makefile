# Thin wrapper around CMake. Every target first installs what its need
# lacks (scripts/install-deps): `make run` builds and starts the two
# programs only; the tests are built for `make test`, the benchmarks for
# `make bench`.
BUILD ?= build
# Compile jobs: the smaller of the cores and the gigabytes of memory free to
# use, since one compiler on the window code needs about half a gigabyte
# and a machine that runs out has its compilers killed. JOBS=N overrides.
JOBS ?= $(shell n=$$(nproc); \
    m=$$(awk '/^MemAvailable:/ { print int($$2 / 1048576) }' /proc/meminfo); \
    [ -n "$$m" ] && [ "$$m" -lt "$$n" ] && n=$$m; [ "$$n" -ge 1 ] || n=1; echo $$n)
CMAKE_FLAGS ?=
PROGRAMS = tarvello tarvello-cli
# Where `make package` builds: dpkg-buildpackage writes the packages beside
# the source tree it builds, so the tree is a copy in here.
PACKAGE_DIR = $(BUILD)/package

.PHONY: all jobs configure build-programs run build test bench sanitize sanitize-build \
    package format clean

all: build

jobs:
	@echo $(JOBS)

# The build folder keeps its choices; a need only ever switches a part on.
configure:
	@bash scripts/install-deps run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build-programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

run: build-programs
	$(BUILD)/tarvello --simulate --sim-keep

build:
	@bash scripts/install-deps test
	cmake -S . -B $(BUILD) -DTARVELLO_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench:
	@bash scripts/install-deps bench
	cmake -S . -B $(BUILD) -DTARVELLO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

sanitize-build:
	@bash scripts/install-deps test
	cmake -S . -B build-asan -DTARVELLO_SANITIZE=ON -DTARVELLO_TESTS=ON -DTARVELLO_BENCH=OFF \
	    -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

sanitize: sanitize-build
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The ppdev and raw I/O backends against a real Linux kernel in a QEMU guest
# (needs the packages in tests/kernel/packages; without them says what is missing).
.PHONY: test-kernel
test-kernel: build-programs
	bash tests/kernel/run $(BUILD)

# The Debian package from debian/, built (and its tests run) as Debian's
# builders do, from a copy of this tree without its git history and build
# folders: $(PACKAGE_DIR)/tarvello_<version>_<arch>.deb with its debug
# symbols, .buildinfo and .changes. DEB_BUILD_OPTIONS=nocheck skips the
# tests.
package:
	@bash scripts/install-deps package
	rm -rf $(PACKAGE_DIR)
	mkdir -p $(PACKAGE_DIR)/tarvello
	tar -C . --exclude=./.git --exclude='./build*' --exclude='./$(BUILD)' -cf - . | \
	    tar -C $(PACKAGE_DIR)/tarvello -xf -
	cd $(PACKAGE_DIR)/tarvello && dpkg-buildpackage -b -us -uc -j$(JOBS)
	rm -rf $(PACKAGE_DIR)/tarvello

format:
	find shell cli image editor ports protocol operations simulator widgets tests bench \
	    \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) build-asan
