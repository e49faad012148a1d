# Front door for building, testing and trying TARNWICK.
#   make demo   build the program, then move a sample spool that the demo
#               makes itself
#   make deb    build the Debian package in build-deb/ (CPack)
#   make test   build and run every test
#   make format   lay out the C++ sources as .clang-format says (clang-format 14);
#               make check-format fails where one differs
#   make check-layers  build, then hold the includes, the link lists and the
#               shipped program's symbols against the rooms of src/ROOMS
#   make bench  build, then time TARNWICK against mv -n -t, rsync, cp + sync
#               and the C floors of bench/ with hyperfine, the tools
#               interleaved, on the temporary folder's file system, a tmpfs
#               and a journalled ext4 loop image (root to mount), and write
#               bench/RESULTS.md; for a quick run e.g. BENCH_ROUNDS=1
#               BENCH_SIZES=1000 BENCH_COPY_SIZES=1000 BENCH_BIG=
#               BENCH_OUT=/tmp/results.md
#   make fuzz   build the fuzz targets with clang in build-fuzz/ and run each
#               for FUZZ_SECONDS (default 60)
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug) in build-asan/ instead of the Release build in build/.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON
else
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all build test format check-format check-layers demo bench install clean fuzz deb

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DTARNWICK_WERROR=ON $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

format:
	find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort | xargs clang-format -i

check-format:
	sh scripts/check_format.sh

check-layers: build
	python3 scripts/check_layers.py $(BUILD)

# The demo runs the program alone: only it is built.
demo: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tarnwick
	sh scripts/demo.sh $(BUILD)/tarnwick

bench: build
	sh scripts/bench.sh $(BUILD)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built afresh with Debian's hardening flags in
# build-deb/ (CPack): build-deb/tarnwick_<version>_<arch>.deb.
DEB_BUILD ?= build-deb
deb:
	rm -rf $(DEB_BUILD)
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(DEB_BUILD) -DTARNWICK_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_DEB=ON
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

clean:
	rm -rf build build-asan build-fuzz build-deb demo

# The Windows build: tarnwick.exe cross-built with MinGW-w64 in build-win/
# (cmake/mingw-w64.cmake), and its tests under wine in a private prefix
# there (scripts/wine_test.sh).
#   make windows       build build-win/tarnwick.exe and the Windows tests
#   make windows-test  build, then run the tests under wine
WIN_BUILD ?= build-win
.PHONY: windows windows-test

$(WIN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARNWICK_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=Release

windows: $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS)

windows-test: windows
	sh scripts/wine_test.sh $(WIN_BUILD)
	python3 scripts/check_layers.py $(WIN_BUILD)

# The Windows program under wine against cmd's own move of the same files,
# as a ratio (scripts/bench_win.sh); WIN_BENCH_FILES="1000 10000".
WIN_BENCH_FILES ?= 1000
.PHONY: windows-bench
windows-bench: windows
	sh scripts/bench_win.sh $(WIN_BUILD) $(WIN_BENCH_FILES)
