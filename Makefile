# The two front-door commands, and the ones the issues add. Each installs
# what it needs first (scripts/install-deps).
WERROR := $(if $(CI),ON,OFF)
# Builds of one commit are the same bytes: time stamps (the package's, the
# zips') are the last commit's, or, in a release tarball with no git, the
# release's in debian/changelog.
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -STimestamp 2>/dev/null)

.PHONY: help check-all run test test-windows test-cpus package dist test-package package-windows test-reproducible stress bench check remove-deps clean

# Each target, what it does and what it installs (scripts/install-deps
# lists the packages and asks before it installs them).
help:
	@echo "make run               build the program and open its window (installs a compiler, CMake, libxcb)"
	@echo "make test              build everything and run the tests in real X windows (installs GoogleTest, Xvfb, window managers, Weston)"
	@echo "make package           build and check the Debian packages in build/package/ (installs Debian's packaging tools)"
	@echo "make package-windows   build the Windows zips in build/package/ (installs MinGW and Wine, adds the i386 architecture)"
	@echo "make dist              write the release tarball build/strelka-VERSION.tar.gz (installs git, gzip, dpkg-dev)"
	@echo "make test-windows      build the Windows programs and test them under Wine (installs MinGW and Wine)"
	@echo "make test-package      install, use and remove the Debian package; build it in a clean system (installs the packaging tools)"
	@echo "make test-cpus         test the core on ARM, i386 and s390x under qemu-user (installs cross compilers, qemu-user)"
	@echo "make test-reproducible build everything twice and compare the bytes (installs the packaging tools, MinGW and Wine)"
	@echo "make stress            close the real program hundreds of times under load (installs what make test does)"
	@echo "make bench             print the speed and memory figures, on Linux and under Wine (installs Google Benchmark, valgrind, MinGW, Wine)"
	@echo "make check             what CI adds: sanitizers, soak, refused memory, requests and calls, fuzzer, static checks (installs clang and its tools)"
	@echo "make check-all         the sweeps of refused memory, requests and calls in full, not sampled (long; installs what make check does)"
	@echo "make remove-deps       remove the packages these targets installed (listed in .installed-packages)"
	@echo "make clean             remove build/"

run:
	scripts/install-deps run
	cmake --preset release
	cmake --build --preset release
	./build/release/strelka

test:
	scripts/install-deps test
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset dev
	ctest --preset dev

# Hundreds of closes of the real program, 8 at a time on two CPUs, each on its
# own display and window manager: every one must end with 0, silently.
stress:
	scripts/install-deps test
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset dev
	ctest --test-dir build/dev -L stress --output-on-failure

# Cross-builds strelka.exe and the unit tests for 32-bit and 64-bit Windows
# and runs them under Wine, the program in Xvfb with openbox.
test-windows:
	scripts/install-deps windows
	cmake --preset windows -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset windows
	ctest --preset windows
	cmake --preset windows64 -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset windows64
	ctest --preset windows64

# The core, its tests and tools cross-built for the other CPUs Debian builds
# for (64- and 32-bit ARM, 32-bit x86, big-endian s390x) and run under
# qemu-user: the same tests pass and the pictures and the icon are the
# reference files' bytes.
CPUS := aarch64-linux-gnu arm-linux-gnueabihf i686-linux-gnu s390x-linux-gnu
test-cpus:
	scripts/install-deps cpus
	set -e; for cpu in $(CPUS); do \
	  cmake -S . -B build/cpu-$$cpu --toolchain cmake/linux-cross.cmake -DSTRELKA_CROSS=$$cpu \
	    -DSTRELKA_SHELL=none -DCMAKE_BUILD_TYPE=Release -DSTRELKA_WERROR=$(WERROR); \
	  cmake --build build/cpu-$$cpu -j4; \
	  ctest --test-dir build/cpu-$$cpu -L core -j4 --output-on-failure; \
	done

# The Debian source and binary packages, built the Debian way and checked
# (lintian, the desktop entry, the metainfo), in build/package/.
package:
	scripts/install-deps package
	scripts/package-deb

# The release tarball of the last commit: build/strelka-VERSION.tar.gz.
dist:
	scripts/install-deps dist
	scripts/dist

# The package installed, used and removed by the package test; the
# packages built the same way in a fresh clone and from the release
# tarball; and built in a minimal Debian with only its Build-Depends.
test-package: package
	scripts/install-deps test
	@# The package test installs and removes the package: sudo is asked now,
	@# not in the middle of the tests.
	@[ "$$(id -u)" = 0 ] || sudo -p "[sudo] the package test installs and removes the package: password for %u: " -v
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset dev
	ctest --test-dir build/dev -L package --output-on-failure
	scripts/debian-source-test
	scripts/clean-build-test

# The Windows programs as users get them: a zip each for 32-bit and 64-bit
# Windows, strelka.exe with README.txt and LICENSE.txt, in build/package/.
package-windows:
	scripts/install-deps windows
	scripts/package-windows

# Two checkouts of the last commit, in folders of different names, build
# the same bytes: the Linux program, both strelka.exe and the .deb.
test-reproducible:
	scripts/install-deps package windows
	scripts/reproducible-test

# Figures: a tick (Google Benchmark), instructions per tick (callgrind), the
# real program beside its Xlib floor and xclock on a desktop (with
# BASELINE=path/to/strelka, an earlier build beside them too), and start-up
# with 8 desktops on two of the CPUs make is given; then the Windows
# program beside its Win32 floor under Wine (this installs MinGW and Wine).
bench:
	scripts/install-deps bench
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/tick_benchmark
	bench/callgrind build/bench
	BASELINE=$(BASELINE) bench/desktop build/bench
	bench/start_under_load build/bench build/bench/strelka build/bench/bench/xlib_floor $(BASELINE)
	scripts/install-deps windows
	cmake --preset bench-windows
	cmake --build --preset bench-windows
	bench/wine build/bench-windows

# What CI checks beyond the tests: the whole suite and the soak under the
# sanitizers, the real program's soak runs, memory refused at each of its
# allocations in turn, a fuzzer, clang-tidy and cppcheck.
FUZZ_SECONDS ?= 60
check:
	scripts/install-deps checks
	cmake --preset asan -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset dev
	ctest --test-dir build/dev -L 'soak|refused' --output-on-failure
	cmake --preset fuzz -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset fuzz
	mkdir -p build/fuzz/corpus
	./build/fuzz/fuzz/raster_canvas_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 build/fuzz/corpus
	scripts/static-checks

# What scripts/install-deps installed for this clone, removed (with what
# only they needed).
remove-deps:
	@[ -s .installed-packages ] || { echo "make installed nothing here"; exit 0; }; \
	  sudo=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	  echo "Removing: $$(sort -u .installed-packages | tr '\n' ' ')"; \
	  $$sudo apt-get purge -y -qq $$(sort -u .installed-packages) && $$sudo apt-get autoremove --purge -y -qq && rm .installed-packages

# The sweeps in full: every system call's every occurrence failed in turn,
# not a sample.
check-all:
	scripts/install-deps checks
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR) -DSTRELKA_CALLS_SAMPLE=all
	cmake --build --preset dev
	ctest --test-dir build/dev -L refused --output-on-failure
	cmake --preset dev -DSTRELKA_CALLS_SAMPLE=4

clean:
	rm -rf build
